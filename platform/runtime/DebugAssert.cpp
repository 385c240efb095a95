#include "platform/runtime/DebugAssert.hpp"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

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
    const std::string text(message);
    std::fprintf(stderr, "Debug assertion failed: %s (%s:%u)\n", text.c_str(), location.file_name(),
                 static_cast<unsigned>(location.line()));
    std::fflush(stderr);
}

DebugAssertionHook setDebugAssertionHook(DebugAssertionHook hook) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_hook, std::move(hook));
}

}  // namespace pf
