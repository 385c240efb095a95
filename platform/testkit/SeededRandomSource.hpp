// Deterministic random sources for tests.
//
// SeededRandomSource draws from a Mersenne Twister (std::mt19937, whose output the standard
// fixes), so a seed gives the same draws on every machine. Install one with
// RandomSource::setCurrent(std::make_shared<SeededRandomSource>(seed)).
#pragma once

#include <random>

#include "platform/runtime/RandomSource.hpp"

namespace pf::test {

class SeededRandomSource : public RandomSource {
public:
    explicit SeededRandomSource(std::uint32_t seed) : m_engine(seed) {}
    std::uint32_t next32() override { return static_cast<std::uint32_t>(m_engine()); }

private:
    std::mt19937 m_engine;
};

}  // namespace pf::test
