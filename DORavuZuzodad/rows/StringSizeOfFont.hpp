// String.size(OfFont:): the size of a text drawn on one line with `font` as its only
// attribute, measured by the text-metrics backend in use (no width limit, no wrapping, no
// rounding). Main thread.
#pragma once

#include <string_view>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/gfx/UIFont.hpp"

namespace nfb {

inline pf::Size sizeOfFont(std::string_view text, const pf::UIFont& font) {
    pf::TextAttributes attributes;
    attributes.font = font;
    return pf::TextMetrics::current()->size(pf::AttributedString(text, attributes), font);
}

}  // namespace nfb
