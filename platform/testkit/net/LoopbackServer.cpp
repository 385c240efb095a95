#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf::test {

LoopbackServer::LoopbackServer() {
    // Recorded after the handler ran but before the answer is written, so a client that has its
    // answer always finds its request here, body included.
    m_server.set_post_routing_handler([this](const httplib::Request& request, httplib::Response&) {
        std::lock_guard lock(m_mutex);
        m_received.push_back({request.method, request.path, request.params, request.headers, request.body});
    });
}

LoopbackServer::~LoopbackServer() {
    stop();
}

void LoopbackServer::start() {
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        throw std::runtime_error("LoopbackServer: cannot bind a port on 127.0.0.1");
    }
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for it; the port already accepts
    // connections, this only closes that window.
    while (!m_server.is_running()) {
        std::this_thread::yield();
    }
}

void LoopbackServer::stop() {
    if (m_thread.joinable()) {
        m_server.stop();
        m_thread.join();
    }
}

std::string LoopbackServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

std::vector<LoopbackServer::Received> LoopbackServer::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

}  // namespace pf::test
