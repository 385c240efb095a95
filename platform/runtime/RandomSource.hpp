// The uniform random source every draw of the framework goes through: record and row ids,
// A/B variants, placeholder variants, animation durations.
//
// The current source lives in the service context: the system source (arc4random) unless
// a test or a host puts another in place. Subclasses provide next32(); the other draws are
// built on it the way the C library builds them, so a seeded source gives the same results
// on every machine. A source is used on one thread at a time unless it says otherwise (the
// system source is thread-safe).
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>

#include "platform/runtime/Error.hpp"

namespace pf {

class RandomSource {
public:
    virtual ~RandomSource();

    // A uniform 32-bit value.
    virtual std::uint32_t next32() = 0;
    // Uniform in [0, n) without modulo bias; 0 when n is 0 (as arc4random_uniform).
    virtual std::uint32_t uniform(std::uint32_t n);
    // Uniform in the closed range [lo, hi]: lo + (hi - lo) · next32() / (2^32 - 1).
    double uniformDouble(double lo, double hi);
    // True or false with equal chance.
    bool coin();

    // A uniformly chosen element; none for an empty range.
    template <class Range>
    auto randomElement(const Range& range) -> std::optional<std::decay_t<decltype(*std::begin(range))>> {
        const auto count = static_cast<std::size_t>(std::distance(std::begin(range), std::end(range)));
        if (count == 0) {
            return std::nullopt;
        }
        precondition(count <= UINT32_MAX, "RandomSource: too many elements to choose from");
        auto it = std::begin(range);
        std::advance(it, uniform(static_cast<std::uint32_t>(count)));
        return *it;
    }

    // The source of the current service context.
    static std::shared_ptr<RandomSource> current();
    static void setCurrent(std::shared_ptr<RandomSource> source);
};

}  // namespace pf
