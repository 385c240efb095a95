// The base of cells that edit their row's value: the cell's edit state, the switch that every
// editable cell overrides to show or hide its editor, validation of the row when the cell
// leaves edit mode, and an optional pair of row-level Edit and Done buttons (in a stack) that
// show only when the editable controller asks for editing at row level.
//
// The nib may connect any of the three outlets; a missing one is skipped. The buttons are held
// strongly and the stack weakly. Every setup leaves the cell in the edit state its caller gives
// (the table controller always gives false). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/core/UIStackView.hpp"

class NFBEditableCell : public NFBCell {
public:
    NFBEditableCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    explicit NFBEditableCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBEditableCell() override;

    // --- outlets ---
    std::shared_ptr<pf::UIButton> editButton;
    std::shared_ptr<pf::UIButton> doneButton;
    std::weak_ptr<pf::UIStackView> editButtonStack;

    // Whether the cell is in edit mode, as the last setEditMode left it.
    bool lastKnownEditingStatus = false;

    // True under an editable controller whose appearance options ask for row-level editing.
    virtual bool mustShowEditingAtRowLevel() const;
    // Enters or leaves edit mode; leaving it validates the row (animated as asked). Subclasses
    // call this first, then show or hide their editor.
    virtual void setEditMode(bool editing, bool animated);
    // Asks the editable controller to switch this cell's row in or out of edit mode.
    virtual void toggleEditMode();
    // The row-level buttons' action: toggleEditMode().
    virtual void doneButtonPressed(pf::NSObject& sender);
    // An action for nibs that does nothing.
    virtual void editingDidEnd(pf::NSObject& sender);

    // NFBCell's setup, then setEditMode(isEditing, animated: false).
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
};
