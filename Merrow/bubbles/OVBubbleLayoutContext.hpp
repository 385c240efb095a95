// Where a bubble stands in the conversation: whether its message comes from the other party
// (incoming) and whether the bubble below it has the same sender (followed). From these two
// it picks one of the four bubble styles of the installed theme.
//
// The bubble list makes one per cell set-up; the cell reads the flags and asks for the style
// whenever it needs a colour, image or measure. It holds no theme: each call reads the
// installed one. Main thread.
#pragma once

#include <memory>

#include "Merrow/theme/OVBubbleAppearanceOption.hpp"

class OVBubbleLayoutContext {
public:
    bool isMessageIncoming = false;
    bool isFollowedByTheSameBubble = false;

    // Outgoing and not followed.
    OVBubbleLayoutContext() = default;
    OVBubbleLayoutContext(bool isIncoming, bool isFollowed)
        : isMessageIncoming(isIncoming), isFollowedByTheSameBubble(isFollowed) {}
    virtual ~OVBubbleLayoutContext() = default;

    // The installed theme's style for this bubble: incoming or outgoing, followed or not. A
    // missing theme, bubble options or style is a programming error of the host's theme.
    virtual std::shared_ptr<OVBubbleAppearanceOption> appearance() const;
};
