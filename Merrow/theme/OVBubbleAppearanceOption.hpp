// One bubble style: text colours, the tint and images of the bubble, whether the avatar is
// drawn round, and the cell geometry.
//
// A plain mutable holder shared by reference; it owns its layout option. Main thread.
#pragma once

#include <memory>
#include <optional>

#include "Merrow/theme/OVBubbleCellLayoutOption.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"

class OVBubbleAppearanceOption {
public:
    pf::UIColor textColor = pf::UIColor::black();
    pf::UIColor strongTextColor = pf::UIColor::black();
    std::optional<pf::UIColor> backgroundColor;
    bool avatarPictureRounded = false;
    std::optional<pf::UIImage> bubbleImage;
    std::optional<pf::UIImage> bubbleOverImage;
    std::shared_ptr<OVBubbleCellLayoutOption> cellLayoutOption;
};
