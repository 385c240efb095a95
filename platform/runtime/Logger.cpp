#include "platform/runtime/Logger.hpp"

#include <algorithm>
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
    return "unknown";
}

LogSink::~LogSink() = default;

Logger::Logger() {
    m_sinks.push_back(std::make_shared<ConsoleLogSink>());
}

Logger& Logger::shared() {
    static Logger logger;
    return logger;
}

void Logger::log(LogLevel level, std::string_view message, std::optional<Error> error,
                 std::source_location location) {
    if (!gateOpen()) {
        return;
    }
    LogEntry entry{level, std::string(message), std::move(error), {}, location};
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(m_mutex);
        sinks = m_sinks;
    }
    for (auto& sink : sinks) {
        sink->write(entry);
    }
}

void Logger::log(LogEntry entry) {
    if (!gateOpen()) {
        return;
    }
    std::vector<std::shared_ptr<LogSink>> sinks;
    {
        std::lock_guard lock(m_mutex);
        sinks = m_sinks;
    }
    for (auto& sink : sinks) {
        sink->write(entry);
    }
}

void Logger::setGate(Gate gate) {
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
    m_sinks.erase(std::remove(m_sinks.begin(), m_sinks.end(), sink), m_sinks.end());
}

void Logger::setSinks(std::vector<std::shared_ptr<LogSink>> sinks) {
    sinks.erase(std::remove(sinks.begin(), sinks.end(), nullptr), sinks.end());
    std::lock_guard lock(m_mutex);
    m_sinks.swap(sinks);
}

std::vector<std::shared_ptr<LogSink>> Logger::sinks() const {
    std::lock_guard lock(m_mutex);
    return m_sinks;
}

void Logger::resetToDefaults() {
    setGate({});
    setSinks({std::make_shared<ConsoleLogSink>()});
}

}  // namespace pf
