/*
 * Joins an NKOverlayPicker to the life of a picker cell. The wheels are made with the cell, enter
 * the placeholder when it wakes, and get their columns from setupWheels().
 */
#include "DORavuZuzodad/rows/NFBOverlayPickerCell.hpp"

#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"

NFBOverlayPickerCell::NFBOverlayPickerCell(const char* cellName, pf::UITableViewCellStyle style,
                                           std::optional<std::string> reuseIdentifier)
    : NFBPickerViewCell(style, std::move(reuseIdentifier)),
      overlayPickerView(NKOverlayPicker::view()),
      m_cellName(cellName) {}

NFBOverlayPickerCell::NFBOverlayPickerCell(const char* cellName, const pf::Rect& frame)
    : NFBPickerViewCell(frame), overlayPickerView(NKOverlayPicker::view()), m_cellName(cellName) {}

NFBOverlayPickerCell::~NFBOverlayPickerCell() = default;

std::shared_ptr<pf::UIView> NFBOverlayPickerCell::pickerView() {
    auto view = pickerViewPlaceholder.lock();
    if (!view) {
        pf::fatal(std::string(m_cellName) + ": pickerViewPlaceholder is not connected");
    }
    return view;
}

void NFBOverlayPickerCell::awakeFromNib() {
    NFBPickerViewCell::awakeFromNib();
    nk::addFullScreenView(*pickerView(), overlayPickerView);
}

void NFBOverlayPickerCell::setupWheels(NKOverlayPicker::Columns columns) {
    // The cell owns the picker and the picker keeps the closure, so a strong capture would form a
    // cycle. shared_from_this() needs a cell already held by a shared_ptr, so this cannot run in a
    // constructor.
    std::weak_ptr<NFBOverlayPickerCell> weakSelf =
        std::static_pointer_cast<NFBOverlayPickerCell>(shared_from_this());
    overlayPickerView->setup(std::move(columns), [weakSelf](const NKOverlayPicker::Items&) {
        if (auto self = weakSelf.lock()) {
            self->valueChanged();
        }
    });
}

std::vector<std::string> NFBOverlayPickerCell::selectedIds() {
    std::vector<std::string> ids;
    for (const auto& item : overlayPickerView->selectedRows()) {
        // An item without an id still takes its place: "a", none, "c" give "a", "", "c".
        ids.push_back(item->id.value_or(""));
    }
    return ids;
}
