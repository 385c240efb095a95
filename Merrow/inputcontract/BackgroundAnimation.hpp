// The send effect played behind the whole conversation when a message arrives.
//
// Its raw value is stored in a message's `backgroundAnimation` column; `ov::fromRawValue`
// gives the case only for its exact raw value. Constant data; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Merrow/botmodel/RawValue.hpp"

enum class BackgroundAnimation { confetti };

namespace ov {

inline constexpr std::array<std::string_view, 1> kBackgroundAnimationRawValues = {"confetti"};

inline std::string_view rawValue(BackgroundAnimation animation) {
    return kBackgroundAnimationRawValues[static_cast<std::size_t>(animation)];
}

template <>
inline std::optional<BackgroundAnimation> fromRawValue<BackgroundAnimation>(std::string_view text) {
    return detail::findRawValue<BackgroundAnimation>(kBackgroundAnimationRawValues, text);
}

// The title of the effect's row in the send-options settings: its raw value.
inline std::string descriptionForSetting(BackgroundAnimation animation) {
    return std::string(rawValue(animation));
}

}  // namespace ov
