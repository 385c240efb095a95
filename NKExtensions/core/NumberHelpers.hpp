// Durations in seconds split into clock components, and prices and distances as texts.
//
// A duration may be negative or fractional. Every count is floor() of a division done in
// double precision (hours divides by 60 twice); the components are taken from the whole
// counts, and the hour component keeps the sign of the hours (a remainder, not a modulo):
// -30 s gives seconds -30, minutes -1, hours -1, secondComponent 30, minuteComponent 59 and
// hourComponent -1. A duration that is not finite or whose counts do not fit a signed 64-bit
// integer is a programming error. Stateless; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nk {

// The largest duration magnitude accepted (2^62 seconds).
inline constexpr double kMaxDuration = 4611686018427387904.0;

std::int64_t hours(double duration);
std::int64_t hourComponent(double duration);
std::int64_t minutes(double duration);
std::int64_t minuteComponent(double duration);
std::int64_t seconds(double duration);
std::int64_t secondComponent(double duration);

// The amount as a price in the current locale: currency style, at most two fraction digits,
// in `currency` (an ISO 4217 code) or else the locale's currency. None when the formatter
// writes nothing.
std::optional<std::string> formatPrice(double amount,
                                       const std::optional<std::string>& currency = std::nullopt);

// A distance in metres for display, short units, in the current locale's measurement system.
std::string formatDistance(double metres);

// "hh:mm:ss" of the hour, minute and second components, each at least two digits
// (3725 gives "01:02:05", 25 hours give "01:00:00").
std::string getFormattedInterval(double duration);

}  // namespace nk
