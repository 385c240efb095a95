// A property animation of a layer, kept as a description: key path, from and to values,
// duration, begin time, fill mode and timing function. Nothing here runs it; a layer stores
// the animations added to it so that tests can read what was asked. Plain value.
#pragma once

#include <string>

#include "platform/ui/core/AnimatableValue.hpp"

namespace pf {

// Fill modes and timing functions by their platform names.
namespace CAMediaTimingFillMode {
inline constexpr const char* removed = "removed";
inline constexpr const char* forwards = "forwards";
inline constexpr const char* backwards = "backwards";
inline constexpr const char* both = "both";
}  // namespace CAMediaTimingFillMode

namespace CAMediaTimingFunctionName {
inline constexpr const char* linear = "linear";
inline constexpr const char* easeIn = "easeIn";
inline constexpr const char* easeOut = "easeOut";
inline constexpr const char* easeInEaseOut = "easeInEaseOut";
inline constexpr const char* default_ = "default";
}  // namespace CAMediaTimingFunctionName

class CABasicAnimation {
public:
    CABasicAnimation() = default;
    explicit CABasicAnimation(std::string keyPath) : keyPath(std::move(keyPath)) {}

    std::string keyPath;
    AnimatableValue fromValue;
    AnimatableValue toValue;
    double duration = 0;
    // Absolute media time (CACurrentMediaTime), 0 for "now".
    double beginTime = 0;
    std::string fillMode = CAMediaTimingFillMode::removed;
    std::string timingFunction = CAMediaTimingFunctionName::default_;
    bool isRemovedOnCompletion = true;
};

// The media clock: the main loop's monotonic time in seconds.
double CACurrentMediaTime();

}  // namespace pf
