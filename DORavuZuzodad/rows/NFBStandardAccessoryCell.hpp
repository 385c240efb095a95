// The cell of NFBStandardAccessoryRow: besides the base cell's title, subtitle and image, a
// title header above the title and, at the right edge, the accessory title over the
// accessory subtitle. Each set-up gives the three extra labels the row's texts in the row
// theme's title header, accessory title and accessory subtitle attributes, with the
// controller's searched text highlighted; a missing text clears its label and hides it
// inside its stack. Missing outlets are skipped; a row of another class gets the base set-up
// only. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBCell.hpp"

class NFBStandardAccessoryCell : public NFBCell {
public:
    NFBStandardAccessoryCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The form a nib uses.
    explicit NFBStandardAccessoryCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBStandardAccessoryCell() override;

    // Registers the library's nib "NFBStandardAccessoryCell" unless the library's bundle
    // already holds one (once per service context).
    static void registerNib();

    // --- outlets ---
    std::shared_ptr<pf::UILabel> titleHeaderLabel;
    std::shared_ptr<pf::UILabel> accessoryTitleLabel;
    std::shared_ptr<pf::UILabel> accessorySubtitleLabel;

    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
};
