/*
 * Draws random numbers between two bounds from the current random source, one draw per call,
 * scaling or shifting the result onto the range.
 */
#include "NKExtensions/core/NKRandom.hpp"

#include <limits>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/RandomSource.hpp"

namespace nk {

std::int64_t NKRandom::withinInt(std::int64_t lower, std::int64_t upper) {
    pf::precondition(lower <= upper, "NKRandom.within: lower bound above upper bound");
    // upper - lower + 1 without overflow: the difference is taken in unsigned arithmetic.
    const std::uint64_t span = static_cast<std::uint64_t>(upper) - static_cast<std::uint64_t>(lower);
    pf::precondition(span < std::numeric_limits<std::uint32_t>::max(),
                     "NKRandom.within: the range holds more than 4294967295 values");
    // Cannot wrap to 0, because the check above keeps span below the 32-bit maximum.
    const auto count = static_cast<std::uint32_t>(span + 1);
    const std::uint32_t r = pf::RandomSource::current()->uniform(count);
    // Added in unsigned arithmetic so that negative bounds work: for -2 to 3 the count is 6, and a
    // draw of 5 gives 3.
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(lower) + r);
}

float NKRandom::withinFloat(float lower, float upper) {
    const float d = upper - lower;
    const float u = static_cast<float>(pf::RandomSource::current()->next32()) / 4294967296.0f;
    return d * u + lower;
}

double NKRandom::withinDouble(double lower, double upper) {
    const double d = upper - lower;
    // The divisor is the largest 32-bit value, so the highest draw makes u exactly 1.
    const double u = static_cast<double>(pf::RandomSource::current()->next32()) / 4294967295.0;
    return d * u + lower;
}

}  // namespace nk
