#include "platform/runtime/RandomSource.hpp"

#include <stdlib.h>

#include <mutex>

#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/SystemRandomSource.hpp"

namespace pf {

namespace {
struct RandomSourceSlot {
    std::mutex mutex;
    std::shared_ptr<RandomSource> source = std::make_shared<SystemRandomSource>();
};
}  // namespace

RandomSource::~RandomSource() = default;

std::uint32_t RandomSource::uniform(std::uint32_t n) {
    if (n < 2) {
        return 0;
    }
    // Reject the values below 2^32 mod n so that every residue is equally likely.
    const std::uint32_t min = static_cast<std::uint32_t>(-n) % n;
    for (;;) {
        const std::uint32_t r = next32();
        if (r >= min) {
            return r % n;
        }
    }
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

std::uint32_t SystemRandomSource::next32() {
    return arc4random();
}

std::uint32_t SystemRandomSource::uniform(std::uint32_t n) {
    return arc4random_uniform(n);
}

}  // namespace pf
