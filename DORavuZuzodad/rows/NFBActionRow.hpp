// A form row that reads as a command: an optional icon and a title drawn in one action colour
// (the library's main colour, read at each set-up, when the row has none), without
// disclosure indicator, centred unless the row asks for another alignment. A tap runs the
// row's selection block through the form table controller. The row stays tappable in every
// state of an editable form, read-only included (its selectionOutOfScope starts empty). Its
// cell is NFBActionCell (nib "NFBActionCell"); making a row registers the library's nib when
// the bundle has none of that name yet. Main thread.
#pragma once

#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBRow.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/UIColor.hpp"

inline constexpr const char* kNFBActionCellIdentifier = "NFBActionCell";

class NFBActionRow : public NFBRow {
public:
    // No colour, centred, then the base row's defaults (selectionOutOfScope [readOnlyMode]).
    NFBActionRow();
    NFBActionRow(std::string title, SelectionBlock selectionBlock,
                 std::optional<pf::UIImage> icon = std::nullopt,
                 std::optional<pf::UIColor> color = std::nullopt,
                 pf::UIStackViewAlignment alignement = pf::UIStackViewAlignment::center);

    // Colour of the title and tint of the icon; none stands for the library's main colour.
    std::optional<pf::UIColor> actionColor;
    // Alignment of the cell's outer stack.
    pf::UIStackViewAlignment alignement = pf::UIStackViewAlignment::center;

    // "NFBActionCell".
    std::string nkfIdentifier() const override;
};
