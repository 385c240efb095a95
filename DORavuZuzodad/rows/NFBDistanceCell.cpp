#include "DORavuZuzodad/rows/NFBDistanceCell.hpp"

#include "DORavuZuzodad/rows/NFBDistanceRow.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"

NFBDistanceCell::NFBDistanceCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : NFBPickerViewCell(style, std::move(reuseIdentifier)), overlayPickerView(NKOverlayPicker::view()) {}

NFBDistanceCell::NFBDistanceCell(const pf::Rect& frame)
    : NFBPickerViewCell(frame), overlayPickerView(NKOverlayPicker::view()) {}

NFBDistanceCell::~NFBDistanceCell() = default;

std::shared_ptr<pf::UIView> NFBDistanceCell::pickerView() {
    return nfb::requirePickerPlaceholder(pickerViewPlaceholder, "NFBDistanceCell");
}

void NFBDistanceCell::awakeFromNib() {
    NFBPickerViewCell::awakeFromNib();
    nk::addFullScreenView(*pickerView(), overlayPickerView);
}

void NFBDistanceCell::setup(const std::shared_ptr<NFBRow>& row,
                            const std::shared_ptr<NFBStandardTableViewController>& controller,
                            bool isEditing) {
    NFBEditableCell::setup(row, controller, isEditing);
    auto& current = distanceRow();
    std::weak_ptr<NFBDistanceCell> weakSelf = std::static_pointer_cast<NFBDistanceCell>(shared_from_this());
    overlayPickerView->setup(current.pickerModel(), [weakSelf](const NKOverlayPicker::Items&) {
        if (auto self = weakSelf.lock()) {
            self->valueChanged();
        }
    });
    setTitle(current.formatedStr());
}

void NFBDistanceCell::valueChanged() {
    auto& row = distanceRow();
    std::vector<std::string> ids;
    for (const auto& item : overlayPickerView->selectedRows()) {
        ids.push_back(item->id.value_or(""));
    }
    row.setupDistance(ids);
    setTitle(row.formatedStr());
    if (row.valueChangedBlock) {
        row.valueChangedBlock(std::any(row.distanceInMeter));
    }
    someDataHasChanged();
}

NFBDistanceRow& NFBDistanceCell::distanceRow() const {
    auto* row = dynamic_cast<NFBDistanceRow*>(currentAssociatedRow.get());
    if (!row) {
        pf::fatal("NFBDistanceCell: the cell's row is not an NFBDistanceRow");
    }
    return *row;
}
