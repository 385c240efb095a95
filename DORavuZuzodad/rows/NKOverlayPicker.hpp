// A multi-column wheel picker whose rows are NFBSimpleObject items, with a fixed label (a
// unit such as "km") beside each column's selection that does not turn with the wheel.
//
// Each column is an NKPickerColumn. After `setup` the picker preselects each column's
// `currentSelectionId`, draws the fixed labels, and from then on answers the wheel's
// questions; whenever the user brings a wheel to rest it redraws the fixed labels and hands
// the items under the selection of every column, in column order, to the selection closure.
// Selecting rows from code (setup included) never calls the closure.
//
// A wrap-around column tells the wheel `maxInfinite` rows and maps every row back to an item
// by remainder, starting near the middle, so the wheel turns a long way both ways without any
// item being copied.
//
// The view is loaded from the interface file "NKOverlayPicker" (view()), which connects the
// outlets and makes the picker the wheel's data source; `setup` makes it the delegate. The
// picker holds its columns and its closure until the next set-up; the view tree holds the
// wheel and the stack (the outlets are weak). A column without items shows no rows, no fixed
// label and adds nothing to selectedRows(); a picker shown before `setup` has no columns.
// Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "DORavuZuzodad/rows/NKOverlayCell.hpp"
#include "DORavuZuzodad/rows/NKPickerColumn.hpp"
#include "DORavuZuzodad/values/NFBSimpleObject.hpp"
#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/controls/UIPickerViewDataSource.hpp"
#include "platform/ui/controls/UIPickerViewDelegate.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/core/UIView.hpp"

namespace nfb {

// The number of virtual rows a wrap-around column reports to the wheel.
inline constexpr long maxInfinite = 100000;

}  // namespace nfb

class NKOverlayPicker : public pf::UIView,
                        public pf::UIPickerViewDataSource,
                        public pf::UIPickerViewDelegate {
public:
    using Items = std::vector<std::shared_ptr<NFBSimpleObject>>;
    using SelectionClosure = std::function<void(const Items&)>;
    using Columns = std::vector<std::shared_ptr<NKPickerColumn>>;

    // The height of every wheel row and of the fixed-label band.
    static constexpr pf::CGFloat kRowHeight = 40;

    explicit NKOverlayPicker(const pf::Rect& frame = pf::Rect::zero());

    // --- outlets ---
    std::weak_ptr<pf::UIPickerView> picker;
    std::weak_ptr<pf::UIStackView> overlayStackView;

    // Receives selectedRows() after each selection by the user.
    SelectionClosure selectionClosure;
    // The columns, in component order; none until setup.
    std::optional<Columns> columns;

    // The first view of the file "NKOverlayPicker" (the host application's file of that name
    // wins), with its autoresizing-mask constraints off; no columns yet. A missing file, a first
    // view of another class, or a missing outlet is a programming error.
    static std::shared_ptr<NKOverlayPicker> view();

    // NKOverlayCell.view() for a column with a label closure, else viewWithNoOverlay().
    virtual std::shared_ptr<NKOverlayCell> createOverLayView(const NKPickerColumn& column);
    // Takes the columns and the closure, becomes the wheel's delegate, preselects each column
    // and draws the fixed labels. Does not call the closure. Calling it again replaces both.
    virtual void setup(Columns columns, SelectionClosure selectionClosure);
    // For each column that has items, in order, the item under its selection (the real item
    // for a wrap-around column).
    virtual Items selectedRows();
    // (smaller side of the main screen − 40) / number of columns.
    virtual pf::CGFloat expectedColumnWidth();

    // The item of column `component` at position (row mod count) of its items. A negative row,
    // a component without a column or a column without items is a programming error.
    std::shared_ptr<NFBSimpleObject> row(long component, long row) const;

    // --- the wheel's data source ---
    long numberOfComponents(pf::UIPickerView& picker) override;
    long numberOfRowsInComponent(pf::UIPickerView& picker, long component) override;

    // --- the wheel's delegate (from setup on) ---
    std::optional<pf::CGFloat> widthForComponent(pf::UIPickerView& picker, long component) override;
    std::optional<pf::CGFloat> rowHeightForComponent(pf::UIPickerView& picker, long component) override;
    std::shared_ptr<pf::UIView> viewForRow(pf::UIPickerView& picker, long row, long component,
                                           const std::shared_ptr<pf::UIView>& reusing) override;
    void didSelectRow(pf::UIPickerView& picker, long row, long component) override;

private:
    // Rebuilds the fixed-label cells, one per column, each as wide as its column and showing
    // the label of the item now under the selection.
    void layoutOverlay();
    std::shared_ptr<pf::UIPickerView> requirePicker() const;
    const NKPickerColumn* columnAt(long component) const;
    static std::size_t itemCount(const NKPickerColumn& column);
    pf::CGFloat columnWidth(const NKPickerColumn& column);
    // The item under the wheel's selection in `component`; none for a column without items.
    std::shared_ptr<NFBSimpleObject> selectedItem(pf::UIPickerView& wheel, long component) const;
};
