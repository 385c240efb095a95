// A wheel picker of one or more components (columns) of rows.
//
// The data source and the delegate are held weakly and asked live: the picker keeps no copy
// of the counts, titles or widths. Rows are never materialised: only the rows shown around
// each wheel's position (kVisibleRowsAround either side, one more while the wheel is between
// two rows) get a view, made on demand at layout through the delegate's viewForRow (which may
// reuse a view that left the wheel) or, failing that, a label of titleForRow ("?" without
// one). So a wrap-around column reporting 100 000 rows costs a handful of views.
//
// Each component has a column view (UIPickerColumnView) over it, in front of the rows, that
// takes the person's drags, taps and mouse-wheel notches and holds how far the wheel has
// turned; the rows are placed from it, so they show where the wheel is while it turns. When
// a wheel comes to rest on a row that is not the selected one, the picker selects it, then
// calls the delegate's didSelectRow, as the phone does.
//
// `selectRow` calls no delegate and puts the wheel on the row at once; `selectedRow` is 0
// until a row is selected and keeps its value across data-source changes and reloads (read
// back inside the current row count). Row views are subviews of the picker, stacked per
// component around the middle. Main thread.
#pragma once

#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/controls/UIPickerColumnView.hpp"
#include "platform/ui/controls/UIPickerViewDataSource.hpp"
#include "platform/ui/controls/UIPickerViewDelegate.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UIPickerView : public UIView {
public:
    static constexpr CGFloat kDefaultRowHeight = 32;
    static constexpr CGFloat kHeight = 216;
    static constexpr long kVisibleRowsAround = 2;

    explicit UIPickerView(const Rect& frame = Rect::zero());

    std::shared_ptr<UIPickerViewDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource);
    std::shared_ptr<UIPickerViewDelegate> delegate() const { return m_delegate.lock(); }
    void setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate);

    // Live answers of the data source (0 without one).
    long numberOfComponents();
    long numberOfRowsInComponent(long component);
    // The delegate's answers, or the defaults: an equal share of the bounds' width, 32 points.
    Size rowSizeForComponent(long component);

    void selectRow(long row, long component, bool animated);
    // The selected row, inside the component's current row count; 0 before any selection.
    long selectedRowInComponent(long component);

    // Forget the shown row views; they are made again at the next layout.
    void reloadAllComponents();
    void reloadComponent(long component);
    int reloadCount() const { return m_reloadCount; }

    // The view shown for a row, or null when the row is not on the wheel (lays out first).
    std::shared_ptr<UIView> viewForRow(long row, long component);
    // The rows that have a view now, in order.
    std::vector<long> visibleRows(long component);
    // The view that turns a component's wheel (made at layout: lays out first when there is
    // none yet); none for a component the data source does not report.
    std::shared_ptr<UIPickerColumnView> columnView(long component);

    Size intrinsicContentSize() const override { return {noIntrinsicMetric, kHeight}; }
    void layoutSubviews() override;

private:
    friend class UIPickerColumnView;
    // A wheel came to rest on `row`: selects it and tells the delegate when it is a new one.
    void columnDidRest(long component, long row);

    struct Shown {
        long row = 0;
        std::shared_ptr<UIView> view;
    };
    std::shared_ptr<UIView> makeRowView(long row, long component, const std::shared_ptr<UIView>& reusing);
    void dropRowViews(long component);

    std::weak_ptr<UIPickerViewDataSource> m_dataSource;
    std::weak_ptr<UIPickerViewDelegate> m_delegate;
    std::map<long, long> m_selected;
    std::map<long, std::vector<Shown>> m_shown;
    std::vector<std::shared_ptr<UIPickerColumnView>> m_columns;
    int m_reloadCount = 0;
};

}  // namespace pf
