// Text raw values of the workflow's closed enumerations.
//
// Each enumeration of the bot vocabulary (`Operator`, `InputConstants::InputType`,
// `MessageConstants::MessageType`, `ChatMessageStatusConstants`) has a text raw value equal to
// its case name. `ov::rawValue(e)` gives that text; `ov::fromRawValue<E>(text)` gives the case
// whose raw value equals the text exactly (case-sensitive, nothing trimmed), or none.
// Pure functions over constant tables; callable from any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace ov {

template <class E>
std::optional<E> fromRawValue(std::string_view text);

namespace detail {

// Looks `text` up in a table of raw values listed in case order.
template <class E, std::size_t N>
std::optional<E> findRawValue(const std::array<std::string_view, N>& rawValues, std::string_view text) {
    for (std::size_t i = 0; i < N; ++i) {
        if (rawValues[i] == text) {
            return static_cast<E>(i);
        }
    }
    return std::nullopt;
}

}  // namespace detail
}  // namespace ov
