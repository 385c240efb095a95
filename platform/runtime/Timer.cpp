#include "platform/runtime/Timer.hpp"

#include <cmath>

#include "platform/runtime/Error.hpp"

namespace pf {

namespace {

constexpr std::int64_t kMinimumIntervalNanos = 100'000;

bool hasOwner(const std::weak_ptr<const void>& target) {
    const std::weak_ptr<const void> empty;
    return target.owner_before(empty) || empty.owner_before(target);
}

}  // namespace

Timer::Timer(std::int64_t intervalNanos, bool repeats, std::weak_ptr<const void> target, bool hasTarget,
             Handler handler)
    : m_intervalNanos(intervalNanos),
      m_repeats(repeats),
      m_target(std::move(target)),
      m_hasTarget(hasTarget),
      m_handler(std::move(handler)) {}

Timer::~Timer() {
    m_pending.cancel();
}

std::shared_ptr<Timer> Timer::scheduled(double interval, bool repeats, std::weak_ptr<const void> target,
                                        Handler handler) {
    precondition(std::isfinite(interval), "Timer: the interval must be finite");
    const std::int64_t nanos = std::max(MainLoop::delayNanos(interval), kMinimumIntervalNanos);
    const bool hasTarget = hasOwner(target);
    std::shared_ptr<Timer> timer(new Timer(nanos, repeats, std::move(target), hasTarget, std::move(handler)));
    timer->m_deadline = MainLoop::shared().nowNanos();
    timer->scheduleNext();
    return timer;
}

void Timer::scheduleNext() {
    const std::int64_t now = MainLoop::shared().nowNanos();
    m_deadline += m_intervalNanos;
    if (m_deadline <= now) {
        // Late: skip to the first deadline still ahead.
        const std::int64_t missed = (now - m_deadline) / m_intervalNanos + 1;
        m_deadline += missed * m_intervalNanos;
    }
    // The loop owns the timer until this closure runs or is cancelled.
    auto self = shared_from_this();
    m_pending = MainLoop::shared().postAtNanos(m_deadline, [self] { self->fireFromLoop(); });
}

void Timer::fireFromLoop() {
    if (!m_valid) {
        return;
    }
    fire();
    if (m_valid && m_repeats) {
        scheduleNext();
    }
}

void Timer::fire() {
    if (!m_valid) {
        return;
    }
    if (m_hasTarget && m_target.expired()) {
        invalidate();
        return;
    }
    auto keepAlive = shared_from_this();
    // Copy the handler: it may invalidate the timer, which releases the original.
    Handler handler = m_handler;
    handler(*this);
    if (!m_repeats) {
        invalidate();
    }
}

void Timer::invalidate() {
    if (!m_valid) {
        return;
    }
    m_valid = false;
    m_handler = nullptr;
    // Cancelling drops the loop's reference; `self` keeps this object alive until we return.
    auto self = weak_from_this().lock();
    m_pending.cancel();
}

}  // namespace pf
