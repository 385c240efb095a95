// The process's logger: a level, a gate, then a list of sinks.
//
// The level is the least severe level written; an entry below it is dropped, and with no
// level (off) every entry is. A process starts with the level named by MERROW_LOG_LEVEL
// ("off", "error", "warning", "info", "debug", "verbose"), else with "verbose" in a debug
// build of the framework and "warning" otherwise; a host changes it with setLevel().
// The gate is a predicate read at every log() call; while it is closed an entry is dropped
// without touching any sink. The framework installs a gate that reads its log switch (closed
// until the host turns logs on); the default gate is closed. logUngated() writes what the
// framework shows whatever its log switch says (its trace lines, a missing resources folder):
// only the level applies to it.
// Sinks receive every entry that passes, in the order they were added; the default is one
// console sink (spdlog, standard error). Nothing goes to standard output.
//
// Thread-safe: logging may happen on any thread. The gate and the sinks are called outside
// the logger's lock, so a sink or the gate may log or change the logger without deadlock.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/LogEntry.hpp"
#include "platform/runtime/LogSink.hpp"

namespace pf {

class Logger {
public:
    using Gate = std::function<bool()>;

    static Logger& shared();

    void log(LogLevel level, std::string_view message, std::optional<Error> error = std::nullopt,
             std::source_location location = std::source_location::current());
    void log(LogEntry entry);

    // Writes an entry that passes the level, whatever the gate says.
    void logUngated(LogEntry entry);

    // The least severe level written; none: nothing is written.
    void setLevel(std::optional<LogLevel> level);
    std::optional<LogLevel> level() const;
    bool levelEnabled(LogLevel level) const;
    // The level a process starts with (see above).
    static std::optional<LogLevel> defaultLevel();
    // The level MERROW_LOG_LEVEL names, when it is set to a known name: an outer none when it
    // is not, an inner none for "off".
    static std::optional<std::optional<LogLevel>> levelFromEnvironment();
    // "off" gives an inner none; an unknown name gives an outer none.
    static std::optional<std::optional<LogLevel>> parseLevel(std::string_view name);

    // Replaces the gate; an empty function closes it.
    void setGate(Gate gate);
    bool gateOpen() const;

    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    void setSinks(std::vector<std::shared_ptr<LogSink>> sinks);
    std::vector<std::shared_ptr<LogSink>> sinks() const;

    // Back to the default level, a closed gate and one console sink.
    void resetToDefaults();

private:
    Logger();
    void write(const LogEntry& entry);
    mutable std::mutex m_mutex;
    std::optional<LogLevel> m_level;
    Gate m_gate;
    std::vector<std::shared_ptr<LogSink>> m_sinks;
};

}  // namespace pf
