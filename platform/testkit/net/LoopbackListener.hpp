// A TCP socket listening on 127.0.0.1 (or another loopback address, "::1" included) at a port the system
// chooses, for tests' own servers that speak HTTP by hand, or not at all: the system takes
// connections in (up to the backlog) whether or not anyone accepts them, so a listener nobody
// reads from is a server that never answers, and one that was never connected to has none
// waiting. Closed, with the connections not accepted, when destroyed.
#pragma once

#include <string>

namespace pf::test {

class LoopbackListener {
public:
    // On `port` when one is given (another address's listener's, say), else on one the system
    // chooses.
    explicit LoopbackListener(int backlog = 64, std::string address = "127.0.0.1", int port = 0);
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int fd() const { return m_fd; }
    int port() const { return m_port; }
    // "http://<address>:<port><path>", an IPv6 address in brackets
    std::string url(const std::string& path) const;
    // True once a connection came that nobody has accepted yet.
    bool hasConnectionWaiting() const;

private:
    std::string m_address;
    int m_fd = -1;
    int m_port = 0;
};

}  // namespace pf::test
