// Sets up the process's console logger for the chat framework: console output on.
//
// The engine calls initialize() at each of its starts. The first call in the process turns
// console output on: it adds a console sink beside the sinks the logger has, unless one is there
// already; the sinks a host set (pf::Logger::setSinks, addSink) stay as they are, before and
// after. Later calls change nothing, in this service context or any later one (the logger is the
// process's, and so is this step), so a host that routes the lines after the first start,
// console sink included, keeps its routing through every later start, a reset of the service
// context included. `log()` is the logger the framework's log functions write to. One instance
// per service context, held by it; main thread.
#pragma once

#include <memory>

#include "platform/runtime/Logger.hpp"

class OVLogManager {
public:
    static std::shared_ptr<OVLogManager> shared();

    // Console output on (once per process); no file and no remote output.
    void initialize();
    pf::Logger& log() { return pf::Logger::shared(); }
};
