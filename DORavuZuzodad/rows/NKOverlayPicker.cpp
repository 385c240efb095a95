/*
 * Feeds a multi-column wheel from its columns and keeps a row of fixed labels in line with the
 * selection. Set-up stores the columns, attaches the delegate, moves each wheel to its preselected
 * row and draws the labels; a selection by the user redraws them and then reports the items.
 * Virtual wheel rows become items in one place, row(), by remainder, so wrap-around and plain
 * columns share the same lookup. The column list is the shared state behind the answers to the
 * wheel, and it must be in place before the wheel asks.
 */
#include "DORavuZuzodad/rows/NKOverlayPicker.hpp"

#include <algorithm>
#include <string>

#include "DORavuZuzodad/rows/NFBRowsResources.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/UIScreen.hpp"

NKOverlayPicker::NKOverlayPicker(const pf::Rect& frame) : pf::UIView(frame) {}

std::shared_ptr<NKOverlayPicker> NKOverlayPicker::view() {
    auto views = nfb::instantiateRowsNib(nfb::kNKOverlayPickerNibName);
    auto overlayPicker = views.empty() ? nullptr : std::dynamic_pointer_cast<NKOverlayPicker>(views.front());
    if (!overlayPicker) {
        pf::fatal(std::string("NKOverlayPicker: the first view of \"") + nfb::kNKOverlayPickerNibName +
                  "\" is not an NKOverlayPicker");
    }
    // The outlets are weak, so this catches a label or wheel that was never connected as well as
    // one that no view holds any longer.
    if (overlayPicker->picker.expired() || overlayPicker->overlayStackView.expired()) {
        pf::fatal(std::string("NKOverlayPicker: \"") + nfb::kNKOverlayPickerNibName +
                  "\" must connect picker and overlayStackView");
    }
    overlayPicker->setTranslatesAutoresizingMaskIntoConstraints(false);
    return overlayPicker;
}

std::shared_ptr<NKOverlayCell> NKOverlayPicker::createOverLayView(const NKPickerColumn& column) {
    return column.labelClosure ? NKOverlayCell::view() : NKOverlayCell::viewWithNoOverlay();
}

// The picker must already be owned by a shared_ptr, because it hands itself to the wheel through
// shared_from_this(). The columns are stored before the delegate is set, so a question from the
// wheel is answered from the new columns.
void NKOverlayPicker::setup(Columns newColumns, SelectionClosure closure) {
    columns = std::move(newColumns);
    auto wheel = requirePicker();
    auto self = std::static_pointer_cast<NKOverlayPicker>(shared_from_this());
    wheel->setDelegate(std::static_pointer_cast<pf::UIPickerViewDelegate>(self));
    selectionClosure = std::move(closure);

    for (std::size_t i = 0; i < columns->size(); ++i) {
        const auto& column = (*columns)[i];
        const auto idx = column ? column->currentSelectionIndex() : std::nullopt;
        // No preselection, an unknown id or an empty column leaves that wheel where it stands.
        if (!idx) {
            continue;
        }
        const long index = static_cast<long>(*idx);
        const long component = static_cast<long>(i);
        if (column->infinite) {
            const long n = static_cast<long>(itemCount(*column));
            // Starts at the item in the middle repetition of the list. With 12 items and index 3:
            // 100000 / 12 = 8333, halved to 4166, times 12 = 49992, plus 3 = row 49995, and 49995
            // mod 12 is 3 again. Multiplying by n last keeps the start on a whole repetition. The
            // division is sound because an index was found, so n is at least 1.
            wheel->selectRow(((nfb::maxInfinite / n) / 2) * n + index, component, false);
        } else {
            wheel->selectRow(index, component, false);
        }
    }
    layoutOverlay();
}

NKOverlayPicker::Items NKOverlayPicker::selectedRows() {
    Items items;
    if (!columns) {
        return items;
    }
    auto wheel = requirePicker();
    for (std::size_t i = 0; i < columns->size(); ++i) {
        // Columns without an item are skipped, not filled with null, so a position in the result
        // need not be the column number: with an empty second column of three, the third column's
        // item is at position 1.
        if (auto item = selectedItem(*wheel, static_cast<long>(i))) {
            items.push_back(std::move(item));
        }
    }
    return items;
}

pf::CGFloat NKOverlayPicker::expectedColumnWidth() {
    const auto& screen = pf::UIScreen::main().bounds();
    // The smaller side makes the width the same in portrait and landscape: a 320 by 568 screen
    // with two columns gives (320 - 40) / 2 = 140 for each.
    const pf::CGFloat side = std::min(screen.size.width, screen.size.height);
    const std::size_t count = columns ? columns->size() : 0;
    return (side - 40) / static_cast<pf::CGFloat>(count);
}

std::shared_ptr<NFBSimpleObject> NKOverlayPicker::row(long component, long wheelRow) const {
    const NKPickerColumn* column = columnAt(component);
    if (!column) {
        pf::fatal("NKOverlayPicker: no column " + std::to_string(component));
    }
    const std::size_t count = itemCount(*column);
    if (count == 0 || wheelRow < 0) {
        pf::fatal("NKOverlayPicker: no item for row " + std::to_string(wheelRow) + " of column " +
                  std::to_string(component));
    }
    // Plain columns pass through unchanged, as their rows stay below the count; in a wrap-around
    // column of 12 items, row 25 gives item 1.
    return (*column->rows)[static_cast<std::size_t>(wheelRow) % count];
}

long NKOverlayPicker::numberOfComponents(pf::UIPickerView&) {
    return columns ? static_cast<long>(columns->size()) : 0;
}

long NKOverlayPicker::numberOfRowsInComponent(pf::UIPickerView&, long component) {
    const NKPickerColumn* column = columnAt(component);
    if (!column) {
        return 0;
    }
    const std::size_t count = itemCount(*column);
    // Tested before `infinite`: an empty wrap-around column would otherwise announce 100000 rows
    // for which row() has no item.
    if (count == 0) {
        return 0;
    }
    return column->infinite ? nfb::maxInfinite : static_cast<long>(count);
}

std::optional<pf::CGFloat> NKOverlayPicker::widthForComponent(pf::UIPickerView&, long component) {
    const NKPickerColumn* column = columnAt(component);
    return column ? columnWidth(*column) : expectedColumnWidth();
}

std::optional<pf::CGFloat> NKOverlayPicker::rowHeightForComponent(pf::UIPickerView&, long) {
    return kRowHeight;
}

std::shared_ptr<pf::UIView> NKOverlayPicker::viewForRow(pf::UIPickerView&, long wheelRow, long component,
                                                        const std::shared_ptr<pf::UIView>& reusing) {
    const NKPickerColumn* column = columnAt(component);
    if (!column || itemCount(*column) == 0) {
        return nullptr;
    }
    // A view of another class, or none, fails the cast and is replaced by a new cell. A reused
    // cell still carries its former text, so text, alignment and size are set again each time.
    auto cell = std::dynamic_pointer_cast<NKOverlayCell>(reusing);
    if (!cell) {
        cell = createOverLayView(*column);
    }
    if (auto label = cell->label.lock()) {
        auto item = row(component, wheelRow);
        label->setText(item ? item->title : std::nullopt);
        label->setTextAlignment(column->textAlignement);
    }
    if (auto overlay = cell->overlayLabel.lock()) {
        // The unit belongs to the fixed band over the wheel; shown here as well, it would turn
        // with the rows.
        overlay->setText(std::nullopt);
    }
    cell->constrainSize(columnWidth(*column), kRowHeight);
    return cell;
}

void NKOverlayPicker::didSelectRow(pf::UIPickerView&, long, long) {
    // The labels are redrawn first, so they already match the selection when the closure runs.
    layoutOverlay();
    // A copy: the closure may set the picker up again, replacing itself.
    if (auto closure = selectionClosure) {
        closure(selectedRows());
    }
}

void NKOverlayPicker::layoutOverlay() {
    auto stack = overlayStackView.lock();
    if (!stack) {
        pf::fatal("NKOverlayPicker: overlayStackView is not connected");
    }
    auto wheel = requirePicker();
    // A copy of the list, because removing a view from its superview also takes it out of the
    // stack's arranged views during the loop.
    const auto arranged = stack->arrangedSubviews();
    for (const auto& view : arranged) {
        view->removeFromSuperview();
    }
    if (!columns) {
        return;
    }
    for (std::size_t i = 0; i < columns->size(); ++i) {
        const NKPickerColumn* column = columnAt(static_cast<long>(i));
        if (!column) {
            continue;
        }
        auto item = selectedItem(*wheel, static_cast<long>(i));
        std::optional<std::string> text;
        if (item && column->labelClosure) {
            text = column->labelClosure(item);
        }
        // A column without items still gets a cell, with no text, so the labels of the columns
        // after it stay above their own wheels.
        auto cell = createOverLayView(*column);
        if (auto label = cell->label.lock()) {
            label->setText("0");
            label->setTextAlignment(column->textAlignement);
            // Alpha 0 rather than hidden: the label stays in the layout and keeps its room beside
            // the unit.
            label->setAlpha(0);
        }
        if (auto overlay = cell->overlayLabel.lock()) {
            overlay->setText(text);
        }
        cell->constrainSize(columnWidth(*column), std::nullopt);
        stack->addArrangedSubview(cell);
    }
}

std::shared_ptr<pf::UIPickerView> NKOverlayPicker::requirePicker() const {
    auto wheel = picker.lock();
    if (!wheel) {
        pf::fatal("NKOverlayPicker: picker is not connected");
    }
    return wheel;
}

const NKPickerColumn* NKOverlayPicker::columnAt(long component) const {
    // The negative test precedes the cast, since -1 as size_t would be a huge number. The returned
    // pointer is borrowed and lives only as long as something, normally `columns`, holds the
    // column.
    if (!columns || component < 0 || static_cast<std::size_t>(component) >= columns->size()) {
        return nullptr;
    }
    return (*columns)[static_cast<std::size_t>(component)].get();
}

std::size_t NKOverlayPicker::itemCount(const NKPickerColumn& column) {
    return column.rows ? column.rows->size() : 0;
}

pf::CGFloat NKOverlayPicker::columnWidth(const NKPickerColumn& column) {
    return column.width ? *column.width : expectedColumnWidth();
}

std::shared_ptr<NFBSimpleObject> NKOverlayPicker::selectedItem(pf::UIPickerView& wheel,
                                                               long component) const {
    const NKPickerColumn* column = columnAt(component);
    if (!column || itemCount(*column) == 0) {
        return nullptr;
    }
    const long selected = wheel.selectedRowInComponent(component);
    // A wheel with nothing selected reports a negative row, which row() would treat as fatal; here
    // it means no item.
    return selected < 0 ? nullptr : row(component, selected);
}
