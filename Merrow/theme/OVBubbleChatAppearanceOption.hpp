// The four bubble styles (incoming and outgoing, each as the last of a run or followed by a
// bubble of the same sender) and the typing animation.
//
// A plain mutable holder; it shares its styles and animation by reference. Main thread.
#pragma once

#include <memory>

#include "Merrow/theme/OVBubbleAppearanceOption.hpp"
#include "Merrow/theme/OVTypingAnimation.hpp"

class OVBubbleChatAppearanceOption {
public:
    std::shared_ptr<OVBubbleAppearanceOption> incomingBubbleAppearance;
    std::shared_ptr<OVBubbleAppearanceOption> incomingBubbleAppearanceFollowed;
    std::shared_ptr<OVBubbleAppearanceOption> outgoingBubbleAppearance;
    std::shared_ptr<OVBubbleAppearanceOption> outgoingBubbleAppearanceFollowed;
    std::shared_ptr<OVTypingAnimation> typingAnimation;
};
