// Sets up the process's console logger for the chat framework: console output only.
//
// The engine calls initialize() at each of its starts; calling it again repeats the same
// settings. `log()` is the logger the framework's log functions write to. One process-wide
// instance, held by the service context; main thread.
#pragma once

#include <memory>

#include "platform/runtime/Logger.hpp"

class OVLogManager {
public:
    static std::shared_ptr<OVLogManager> shared();

    // Console output on; no file and no remote output.
    void initialize();
    pf::Logger& log() { return pf::Logger::shared(); }
};
