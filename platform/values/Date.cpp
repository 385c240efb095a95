#include "platform/values/Date.hpp"

#include <cmath>

#include "platform/runtime/Clock.hpp"

namespace pf {

Date Date::now() {
    return Date(Clock::now());
}

std::optional<std::int64_t> Date::toMillis() const {
    double product = m_seconds * 1000.0;
    if (!std::isfinite(product)) {
        return std::nullopt;
    }
    double whole = std::trunc(product);
    // -2^63 is representable exactly; 2^63 is the first value that no longer fits.
    if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
}

}  // namespace pf
