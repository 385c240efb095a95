// A random source that returns values written in the test, in order.
//
// next32() returns the next scripted value; uniform(n) returns the next scripted value
// modulo n, so a script of indices picks exactly those elements. Drawing past the end of
// the script is a programming error (the test did not script enough draws).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/runtime/RandomSource.hpp"

namespace pf::test {

class ScriptedRandomSource : public RandomSource {
public:
    explicit ScriptedRandomSource(std::vector<std::uint32_t> values) : m_values(std::move(values)) {}

    std::uint32_t next32() override {
        precondition(m_next < m_values.size(), "ScriptedRandomSource: the script has no more values");
        return m_values[m_next++];
    }
    std::uint32_t uniform(std::uint32_t n) override {
        const std::uint32_t v = next32();
        return n == 0 ? 0 : v % n;
    }
    std::size_t drawn() const { return m_next; }
    std::size_t remaining() const { return m_values.size() - m_next; }

private:
    std::vector<std::uint32_t> m_values;
    std::size_t m_next = 0;
};

}  // namespace pf::test
