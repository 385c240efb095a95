// Constants of the chat inputs and the "type" vocabulary of an input definition.
//
// `InputType` lists the twelve input kinds a bot document may name; any other "type" text is
// a keyboard type (see the input attachment), and `kKeyboardTypeRawValues` lists the keyboard
// types a keyboard question knows. Constant data; usable from any thread.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Merrow/botmodel/RawValue.hpp"

namespace InputConstants {

// Largest number of selectable values a number input offers on a wheel; above it the number
// keyboard is used instead.
inline constexpr std::int64_t maxValuesWithoutNumberKeyboard = 50;

// Largest number of rows a wheel built from a stored input may have. Its rows are made each
// time the wheel is shown, and nobody turns a wheel through more: a duration asks for at most
// this many hours, and a custom number whose stored choice is the wheel but whose bounds give
// more values (only an imported record can hold such a choice) is typed instead.
inline constexpr std::int64_t maxWheelRows = 1000;

enum class InputType {
    picture,
    date,
    birthdate,
    distance,
    altitude,
    duration,
    customNumber,
    boolean,
    buttons,
    tags,
    list,
    customController,
};

}  // namespace InputConstants

namespace ov {

inline constexpr std::array<std::string_view, 12> kInputTypeRawValues = {
    "picture",      "date",    "birthdate", "distance", "altitude", "duration",
    "customNumber", "boolean", "buttons",   "tags",     "list",     "customController",
};

inline std::string_view rawValue(InputConstants::InputType type) {
    return kInputTypeRawValues[static_cast<std::size_t>(type)];
}

template <>
inline std::optional<InputConstants::InputType> fromRawValue<InputConstants::InputType>(
    std::string_view text) {
    return detail::findRawValue<InputConstants::InputType>(kInputTypeRawValues, text);
}

// The keyboard types of an input whose "type" names no `InputType`, in the order of
// OVChatInputKeyboardType::Kind. Any other text asks for plain text.
inline constexpr std::array<std::string_view, 7> kKeyboardTypeRawValues = {
    "givenName", "familyName", "phoneNumber", "email", "password", "text", "number",
};

// True when `type` is an `InputType` raw value or a keyboard type: an input of any other type
// asks for plain text.
inline bool isKnownInputType(std::string_view type) {
    return fromRawValue<InputConstants::InputType>(type).has_value() ||
           std::find(kKeyboardTypeRawValues.begin(), kKeyboardTypeRawValues.end(), type) !=
               kKeyboardTypeRawValues.end();
}

// True when `type` names a choice kind ("boolean", "buttons", "tags", "list"): its question
// offers the input's options, or those the host gives.
inline bool isChoiceInputType(std::string_view type) {
    using IT = InputConstants::InputType;
    const auto kind = fromRawValue<IT>(type);
    return kind == IT::boolean || kind == IT::buttons || kind == IT::tags || kind == IT::list;
}

}  // namespace ov
