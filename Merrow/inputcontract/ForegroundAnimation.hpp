// The send effect played on a message's own bubble when it arrives.
//
// Its raw value is stored in a message's `foregroundAnimation` column; `ov::fromRawValue`
// gives the case only for its exact raw value (a bot message's "strong" is no foreground
// animation). Constant data; any thread.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "Merrow/botmodel/RawValue.hpp"

enum class ForegroundAnimation { bubble };

namespace ov {

inline constexpr std::array<std::string_view, 1> kForegroundAnimationRawValues = {"bubble"};

inline std::string_view rawValue(ForegroundAnimation animation) {
    return kForegroundAnimationRawValues[static_cast<std::size_t>(animation)];
}

template <>
inline std::optional<ForegroundAnimation> fromRawValue<ForegroundAnimation>(std::string_view text) {
    return detail::findRawValue<ForegroundAnimation>(kForegroundAnimationRawValues, text);
}

// The title of the effect's row in the send-options settings: its raw value.
inline std::string descriptionForSetting(ForegroundAnimation animation) {
    return std::string(rawValue(animation));
}

}  // namespace ov
