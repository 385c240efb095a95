/*
 * Passes the framework's log lines to the shared logger behind one switch. The level functions all
 * go through write, which reads the switch before it builds an entry; logUngated goes to the
 * logger directly and does not ask the switch. The switch is looked up in the current service
 * context at each call rather than kept, so the answer follows a change of context.
 */
#include "Merrow/botmodel/OVLog.hpp"

#include <atomic>
#include <string>

#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace ov {

namespace {

// The switch itself; a service so that a context reset turns it off.
class LogSwitch {
public:
    std::atomic<bool> enabled{false};
};

void write(pf::LogLevel level, std::string_view message, std::optional<pf::Error> error,
           const pf::Object& userInfo, std::source_location location) {
    if (!logsEnabled()) {
        return;
    }
    pf::Logger::shared().log(pf::LogEntry{level, std::string(message), std::move(error), userInfo, location});
}

}  // namespace

bool logsEnabled() {
    return pf::ServiceContext::current().get<LogSwitch>()->enabled.load();
}

void setLogsEnabled(bool enabled) {
    pf::ServiceContext::current().get<LogSwitch>()->enabled.store(enabled);
    // Turning the switch off leaves the gate installed. The lambda captures nothing and asks
    // logsEnabled() afresh, so it then answers false without having to be removed.
    if (enabled) {
        pf::Logger::shared().setGate([] { return logsEnabled(); });
    }
}

void logVerbose(std::string_view message, const pf::Object& userInfo) {
    write(pf::LogLevel::Verbose, message, std::nullopt, userInfo, std::source_location::current());
}

void logDebug(std::string_view message, const pf::Object& userInfo) {
    write(pf::LogLevel::Debug, message, std::nullopt, userInfo, std::source_location::current());
}

void logInfo(std::string_view message, const pf::Object& userInfo) {
    write(pf::LogLevel::Info, message, std::nullopt, userInfo, std::source_location::current());
}

void logWarning(std::string_view message, const pf::Object& userInfo) {
    write(pf::LogLevel::Warning, message, std::nullopt, userInfo, std::source_location::current());
}

void logError(std::string_view message, const std::optional<pf::Error>& error, const pf::Object& userInfo,
              std::source_location location) {
    write(pf::LogLevel::Error, message, error, userInfo, location);
}

void logUngated(pf::LogLevel level, std::string_view message, std::source_location location) {
    pf::Logger::shared().logUngated(pf::LogEntry{level, std::string(message), std::nullopt, {}, location});
}

void logDebug(std::string_view function, std::string_view fileName, std::int64_t line) {
    // Tested here as well as in write, so that the trace text is not assembled while logs are off.
    if (!logsEnabled()) {
        return;
    }
    std::string trace = "\u2022 Function: ";
    trace += function;
    trace += "\n\u2022 File: ";
    trace += nk::lastPathComponent(fileName);
    trace += "\n\u2022 Line: ";
    trace += std::to_string(line);
    // A single argument selects the message overload, so this does not call itself.
    logDebug(trace);
}

}  // namespace ov
