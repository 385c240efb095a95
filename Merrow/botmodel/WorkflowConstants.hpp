// Default timings of the engine's typing phase, in seconds (speed in characters per second).
// A timing configuration starts from these and may change its own copies; these never change.
#pragma once

namespace WorkflowConstants {

inline constexpr double messageTypingSpeed = 40.0;
inline constexpr double messageTypingMinDuration = 0.6;
inline constexpr double messageTypingMaxDuration = 1.4;
inline constexpr double durationBeforeMessageTyping = 0.8;
inline constexpr double durationBeforeFirstMessageTyping = 0.4;

}  // namespace WorkflowConstants
