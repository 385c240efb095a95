/*
 * Formats a log entry as one text and passes it to a spdlog logger on standard error, which puts
 * the time and level in front.
 */
#include "platform/runtime/ConsoleLogSink.hpp"

#include <spdlog/logger.h>
#include <spdlog/sinks/stdout_color_sinks.h>

#include "platform/runtime/Json.hpp"

namespace pf {

namespace {

spdlog::level::level_enum spdlogLevel(LogLevel level) {
    switch (level) {
        case LogLevel::Verbose:
            return spdlog::level::trace;
        case LogLevel::Debug:
            return spdlog::level::debug;
        case LogLevel::Info:
            return spdlog::level::info;
        case LogLevel::Warning:
            return spdlog::level::warn;
        case LogLevel::Error:
            return spdlog::level::err;
    }
    return spdlog::level::info;
}

// Cuts the folders off: "src/log/Clock.cpp" gives "Clock.cpp". A path without a slash comes back
// whole, a null one as empty text.
std::string fileName(const char* path) {
    std::string p = path ? path : "";
    auto slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

ConsoleLogSink::ConsoleLogSink() {
    auto sink = std::make_shared<spdlog::sinks::stderr_color_sink_mt>();
    m_logger = std::make_shared<spdlog::logger>("merrow", std::move(sink));
    // spdlog loggers start at info, which would drop verbose and debug entries here.
    m_logger->set_level(spdlog::level::trace);
    m_logger->set_pattern("%Y-%m-%d %H:%M:%S.%e [%l] %v");
}

ConsoleLogSink::~ConsoleLogSink() = default;

void ConsoleLogSink::write(const LogEntry& entry) {
    // The text goes in as an argument, not as the format, so braces in a message are printed as
    // they are.
    m_logger->log(spdlogLevel(entry.level), "{}", describe(entry));
}

std::string ConsoleLogSink::describe(const LogEntry& entry) {
    std::string text = entry.message;
    if (entry.error) {
        text += " | error: " + entry.error->domain + " " + std::to_string(entry.error->code) + ": " +
                entry.error->localizedDescription;
    }
    if (!entry.userInfo.empty()) {
        auto json = writeJson(Value(entry.userInfo));
        // A map that cannot be written as JSON costs only its own part of the line; the message is
        // still printed.
        text += " | userInfo: " + (json.ok() ? json.value() : std::string("<not printable>"));
    }
    if (entry.location.line() != 0) {
        text += " (" + fileName(entry.location.file_name()) + ":" + std::to_string(entry.location.line()) +
                " " + entry.location.function_name() + ")";
    }
    return text;
}

}  // namespace pf
