// Conversions from the platform's text values (fonts, colours, attributed strings) to the
// pango layout description the renderer and the pango text metrics use. Free helpers, no state.
#pragma once

#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/render/TextLayoutSpec.hpp"

namespace pf::render {

// The face to draw a font with: its family (empty for the system font), the platform weight
// turned into a CSS weight (regular 400, bold 700) and italics.
TextFontSpec fontSpec(const UIFont& font);
// The same, written over `spec` (its storage reused).
void fillFontSpec(TextFontSpec& spec, const UIFont& font);
// A colour without an RGB form (a pattern) draws as black.
TextRgba rgba(const UIColor& color);
// Text and runs of `text`; runs without a font or colour use the defaults. Link runs are
// underlined only when they say so.
TextLayoutSpec layoutSpec(const AttributedString& text, const UIFont& defaultFont,
                          const UIColor& defaultColor);
// The same, written over all of `spec` (alignment, width and line limit back to their
// defaults), reusing the storage of its text and runs: a spec kept for the purpose and filled
// for each text measured or drawn allocates nothing once it has held texts as long.
void fillLayoutSpec(TextLayoutSpec& spec, const AttributedString& text, const UIFont& defaultFont,
                    const UIColor& defaultColor);
// A control's text alignment as the layout takes it.
TextLayoutAlignment layoutAlignment(NSTextAlignment alignment);

}  // namespace pf::render
