// The "type" vocabulary of a message definition: which kind of content a bot message carries.
// Constant data; usable from any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Merrow/botmodel/RawValue.hpp"

namespace MessageConstants {

enum class MessageType {
    text,
    image,
    gif,
    web,
};

}  // namespace MessageConstants

namespace ov {

inline constexpr std::array<std::string_view, 4> kMessageTypeRawValues = {"text", "image", "gif", "web"};

inline std::string_view rawValue(MessageConstants::MessageType type) {
    return kMessageTypeRawValues[static_cast<std::size_t>(type)];
}

template <>
inline std::optional<MessageConstants::MessageType> fromRawValue<MessageConstants::MessageType>(
    std::string_view text) {
    return detail::findRawValue<MessageConstants::MessageType>(kMessageTypeRawValues, text);
}

// True for the types whose bubble the chat shows: a bot message of type "text" or "image"
// carries content of that kind. "gif" and "web" belong to the vocabulary, but a message of
// theirs, like one of any other type, carries content of no kind, which a bubble shows as "??".
inline bool isShownMessageType(std::string_view type) {
    const auto known = fromRawValue<MessageConstants::MessageType>(type);
    return known == MessageConstants::MessageType::text || known == MessageConstants::MessageType::image;
}

}  // namespace ov
