/*
 * Serves TLS connections one after another on a single thread, which sleeps in poll() on both the
 * listener and a pipe. The destructor writes to the pipe to end the thread. A connection being
 * served is finished first, because the pipe is looked at only between connections.
 */
#include "platform/testkit/net/TlsAnswerLoop.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

namespace pf::test {

TlsAnswerLoop::TlsAnswerLoop(void* context) : m_context(context) {
    if (pipe(m_wake) != 0) {
        // The destructor does not run when a constructor throws, so the context is freed here.
        SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
        throw std::runtime_error("test server: no pipe");
    }
    m_thread = std::thread([this] { run(); });
}

TlsAnswerLoop::~TlsAnswerLoop() {
    (void)write(m_wake[1], "x", 1);
    // The join comes before the pipe is closed and the context freed, since run() uses both until
    // it returns.
    m_thread.join();
    close(m_wake[0]);
    close(m_wake[1]);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
}

std::string TlsAnswerLoop::url(const std::string& path, const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port()) + path;
}

void TlsAnswerLoop::run() {
    // A client that leaves mid-answer makes a write fail here rather than end the process.
    sigset_t pipeSignal;
    // OpenSSL writes to the socket itself, so there is no send() call here to give MSG_NOSIGNAL
    // to. The signal is blocked for this thread alone.
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    for (;;) {
        pollfd fds[2] = {{m_listener.fd(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // The pipe is checked before accept(), so a stop goes ahead of connections still waiting.
        if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) {
            return;
        }
        const int fd = accept(m_listener.fd(), nullptr, nullptr);
        if (fd < 0) {
            continue;
        }
        // A client that says nothing holds the server no longer than this.
        const timeval most{5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &most, sizeof most);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &most, sizeof most);
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(m_context));
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            ++m_handshakes;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos) {
                const int read = SSL_read(ssl, buffer, sizeof buffer);
                if (read <= 0) {
                    break;
                }
                head.append(buffer, static_cast<std::size_t>(read));
            }
            // A client that left or timed out before its head was complete gets no answer, only
            // the close.
            if (head.find("\r\n\r\n") != std::string::npos) {
                const std::string answer =
                    "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
                SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
                SSL_shutdown(ssl);
            }
        }
        SSL_free(ssl);
        close(fd);
        // OpenSSL's error queue belongs to the thread, so what a failed handshake left there would
        // otherwise stay on into the next connection.
        ERR_clear_error();
    }
}

}  // namespace pf::test
