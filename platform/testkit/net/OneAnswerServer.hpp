// A server for tests that speaks HTTP by hand: it answers the first connection on 127.0.0.1 with
// `answer`, written as it is in pieces of `pieceBytes` once the request's head is in, and then
// closes it. For answers a real server would not give: interim answers, bodies cut short, heads
// of any shape. Each thing it does wakes the main loop.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>
#include <thread>

#include "platform/testkit/net/LoopbackListener.hpp"

namespace pf::test {

class OneAnswerServer {
public:
    explicit OneAnswerServer(std::string answer, std::size_t pieceBytes = 64u << 10);
    ~OneAnswerServer();
    OneAnswerServer(const OneAnswerServer&) = delete;
    OneAnswerServer& operator=(const OneAnswerServer&) = delete;

    std::string url(const std::string& path) const { return m_listener.url(path); }
    // True once a connection came.
    bool reached() const { return m_reached; }

private:
    void run(std::size_t pieceBytes);

    const std::string m_answer;
    LoopbackListener m_listener;
    std::atomic<bool> m_reached{false};
    std::thread m_thread;
};

}  // namespace pf::test
