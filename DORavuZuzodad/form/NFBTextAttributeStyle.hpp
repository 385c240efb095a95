// A font (fixed, or a Dynamic Type text style) with a width, and the height one line of text
// takes in it. Part of the library's public surface for screens that size text themselves.
// Plain data; main thread.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/runtime/NSObject.hpp"

class NFBTextAttributeStyle : public pf::NSObject {
public:
    NFBTextAttributeStyle() = default;
    NFBTextAttributeStyle(pf::UIFont font, pf::CGFloat maxWidth);
    NFBTextAttributeStyle(pf::UIFont::TextStyle style, pf::CGFloat maxWidth);

    std::optional<pf::UIFont> font;
    std::optional<pf::UIFont::TextStyle> style;
    pf::CGFloat maxWidth = 100;

    // The fixed font, else the preferred font of `style` now; neither is a programming error.
    virtual pf::UIFont currentFont() const;
    // The height of one line of text in currentFont(); `maxWidth` plays no part.
    virtual pf::CGFloat estimatedHeight() const;
};
