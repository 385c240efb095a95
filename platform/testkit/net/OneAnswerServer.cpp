/*
 * Runs one accept, read, write and close sequence on a thread started by the constructor and
 * joined by the destructor.
 */
#include "platform/testkit/net/OneAnswerServer.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/runtime/MainLoop.hpp"

namespace pf::test {

// m_thread is declared last, so the answer, the listener and the flag exist before run() uses
// them.
OneAnswerServer::OneAnswerServer(std::string answer, std::size_t pieceBytes)
    : m_answer(std::move(answer)), m_thread([this, pieceBytes] { run(pieceBytes); }) {}

OneAnswerServer::~OneAnswerServer() {
    // Wakes an accept() still waiting, which then fails and lets run() return, so the join ends
    // though nobody connected.
    shutdown(m_listener.fd(), SHUT_RDWR);
    m_thread.join();
}

void OneAnswerServer::run(std::size_t pieceBytes) {
    const int fd = accept(m_listener.fd(), nullptr, nullptr);
    if (fd < 0) {
        return;
    }
    m_reached = true;
    MainLoop::shared().post([] {});
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0) {
            break;
        }
        head.append(buffer, static_cast<std::size_t>(got));
    }
    // Ten bytes in pieces of 4 go out as 4, 4 and 2; pieceBytes must be above 0 for the loop to
    // advance.
    for (std::size_t at = 0; at < m_answer.size(); at += pieceBytes) {
        const std::size_t bytes = std::min(pieceBytes, m_answer.size() - at);
        if (send(fd, m_answer.data() + at, bytes, MSG_NOSIGNAL) != static_cast<ssize_t>(bytes)) {
            break;
        }
    }
    close(fd);
    MainLoop::shared().post([] {});
}

}  // namespace pf::test
