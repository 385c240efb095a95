/*
 * Parses JSON text and narrows the result, first to an object and then to its "value" member;
 * isJsonText() asks only whether parsing succeeds.
 */
#include "Merrow/botmodel/JsonText.hpp"

namespace ov {

std::optional<pf::Object> objectInJsonText(std::string_view text, const pf::JsonLimits& limits) {
    auto parsed = pf::parseJson(text, limits);
    if (!parsed.ok()) {
        return std::nullopt;
    }
    if (pf::Object* object = parsed.value().asObject()) {
        return std::move(*object);
    }
    return std::nullopt;
}

std::optional<pf::Value> valueInJsonText(std::string_view text, const pf::JsonLimits& limits) {
    auto object = objectInJsonText(text, limits);
    if (!object) {
        return std::nullopt;
    }
    auto value = object->find("value");
    if (value == object->end()) {
        return std::nullopt;
    }
    return std::move(value->second);
}

bool isJsonText(std::string_view text, const pf::JsonLimits& limits) {
    // The caller's limits are const, so the flag is set on a copy; with it off, a bare 18 would be
    // refused.
    pf::JsonLimits anyKind = limits;
    anyKind.allowFragments = true;
    return pf::parseJson(text, anyKind).ok();
}

}  // namespace ov
