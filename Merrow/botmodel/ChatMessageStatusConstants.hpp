// The status text of a stored chat message. The engine writes "typing", "sent" and "error";
// "processing" and "waiting" belong to the vocabulary only. Constant data; any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Merrow/botmodel/RawValue.hpp"

enum class ChatMessageStatusConstants {
    processing,
    typing,
    sent,
    waiting,
    error,
};

namespace ov {

inline constexpr std::array<std::string_view, 5> kChatMessageStatusRawValues = {"processing", "typing",
                                                                                "sent", "waiting", "error"};

inline std::string_view rawValue(ChatMessageStatusConstants status) {
    return kChatMessageStatusRawValues[static_cast<std::size_t>(status)];
}

template <>
inline std::optional<ChatMessageStatusConstants> fromRawValue<ChatMessageStatusConstants>(
    std::string_view text) {
    return detail::findRawValue<ChatMessageStatusConstants>(kChatMessageStatusRawValues, text);
}

}  // namespace ov
