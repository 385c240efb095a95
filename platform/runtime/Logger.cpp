/*
 * Passes log entries that clear a gate and a least level on to a list of sinks. The mutex guards
 * level, gate and sinks, but is released before the gate or a sink is called, so either may use
 * the logger itself. Until a gate is set, log() drops everything and only logUngated() gets
 * through. The starting level comes from the environment or, failing that, from the build type.
 */
#include "platform/runtime/Logger.hpp"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "platform/runtime/ConsoleLogSink.hpp"

namespace pf {

const char* logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::Verbose:
            return "verbose";
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    // Reached only by a value outside the enumeration.
    return "unknown";
}

LogSink::~LogSink() = default;

Logger::Logger() : m_level(defaultLevel()) {
    m_sinks.push_back(std::make_shared<ConsoleLogSink>());
}

Logger& Logger::shared() {
    static Logger logger;
    return logger;
}

void Logger::log(LogLevel level, std::string_view message, std::optional<Error> error,
                 std::source_location location) {
    // The gate is asked first, so it runs even for entries whose level is then refused.
    if (!gateOpen() || !levelEnabled(level)) {
        return;
    }
    write(LogEntry{level, std::string(message), std::move(error), {}, location});
}

void Logger::log(LogEntry entry) {
    if (!gateOpen() || !levelEnabled(entry.level)) {
        return;
    }
    write(entry);
}

void Logger::logUngated(LogEntry entry) {
    if (!levelEnabled(entry.level)) {
        return;
    }
    write(entry);
}

void Logger::write(const LogEntry& entry) {
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(m_mutex);
        // Works on a copy of the list, whose shared ownership keeps each sink alive through its
        // write. A sink removed meanwhile can still receive this entry.
        sinks = m_sinks;
    }
    for (auto& sink : sinks) {
        sink->write(entry);
    }
}

void Logger::setLevel(std::optional<LogLevel> level) {
    std::lock_guard lock(m_mutex);
    m_level = level;
}

std::optional<LogLevel> Logger::level() const {
    std::lock_guard lock(m_mutex);
    return m_level;
}

bool Logger::levelEnabled(LogLevel level) const {
    const auto least = this->level();
    // No level means logging is off. Otherwise the order of the enumerators counts: with Warning
    // (3) as the least, Info (2) is dropped and Error (4) passes.
    return least && static_cast<int>(level) >= static_cast<int>(*least);
}

// The outer optional says whether the name is known, the inner one is the level. "off" gives a
// filled outer with an empty inner; "Warning" gives an empty outer, as case matters.
std::optional<std::optional<LogLevel>> Logger::parseLevel(std::string_view name) {
    static constexpr std::pair<std::string_view, std::optional<LogLevel>> kNames[] = {
        {"off", std::nullopt},          {"error", LogLevel::Error},   {"warning", LogLevel::Warning},
        {"warn", LogLevel::Warning},    {"info", LogLevel::Info},     {"debug", LogLevel::Debug},
        {"verbose", LogLevel::Verbose}, {"trace", LogLevel::Verbose},
    };
    for (const auto& [known, level] : kNames) {
        if (name == known) {
            return level;
        }
    }
    return std::nullopt;
}

std::optional<std::optional<LogLevel>> Logger::levelFromEnvironment() {
    const char* name = std::getenv("MERROW_LOG_LEVEL");
    return name && *name ? parseLevel(name) : std::nullopt;
}

std::optional<LogLevel> Logger::defaultLevel() {
    if (auto named = levelFromEnvironment()) {
        return *named;
    }
#ifdef NDEBUG
    return LogLevel::Warning;
#else
    return LogLevel::Verbose;
#endif
}

void Logger::setGate(Gate gate) {
    // Declared before the lock so that the old gate, and whatever it captured, is destroyed after
    // the mutex is released.
    Gate replaced;
    std::lock_guard lock(m_mutex);
    replaced = std::exchange(m_gate, std::move(gate));
}

bool Logger::gateOpen() const {
    Gate gate;
    {
        std::lock_guard lock(m_mutex);
        gate = m_gate;
    }
    return gate && gate();
}

void Logger::addSink(std::shared_ptr<LogSink> sink) {
    if (!sink) {
        return;
    }
    std::lock_guard lock(m_mutex);
    m_sinks.push_back(std::move(sink));
}

void Logger::removeSink(const std::shared_ptr<LogSink>& sink) {
    std::lock_guard lock(m_mutex);
    // Removes every occurrence; a sink added twice gets each entry twice until then.
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

void Logger::setSinks(std::vector<std::shared_ptr<LogSink>> sinks) {
    sinks.erase(std::remove(sinks.begin(), sinks.end(), nullptr), sinks.end());
    std::lock_guard lock(m_mutex);
    // After the swap the parameter holds the old sinks, which are let go once the lock is
    // released.
    m_sinks.swap(sinks);
}

std::vector<std::shared_ptr<LogSink>> Logger::sinks() const {
    std::lock_guard lock(m_mutex);
    return m_sinks;
}

void Logger::resetToDefaults() {
    setLevel(defaultLevel());
    // An empty gate counts as closed, so log() stays silent after a reset until setGate() is
    // called.
    setGate({});
    setSinks({std::make_shared<ConsoleLogSink>()});
}

}  // namespace pf
