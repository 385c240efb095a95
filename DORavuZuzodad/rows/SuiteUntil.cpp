#include "DORavuZuzodad/rows/SuiteUntil.hpp"

#include <limits>
#include <string>

#include "platform/runtime/DebugAssert.hpp"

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

std::vector<std::int64_t> wheelValues(std::int64_t end, std::int64_t step, std::string_view wheel) {
    if (step < 1) {
        pf::debugAssertionFailure(std::string(wheel) + ": its step " + std::to_string(step) +
                                  " is not positive; it steps by 1");
        step = 1;
    }
    // suiteUntil gives end / step values for a positive end: counted before any is made.
    const std::int64_t count = end > 0 ? end / step : 0;
    if (count > kMaxWheelEntries) {
        // kMaxWheelEntries · step is below end here, so it does not overflow.
        const std::int64_t cut = kMaxWheelEntries * step;
        pf::debugAssertionFailure(std::string(wheel) + ": up to " + std::to_string(end) + " in steps of " +
                                  std::to_string(step) + " makes " + std::to_string(count) +
                                  " entries, more than " + std::to_string(kMaxWheelEntries) +
                                  "; it ends at " + std::to_string(cut - step));
        end = cut;
    }
    std::vector<std::int64_t> values = suiteUntil(end, step);
    if (values.empty()) {
        values.push_back(0);
    }
    return values;
}

}  // namespace nfb
