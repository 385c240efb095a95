// The vector animation that the typing bubble plays while a bot message is typing: the parsed
// animation document (the format the vector animation player reads) and its natural size.
//
// The document is loaded from a JSON file and may be recoloured by replacing the text of a
// colour array in its compact serialised form. A file that is missing, unreadable, not JSON or
// not a JSON object gives no animation, with one error line that says which and why (a theme
// without a typing animation is refused by the entry point); recolouring an empty animation is a
// programming error. Shared by reference from the theme; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/Value.hpp"

class OVTypingAnimation {
public:
    std::optional<pf::Object> animationJSON;
    std::optional<pf::Size> size;

    // Both fields empty.
    OVTypingAnimation() = default;

    // The animation of the JSON file at `jsonPath`, with `size`; null when the file cannot be
    // read or holds no JSON object.
    static std::shared_ptr<OVTypingAnimation> initWithJsonPath(const std::string& jsonPath, pf::Size size);
    // The animation of the host application's main-bundle resource `jsonFileName` (the
    // extension of its last path component is removed first; the resource type is "json");
    // null when there is none or it cannot be read.
    static std::shared_ptr<OVTypingAnimation> initWithJsonFileName(std::string_view jsonFileName,
                                                                   pf::Size size);

    // Replaces every literal occurrence of `existingColorCode` in the compact JSON text of the
    // animation by toStr(newColor), then reads the text back. A code that does not occur
    // leaves the content as it was, as does one whose replacement leaves no JSON object (one
    // error line).
    void changeColor(std::string_view existingColorCode, const pf::UIColor& newColor);
};

namespace ov {

// UIColor.toStr(): "[r,g,b,a]", each component as the shortest decimal text that reads back as
// the same double, always with a fractional part ("[0.5,0.25,0.0,1.0]").
std::string toStr(const pf::UIColor& colour);

}  // namespace ov
