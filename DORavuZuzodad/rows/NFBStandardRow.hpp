// The form's plain display row: a title, a subtitle and an image arranged as its layoutOption
// says, with an optional placeholder shown in place of a missing or empty title. Its cell is an
// NFBStandardCell from the nib "NFBStandardVertical" or "NFBStandardHorizontal" (the layout's
// axis). Creating a row registers those two nibs with the library's bundle. Main thread.
#pragma once

#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBRow.hpp"
#include "DORavuZuzodad/rows/NKFStandardLayout.hpp"

class NFBStandardRow : public NFBRow {
public:
    // Vertical, subtitle above title, image first; no placeholder.
    NFBStandardRow();
    // init(title:placeholder:subtitle:selectionBlock:).
    NFBStandardRow(std::optional<std::string> title, std::optional<std::string> placeholder,
                   std::optional<std::string> subtitle, SelectionBlock selectionBlock);
    // init(title:subtitle:): no placeholder, no selection block.
    NFBStandardRow(std::optional<std::string> title, std::optional<std::string> subtitle);

    NKFStandardLayout layoutOption = NKFStandardLayout::verticalLayout(false, true);
    // Shown in the title label, in the theme's placeholder colour, while the title is none or "".
    std::optional<std::string> placeholder;

    // layoutOption.xibName().
    std::string nkfIdentifier() const override;
};
