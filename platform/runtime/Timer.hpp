// A one-shot or repeating timer on the main loop.
//
// The main loop keeps a scheduled timer alive until it is invalidated or, for a one-shot
// timer, until it has fired; the caller may keep a shared or a weak reference. The target is
// held weakly: when it has died, the timer invalidates itself at its next fire without
// calling the handler, so a forgotten repeating timer does not keep running (or keep
// anything alive) after its owner is gone.
//
// Fires at the creation time plus each multiple of the interval, measured on the main loop's
// clock without drift; a fire that comes late (real time) skips the deadlines it missed. A
// non-positive interval counts as 0.1 ms; a non-finite one is a programming error.
//
// Created, fired and invalidated on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/runtime/MainLoop.hpp"

namespace pf {

class Timer : public std::enable_shared_from_this<Timer> {
public:
    using Handler = std::function<void(Timer&)>;

    // `target` may be empty: the timer then runs until invalidated.
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, std::weak_ptr<const void> target,
                                            Handler handler);
    // The handler receives the live target.
    template <class T>
    static std::shared_ptr<Timer> scheduled(double interval, bool repeats, const std::weak_ptr<T>& target,
                                            std::function<void(T&, Timer&)> handler) {
        std::weak_ptr<T> weak = target;
        return scheduled(interval, repeats, std::weak_ptr<const void>(target),
                         [weak, handler = std::move(handler)](Timer& timer) {
                             if (auto strong = weak.lock()) {
                                 handler(*strong, timer);
                             }
                         });
    }

    ~Timer();
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;

    void invalidate();
    bool isValid() const { return m_valid; }
    double interval() const { return static_cast<double>(m_intervalNanos) / 1e9; }
    bool repeats() const { return m_repeats; }
    // Fires now, as if the deadline had come, without moving the next deadline.
    void fire();

private:
    Timer(std::int64_t intervalNanos, bool repeats, std::weak_ptr<const void> target, bool hasTarget,
          Handler handler);
    void scheduleNext();
    void fireFromLoop();

    std::int64_t m_intervalNanos;
    bool m_repeats;
    std::weak_ptr<const void> m_target;
    bool m_hasTarget;
    Handler m_handler;
    bool m_valid = true;
    std::int64_t m_deadline = 0;
    Cancellable m_pending;
};

}  // namespace pf
