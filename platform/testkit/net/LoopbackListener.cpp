/*
 * Opens a listening TCP socket in the constructor and keeps its descriptor until the destructor
 * closes it; the port is read back from the system, so that url() can name it.
 */
#include "platform/testkit/net/LoopbackListener.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

#include "platform/runtime/Error.hpp"

namespace pf::test {

LoopbackListener::LoopbackListener(int backlog, std::string address, int port)
    : m_address(std::move(address)) {
    const bool v6 = m_address.find(':') != std::string::npos;
    sockaddr_storage socketAddress{};
    auto* bound = reinterpret_cast<sockaddr*>(&socketAddress);
    socklen_t length = v6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
    auto* in4 = reinterpret_cast<sockaddr_in*>(&socketAddress);
    auto* in6 = reinterpret_cast<sockaddr_in6*>(&socketAddress);
    socketAddress.ss_family = v6 ? AF_INET6 : AF_INET;
    const bool read = v6 ? inet_pton(AF_INET6, m_address.c_str(), &in6->sin6_addr) == 1
                         : inet_pton(AF_INET, m_address.c_str(), &in4->sin_addr) == 1;
    (v6 ? in6->sin6_port : in4->sin_port) = htons(static_cast<std::uint16_t>(port));
    m_fd = socket(socketAddress.ss_family, SOCK_STREAM, 0);
    // getsockname() writes the address really bound over the one asked for, so after a bind to
    // port 0 the storage holds the port the system chose, which m_port takes below.
    if (m_fd < 0 || !read || bind(m_fd, bound, length) != 0 || getsockname(m_fd, bound, &length) != 0 ||
        listen(m_fd, backlog) != 0) {
        if (m_fd >= 0) {
            close(m_fd);
        }
        fatal("LoopbackListener: no port on " + m_address);
    }
    m_port = ntohs(v6 ? in6->sin6_port : in4->sin_port);
}

LoopbackListener::~LoopbackListener() {
    close(m_fd);
}

std::string LoopbackListener::url(const std::string& path) const {
    const bool v6 = m_address.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + m_address + "]" : m_address) + ":" + std::to_string(m_port) + path;
}

bool LoopbackListener::hasConnectionWaiting() const {
    // A listening socket polls readable when accept() would find a connection. The zero timeout
    // makes this a look that neither waits nor takes the connection.
    pollfd entry{m_fd, POLLIN, 0};
    return poll(&entry, 1, 0) > 0 && (entry.revents & POLLIN) != 0;
}

}  // namespace pf::test
