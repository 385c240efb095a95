/*
 * Turns JSON texts into geometry and a hex text into a colour. The size and inset readers both
 * parse through json() and take their members through wholeNumber(), and one unusable member makes
 * the whole result zero, so no half-read value gets out.
 */
#include "Merrow/storemodel/ModelStringConversions.hpp"

#include "NKExtensions/core/ColorHelpers.hpp"
#include "platform/runtime/Json.hpp"

namespace ov {

std::optional<pf::Object> json(std::string_view text) {
    auto parsed = pf::parseJson(text);
    if (!parsed || !parsed->isObject()) {
        return std::nullopt;
    }
    // isObject() has been checked above, so asObject() can be dereferenced; the members are moved
    // out because the parsed value ends here.
    return std::move(*parsed.value().asObject());
}

namespace {

// The whole number under `key`; none when missing, fractional, out of range or not a number.
std::optional<std::int64_t> wholeNumber(const pf::Object& object, std::string_view key) {
    auto it = object.find(key);
    if (it == object.end() || !it->second.isNumber()) {
        return std::nullopt;
    }
    return it->second.asIntegral();
}

}  // namespace

pf::Size cgSize(std::string_view text) {
    auto object = json(text);
    if (!object) {
        return pf::Size::zero();
    }
    auto width = wholeNumber(*object, "width");
    auto height = wholeNumber(*object, "height");
    // {"width":120,"height":80} gives 120 by 80, while {"width":120.5,"height":80} gives the zero
    // size, not 0 by 80.
    if (!width || !height) {
        return pf::Size::zero();
    }
    return pf::Size{static_cast<pf::CGFloat>(*width), static_cast<pf::CGFloat>(*height)};
}

pf::EdgeInsets edgeInsets(std::string_view text) {
    auto object = json(text);
    if (!object) {
        return pf::EdgeInsets::zero();
    }
    auto top = wholeNumber(*object, "top");
    auto left = wholeNumber(*object, "left");
    auto bottom = wholeNumber(*object, "bottom");
    auto right = wholeNumber(*object, "right");
    if (!top || !left || !bottom || !right) {
        return pf::EdgeInsets::zero();
    }
    // The values are positional: top, left, bottom, right.
    return pf::EdgeInsets{static_cast<pf::CGFloat>(*top), static_cast<pf::CGFloat>(*left),
                          static_cast<pf::CGFloat>(*bottom), static_cast<pf::CGFloat>(*right)};
}

pf::UIColor colorFromHex(std::string_view text) {
    return nk::initWithHexString(text);
}

}  // namespace ov
