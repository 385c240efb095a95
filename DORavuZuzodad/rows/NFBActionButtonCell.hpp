// The cell of NFBActionButtonRow: an outer stack (`firstLevelStack`) holding the row's text
// content (`standardStack`: the image and `labelStack` of title, subtitle and validation
// message) and the button's stack (`buttonStack`). Each set-up arranges the outer stack by the
// row's layout, hides the label stack when all its labels are hidden and the text content
// when all of it is, and gives the button the row's style, main colour, title, the theme's
// button font and insets that follow that font. The cell removes any accessory.
//
// The nib must connect `labelStack` and `standardStack`; the other outlets are skipped when
// missing. A row of another class is a programming error. The cell answers the button's
// touch-up-inside (wired once when it wakes from the nib) by running the row's actionBlock;
// it never sets the button's own block, inversion or selection style, which a host reaches
// through the row's updateCellBlock. The outer stack, button and label stack are held
// strongly, the other two stacks weakly. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "DORavuZuzodad/rows/NFBActionButton.hpp"
#include "DORavuZuzodad/rows/NFBActionRowLayout.hpp"
#include "platform/ui/core/UIStackView.hpp"

class NFBActionButtonCell : public NFBCell {
public:
    NFBActionButtonCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The form a nib uses.
    explicit NFBActionButtonCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBActionButtonCell() override;

    // Registers the library's nib "NFBActionButtonCell" unless the library's bundle already
    // holds one (once per service context).
    static void registerNib();

    // --- outlets ---
    std::shared_ptr<pf::UIStackView> firstLevelStack;
    std::shared_ptr<NFBActionButton> button;
    std::weak_ptr<pf::UIStackView> standardStack;
    std::shared_ptr<pf::UIStackView> labelStack;
    std::weak_ptr<pf::UIStackView> buttonStack;

    void awakeFromNib() override;
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
    // horizontal: a horizontal outer stack centring its views; verticalCenter: vertical and
    // centred; verticalFull: vertical, its views stretched to the full width.
    virtual void setupLayout(NFBActionRowLayout layout);
    // The button's touch-up-inside: runs the current row's actionBlock when it has one.
    virtual void buttonHasBeenPressed();
};
