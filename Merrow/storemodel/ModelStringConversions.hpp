// Texts of the chat model turned back into values: a JSON object text into its map, and
// JSON texts into a size or edge insets, and a hex text into a colour.
//
// Records keep every structured value as JSON text (the bot context, a message's content and
// answer, the parameters and option values of input records); json() is how they are read.
// None of these reports an error: malformed text gives none, the zero size, zero insets or
// black. Pure; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/Value.hpp"

namespace ov {

// The members of a JSON object text; none for anything else (an array, a bare scalar, the
// empty text, invalid JSON). Of two duplicate keys the last one is kept.
std::optional<pf::Object> json(std::string_view text);

// A JSON object with whole-number "width" and "height" (within 64 bits); the zero size for
// anything else. A boolean is not a number.
pf::Size cgSize(std::string_view text);

// A JSON object with whole-number "top", "left", "bottom" and "right"; zero insets for
// anything else.
pf::EdgeInsets edgeInsets(std::string_view text);

// The opaque colour of a six-digit hex text (blanks around it and one leading "#" ignored);
// black for anything else.
pf::UIColor colorFromHex(std::string_view text);

}  // namespace ov
