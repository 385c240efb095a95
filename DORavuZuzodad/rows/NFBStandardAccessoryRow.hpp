// A display row with five texts: the usual title and subtitle, a title header, and an
// accessory title and subtitle, each drawn by its cell (NFBStandardAccessoryCell, nib
// "NFBStandardAccessoryCell") in its own text attribute of the row theme, with the form's
// searched text highlighted. Making a row registers the library's cell nib when the bundle
// has none of that name yet. Main thread.
#pragma once

#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBRow.hpp"

inline constexpr const char* kNFBStandardAccessoryCellIdentifier = "NFBStandardAccessoryCell";

class NFBStandardAccessoryRow : public NFBRow {
public:
    // No extra texts, then the base row's defaults.
    NFBStandardAccessoryRow();
    // No selection block.
    NFBStandardAccessoryRow(std::optional<std::string> title, std::optional<std::string> subtitle,
                            std::optional<std::string> titleHeader, std::optional<std::string> accessoryTitle,
                            std::optional<std::string> accessorySubtitle = std::nullopt);

    std::optional<std::string> titleHeader;
    std::optional<std::string> accessoryTitle;
    std::optional<std::string> accessorySubtitle;

    // "NFBStandardAccessoryCell".
    std::string nkfIdentifier() const override;
};
