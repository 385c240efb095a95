/*
 * Hands each trace line to the installed redirect, or else to the shared logger with its level and
 * location.
 */
#include "platform/runtime/Trace.hpp"

#include <mutex>
#include <string>
#include <utility>

#include "platform/runtime/Logger.hpp"

namespace pf {

namespace {
std::mutex g_mutex;
TraceRedirect g_redirect;
}  // namespace

void trace(std::string_view text, LogLevel level, std::source_location location) {
    TraceRedirect redirect;
    {
        std::lock_guard lock(g_mutex);
        redirect = g_redirect;
    }
    if (redirect) {
        // Runs on a copy outside the lock, so a redirect may trace or replace itself.
        redirect(text);
        return;
    }
    Logger::shared().logUngated(LogEntry{level, std::string(text), std::nullopt, {}, location});
}

TraceRedirect setTraceRedirect(TraceRedirect redirect) {
    std::lock_guard lock(g_mutex);
    return std::exchange(g_redirect, std::move(redirect));
}

}  // namespace pf
