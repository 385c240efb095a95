// A range of UTF-16 code units in a text: a location and a length.
//
// A search that finds nothing gives `location == NSRange::notFound` and length 0.
#pragma once

#include <cstdint>
#include <limits>

namespace pf {

struct NSRange {
    static constexpr std::int64_t notFound = std::numeric_limits<std::int64_t>::max();

    std::int64_t location = 0;
    std::int64_t length = 0;

    static NSRange none() { return {notFound, 0}; }
    bool isNotFound() const { return location == notFound; }
    // True when the range lies inside a text of `textLength` units (no overflow on the way).
    bool fitsIn(std::int64_t textLength) const {
        return location >= 0 && length >= 0 && location <= textLength && length <= textLength - location;
    }

    friend bool operator==(const NSRange&, const NSRange&) = default;
};

}  // namespace pf
