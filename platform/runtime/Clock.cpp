/*
 * Answers the time from a slot kept in the current service context, whose mode picks the source.
 * The setters switch the mode and its numbers under the slot's mutex, so a read never sees half a
 * change.
 */
#include "platform/runtime/Clock.hpp"

#include <chrono>
#include <cmath>
#include <mutex>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

struct ClockSlot {
    enum class Mode { System, Virtual, Stepping };
    std::mutex mutex;
    Mode mode = Mode::System;
    double base = 0;
    double step = 0;
    double steps = 0;
};

std::shared_ptr<ClockSlot> slot() {
    return ServiceContext::current().get<ClockSlot>();
}

}  // namespace

double Clock::now() {
    auto s = slot();
    std::lock_guard lock(s->mutex);
    switch (s->mode) {
        case ClockSlot::Mode::System:
            return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
        case ClockSlot::Mode::Virtual:
            // The main loop is asked while the slot's mutex is held, so that call must not come
            // back to Clock.
            return s->base + MainLoop::shared().now();
        case ClockSlot::Mode::Stepping: {
            // Multiplying avoids the rounding error that repeated adding would build up: start 100
            // and step 5 give 100, 105, 110.
            const double value = s->base + s->steps * s->step;
            s->steps += 1;
            return value;
        }
    }
    return 0;
}

void Clock::useSystemTime() {
    auto s = slot();
    std::lock_guard lock(s->mutex);
    s->mode = ClockSlot::Mode::System;
}

void Clock::useVirtualTime(double epoch) {
    precondition(std::isfinite(epoch), "Clock: the epoch must be finite");
    auto s = slot();
    std::lock_guard lock(s->mutex);
    s->mode = ClockSlot::Mode::Virtual;
    s->base = epoch;
}

void Clock::useSteppingTime(double start, double step) {
    precondition(std::isfinite(start) && std::isfinite(step), "Clock: start and step must be finite");
    auto s = slot();
    std::lock_guard lock(s->mutex);
    s->mode = ClockSlot::Mode::Stepping;
    s->base = start;
    s->step = step;
    // Counting restarts, so the next read returns `start` itself.
    s->steps = 0;
}

}  // namespace pf
