// The cell of NFBSwitchRow: the base cell's texts and image with a switch at the right edge.
// The switch shows the row's value at each set-up, takes the library's main colour as its
// on-tint, and is disabled while an editable form is read-only (under a plain form table it
// keeps its enabled state). A toggle writes the new value into the row, then calls the row's
// valueChangedBlock with it (a bool), then marks the form's data as changed.
//
// The nib "NFBSwitchCell" must connect `cellSwitch` and send its valueChanged to
// cellSwitchValueChanged; a missing switch or a row of another class is a programming error.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "platform/ui/controls/UISwitch.hpp"

class NFBSwitchRow;

class NFBSwitchCell : public NFBCell {
public:
    NFBSwitchCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The form a nib uses.
    explicit NFBSwitchCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBSwitchCell() override;

    // Registers the library's nib "NFBSwitchCell" unless the library's bundle already holds
    // one (once per service context).
    static void registerNib();

    // --- outlet ---
    std::shared_ptr<pf::UISwitch> cellSwitch;

    void awakeFromNib() override;
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
    // The switch's valueChanged action.
    virtual void cellSwitchValueChanged(pf::UISwitch& sender);

private:
    NFBSwitchRow& switchRow() const;
};
