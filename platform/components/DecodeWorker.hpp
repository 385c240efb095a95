// Where the components decode pictures (still images, a GIF's frames): on a worker queue in
// threads mode, so that the main loop keeps turning while a large picture decodes; in manual
// mode (tests, the headless host), in a main-loop turn of its own. Any thread.
#pragma once

#include <memory>

#include "platform/runtime/QueueExecutor.hpp"

namespace pf {

// A new worker queue named `name` in threads mode; none in manual mode.
std::shared_ptr<QueueExecutor> decodeWorker(const char* name);
// Runs `job` on `worker`, or on a later main-loop turn when there is none.
void runDecoding(const std::shared_ptr<QueueExecutor>& worker, QueueExecutor::Closure job);

}  // namespace pf
