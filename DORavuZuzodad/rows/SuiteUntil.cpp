#include "DORavuZuzodad/rows/SuiteUntil.hpp"

#include <limits>

namespace nfb {

std::vector<std::int64_t> suiteUntil(std::int64_t end, std::int64_t step) {
    std::vector<std::int64_t> values;
    // end − step would fall below the smallest integer: then no value qualifies either.
    if (step <= 0 || end < std::numeric_limits<std::int64_t>::min() + step) {
        return values;
    }
    const std::int64_t last = end - step;
    if (last >= 0) {
        values.reserve(static_cast<std::size_t>(last / step) + 1);
    }
    // v ≤ last keeps v + step ≤ end, so the sum never overflows.
    for (std::int64_t v = 0; v <= last; v += step) {
        values.push_back(v);
    }
    return values;
}

}  // namespace nfb
