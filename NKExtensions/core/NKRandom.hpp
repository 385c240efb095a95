// Uniform random integers, floats, doubles and booleans from the current random source
// (pf::RandomSource::current(), the system's arc4random unless a test installs another).
//
// `within(lower, upper)` takes a closed range (lower <= upper) and returns a value inside it:
// - integers: lower + uniform(count) where count = upper - lower + 1; a range of more than
//   4294967295 values, or whose count overflows, is a programming error;
// - float: (upper - lower) · (float(next32()) / 2^32) + lower in single precision, so the
//   topmost draws round to upper itself;
// - double: (upper - lower) · next32() / 4294967295 + lower, both ends reachable.
// `generate<T>()` draws over 0…1 (for bool: true exactly when the integer draw is 0).
// Stateless; any thread (the source decides its own thread safety).
#pragma once

#include <concepts>
#include <cstdint>

namespace nk {

struct NKRandom {
    static std::int64_t withinInt(std::int64_t lower, std::int64_t upper);
    static float withinFloat(float lower, float upper);
    static double withinDouble(double lower, double upper);

    template <class T>
    static T within(T lower, T upper) {
        if constexpr (std::same_as<T, float>) {
            return withinFloat(lower, upper);
        } else if constexpr (std::same_as<T, double>) {
            return withinDouble(lower, upper);
        } else {
            static_assert(std::same_as<T, std::int64_t> || std::same_as<T, int> || std::same_as<T, long long>,
                          "NKRandom::within takes signed integers, float or double");
            return static_cast<T>(withinInt(lower, upper));
        }
    }

    template <class T>
    static T generate() {
        if constexpr (std::same_as<T, bool>) {
            return withinInt(0, 1) == 0;
        } else if constexpr (std::same_as<T, float>) {
            return withinFloat(0.0f, 1.0f);
        } else if constexpr (std::same_as<T, double>) {
            return withinDouble(0.0, 1.0);
        } else {
            return within<T>(0, 1);
        }
    }
};

}  // namespace nk
