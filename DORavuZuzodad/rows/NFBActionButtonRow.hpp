// A form row that shows a title and a subtitle with a styled button (NFBActionButton); a
// touch released inside the button runs the row's actionBlock. The row chooses how the texts
// and the button are arranged (`layout`, full width under the texts by default) and the
// button's style and main colour. It has no selection block, so a tap beside the button does
// nothing and does not highlight the row; the button stays active in every state of an
// editable form (selectionOutOfScope starts empty with the full initialiser). Its cell is
// NFBActionButtonCell (nib "NFBActionButtonCell"); making a row registers the library's nib
// when the bundle has none of that name yet. Main thread.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBRow.hpp"
#include "DORavuZuzodad/rows/NFBActionButtonStyle.hpp"
#include "DORavuZuzodad/rows/NFBActionRowLayout.hpp"
#include "platform/gfx/UIColor.hpp"

inline constexpr const char* kNFBActionButtonCellIdentifier = "NFBActionButtonCell";

class NFBActionButtonRow : public NFBRow {
public:
    using ActionBlock = std::function<void()>;

    // No colour, title, block or style, full-width layout, then the base row's defaults.
    NFBActionButtonRow();
    NFBActionButtonRow(std::string buttonTitle, NFBActionButtonStyle style, ActionBlock actionBlock,
                       std::optional<std::string> title = std::nullopt,
                       std::optional<std::string> subtitle = std::nullopt,
                       std::optional<pf::UIColor> color = std::nullopt);

    // The button's main colour.
    std::optional<pf::UIColor> actionColor;
    // The button's title.
    std::optional<std::string> actionTitle;
    // Run when a touch is released inside the button.
    ActionBlock actionBlock;
    NFBActionRowLayout layout = NFBActionRowLayout::verticalFull;
    std::optional<NFBActionButtonStyle> style;

    // "NFBActionButtonCell".
    std::string nkfIdentifier() const override;
};
