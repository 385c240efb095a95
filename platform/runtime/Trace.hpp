// The framework's trace lines: short notes of what a screen or the engine did
// ("<Class> deallocated.", "updateDirtyData", a failure a screen ignores).
//
// A line goes to the process's logger at its level (debug unless the caller says otherwise)
// whatever the framework's log switch says, so it is written only when the logger's level lets
// it through: by default in a debug build of the framework, else when the host or
// MERROW_LOG_LEVEL asks for it. Nothing goes to standard output. While a redirect is installed
// (tests, a host that collects the lines), every line goes to it instead. Thread-safe.
#pragma once

#include <functional>
#include <source_location>
#include <string_view>

#include "platform/runtime/LogEntry.hpp"

namespace pf {

void trace(std::string_view text, LogLevel level = LogLevel::Debug,
           std::source_location location = std::source_location::current());

using TraceRedirect = std::function<void(std::string_view line)>;
// Installs a redirect (an empty function restores the logger); returns the previous one.
TraceRedirect setTraceRedirect(TraceRedirect redirect);

}  // namespace pf
