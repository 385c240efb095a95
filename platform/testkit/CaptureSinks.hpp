// Scoped captures for tests: log entries, trace lines and debug assertions.
//
// Each one installs itself on construction and puts back what was there on destruction, so
// a fixture member captures exactly the test's own output. None of them changes the log
// gate: a test of gating opens or closes it itself. Thread-safe reads.
#pragma once

#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <vector>

#include "platform/runtime/CaptureLogSink.hpp"
#include "platform/runtime/DebugAssert.hpp"
#include "platform/runtime/Trace.hpp"

namespace pf::test {

// Replaces the logger's sinks by one capture sink.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<LogEntry> entries() const { return m_sink->entries(); }
    std::vector<std::string> messages() const { return m_sink->messages(); }
    // True when some captured message contains `text`.
    bool contains(std::string_view text) const;
    void clear() { m_sink->clear(); }
    // The capture sink, to set among the logger's sinks again after a test replaced them.
    const std::shared_ptr<CaptureLogSink>& sink() const { return m_sink; }

private:
    std::shared_ptr<CaptureLogSink> m_sink;
    std::vector<std::shared_ptr<LogSink>> m_previous;
};

// Collects the lines written with trace().
class TraceCapture {
public:
    TraceCapture();
    ~TraceCapture();
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    std::vector<std::string> lines() const;
    void clear();

private:
    struct State {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::shared_ptr<State> m_state;
    TraceRedirect m_previous;
};

// Records failed debug assertions instead of printing them.
class DebugAssertionCapture {
public:
    struct Failure {
        std::string message;
        std::string file;
        unsigned line = 0;
    };
    DebugAssertionCapture();
    ~DebugAssertionCapture();
    DebugAssertionCapture(const DebugAssertionCapture&) = delete;
    DebugAssertionCapture& operator=(const DebugAssertionCapture&) = delete;

    std::vector<Failure> failures() const;
    std::vector<std::string> messages() const;

private:
    struct State {
        std::mutex mutex;
        std::vector<Failure> failures;
    };
    std::shared_ptr<State> m_state;
    DebugAssertionHook m_previous;
};

}  // namespace pf::test
