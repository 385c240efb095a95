// The C library's arc4random: unpredictable, thread-safe. The default random source.
//
// Draws are served from a buffer of values that one arc4random_buf call fills, instead of
// one call (and, with the current C library, one system call) per draw. uniform() rejects
// biased values exactly as the base class does. The buffer is guarded by a mutex, so any
// thread may draw, and it is thrown away in a child process after fork(), so parent and
// child never share values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/runtime/RandomSource.hpp"

namespace pf {

class SystemRandomSource : public RandomSource {
public:
    // Values fetched from the C library at a time.
    static constexpr std::size_t kBufferSize = 256;

    std::uint32_t next32() override;
    std::uint32_t uniform(std::uint32_t n) override;

private:
    // The next buffered value, refilling the buffer when it is used up; m_mutex held.
    std::uint32_t nextLocked();

    std::mutex m_mutex;
    std::array<std::uint32_t, kBufferSize> m_buffer{};
    std::size_t m_next = kBufferSize;
    std::uint64_t m_forkGeneration = 0;
};

}  // namespace pf
