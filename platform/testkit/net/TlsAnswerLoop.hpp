// The serving half of the tests' https servers on 127.0.0.1: a listener at a port the system
// chooses and a thread that takes its connections one at a time, completes the handshake with the
// TLS context it is given, reads the request's head, answers "200 OK" with the body "ok", and
// closes the connection. A connection that says nothing is given up after five seconds. The
// thread is stopped, and the context freed, when it is destroyed.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "platform/testkit/net/LoopbackListener.hpp"

namespace pf::test {

class TlsAnswerLoop {
public:
    // Serves with `context` (an SSL_CTX with its certificate and key set), which it owns from
    // here on, freed even when this throws.
    explicit TlsAnswerLoop(void* context);
    ~TlsAnswerLoop();
    TlsAnswerLoop(const TlsAnswerLoop&) = delete;
    TlsAnswerLoop& operator=(const TlsAnswerLoop&) = delete;

    int port() const { return m_listener.port(); }
    // "https://<host>:<port><path>".
    std::string url(const std::string& path, const std::string& host) const;
    // The connections whose handshake completed.
    int handshakes() const { return m_handshakes; }

private:
    void run();

    LoopbackListener m_listener;
    void* m_context = nullptr;
    int m_wake[2] = {-1, -1};
    std::atomic<int> m_handshakes{0};
    std::thread m_thread;
};

}  // namespace pf::test
