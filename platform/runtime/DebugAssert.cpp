#include "platform/runtime/DebugAssert.hpp"

#include <mutex>
#include <string>
#include <utility>

#include "platform/runtime/Logger.hpp"

namespace pf {

namespace {
std::mutex g_mutex;
DebugAssertionHook g_hook;
}  // namespace

void debugAssert(bool condition, std::string_view message, std::source_location location) {
    if (!condition) {
        debugAssertionFailure(message, location);
    }
}

void debugAssertionFailure(std::string_view message, std::source_location location) {
    DebugAssertionHook hook;
    {
        std::lock_guard lock(g_mutex);
        hook = g_hook;
    }
    if (hook) {
        hook(message, location);
        return;
    }
    // The failure is an error entry of the process's logger, so the host's level and sinks
    // apply to it; the framework's log switch does not. A debug build of the framework says
    // that a debug assertion failed, a release build states the fault alone.
#ifdef NDEBUG
    std::string text(message);
#else
    std::string text = "Debug assertion failed: " + std::string(message);
#endif
    Logger::shared().logUngated(LogEntry{LogLevel::Error, std::move(text), std::nullopt, {}, location});
}

DebugAssertionHook setDebugAssertionHook(DebugAssertionHook hook) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_hook, std::move(hook));
}

}  // namespace pf
