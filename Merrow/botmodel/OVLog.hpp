// The chat framework's log functions and its process-wide log switch.
//
// The switch is off until the entry point turns it on (the host's choice at initialisation);
// it is read at every call, and while it is off no log function but logUngated touches the
// logger. Turning it on also makes the switch the gate of `pf::Logger::shared()`. The switch
// lives in the service context, so resetting the context turns it off again.
//
// The four plain levels hand the logger their own source location; logError hands over the
// caller's. The trace logDebug(function, fileName, line) logs at debug level the three lines
// "• Function: <function>", "• File: <last path component>", "• Line: <line>".
// Callable from any thread; callers in this framework log on the main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <source_location>
#include <string_view>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/LogEntry.hpp"
#include "platform/runtime/Value.hpp"

namespace ov {

bool logsEnabled();
void setLogsEnabled(bool enabled);

void logVerbose(std::string_view message, const pf::Object& userInfo = {});
void logDebug(std::string_view message, const pf::Object& userInfo = {});
void logInfo(std::string_view message, const pf::Object& userInfo = {});
void logWarning(std::string_view message, const pf::Object& userInfo = {});
void logError(std::string_view message, const std::optional<pf::Error>& error = std::nullopt,
              const pf::Object& userInfo = {},
              std::source_location location = std::source_location::current());

// Writes whatever the log switch says (only the logger's level applies), as debug assertions
// are: for faults of the host's set-up or of its bots that the host has to see, such as a bot
// file that plays otherwise than written or a next bot the library does not hold.
void logUngated(pf::LogLevel level, std::string_view message,
                std::source_location location = std::source_location::current());

// The debug trace of a function: callers pass their own function name, __FILE__ and __LINE__.
void logDebug(std::string_view function, std::string_view fileName, std::int64_t line);

}  // namespace ov
