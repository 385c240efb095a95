/*
 * Swaps the process-wide log sinks, trace redirect and debug assertion hook for recording ones,
 * and puts the earlier ones back on destruction. The trace and assertion hooks append to a state
 * guarded by a mutex, and readers get a copy made under the same lock. Nested captures of one kind
 * must end in the reverse order of their start, because each restores what it found.
 */
#include "platform/testkit/CaptureSinks.hpp"

#include "platform/runtime/Logger.hpp"

namespace pf::test {

LogCapture::LogCapture() : m_sink(std::make_shared<CaptureLogSink>()) {
    m_previous = Logger::shared().sinks();
    Logger::shared().setSinks({m_sink});
}

LogCapture::~LogCapture() {
    Logger::shared().setSinks(std::move(m_previous));
}

bool LogCapture::contains(std::string_view text) const {
    for (const auto& message : messages()) {
        if (message.find(text) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TraceCapture::TraceCapture() : m_state(std::make_shared<State>()) {
    // The hook owns a share of the state, so the state lives as long as the hook does, even past
    // this object.
    auto state = m_state;
    m_previous = setTraceRedirect([state](std::string_view line) {
        std::lock_guard lock(state->mutex);
        state->lines.emplace_back(line);
    });
}

TraceCapture::~TraceCapture() {
    setTraceRedirect(std::move(m_previous));
}

std::vector<std::string> TraceCapture::lines() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->lines;
}

void TraceCapture::clear() {
    std::lock_guard lock(m_state->mutex);
    m_state->lines.clear();
}

DebugAssertionCapture::DebugAssertionCapture() : m_state(std::make_shared<State>()) {
    auto state = m_state;
    m_previous =
        setDebugAssertionHook([state](std::string_view message, const std::source_location& location) {
            std::lock_guard lock(state->mutex);
            // The message is only a view, so it is copied to outlast the call.
            state->failures.push_back({std::string(message), location.file_name(), location.line()});
        });
}

DebugAssertionCapture::~DebugAssertionCapture() {
    setDebugAssertionHook(std::move(m_previous));
}

std::vector<DebugAssertionCapture::Failure> DebugAssertionCapture::failures() const {
    std::lock_guard lock(m_state->mutex);
    return m_state->failures;
}

std::vector<std::string> DebugAssertionCapture::messages() const {
    std::vector<std::string> out;
    // The loop walks a copy, so the lock is not held meanwhile.
    for (const auto& f : failures()) {
        out.push_back(f.message);
    }
    return out;
}

}  // namespace pf::test
