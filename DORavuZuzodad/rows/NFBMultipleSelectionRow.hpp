// A choice row with a check circle: selected or not, and a tap toggles it. The row keeps no
// state: whether it is selected is asked of the owner's isSelectedBlock each time, and a toggle
// is reported through valueChangedBlock with the new state (a bool in the std::any), after
// which the owner's model must answer that state. The row's whole section is then drawn again.
//
// Without a selection block of the caller's, the row installs its own, which toggles the
// tapped cell and deselects it, and shows no accessory. Its cell is an
// NFBMultipleSelectionCell from the nib "NFBMultipleSelection"; creating a row registers that
// nib with the library's bundle. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBRow.hpp"

class NFBMultipleSelectionRow : public NFBRow {
public:
    using IsSelectedBlock = std::function<std::optional<bool>()>;

    NFBMultipleSelectionRow();
    // init(isSelectedBlk:title:subtitle:valueChangedBlock:selectionBlock:).
    NFBMultipleSelectionRow(IsSelectedBlock isSelectedBlk, std::optional<std::string> title,
                            std::optional<std::string> subtitle, ValueChangedBlock valueChangedBlock,
                            SelectionBlock selectionBlock);

    // Selected only when the block exists and answers true.
    IsSelectedBlock isSelectedBlock;
    // The accessibility identifier of the cell's noSelectionButton.
    std::optional<std::string> selectionButtonAccessibilityId;

    // isSelectedBlock's answer; false without block or answer.
    bool isSelected() const;

    // "NFBMultipleSelection".
    std::string nkfIdentifier() const override;

    // The selection block installed when none is given: the cell at the context's index path,
    // when it is an NFBMultipleSelectionCell, toggles, then the row is deselected (animated).
    // The completion is not called: the toggle reloads and marks the change itself.
    static SelectionBlock defaultToggleBlock();
};
