// The cell of NFBActionRow: the icon and the title side by side inside the outer stack
// `firstLevelStack`, whose alignment is the row's. Each set-up draws the title in the row's
// action colour (the library's main colour when it has none), tints the icon with it, aligns
// the outer stack and removes the accessory that the base set-up gives a row with a
// selection block. Outlets that the nib lacks are skipped; a row of another class is a
// programming error. The outer stack is held weakly (its superview owns it). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "platform/ui/core/UIStackView.hpp"

class NFBActionCell : public NFBCell {
public:
    NFBActionCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The form a nib uses.
    explicit NFBActionCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBActionCell() override;

    // Registers the library's nib "NFBActionCell" unless the library's bundle already holds
    // one (once per service context).
    static void registerNib();

    // --- outlet ---
    std::weak_ptr<pf::UIStackView> firstLevelStack;

    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
};
