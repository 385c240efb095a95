// A queue executor that runs nothing until a test calls drain().
//
// drain() runs the queued closures in order on the calling thread, including those queued
// while it drains, and returns how many ran; a queue that never empties is a programming
// error (bounded like VirtualClock::runUntilIdle). Work that hops back to the main loop with
// post() then runs when the test moves the virtual clock. enqueue() is thread-safe.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

#include "platform/runtime/QueueExecutor.hpp"

namespace pf {

class ManualQueue : public QueueExecutor {
public:
    explicit ManualQueue(std::string label = {}) : m_label(std::move(label)) {}

    void enqueue(Closure fn) override;
    std::size_t drain(std::size_t maxSteps = 1'000'000);
    std::size_t pending() const;
    const std::string& label() const { return m_label; }

private:
    std::string m_label;
    mutable std::mutex m_mutex;
    std::deque<Closure> m_queue;
};

}  // namespace pf
