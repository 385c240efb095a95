// The process's logger: a gate, then a list of sinks.
//
// The gate is a predicate read at every call, before anything else happens; while it is
// closed an entry is dropped without touching any sink. The framework installs a gate that
// reads its log switch (closed until the host turns logs on); the default gate is closed.
// Sinks receive every entry that passes the gate, in the order they were added; the
// default is one console sink (spdlog, standard error).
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

    // Replaces the gate; an empty function closes it.
    void setGate(Gate gate);
    bool gateOpen() const;

    void addSink(std::shared_ptr<LogSink> sink);
    void removeSink(const std::shared_ptr<LogSink>& sink);
    void setSinks(std::vector<std::shared_ptr<LogSink>> sinks);
    std::vector<std::shared_ptr<LogSink>> sinks() const;

    // Back to a closed gate and one console sink.
    void resetToDefaults();

private:
    Logger();
    mutable std::mutex m_mutex;
    Gate m_gate;
    std::vector<std::shared_ptr<LogSink>> m_sinks;
};

}  // namespace pf
