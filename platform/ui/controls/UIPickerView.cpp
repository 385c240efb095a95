/*
 * Lays out the rows and columns of a wheel picker and keeps the selected row of each component.
 * layoutSubviews does most of the work: it matches the columns to the component count, reads each
 * wheel's position and gives the rows around it a view, reusing those that left the window.
 * m_selected stores rows as asked for and selectedRowInComponent fits them to the current count,
 * while m_shown holds the views in use. Setters and reloads leave the placing of rows to the next
 * layout, so viewForRow and visibleRows lay out before they read m_shown.
 */
#include "platform/ui/controls/UIPickerView.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/controls/UILabel.hpp"

namespace pf {

UIPickerView::UIPickerView(const Rect& frame) : UIView(frame) {
    // Rows turning past the top or the bottom of the wheel are cut there.
    setClipsToBounds(true);
}

void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    setNeedsLayout();
}

void UIPickerView::setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate) {
    m_delegate = std::move(delegate);
    setNeedsLayout();
}

long UIPickerView::numberOfComponents() {
    auto source = dataSource();
    return source ? std::max(0L, source->numberOfComponents(*this)) : 0;
}

long UIPickerView::numberOfRowsInComponent(long component) {
    auto source = dataSource();
    if (!source || component < 0 || component >= numberOfComponents()) {
        return 0;
    }
    return std::max(0L, source->numberOfRowsInComponent(*this, component));
}

Size UIPickerView::rowSizeForComponent(long component) {
    auto d = delegate();
    // At least 1, so that having no components does not divide by zero.
    const long components = std::max(1L, numberOfComponents());
    Size size{bounds().size.width / static_cast<CGFloat>(components), kDefaultRowHeight};
    if (d) {
        if (auto width = d->widthForComponent(*this, component)) {
            size.width = *width;
        }
        if (auto height = d->rowHeightForComponent(*this, component)) {
            size.height = *height;
        }
    }
    return size;
}

void UIPickerView::selectRow(long row, long component, bool /*animated*/) {
    if (component < 0) {
        return;
    }
    // Only the lower end is limited here; a row past the last one is stored as given and fitted
    // when read.
    m_selected[component] = std::max(0L, row);
    if (static_cast<std::size_t>(component) < m_columns.size()) {
        m_columns[static_cast<std::size_t>(component)]->rest(selectedRowInComponent(component));
    }
    setNeedsLayout();
}

void UIPickerView::columnDidRest(long component, long row) {
    if (row == selectedRowInComponent(component)) {
        return;
    }
    // The delegate may let go of the picker, so this holds it until the call returns. The row is
    // stored first so that the delegate reads the new selection.
    auto keep = weak_from_this().lock();
    m_selected[component] = row;
    setNeedsLayout();
    if (auto d = delegate()) {
        d->didSelectRow(*this, row, component);
    }
}

long UIPickerView::selectedRowInComponent(long component) {
    const long rows = numberOfRowsInComponent(component);
    if (rows <= 0) {
        return -1;
    }
    auto it = m_selected.find(component);
    const long stored = it == m_selected.end() ? 0 : it->second;
    // With 7 stored and 5 rows this gives 4, yet 7 stays stored and is read again once there are 8
    // rows or more.
    return std::min(stored, rows - 1);
}

void UIPickerView::reloadAllComponents() {
    ++m_reloadCount;
    // dropRowViews erases from m_shown, which would invalidate a loop running over it, so the keys
    // are copied first.
    std::vector<long> components;
    for (const auto& [component, shown] : m_shown) {
        components.push_back(component);
    }
    for (long component : components) {
        dropRowViews(component);
    }
    setNeedsLayout();
}

void UIPickerView::reloadComponent(long component) {
    ++m_reloadCount;
    dropRowViews(component);
    setNeedsLayout();
}

void UIPickerView::dropRowViews(long component) {
    auto it = m_shown.find(component);
    if (it == m_shown.end()) {
        return;
    }
    for (auto& shown : it->second) {
        // A view that has since been put under another parent is left there.
        if (shown.view && shown.view->superview().get() == this) {
            shown.view->removeFromSuperview();
        }
    }
    m_shown.erase(it);
}

std::shared_ptr<UIView> UIPickerView::makeRowView(long row, long component,
                                                  const std::shared_ptr<UIView>& reusing) {
    auto d = delegate();
    if (d) {
        if (auto view = d->viewForRow(*this, row, component, reusing)) {
            return view;
        }
    }
    std::optional<std::string> title;
    if (d) {
        title = d->titleForRow(*this, row, component);
    }
    // The view offered may be one the delegate made, so it is taken over only if it is a UILabel,
    // and then keeps its own font and alignment.
    auto label = std::dynamic_pointer_cast<UILabel>(reusing);
    if (!label) {
        label = std::make_shared<UILabel>();
        label->setFont(UIFont::system(21));
        label->setTextAlignment(NSTextAlignment::center);
    }
    label->setText(title.value_or("?"));
    return label;
}

void UIPickerView::layoutSubviews() {
    UIView::layoutSubviews();
    const long components = numberOfComponents();
    std::vector<long> gone;
    for (const auto& [component, shown] : m_shown) {
        if (component >= components) {
            gone.push_back(component);
        }
    }
    for (long component : gone) {
        dropRowViews(component);
    }
    // Columns are dropped and added at the end only, so a column's index stays its component
    // number.
    while (static_cast<long>(m_columns.size()) > components) {
        m_columns.back()->removeFromSuperview();
        m_columns.pop_back();
    }
    // Throws std::bad_weak_ptr unless a shared_ptr owns the picker, so a picker on the stack
    // cannot be laid out.
    auto self = std::static_pointer_cast<UIPickerView>(shared_from_this());
    while (static_cast<long>(m_columns.size()) < components) {
        auto column = std::make_shared<UIPickerColumnView>(self, static_cast<long>(m_columns.size()));
        column->setDelegate(column);
        m_columns.push_back(column);
    }

    std::vector<Size> sizes;
    CGFloat total = 0;
    for (long c = 0; c < components; ++c) {
        sizes.push_back(rowSizeForComponent(c));
        total += sizes.back().width;
    }
    // Centres the columns as a group: widths of 80 and 120 in 300 points start at x 50. A total
    // wider than the bounds starts at a negative x and is cut equally on both sides.
    CGFloat x = (bounds().size.width - total) / 2;
    for (long c = 0; c < components; ++c) {
        const Size size = sizes[static_cast<std::size_t>(c)];
        const long rows = numberOfRowsInComponent(c);
        const long selected = selectedRowInComponent(c);
        const auto& column = m_columns[static_cast<std::size_t>(c)];
        // Comes before position() is read, so that the position is counted with the new row height
        // and row count.
        column->configure({x, 0, size.width, bounds().size.height}, rows, size.height,
                          std::max(0L, selected));
        // Where the wheel is: a whole row at rest, between two while it turns.
        const double position =
            rows > 0 ? std::clamp(column->position(), -1.0, static_cast<double>(rows)) : 0;
        // At position 3.4 of 10 rows the window runs from 3 - 2 = 1 to 4 + 2 = 6; at rest on row 3
        // it is 1 to 5. Turned past the top to -1, it is 0 to 1.
        const long first =
            rows > 0 ? std::max(0L, static_cast<long>(std::floor(position)) - kVisibleRowsAround) : 0;
        // Without rows, -1 keeps the loop over the window from running, and the views shown before
        // are all removed.
        const long last =
            rows > 0 ? std::min(rows - 1, static_cast<long>(std::ceil(position)) + kVisibleRowsAround) : -1;

        // A copy: the delegate's answers may reload the picker while this runs.
        std::vector<Shown> previous;
        if (auto it = m_shown.find(c); it != m_shown.end()) {
            previous = it->second;
        }
        std::vector<std::shared_ptr<UIView>> reusable;
        std::vector<Shown> kept;
        for (auto& entry : previous) {
            // Turning from row 3 to row 4 moves the window from 1–5 to 2–6, so the view of row 1
            // is offered for row 6. The delegate is not asked again for kept rows, so new content
            // in them takes a reload.
            if (entry.row >= first && entry.row <= last) {
                kept.push_back(entry);
            } else {
                reusable.push_back(entry.view);
            }
        }
        std::vector<Shown> next;
        for (long row = first; row <= last; ++row) {
            auto found =
                std::find_if(kept.begin(), kept.end(), [row](const Shown& s) { return s.row == row; });
            std::shared_ptr<UIView> view;
            if (found != kept.end()) {
                view = found->view;
            } else {
                std::shared_ptr<UIView> reusing;
                if (!reusable.empty()) {
                    reusing = reusable.back();
                    reusable.pop_back();
                }
                view = makeRowView(row, c, reusing);
                // The delegate may answer with a view other than the one offered, which must then
                // leave the picker because m_shown no longer lists it.
                if (reusing && reusing != view && reusing->superview().get() == this) {
                    reusing->removeFromSuperview();
                }
            }
            // With a height of 216 and rows of 32, a row exactly at the position has its top at
            // 108 - 16 = 92. At position 3.4, row 3 lies at 79.2 and row 4 at 111.2.
            const CGFloat y = bounds().midY() - size.height / 2 +
                              static_cast<CGFloat>(static_cast<double>(row) - position) * size.height;
            view->setFrame({x, y, size.width, size.height});
            if (view->superview().get() != this) {
                addSubview(view);
            }
            next.push_back({row, view});
        }
        for (auto& view : reusable) {
            if (view && view->superview().get() == this) {
                view->removeFromSuperview();
            }
        }
        m_shown[c] = std::move(next);
        x += size.width;
    }
    // The columns lie in front of the rows, in component order, to take the touches.
    const auto& views = subviews();
    // Row views added above land in front of the columns and would take their touches. The size is
    // tested first because stepping back from views.end() must stay inside the list.
    const bool inFront = views.size() >= m_columns.size() &&
                         std::equal(m_columns.begin(), m_columns.end(),
                                    views.end() - static_cast<std::ptrdiff_t>(m_columns.size()));
    if (!inFront) {
        for (const auto& column : m_columns) {
            if (column->superview().get() != this) {
                addSubview(column);
            } else {
                bringSubviewToFront(column);
            }
        }
    }
}

std::shared_ptr<UIPickerColumnView> UIPickerView::columnView(long component) {
    if (component < 0 || static_cast<std::size_t>(component) >= m_columns.size()) {
        layoutIfNeeded();
    }
    if (component < 0 || static_cast<std::size_t>(component) >= m_columns.size()) {
        return nullptr;
    }
    return m_columns[static_cast<std::size_t>(component)];
}

std::shared_ptr<UIView> UIPickerView::viewForRow(long row, long component) {
    layoutIfNeeded();
    auto it = m_shown.find(component);
    if (it == m_shown.end()) {
        return nullptr;
    }
    for (const auto& shown : it->second) {
        if (shown.row == row) {
            return shown.view;
        }
    }
    return nullptr;
}

std::vector<long> UIPickerView::visibleRows(long component) {
    layoutIfNeeded();
    std::vector<long> rows;
    auto it = m_shown.find(component);
    if (it != m_shown.end()) {
        for (const auto& shown : it->second) {
            rows.push_back(shown.row);
        }
    }
    return rows;
}

}  // namespace pf
