#include "platform/runtime/RandomSource.hpp"

#include <pthread.h>
#include <stdlib.h>

#include <atomic>
#include <mutex>

#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/SystemRandomSource.hpp"

namespace pf {

namespace {
struct RandomSourceSlot {
    std::mutex mutex;
    std::shared_ptr<RandomSource> source = std::make_shared<SystemRandomSource>();
};
// Counts the fork() calls of this process's ancestry seen from this process: a child's count
// differs from the one its buffers were filled under, so it refills them.
std::atomic<std::uint64_t> forkGeneration{0};

void onForkInChild() {
    forkGeneration.fetch_add(1, std::memory_order_relaxed);
}

// Rejects the values below 2^32 mod n so that every residue is equally likely; 0 when n < 2.
template <class Draw>
std::uint32_t uniformFrom(std::uint32_t n, Draw draw) {
    if (n < 2) {
        return 0;
    }
    const std::uint32_t min = static_cast<std::uint32_t>(-n) % n;
    for (;;) {
        const std::uint32_t r = draw();
        if (r >= min) {
            return r % n;
        }
    }
}

}  // namespace

RandomSource::~RandomSource() = default;

std::uint32_t RandomSource::uniform(std::uint32_t n) {
    return uniformFrom(n, [this] { return next32(); });
}

double RandomSource::uniformDouble(double lo, double hi) {
    const double u = static_cast<double>(next32()) / 4294967295.0;
    return lo + (hi - lo) * u;
}

bool RandomSource::coin() {
    return uniform(2) == 1;
}

std::shared_ptr<RandomSource> RandomSource::current() {
    auto slot = ServiceContext::current().get<RandomSourceSlot>();
    std::lock_guard lock(slot->mutex);
    return slot->source;
}

void RandomSource::setCurrent(std::shared_ptr<RandomSource> source) {
    precondition(source != nullptr, "RandomSource::setCurrent needs a source");
    auto slot = ServiceContext::current().get<RandomSourceSlot>();
    std::lock_guard lock(slot->mutex);
    slot->source = std::move(source);
}

std::uint32_t SystemRandomSource::nextLocked() {
    static const bool forkHandlerInstalled = pthread_atfork(nullptr, nullptr, onForkInChild) == 0;
    if (!forkHandlerInstalled) {
        // Without the handler a child could not tell its buffer apart from its parent's.
        return arc4random();
    }
    const std::uint64_t generation = forkGeneration.load(std::memory_order_relaxed);
    if (m_next == m_buffer.size() || generation != m_forkGeneration) {
        arc4random_buf(m_buffer.data(), sizeof(m_buffer));
        m_next = 0;
        m_forkGeneration = generation;
    }
    const std::uint32_t value = m_buffer[m_next];
    // A value is never handed out twice.
    m_buffer[m_next++] = 0;
    return value;
}

std::uint32_t SystemRandomSource::next32() {
    std::lock_guard lock(m_mutex);
    return nextLocked();
}

std::uint32_t SystemRandomSource::uniform(std::uint32_t n) {
    std::lock_guard lock(m_mutex);
    return uniformFrom(n, [this] { return nextLocked(); });
}

}  // namespace pf
