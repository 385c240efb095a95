// Log sink that prints to standard error through spdlog.
//
// One line per entry: time, level, the message, then the error, the user-info map and the
// source location when present. Safe to call from any thread (spdlog's locked sink).
#pragma once

#include <memory>
#include <string>

#include "platform/runtime/LogSink.hpp"

namespace spdlog {
class logger;
}

namespace pf {

class ConsoleLogSink : public LogSink {
public:
    ConsoleLogSink();
    ~ConsoleLogSink() override;
    void write(const LogEntry& entry) override;

    // The text printed after the time and level.
    static std::string describe(const LogEntry& entry);

private:
    std::shared_ptr<spdlog::logger> m_logger;
};

}  // namespace pf
