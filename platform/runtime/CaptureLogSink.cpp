/*
 * Appends log entries to a vector and hands out copies, with each access made under one mutex, so
 * callers can go through a result while other threads log.
 */
#include "platform/runtime/CaptureLogSink.hpp"

namespace pf {

void CaptureLogSink::write(const LogEntry& entry) {
    std::lock_guard lock(m_mutex);
    m_entries.push_back(entry);
}

std::vector<LogEntry> CaptureLogSink::entries() const {
    std::lock_guard lock(m_mutex);
    return m_entries;
}

// Message texts alone, in the order written.
std::vector<std::string> CaptureLogSink::messages() const {
    std::lock_guard lock(m_mutex);
    std::vector<std::string> out;
    out.reserve(m_entries.size());
    for (const auto& e : m_entries) {
        out.push_back(e.message);
    }
    return out;
}

void CaptureLogSink::clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

}  // namespace pf
