// What runs the closures of a dispatch queue: a worker thread in production, a manual queue
// in tests. enqueue() is thread-safe; closures run one at a time in the order they came.
#pragma once

#include <functional>

namespace pf {

class QueueExecutor {
public:
    using Closure = std::function<void()>;
    virtual ~QueueExecutor();
    virtual void enqueue(Closure fn) = 0;
};

}  // namespace pf
