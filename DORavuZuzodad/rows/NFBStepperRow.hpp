// A form row that changes a whole number with a plus/minus stepper, between optional bounds
// (0 and 100 when absent), in steps of one. Its title is not stored by the host: the cell
// writes into it what `titleBlock` returns, at every set-up and after every step, so a title
// built from currentValue follows the value. The cell (NFBStepperCell, nib "NFBStepperCell")
// reports each step through the row's valueChangedBlock with the new value as an int. Making
// a row registers the library's cell nib when the bundle has none of that name yet. Main
// thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBRow.hpp"

inline constexpr const char* kNFBStepperCellIdentifier = "NFBStepperCell";

class NFBStepperRow : public NFBRow {
public:
    using TitleBlock = std::function<std::optional<std::string>()>;

    // Value 0, no bounds, no title block, then the base row's defaults.
    NFBStepperRow();
    NFBStepperRow(TitleBlock titleBlock, std::optional<pf::UIImage> image, int currentValue,
                  ValueChangedBlock changedValueBlock);

    int currentValue = 0;
    // Lower bound; none stands for 0. Bounds that do not keep the minimum below the maximum
    // fix the value: the cell's stepper is then disabled (NFBStepperCell).
    std::optional<int> minValue;
    // Upper bound; none stands for 100.
    std::optional<int> maxValue;
    // The row's title, asked again at every set-up and after every step; none clears it.
    TitleBlock titleBlock;

    // "NFBStepperCell".
    std::string nkfIdentifier() const override;
};
