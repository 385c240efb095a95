// The key names and "type" values of a message's content and answer JSON texts, and the
// four status values that the message model reads.
//
// The engine writes bot contents with the same names ("value" and a "type" of "text" or
// "image") and the bot context entries reuse "value", "formattedValue" and "base64", so every
// name here is spelled exactly as stored. Raw values equal the case names; ov::rawValue and
// ov::fromRawValue convert. Constant data; any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Merrow/botmodel/RawValue.hpp"

struct JSONAnswer {
    enum class key {
        value,
        associatedSimpleObject,
        formattedValue,
        base64,
        customCellIdentifier,
        type,
    };
    enum class typeValue {
        text,
        securedText,
        image,
        date,
        duration,
        number,
        distance,
        boolean,
        multipleAnswer,
        custom,
        skip,
    };
};

// The message model's reading of a record's `status` text; the engine's vocabulary has a
// fifth value, "waiting", which reads as `sent`.
enum class ChatMessageState {
    processing,
    typing,
    sent,
    error,
};

namespace ov {

inline constexpr std::array<std::string_view, 6> kJSONAnswerKeyRawValues = {
    "value", "associatedSimpleObject", "formattedValue", "base64", "customCellIdentifier", "type"};
inline constexpr std::array<std::string_view, 11> kJSONAnswerTypeRawValues = {
    "text",     "securedText", "image",          "date",   "duration", "number",
    "distance", "boolean",     "multipleAnswer", "custom", "skip"};
inline constexpr std::array<std::string_view, 4> kChatMessageStateRawValues = {"processing", "typing", "sent",
                                                                               "error"};

inline std::string_view rawValue(JSONAnswer::key key) {
    return kJSONAnswerKeyRawValues[static_cast<std::size_t>(key)];
}
inline std::string_view rawValue(JSONAnswer::typeValue type) {
    return kJSONAnswerTypeRawValues[static_cast<std::size_t>(type)];
}
inline std::string_view rawValue(ChatMessageState state) {
    return kChatMessageStateRawValues[static_cast<std::size_t>(state)];
}

template <>
inline std::optional<JSONAnswer::key> fromRawValue<JSONAnswer::key>(std::string_view text) {
    return detail::findRawValue<JSONAnswer::key>(kJSONAnswerKeyRawValues, text);
}
template <>
inline std::optional<JSONAnswer::typeValue> fromRawValue<JSONAnswer::typeValue>(std::string_view text) {
    return detail::findRawValue<JSONAnswer::typeValue>(kJSONAnswerTypeRawValues, text);
}
template <>
inline std::optional<ChatMessageState> fromRawValue<ChatMessageState>(std::string_view text) {
    return detail::findRawValue<ChatMessageState>(kChatMessageStateRawValues, text);
}

}  // namespace ov
