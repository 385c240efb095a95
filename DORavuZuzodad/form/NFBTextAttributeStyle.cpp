/*
 * Picks a font, fixed first and text style second, and measures a sample string in it to get a
 * line height. Nothing is cached, so each call starts from the current fields.
 */
#include "DORavuZuzodad/form/NFBTextAttributeStyle.hpp"

#include "platform/gfx/TextMetrics.hpp"
#include "platform/runtime/Error.hpp"

namespace {

// A sample with capitals, an ascender, a descender and punctuation: one full line's height.
constexpr const char* kHeightSample = "ZZwPL!";

}  // namespace

NFBTextAttributeStyle::NFBTextAttributeStyle(pf::UIFont fixed, pf::CGFloat width)
    : font(std::move(fixed)), maxWidth(width) {}

NFBTextAttributeStyle::NFBTextAttributeStyle(pf::UIFont::TextStyle textStyle, pf::CGFloat width)
    : style(textStyle), maxWidth(width) {}

pf::UIFont NFBTextAttributeStyle::currentFont() const {
    if (font) {
        return *font;
    }
    if (style) {
        return pf::UIFont::preferred(*style);
    }
    pf::fatal("NFBTextAttributeStyle: neither a font nor a text style");
}

pf::CGFloat NFBTextAttributeStyle::estimatedHeight() const {
    // With a text style the result follows the user's text size at the time of the call, so a
    // stored height can go out of date.
    return pf::TextMetrics::current()->size(kHeightSample, currentFont()).height;
}
