#include "platform/testkit/net/LoopbackListener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

#include "platform/runtime/Error.hpp"

namespace pf::test {

LoopbackListener::LoopbackListener(int backlog, std::string address) : m_address(std::move(address)) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in socketAddress{};
    socketAddress.sin_family = AF_INET;
    socklen_t length = sizeof socketAddress;
    auto* bound = reinterpret_cast<sockaddr*>(&socketAddress);
    if (m_fd < 0 || inet_pton(AF_INET, m_address.c_str(), &socketAddress.sin_addr) != 1 ||
        bind(m_fd, bound, length) != 0 || getsockname(m_fd, bound, &length) != 0 ||
        listen(m_fd, backlog) != 0) {
        if (m_fd >= 0) {
            close(m_fd);
        }
        fatal("LoopbackListener: no port on " + m_address);
    }
    m_port = ntohs(socketAddress.sin_port);
}

LoopbackListener::~LoopbackListener() {
    close(m_fd);
}

std::string LoopbackListener::url(const std::string& path) const {
    return "http://" + m_address + ":" + std::to_string(m_port) + path;
}

bool LoopbackListener::hasConnectionWaiting() const {
    pollfd entry{m_fd, POLLIN, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

}  // namespace pf::test
