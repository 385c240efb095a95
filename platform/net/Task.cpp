/*
 * Provides executors that post work to the main loop or run it inline, and a task the main loop
 * completes after a delay.
 */
#include "platform/net/Task.hpp"

namespace pf {

Executor mainExecutor() {
    return [](std::function<void()> work) { MainLoop::shared().post(std::move(work)); };
}

Executor immediateExecutor() {
    return [](std::function<void()> work) { work(); };
}

Task<Unit> delay(double seconds) {
    TaskCompletionSource<Unit> source;
    MainLoop::shared().postAfter(seconds, [source]() mutable { source.setResult(Unit{}); });
    return source.task();
}

}  // namespace pf
