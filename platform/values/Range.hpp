// A span of UTF-16 code units inside a text, as the platform's string APIs count them.
//
// `loc` is the offset of the first unit and `len` the number of units. A search that finds
// nothing answers `Range::notFound()`, whose `loc` is `Range::NotFound`. A plain value; any thread.
#pragma once

#include <cstdint>
#include <limits>

namespace pf {

struct Range {
    static constexpr std::int64_t NotFound = std::numeric_limits<std::int64_t>::max();

    std::int64_t loc = NotFound;
    std::int64_t len = 0;

    static constexpr Range notFound() { return Range{NotFound, 0}; }
    constexpr bool found() const { return loc != NotFound; }
    constexpr std::int64_t end() const { return loc + len; }

    friend constexpr bool operator==(const Range&, const Range&) = default;
};

}  // namespace pf
