// Strict readers shared by the decoders of the bot document's classes.
//
// Every reader throws pf::DecodingError on a fault; OVWMBot::decode runs the whole decoding
// inside pf::decoding(), so the first fault fails the document and no partial bot escapes.
// A member that is absent or JSON null counts as absent. Arrays are read in place, without
// copying them. Errors name the path of the fault ("rules[2].conditions[0]: …").
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Json.hpp"
#include "platform/runtime/Value.hpp"

namespace ov::decoding {

// `value` itself must be an object; `what` names it in the error.
void requireObject(const pf::Value& value, std::string_view what);

// The member `key`, or nullptr when it is absent or null.
const pf::Value* member(const pf::Value& object, std::string_view key);
// The member `key`, which must be present and not null.
const pf::Value& requiredMember(const pf::Value& object, std::string_view key);

std::optional<std::string> optionalString(const pf::Value& object, std::string_view key);
std::optional<std::int64_t> optionalInt(const pf::Value& object, std::string_view key);
std::optional<bool> optionalBool(const pf::Value& object, std::string_view key);
std::int64_t requiredInt(const pf::Value& object, std::string_view key);
float requiredFloat(const pf::Value& object, std::string_view key);

std::vector<std::string> stringList(const pf::Value& array, std::string_view key);
std::vector<std::string> requiredStringList(const pf::Value& object, std::string_view key);
std::optional<std::vector<std::string>> optionalStringList(const pf::Value& object, std::string_view key);

// The array member `key`, which must hold an array (required, or absent/null when optional).
const pf::Array& requiredArray(const pf::Value& object, std::string_view key);
const pf::Array* optionalArray(const pf::Value& object, std::string_view key);

// Throws a DecodingError when `stopRequested` is given and answers true: the decode ends there.
inline void stopWhenRequested(const std::function<bool()>& stopRequested) {
    if (stopRequested && stopRequested()) {
        throw pf::DecodingError("the decode was stopped before its end");
    }
}

// Decodes each item of `array` with T::decode; an item's fault is reported with its index.
// `stopRequested`, when given, is asked before each item; once it answers true the list fails.
template <class T>
std::vector<T> objectList(const pf::Array& array, std::string_view key,
                          const std::function<bool()>& stopRequested = {}) {
    std::vector<T> items;
    items.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
        stopWhenRequested(stopRequested);
        try {
            items.push_back(T::decode(array[i]));
        } catch (const pf::DecodingError& e) {
            throw pf::DecodingError(std::string(key) + "[" + std::to_string(i) + "]: " + e.what());
        }
    }
    return items;
}

// ---- encoding ----

// Writes `value` under `key` when it is present.
template <class T>
void put(pf::Value& object, std::string_view key, const std::optional<T>& value) {
    if (value) {
        object[key] = pf::Value(*value);
    }
}

pf::Value stringArray(const std::vector<std::string>& strings);

template <class T>
pf::Value encodedList(const std::vector<T>& items) {
    pf::Array array;
    array.reserve(items.size());
    for (const T& item : items) {
        array.push_back(item.encode());
    }
    return pf::Value(std::move(array));
}

}  // namespace ov::decoding
