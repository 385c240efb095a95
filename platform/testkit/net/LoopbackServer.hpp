// A real HTTP server on 127.0.0.1 (cpp-httplib) for tests: register handlers, start(), and talk
// to baseUrl(). It runs on its own thread and stops when destroyed. Requests it received are
// recorded for assertions.
#pragma once

#include <httplib.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pf::test {

class LoopbackServer {
public:
    struct Received {
        std::string method;
        std::string path;
        std::multimap<std::string, std::string> params;
        httplib::Headers headers;
        std::string body;
    };

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    // Register handlers before start().
    httplib::Server& server() { return m_server; }
    void start();
    void stop();

    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    int port() const { return m_port; }
    std::vector<Received> received() const;

private:
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
};

}  // namespace pf::test
