#include "platform/testkit/net/LoopbackListener.hpp"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/runtime/Error.hpp"

namespace pf::test {

LoopbackListener::LoopbackListener(int backlog) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        listen(m_fd, backlog) != 0) {
        if (m_fd >= 0) {
            close(m_fd);
        }
        fatal("LoopbackListener: no port on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() {
    close(m_fd);
}

std::string LoopbackListener::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

}  // namespace pf::test
