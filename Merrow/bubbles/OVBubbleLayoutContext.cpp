/*
 * Reads the installed theme and chooses a style first by side, then by whether the bubble is
 * followed.
 */
#include "Merrow/bubbles/OVBubbleLayoutContext.hpp"

#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"

std::shared_ptr<OVBubbleAppearanceOption> OVBubbleLayoutContext::appearance() const {
    const auto theme = OVAppearanceManager::shared()->appearance;
    if (!theme || !theme->bubbleAppearance) {
        pf::fatal("OVBubbleLayoutContext: no chat theme with bubble options is installed");
    }
    // A reference into the theme, which the local shared pointer above keeps alive until the style
    // is copied out.
    const auto& options = *theme->bubbleAppearance;
    std::shared_ptr<OVBubbleAppearanceOption> style;
    if (isMessageIncoming) {
        style = isFollowedByTheSameBubble ? options.incomingBubbleAppearanceFollowed
                                          : options.incomingBubbleAppearance;
    } else {
        style = isFollowedByTheSameBubble ? options.outgoingBubbleAppearanceFollowed
                                          : options.outgoingBubbleAppearance;
    }
    // There is no fallback between the four styles, so a theme without the followed one fails at
    // the first followed bubble.
    if (!style) {
        pf::fatal("OVBubbleLayoutContext: the chat theme lacks the bubble style asked for");
    }
    return style;
}
