// A row of the drawer's list of choices, styled like the chat's send bar: the theme's input
// background image, the choice's title and the theme's send icon at the end. Loaded from the
// nib "ButtonInputViewCell" (the host's copy first). Selection shows no grey; highlighting dims
// the title and the icon. Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBCell.hpp"

class OVListInputTableViewCell : public NFBCell {
public:
    static constexpr const char* kNibName = "ButtonInputViewCell";

    OVListInputTableViewCell(pf::UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
        : NFBCell(style, std::move(reuseIdentifier)) {}
    explicit OVListInputTableViewCell(const pf::Rect& frame = pf::Rect(0, 0, 320, 52)) : NFBCell(frame) {}

    // --- outlets ---
    std::weak_ptr<pf::UIImageView> inputContainer;
    std::weak_ptr<pf::UIButton> button;

    // Registers the framework's nib "ButtonInputViewCell" (once).
    static void registerNib();

    // No grey selection; the theme's send icon and input background.
    void awakeFromNib() override;
    // Fades the title and the send icon to 0.3 (highlighted) or back to 1 over 0.2 s.
    void setHighlighted(bool highlighted, bool animated = false) override;
};
