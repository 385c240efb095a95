// The process's pango set-up: one cairo font map and one context with hinting off and
// unrounded glyph positions, and the mapping from the platform's font descriptions to the
// DejaVu families. Characters a DejaVu face lacks come from the face fontconfig finds for them;
// emoji (those drawn as pictures by default) come from the colour emoji font the set-up
// installs, which pango prefers for them. Internal to pf_render; main thread only.
#pragma once

#include <memory>

#include "platform/render/TextLayoutSpec.hpp"

typedef struct _PangoContext PangoContext;
typedef struct _PangoFontDescription PangoFontDescription;

namespace pf::render {

struct FontDescriptionDeleter {
    void operator()(PangoFontDescription* desc) const;
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionDeleter>;

// The shared measuring and drawing context; lives until the process ends.
PangoContext* sharedPangoContext();

// The DejaVu face for a font: families that name a DejaVu family keep it, every other family
// (and the system font) is drawn with "DejaVu Sans". The size is absolute, in points.
FontDescriptionPtr fontDescription(const TextFontSpec& font);

// Height of one line of the font (ascent + descent + line gap).
double lineHeight(const TextFontSpec& font);

}  // namespace pf::render
