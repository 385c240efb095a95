// The C library's arc4random: unpredictable, thread-safe. The default random source.
#pragma once

#include "platform/runtime/RandomSource.hpp"

namespace pf {

class SystemRandomSource : public RandomSource {
public:
    std::uint32_t next32() override;
    std::uint32_t uniform(std::uint32_t n) override;
};

}  // namespace pf
