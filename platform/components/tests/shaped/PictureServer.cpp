/*
 * Serves numbered PNG pictures over HTTP or TLS on a loopback port, well or badly depending on the
 * configured kind, and records what was asked and sent. One acceptor thread takes connections and
 * gives each its own thread, which reads a request head, notes it, answers it and loops while the
 * connection stays open. The mutex guards the connection list, the request log and the byte
 * counters that callers read while answers are still running. Stopping wakes the polls through a
 * pipe, shuts the sockets down and joins the threads. With TLS, a process-wide authority supplies
 * the server's certificate and writes its root to a temporary bundle.
 */
#include "platform/components/tests/shaped/PictureServer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <stdexcept>

namespace pf::test {

// The origin is fixed by the first call, which returns about zero, so values compare only within
// one process. The steady clock keeps them from jumping when the system time is set.
double realSeconds() {
    static const auto start = std::chrono::steady_clock::now();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void addExtension(X509* certificate, X509V3_CTX* context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
    if (!extension || X509_add_ext(certificate, extension, -1) != 1) {
        throw std::runtime_error("shaped-link certificate: an extension was refused");
    }
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

// A certificate for `key`, named `name`, signed by `issuer` with `issuerKey` (itself when none):
// an authority's without `altNames`, else a server's for them.
Certificate makeCertificate(EVP_PKEY* key, const char* name, X509* issuer, EVP_PKEY* issuerKey,
                            const char* altNames) {
    Certificate made(X509_new(), X509_free);
    X509* certificate = made.get();
    // The encoded value 2 means X.509 version 3, the version that may carry the extensions added
    // below.
    X509_set_version(certificate, 2);
    // The root gets serial 1 and the certificate it signs gets 2, so the two differ under the same
    // issuer name.
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), issuer ? 2 : 1);
    // Validity starts an hour in the past, so a clock slightly behind does not find the
    // certificate not yet valid.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    // Without an issuer the certificate names itself as signer, which makes it a self-signed root.
    X509* signer = issuer ? issuer : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(signer));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, signer, certificate, nullptr, nullptr, 0);
    // "hash" derives the identifier from the public key, so the key must already be set.
    addExtension(certificate, &context, NID_subject_key_identifier, "hash");
    if (altNames) {
        addExtension(certificate, &context, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, &context, NID_ext_key_usage, "serverAuth");
        addExtension(certificate, &context, NID_subject_alt_name, altNames);
    } else {
        addExtension(certificate, &context, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    // Signing comes last because the signature covers every field and extension set above.
    // X509_sign returns the signature's size, hence zero for failure.
    if (X509_sign(certificate, issuer ? issuerKey : key, EVP_sha256()) == 0) {
        throw std::runtime_error("shaped-link certificate: not signed");
    }
    return made;
}

// The bytes a TCP connection carried both ways: those it sent and the other side acknowledged,
// and those it received.
std::uint64_t carried(int fd) {
    tcp_info info{};
    socklen_t size = sizeof info;
    if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &size) != 0) {
        // A socket that cannot be asked counts as zero, so sums over connections still work.
        return 0;
    }
    return info.tcpi_bytes_acked + info.tcpi_bytes_received;
}

// The value of header `name` in a request's head ("" when it has none).
std::string headerOf(const std::string& head, const std::string& name) {
    // The line break right before the name keeps "Range" from matching inside "If-Range". For
    // example "\r\nrange:  bytes=5-9\r\n" yields "bytes=5-9". The name goes into the pattern
    // unescaped, so it must hold no regex characters.
    const std::regex line("\r\n" + name + ":[ \t]*([^\r]*)", std::regex::icase);
    std::smatch match;
    return std::regex_search(head, match, line) ? match[1].str() : std::string();
}

}  // namespace

// Built on first use and kept until the process exits, so all TLS servers share one root and one
// bundle file.
ShapedLinkAuthority& ShapedLinkAuthority::shared() {
    static ShapedLinkAuthority authority;
    return authority;
}

ShapedLinkAuthority::ShapedLinkAuthority() {
    Key rootKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    Key serverKey(EVP_EC_gen("P-256"), EVP_PKEY_free);
    if (!rootKey || !serverKey) {
        throw std::runtime_error("shaped-link authority: no keys");
    }
    // The root signs itself, then signs the server's certificate. Its private key is freed when
    // the constructor ends, so nothing more can be signed by this root.
    const Certificate root =
        makeCertificate(rootKey.get(), "Shaped Link Test Root", nullptr, nullptr, nullptr);
    const Certificate server = makeCertificate(serverKey.get(), "localhost", root.get(), rootKey.get(),
                                               "DNS:localhost,IP:127.0.0.1");
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The context takes its own references to the certificate and key, so the local owners may
    // free theirs afterwards.
    if (!context || SSL_CTX_use_certificate(context, server.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context, serverKey.get()) != 1) {
        SSL_CTX_free(context);
        throw std::runtime_error("shaped-link authority: no TLS context");
    }
    m_context = context;
    // The process id in the name keeps test processes running side by side from overwriting each
    // other's root.
    m_bundle = (std::filesystem::temp_directory_path() /
                ("merrow-shaped-root-" + std::to_string(::getpid()) + ".pem"))
                   .string();
    FILE* file = std::fopen(m_bundle.c_str(), "wb");
    if (!file || PEM_write_X509(file, root.get()) != 1 || std::fclose(file) != 0) {
        throw std::runtime_error("shaped-link authority: the bundle was not written");
    }
}

ShapedLinkAuthority::~ShapedLinkAuthority() {
    std::error_code ignored;
    // The error_code overload does not throw for a file that cannot be removed, which matters in a
    // destructor.
    std::filesystem::remove(m_bundle, ignored);
    SSL_CTX_free(static_cast<SSL_CTX*>(m_context));
}

// Shared by the connection list and the serving thread. Other threads use only the descriptor,
// under the mutex; the TLS session and the buffer belong to the serving thread alone. A null
// session means plain HTTP and selects the socket calls.
struct PictureServer::Connection {
    int fd = -1;
    SSL* ssl = nullptr;
    // What was read past the last request's head.
    std::string buffer;
};

PictureServer::PictureServer(Settings settings, std::shared_ptr<const std::vector<std::string>> pictures)
    : m_settings(settings), m_pictures(std::move(pictures)) {
    if (m_settings.tls) {
        // Builds the authority now, so a failure throws to the creator of the server. First built
        // in a serving thread, the same exception would end the process.
        ShapedLinkAuthority::shared();
    }
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays zero, so the kernel picks a free one; getsockname then reads it back into the
    // same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_listener, 128) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("picture server: no listener");
    }
    m_port = ntohs(address.sin_port);
    // Started last, once the listener, wake pipe and port are ready, so a constructor that throws
    // earlier leaves no thread to join.
    m_acceptor = std::thread([this] { accept(); });
}

PictureServer::~PictureServer() {
    stop();
}

void PictureServer::stop() {
    // Only the first call does the work, so an explicit stop followed by the destructor does not
    // join or close twice.
    if (m_stopping.exchange(true)) {
        return;
    }
    // The wake pipe is never read: every poll of the server sees it from now on.
    (void)::write(m_wake[1], "x", 1);
    // Once the acceptor has ended, no connection or thread can be added behind the loops below.
    m_acceptor.join();
    {
        // A serving thread leaves the list and closes its descriptor under this same lock, so each
        // descriptor seen here is still open and its own. The shutdown wakes threads blocked in a
        // read, write or handshake, which the wake pipe cannot reach.
        std::lock_guard lock(m_mutex);
        for (const auto& connection : m_connections) {
            ::shutdown(connection->fd, SHUT_RDWR);
        }
    }
    // Only the acceptor adds threads, and it has ended.
    for (auto& thread : m_threads) {
        // The lock must be released by now, because each serving thread takes it to finish.
        thread.join();
    }
    ::close(m_listener);
    ::close(m_wake[0]);
    ::close(m_wake[1]);
}

// The numeric address is among the certificate's alternative names, so it verifies over https too.
std::string PictureServer::url(std::size_t n) const {
    return std::string(m_settings.tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + "/p/" +
           std::to_string(n) + ".png";
}

// Adds live connections, asked at this moment, to the total left by closed ones. A connection
// moves from one to the other under the lock, so it is counted exactly once.
std::uint64_t PictureServer::linkBytes() const {
    std::lock_guard lock(m_mutex);
    std::uint64_t all = m_closedBytes;
    for (const auto& connection : m_connections) {
        all += carried(connection->fd);
    }
    return all;
}

// The largest handshake seen on a connection so far, in bytes both ways; zero while no TLS
// handshake has succeeded.
std::uint64_t PictureServer::handshakeBytes() const {
    std::lock_guard lock(m_mutex);
    return m_handshakeBytes;
}

std::vector<PictureServer::Request> PictureServer::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

// Returns an index rather than a reference, since a later request may make the vector move its
// elements.
std::size_t PictureServer::note(Request request) {
    std::lock_guard lock(m_mutex);
    m_requests.push_back(std::move(request));
    return m_requests.size() - 1;
}

bool PictureServer::sleepFor(double seconds) const {
    pollfd wake{m_wake[0], POLLIN, 0};
    const double until = realSeconds() + seconds;
    for (;;) {
        const double left = until - realSeconds();
        // Checked before the time, so a stop wins even when there is nothing left to wait. Callers
        // take false as the order to give up.
        if (m_stopping) {
            return false;
        }
        if (left <= 0) {
            return true;
        }
        ::poll(&wake, 1, std::max(1, static_cast<int>(left * 1000)));
    }
}

void PictureServer::accept() {
    for (;;) {
        pollfd fds[2] = {{m_listener, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        // An interrupted poll leaves both revents at zero, so it falls through to the next round.
        // The wake pipe is looked at before the listener, so a stop beats a waiting client.
        if ((::poll(fds, 2, -1) < 0 && errno != EINTR) || (fds[1].revents & POLLIN)) {
            return;
        }
        if (!(fds[0].revents & POLLIN)) {
            continue;
        }
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        // Without this, small writes such as single trickled bytes could be held back and merged,
        // which would blur the pacing.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        // Listed before its thread starts, because that thread later looks itself up in the list
        // to leave it.
        std::lock_guard lock(m_mutex);
        m_connections.push_back(connection);
        m_threads.emplace_back([this, connection] { serve(connection); });
    }
}

void PictureServer::serve(const std::shared_ptr<Connection>& connection) {
    // A client that leaves mid-answer makes a write fail here rather than end the process.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    // Blocked for this thread only. The plain sends pass MSG_NOSIGNAL, but SSL_write writes to the
    // socket without it.
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    Connection& c = *connection;
    bool open = true;
    if (m_settings.tls) {
        c.ssl = SSL_new(static_cast<SSL_CTX*>(ShapedLinkAuthority::shared().serverContext()));
        SSL_set_fd(c.ssl, c.fd);
        open = SSL_accept(c.ssl) == 1;
        if (open) {
            // Read right after the handshake, before any request, so the count holds no picture
            // bytes.
            const std::uint64_t handshake = carried(c.fd);
            std::lock_guard lock(m_mutex);
            m_handshakeBytes = std::max(m_handshakeBytes, handshake);
        }
    }
    static const std::regex requestLine(R"(^GET /p/(\d+)\.png HTTP/1\.1\r\n)");
    while (open && !m_stopping) {
        // The next request's head.
        std::size_t end = std::string::npos;
        while ((end = c.buffer.find("\r\n\r\n")) == std::string::npos) {
            // Bytes OpenSSL has already decrypted no longer show on the socket, so polling for
            // them could wait forever.
            if (!(c.ssl && SSL_pending(c.ssl) > 0)) {
                pollfd fds[2] = {{c.fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                    break;
                }
                if (fds[1].revents & POLLIN) {
                    break;
                }
                if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
                    continue;
                }
            }
            char piece[4096];
            const long read =
                c.ssl ? SSL_read(c.ssl, piece, sizeof piece) : ::recv(c.fd, piece, sizeof piece, 0);
            // The limit is checked before appending, so the buffer can pass 64 KB by one piece at
            // most before the connection is dropped.
            if (read <= 0 || c.buffer.size() > (64u << 10)) {
                break;
            }
            c.buffer.append(piece, static_cast<std::size_t>(read));
        }
        // The client left, the server is stopping or the head grew too long: there is no whole
        // request to answer.
        if (end == std::string::npos) {
            break;
        }
        const std::string head = c.buffer.substr(0, end + 4);
        // Only the head is removed; bytes of a following request stay buffered for the next round.
        c.buffer.erase(0, end + 4);
        std::smatch match;
        if (!std::regex_search(head, match, requestLine)) {
            static const std::string notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
            open = c.ssl ? SSL_write(c.ssl, notFound.data(), static_cast<int>(notFound.size())) > 0
                         : ::send(c.fd, notFound.data(), notFound.size(), MSG_NOSIGNAL) > 0;
            continue;
        }
        const std::size_t picture = std::stoul(match[1].str());
        // Noted before answering, so a request shows in the log while its answer is still under
        // way. A sentAt of -1 marks an answer not sent to its end.
        const std::size_t index =
            note(Request{picture, realSeconds(), -1, 0, headerOf(head, "Range"), false});
        answer(c, picture, head, index);
        open = !m_stopping && headerOf(head, "Connection") != "close";
    }
    // Held until the function returns, so counting, leaving the list and closing are one step to
    // linkBytes and stop.
    std::lock_guard lock(m_mutex);
    m_closedBytes += carried(c.fd);
    // The thread's own shared_ptr keeps the connection alive after it leaves the list.
    m_connections.erase(std::find(m_connections.begin(), m_connections.end(), connection));
    if (c.ssl) {
        // Freeing the session leaves the descriptor open, since SSL_set_fd does not hand over its
        // ownership.
        SSL_free(c.ssl);
    }
    ::close(c.fd);
    ERR_clear_error();
}

void PictureServer::answer(Connection& c, std::size_t picture, const std::string& head, std::size_t index) {
    // Sends `size` bytes at `data`, at the connection's pace when it has one; false once the
    // connection or the server is closed.
    const double pace = m_settings.kind == Kind::sizeFilling ? kFillingPace : m_settings.pacePerConnection;
    const auto write = [&](const char* data, std::size_t size, bool body) {
        double nextAt = realSeconds();
        while (size > 0) {
            if (m_stopping) {
                return false;
            }
            std::size_t piece = size;
            if (body && pace > 0) {
                // About a twentieth of a second's worth at a time: at 40000 bytes/s, 2000 bytes
                // every 0.05 s. The floor of one byte keeps a pace below 20 moving.
                piece = std::min(size, std::max<std::size_t>(1, static_cast<std::size_t>(pace / 20)));
                if (!sleepFor(nextAt - realSeconds())) {
                    return false;
                }
                // Advances from the planned time, not from now, so a late write is made up for and
                // the average pace holds.
                nextAt += static_cast<double>(piece) / pace;
            }
            // SSL_write takes an int length, hence the cap; the loop sends whatever remains.
            const long sent =
                c.ssl ? SSL_write(c.ssl, data, static_cast<int>(std::min<std::size_t>(piece, INT_MAX)))
                      : ::send(c.fd, data, piece, MSG_NOSIGNAL);
            if (sent <= 0) {
                if (!c.ssl && sent < 0 && errno == EINTR) {
                    continue;
                }
                return false;
            }
            data += sent;
            size -= static_cast<std::size_t>(sent);
            if (body) {
                // Counted piece by piece, so an answer cut short still shows how much of its body
                // was written.
                std::lock_guard lock(m_mutex);
                m_requests[index].bodyBytes += static_cast<std::uint64_t>(sent);
            }
        }
        return true;
    };
    const auto sent = [&] {
        std::lock_guard lock(m_mutex);
        m_requests[index].sentAt = realSeconds();
    };
    // Numbers past the end wrap around: with three pictures, number 7 serves the bytes of picture
    // 1. The tag keeps the asked number, so 1 and 7 have different validators.
    const std::string& bytes = (*m_pictures)[picture % m_pictures->size()];
    const std::string tag = "\"p" + std::to_string(picture) + "-" + std::to_string(bytes.size()) + "\"";
    switch (m_settings.kind) {
        case Kind::silent:
            sleepFor(1e9);
            return;
        case Kind::trickling: {
            const std::string answerHead = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                           std::to_string(bytes.size()) + "\r\n\r\n";
            if (!write(answerHead.data(), answerHead.size(), false)) {
                return;
            }
            // The promised length is true and the bytes are right; only the wait before each one
            // makes the answer slow.
            for (std::size_t at = 0; at < bytes.size(); ++at) {
                if (!sleepFor(kTrickleEvery) || !write(bytes.data() + at, 1, true)) {
                    return;
                }
            }
            sent();
            return;
        }
        case Kind::sizeFilling: {
            const std::string answerHead = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " +
                                           std::to_string(kFilledLength) + "\r\n\r\n";
            if (!write(answerHead.data(), answerHead.size(), false) ||
                !write(bytes.data(), bytes.size(), true)) {
                return;
            }
            const std::string filling(64u << 10, '\0');
            // Zeros follow the real picture until the promised length is reached. The picture must
            // be no longer than kFilledLength, or the unsigned subtraction wraps.
            for (std::uint64_t left = kFilledLength - bytes.size(); left > 0;) {
                const std::size_t piece =
                    static_cast<std::size_t>(std::min<std::uint64_t>(left, filling.size()));
                if (!write(filling.data(), piece, true)) {
                    return;
                }
                left -= piece;
            }
            sent();
            return;
        }
        case Kind::honest:
            break;
    }
    // A byte range "bytes=<first>-[<last>]", served when If-Range, if any, names this picture's
    // validator.
    std::size_t first = 0;
    std::size_t last = bytes.size() - 1;
    bool partial = false;
    // Takes one range with an explicit start. Suffix forms such as "bytes=-500" and lists of
    // ranges do not match and get the whole picture with a 200.
    static const std::regex rangeForm(R"(^bytes=(\d+)-(\d*)$)");
    const std::string range = headerOf(head, "Range");
    const std::string ifRange = headerOf(head, "If-Range");
    std::smatch match;
    // A validator that no longer fits also leads to the whole picture, so a client cannot join
    // parts of different versions.
    if (!range.empty() && std::regex_match(range, match, rangeForm) &&
        (ifRange.empty() || ifRange == tag || ifRange == "Mon, 01 Jun 2026 08:00:00 GMT")) {
        first = std::stoul(match[1].str());
        if (!match[2].str().empty()) {
            // An end past the picture is clipped: "bytes=200-5000" of 1000 bytes becomes 200 to
            // 999.
            last = std::min(last, static_cast<std::size_t>(std::stoul(match[2].str())));
        }
        // A start at or past the end lands here: "bytes=1000-" of 1000 bytes has first 1000 and
        // last 999. The log entry keeps no sent time and no body bytes.
        if (first > last) {
            const std::string refused = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                                        std::to_string(bytes.size()) + "\r\nContent-Length: 0\r\n\r\n";
            write(refused.data(), refused.size(), false);
            return;
        }
        partial = true;
    }
    std::string answerHead = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
    // Both ends are inclusive, so 200 to 999 gives a length of 800.
    answerHead += "Content-Type: image/png\r\nContent-Length: " + std::to_string(last + 1 - first) +
                  "\r\nAccept-Ranges: bytes\r\nETag: " + tag +
                  "\r\nLast-Modified: Mon, 01 Jun 2026 08:00:00 GMT\r\n";
    if (partial) {
        answerHead += "Content-Range: bytes " + std::to_string(first) + "-" + std::to_string(last) + "/" +
                      std::to_string(bytes.size()) + "\r\n";
    }
    answerHead += "\r\n";
    {
        // Recorded before the head goes out, so a client that has its 206 finds the log already
        // saying so.
        std::lock_guard lock(m_mutex);
        m_requests[index].partial = partial;
    }
    if (write(answerHead.data(), answerHead.size(), false) &&
        write(bytes.data() + first, last + 1 - first, true)) {
        sent();
    }
}

}  // namespace pf::test
