// Date: a moment as double seconds since 1970-01-01 00:00:00 UTC (before 1970: negative).
//
// Stored documents carry dates as whole milliseconds: `toMillis` multiplies by 1000.0 in
// double precision and truncates toward zero, never rounding, so the double nearest 1.005 s
// gives 1004. A plain value: copy it freely, no thread affinity.
#pragma once

#include <compare>
#include <cstdint>
#include <optional>

namespace pf {

class Date {
public:
    constexpr Date() = default;
    constexpr explicit Date(double secondsSince1970) : m_seconds(secondsSince1970) {}

    // The current moment of the environment's clock (virtual in tests).
    static Date now();

    constexpr double timeIntervalSince1970() const { return m_seconds; }
    constexpr Date addingTimeInterval(double seconds) const { return Date(m_seconds + seconds); }
    constexpr double timeIntervalSince(Date other) const { return m_seconds - other.m_seconds; }

    // trunc(seconds · 1000) as a signed 64-bit count; none when the product is not finite or
    // its truncation does not fit in 64 bits.
    std::optional<std::int64_t> toMillis() const;
    // The date `millis` / 1000 seconds after 1970; whole or fractional milliseconds.
    static Date fromMillis(std::int64_t millis) { return Date(static_cast<double>(millis) / 1000.0); }
    static Date fromMillis(double millis) { return Date(millis / 1000.0); }

    friend constexpr auto operator<=>(Date a, Date b) { return a.m_seconds <=> b.m_seconds; }
    friend constexpr bool operator==(Date a, Date b) { return a.m_seconds == b.m_seconds; }

private:
    double m_seconds = 0;
};

}  // namespace pf
