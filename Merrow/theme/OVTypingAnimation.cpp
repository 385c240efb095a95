/*
 * Loads follow one path: a resource name is resolved to a file in the main bundle, and
 * `initWithJsonPath()` reads and parses that file. Recolouring works on text, not on the parsed
 * tree: the stored object is written out, the colour text is swapped for `toStr()` of the new
 * colour, and the result is parsed again and stored only if it is still an object.
 */
#include "Merrow/theme/OVTypingAnimation.hpp"

#include <charconv>
#include <cmath>

#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Trace.hpp"

namespace {

// `to_chars` gives the shortest text that reads back as the same double, but prints 1 as "1"; ".0"
// is added then. "0.25" and "1e-07" already hold a point or an exponent and stay as they are.
std::string shortestWithFraction(double value) {
    // JSON has no spelling for NaN or infinity, so such a component is written as zero.
    if (!std::isfinite(value)) {
        return "0.0";
    }
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".eE") == std::string::npos) {
        text += ".0";
    }
    return text;
}

}  // namespace

std::shared_ptr<OVTypingAnimation> OVTypingAnimation::initWithJsonPath(const std::string& jsonPath,
                                                                       pf::Size size) {
    auto text = pf::FileManager::read(jsonPath);
    if (!text.ok()) {
        pf::trace(
            "OVTypingAnimation: the animation file cannot be read: " + text.error().localizedDescription,
            pf::LogLevel::Error);
        return nullptr;
    }
    auto parsed = pf::parseJson(*text);
    if (!parsed.ok() || !parsed->isObject()) {
        pf::trace("OVTypingAnimation: the animation file " + jsonPath + " is not a JSON object" +
                      (parsed.ok() ? std::string() : ": " + parsed.error().localizedDescription),
                  pf::LogLevel::Error);
        return nullptr;
    }
    auto animation = std::make_shared<OVTypingAnimation>();
    animation->animationJSON = *parsed->asObject();
    animation->size = size;
    return animation;
}

std::shared_ptr<OVTypingAnimation> OVTypingAnimation::initWithJsonFileName(std::string_view jsonFileName,
                                                                           pf::Size size) {
    // The extension is that of the last path component: "anims.v2/loading" has none.
    const std::string name = nk::stringByDeletingPathExtension(jsonFileName);
    auto path = pf::Bundle::main()->url(name, "json");
    if (!path) {
        pf::trace("OVTypingAnimation: the main bundle has no animation " + name + ".json",
                  pf::LogLevel::Error);
        return nullptr;
    }
    return initWithJsonPath(path->string(), size);
}

void OVTypingAnimation::changeColor(std::string_view existingColorCode, const pf::UIColor& newColor) {
    if (!animationJSON) {
        pf::fatal("OVTypingAnimation::changeColor: the animation has no content");
    }
    // The code has to match the writer's spelling of numbers, not that of `toStr()`: once a colour
    // has become (0, 0, 1, 1), the next call must look for "[0,0,1,1]", not "[0.0,0.0,1.0,1.0]".
    auto text = pf::writeJson(pf::Value(*animationJSON));
    if (!text.ok()) {
        pf::fatal("OVTypingAnimation::changeColor: the animation cannot be written as JSON");
    }
    std::string json = std::move(*text);
    // An empty text is found at every position, so without this test the loop would go on
    // inserting and never end.
    if (!existingColorCode.empty()) {
        const std::string replacement = ov::toStr(newColor);
        std::size_t at = 0;
        while ((at = json.find(existingColorCode, at)) != std::string::npos) {
            json.replace(at, existingColorCode.size(), replacement);
            // The search resumes after the inserted text, so a new colour that contains the old
            // code is not replaced again.
            at += replacement.size();
        }
    }
    auto parsed = pf::parseJson(json);
    if (!parsed.ok() || !parsed->isObject()) {
        // A code that matches part of the document's syntax breaks it: the animation keeps its colours.
        pf::trace("OVTypingAnimation::changeColor: replacing \"" + std::string(existingColorCode) +
                      "\" leaves no JSON object; the animation keeps its colours",
                  pf::LogLevel::Error);
        return;
    }
    animationJSON = *parsed->asObject();
}

namespace ov {

std::string toStr(const pf::UIColor& colour) {
    double r = 0, g = 0, b = 0, a = 0;
    colour.getRGBA(&r, &g, &b, &a);
    return "[" + shortestWithFraction(r) + "," + shortestWithFraction(g) + "," + shortestWithFraction(b) +
           "," + shortestWithFraction(a) + "]";
}

}  // namespace ov
