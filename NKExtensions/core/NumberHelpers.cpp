/*
 * Splits durations into whole counts and clock components, and leaves price and distance texts to
 * the platform formatters. Each count passes through one checked floor; components are derived
 * from those counts, and the interval text is joined from the components.
 */
#include "NKExtensions/core/NumberHelpers.hpp"

#include <cmath>

#include "platform/runtime/Error.hpp"
#include "platform/values/LengthFormatter.hpp"
#include "platform/values/NumberFormatter.hpp"

namespace nk {

namespace {

// The bound of 2^62 keeps the floored value inside a signed 64-bit integer, where the cast is
// defined.
std::int64_t flooredCount(double value) {
    pf::precondition(std::isfinite(value) && std::abs(value) <= kMaxDuration,
                     "duration is not finite or too large for whole counts");
    return static_cast<std::int64_t>(std::floor(value));
}

std::string twoDigits(std::int64_t component) {
    std::string text = std::to_string(component);
    return component >= 10 ? text : "0" + text;
}

}  // namespace

// The undivided duration is checked first, since an oversized one could fall within the bound
// after division.
std::int64_t hours(double duration) {
    flooredCount(duration);
    return flooredCount(duration / 60 / 60);
}

std::int64_t hourComponent(double duration) {
    return hours(duration) % 24;
}

std::int64_t minutes(double duration) {
    flooredCount(duration);
    return flooredCount(duration / 60);
}

// 3725 s is 62 whole minutes and 1 whole hour, so 62 - 60 leaves 2.
std::int64_t minuteComponent(double duration) {
    return minutes(duration) - 60 * hours(duration);
}

std::int64_t seconds(double duration) {
    return flooredCount(duration);
}

// For 3725 s, 3725 - 60 · 62 leaves 5.
std::int64_t secondComponent(double duration) {
    return seconds(duration) - 60 * minutes(duration);
}

std::optional<std::string> formatPrice(double amount, const std::optional<std::string>& currency) {
    pf::NumberFormatter formatter;
    formatter.setStyle(pf::NumberFormatter::Style::Currency);
    formatter.setMaximumFractionDigits(2);
    formatter.setCurrencyCode(currency.value_or(std::string()));
    return formatter.string(amount);
}

std::string formatDistance(double metres) {
    return pf::LengthFormatter().distance(metres);
}

std::string getFormattedInterval(double duration) {
    return twoDigits(hourComponent(duration)) + ":" + twoDigits(minuteComponent(duration)) + ":" +
           twoDigits(secondComponent(duration));
}

}  // namespace nk
