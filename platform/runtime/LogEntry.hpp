// One log record as the logger hands it to its sinks.
//
// The level, message, optional error, optional user-info map and the source location are
// fixed by the caller; how a sink prints them is the sink's business. Plain data.
#pragma once

#include <optional>
#include <source_location>
#include <string>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Value.hpp"

namespace pf {

enum class LogLevel { Verbose, Debug, Info, Warning, Error };

// "verbose", "debug", "info", "warning", "error".
const char* logLevelName(LogLevel level);

struct LogEntry {
    LogLevel level = LogLevel::Info;
    std::string message;
    std::optional<Error> error;
    Object userInfo;
    std::source_location location;
};

}  // namespace pf
