/*
 * Turns an input's settings text into an object, then answers typed look-ups on it. The readers
 * share member() to find the key and leave the check of the kind to the value's own conversion, so
 * a caller needs one default for both failures.
 */
#include "Merrow/botmodel/InputParams.hpp"

#include "Merrow/botmodel/JsonText.hpp"

namespace ov {

namespace {

// Points into `params`, so the result holds only while that object lives unchanged; null stands
// for a missing key.
const pf::Value* member(const pf::Object& params, std::string_view key) {
    auto it = params.find(key);
    return it == params.end() ? nullptr : &it->second;
}

}  // namespace

pf::Object inputParams(const std::optional<std::string>& params) {
    if (!params) {
        return {};
    }
    return objectInJsonText(*params).value_or(pf::Object{});
}

std::optional<bool> boolParam(const pf::Object& params, std::string_view key) {
    const pf::Value* value = member(params, key);
    return value ? value->asBool() : std::nullopt;
}

std::optional<std::int64_t> integerParam(const pf::Object& params, std::string_view key) {
    const pf::Value* value = member(params, key);
    return value ? value->asIntegral() : std::nullopt;
}

std::optional<double> numberParam(const pf::Object& params, std::string_view key) {
    const pf::Value* value = member(params, key);
    return value ? value->asNumber() : std::nullopt;
}

std::optional<std::string> stringParam(const pf::Object& params, std::string_view key) {
    const pf::Value* value = member(params, key);
    return value ? value->asString() : std::nullopt;
}

}  // namespace ov
