#include "DORavuZuzodad/rows/NFBDurationCell.hpp"

#include "DORavuZuzodad/rows/NFBDurationRow.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"

NFBDurationCell::NFBDurationCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBPickerViewCell(style, std::move(reuseIdentifier)), overlayPickerView(NKOverlayPicker::view()) {}

NFBDurationCell::NFBDurationCell(const pf::Rect& frame)
    : NFBPickerViewCell(frame), overlayPickerView(NKOverlayPicker::view()) {}

NFBDurationCell::~NFBDurationCell() = default;

std::shared_ptr<pf::UIView> NFBDurationCell::pickerView() {
    return nfb::requirePickerPlaceholder(pickerViewPlaceholder, "NFBDurationCell");
}

void NFBDurationCell::awakeFromNib() {
    NFBPickerViewCell::awakeFromNib();
    nk::addFullScreenView(*pickerView(), overlayPickerView);
}

void NFBDurationCell::setup(const std::shared_ptr<NFBRow>& row,
                            const std::shared_ptr<NFBStandardTableViewController>& controller,
                            bool isEditing) {
    NFBEditableCell::setup(row, controller, isEditing);
    auto& current = durationRow();
    std::weak_ptr<NFBDurationCell> weakSelf = std::static_pointer_cast<NFBDurationCell>(shared_from_this());
    overlayPickerView->setup(current.pickerModel(), [weakSelf](const NKOverlayPicker::Items&) {
        if (auto self = weakSelf.lock()) {
            self->valueChanged();
        }
    });
    setTitle(current.formatedStr());
}

void NFBDurationCell::valueChanged() {
    auto& row = durationRow();
    std::vector<std::string> ids;
    for (const auto& item : overlayPickerView->selectedRows()) {
        ids.push_back(item->id.value_or(""));
    }
    row.setupDuration(ids);
    setTitle(row.formatedStr());
    if (row.valueChangedBlock) {
        row.valueChangedBlock(std::any(row.duration));
    }
    someDataHasChanged();
}

NFBDurationRow& NFBDurationCell::durationRow() const {
    auto* row = dynamic_cast<NFBDurationRow*>(currentAssociatedRow.get());
    if (!row) {
        pf::fatal("NFBDurationCell: the cell's row is not an NFBDurationRow");
    }
    return *row;
}
