// A serial queue of work that runs off the main thread ("TakePicture Queue", the URL
// session's completions, the global queue).
//
// async() queues a closure and returns; closures run one after another, in order. What runs
// them depends on the mode of the service context when the queue is made:
// - Threads (production): each queue has a worker thread of its own; destroying the last
//   copy of a queue lets the queued work finish, then ends the thread. A closure counts as the
//   main loop's off-loop work (see OffLoopWork) from async() until it has run;
// - Manual (tests): each queue gets a ManualQueue, which runs only when the test drains it
//   (drainManualQueues() drains every queue made in manual mode).
// Going back to the main loop is explicit: a closure calls pf::post().
//
// global() is the process's shared background queue (one per service context); it is
// serial too. Copies of a DispatchQueue share its executor. async() is thread-safe.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/runtime/ManualQueue.hpp"
#include "platform/runtime/QueueExecutor.hpp"

namespace pf {

class DispatchQueue {
public:
    using Closure = QueueExecutor::Closure;
    enum class Mode { Threads, Manual };

    explicit DispatchQueue(std::string label);
    DispatchQueue(std::string label, std::shared_ptr<QueueExecutor> executor);

    void async(Closure fn) const;
    const std::string& label() const { return m_label; }
    const std::shared_ptr<QueueExecutor>& executor() const { return m_executor; }

    static DispatchQueue global();

    static void setMode(Mode mode);
    static Mode mode();
    // The live queues made in manual mode in the current service context, oldest first.
    static std::vector<std::shared_ptr<ManualQueue>> manualQueues();
    // Drains every manual queue until all are empty (work may hop between them); returns how
    // many closures ran.
    static std::size_t drainManualQueues(std::size_t maxSteps = 1'000'000);

private:
    std::string m_label;
    std::shared_ptr<QueueExecutor> m_executor;
};

}  // namespace pf
