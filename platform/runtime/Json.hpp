// JSON text to and from pf::Value, and strict decoding helpers.
//
// Parsing is strict (RFC 8259, valid UTF-8, no comments) and bounded by size and nesting
// depth, so that outside documents cannot exhaust memory or the stack. Duplicate keys keep
// the last value, unless the limits refuse a repeated top-level member. Writing is deterministic: members
// sorted by key, whole doubles below 2^53 without a fraction (`1500`), other doubles in shortest round-trip
// form; NaN, infinities, invalid UTF-8 and host objects make the write fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/runtime/Result.hpp"
#include "platform/runtime/Value.hpp"

namespace pf {

struct JsonLimits {
    std::size_t maxBytes = 32u << 20;
    std::size_t maxDepth = 128;
    // false: the top level must be an object or an array.
    bool allowFragments = false;
    // Asked before each value is taken (it must be cheap and thread-safe); once it answers true,
    // the parse stops there and fails with kJsonStoppedCode. For a parse on a worker thread whose
    // result may stop being wanted while it runs (its owner is released, the process exits).
    std::function<bool()> stopRequested;
    // Asked with the name of each member of the top-level object that the object already holds,
    // as that member appears again. A text it answers fails the parse there, with
    // kJsonRepeatedMemberCode and that text; none lets the last one win, as it does in the
    // nested objects. For a document whose top-level members must be read one way by every
    // reader, also one that stops at the first of them.
    std::function<std::optional<std::string>(std::string_view member)> repeatedTopLevelMember;
};

inline constexpr const char* kJsonErrorDomain = "pf.json";
// The error code of a parse that stopped because `stopRequested` said so.
inline constexpr std::int64_t kJsonStoppedCode = 5;
// The error code of a parse that JsonLimits::repeatedTopLevelMember failed.
inline constexpr std::int64_t kJsonRepeatedMemberCode = 6;

Result<Value> parseJson(std::string_view text, const JsonLimits& limits = {});

enum class JsonStyle { Compact, Pretty };
Result<std::string> writeJson(const Value& value, JsonStyle style = JsonStyle::Compact);

// True when `text` is valid UTF-8 (no overlongs, surrogates or code points above U+10FFFF).
bool isValidUtf8(std::string_view text);

// ---- decoding helpers ----

// Thrown by require/optional/decodeAs; `decoding()` turns it into a failed Result so that a
// whole document fails at the first fault and no half-built object escapes.
class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kDecodingErrorDomain = "pf.decoding";

// Reads `value` as T (one of the specialisations below); `what` names it in the error.
template <class T>
T decodeAs(const Value& value, std::string_view what);
template <>
Value decodeAs<Value>(const Value&, std::string_view);
template <>
bool decodeAs<bool>(const Value&, std::string_view);
template <>
std::int64_t decodeAs<std::int64_t>(const Value&, std::string_view);
template <>
int decodeAs<int>(const Value&, std::string_view);
template <>
double decodeAs<double>(const Value&, std::string_view);
template <>
float decodeAs<float>(const Value&, std::string_view);
template <>
std::string decodeAs<std::string>(const Value&, std::string_view);
template <>
Array decodeAs<Array>(const Value&, std::string_view);
template <>
Object decodeAs<Object>(const Value&, std::string_view);

// The member `key` of `object`: present, not null, and of kind T.
template <class T>
T require(const Value& object, std::string_view key) {
    const Value* member = object.find(key);
    if (!object.isObject()) {
        throw DecodingError("expected an object holding \"" + std::string(key) + "\"");
    }
    if (member == nullptr || member->isNull()) {
        throw DecodingError("missing required key \"" + std::string(key) + "\"");
    }
    return decodeAs<T>(*member, key);
}

// The member `key` of `object`: none when absent or null, else it must be of kind T.
template <class T>
std::optional<T> optional(const Value& object, std::string_view key) {
    if (!object.isObject()) {
        throw DecodingError("expected an object holding \"" + std::string(key) + "\"");
    }
    const Value* member = object.find(key);
    if (member == nullptr || member->isNull()) {
        return std::nullopt;
    }
    return decodeAs<T>(*member, key);
}

// Runs a decoder; a DecodingError becomes a failed Result.
template <class F>
auto decoding(F&& decoder) -> Result<std::invoke_result_t<F>> {
    try {
        return decoder();
    } catch (const DecodingError& e) {
        return Error{kDecodingErrorDomain, 1, e.what()};
    }
}

}  // namespace pf
