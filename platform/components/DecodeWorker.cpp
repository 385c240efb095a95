/*
 * Hands decoding jobs to a worker queue's executor or, when manual mode gave a null worker, to the
 * main loop through post, so callers need no mode check.
 */
#include "platform/components/DecodeWorker.hpp"

#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/MainLoop.hpp"

namespace pf {

std::shared_ptr<QueueExecutor> decodeWorker(const char* name) {
    if (DispatchQueue::mode() == DispatchQueue::Mode::Manual) {
        return nullptr;
    }
    return DispatchQueue(name).executor();
}

void runDecoding(const std::shared_ptr<QueueExecutor>& worker, QueueExecutor::Closure job) {
    if (worker) {
        worker->enqueue(std::move(job));
    } else {
        post(std::move(job));
    }
}

}  // namespace pf
