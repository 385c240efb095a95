// The cell of NFBStepperRow: the base cell's image and texts with a stepper at the right edge.
// The stepper (step 1, tinted, like the image, in the library's main colour) takes the row's
// bounds and value at each set-up and is disabled while an editable form is read-only (under
// a plain form table it keeps its enabled state); the title is what the row's titleBlock
// returns. A step writes the new value into the row, calls the row's valueChangedBlock with
// it (an int), marks the form's data as changed, then shows the title block's new text.
// A row whose minimum is not below its maximum leaves its value as it is: the stepper spans
// one step from the minimum and is disabled, with an error line (a failed debug assertion)
// naming both bounds at each such set-up; a later set-up with sound bounds gives the stepper
// back the enabled state it had.
//
// The nib "NFBStepperCell" must connect `cellStepper` and send its valueChanged to
// stepperValueChanged; a missing stepper and a row of another class are programming errors.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "platform/ui/controls/UIStepper.hpp"

class NFBStepperRow;

class NFBStepperCell : public NFBCell {
public:
    NFBStepperCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier);
    // The form a nib uses.
    explicit NFBStepperCell(const pf::Rect& frame = pf::Rect(0, 0, 320, kDefaultHeight));
    ~NFBStepperCell() override;

    // Registers the library's nib "NFBStepperCell" unless the library's bundle already holds
    // one (once per service context).
    static void registerNib();

    // --- outlet ---
    std::shared_ptr<pf::UIStepper> cellStepper;

    void awakeFromNib() override;
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
    // The stepper's valueChanged action.
    virtual void stepperValueChanged(pf::UIStepper& sender);

private:
    NFBStepperRow& stepperRow() const;
    // The stepper's enabled state before a row with fixed bounds disabled it; none while no
    // such row is set up.
    std::optional<bool> m_enabledBeforeFixedBounds;
    void showTitle(NFBStepperRow& row);
};
