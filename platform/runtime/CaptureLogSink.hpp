// Log sink that keeps every entry in memory, for tests and diagnostics.
// Thread-safe; entries() returns a copy.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "platform/runtime/LogSink.hpp"

namespace pf {

class CaptureLogSink : public LogSink {
public:
    void write(const LogEntry& entry) override;

    std::vector<LogEntry> entries() const;
    std::vector<std::string> messages() const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::vector<LogEntry> m_entries;
};

}  // namespace pf
