// A connection kept alive for the next request was verified against the trusted certificates of
// its time: once they change, it takes no new request. The request it carries finishes on it, and
// it is closed; the next request makes a new connection, verified against the certificates as they
// are then. Through the real transport, against a real https server on 127.0.0.1 that keeps its
// connections open, with certificates the test makes and a trusted bundle of the test's own.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>

#include "platform/net/CurlTransport.hpp"
#include "platform/net/TrustStore.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackTlsServer.hpp"

namespace pf {
namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

void addExtension(X509* certificate, X509V3_CTX* context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
    if (!extension || X509_add_ext(certificate, extension, -1) != 1) {
        throw std::runtime_error("test certificate: an extension was refused");
    }
    X509_EXTENSION_free(extension);
}

// A certificate named `name` for `key`: a root authority's, signed by itself, when no `issuer` is
// given; otherwise a server's for 127.0.0.1, signed by `issuer` with `issuerKey`.
Certificate makeCertificate(const char* name, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey) {
    static long serial = 1;
    Certificate made(X509_new(), X509_free);
    X509* certificate = made.get();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(name), -1, -1, 0);
    X509_set_issuer_name(certificate, X509_get_subject_name(issuer ? issuer : certificate));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuer ? issuer : certificate, certificate, nullptr, nullptr, 0);
    addExtension(certificate, &context, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(certificate, &context, NID_authority_key_identifier, "keyid:always");
        addExtension(certificate, &context, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, &context, NID_ext_key_usage, "serverAuth");
        addExtension(certificate, &context, NID_subject_alt_name, "IP:127.0.0.1");
    } else {
        addExtension(certificate, &context, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    if (X509_sign(certificate, issuer ? issuerKey : key, EVP_sha256()) == 0) {
        throw std::runtime_error("test certificate: not signed");
    }
    return made;
}

std::string pemOf(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
}

// An https server on 127.0.0.1 that keeps each connection open for the next request, each on a
// thread of its own, with certificates made when it is made: a root authority, the server's
// certificate for 127.0.0.1 that the root signed, and another authority that signed nothing it
// sends. Each answer's body is the number of the connection it came on (the first accepted is
// "1"); a request for /held is answered once release() is called. Each thing it sees (a request
// held, a connection ended) is posted to the main loop, for tests waiting on it.
class KeptAliveTlsServer {
public:
    KeptAliveTlsServer() {
        Key root(EVP_EC_gen("P-256"), EVP_PKEY_free);
        Key server(EVP_EC_gen("P-256"), EVP_PKEY_free);
        Key stranger(EVP_EC_gen("P-256"), EVP_PKEY_free);
        if (!root || !server || !stranger) {
            throw std::runtime_error("test server: no key");
        }
        const Certificate rootCertificate =
            makeCertificate("Rotation Test Root", root.get(), nullptr, nullptr);
        const Certificate serverCertificate =
            makeCertificate("127.0.0.1", server.get(), rootCertificate.get(), root.get());
        m_rootPem = pemOf(rootCertificate.get());
        m_strangerPem =
            pemOf(makeCertificate("Rotation Test Stranger", stranger.get(), nullptr, nullptr).get());
        m_context = SSL_CTX_new(TLS_server_method());
        if (!m_context || SSL_CTX_use_certificate(m_context, serverCertificate.get()) != 1 ||
            SSL_CTX_use_PrivateKey(m_context, server.get()) != 1 || pipe(m_wake) != 0) {
            SSL_CTX_free(m_context);
            throw std::runtime_error("test server: no TLS context");
        }
        m_acceptor = std::thread([this] { accept(); });
    }

    ~KeptAliveTlsServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
            for (const int fd : m_open) {
                ::shutdown(fd, SHUT_RDWR);
            }
        }
        m_changed.notify_all();
        (void)!::write(m_wake[1], "x", 1);
        m_acceptor.join();
        for (std::thread& connection : m_connections) {
            connection.join();
        }
        ::close(m_wake[0]);
        ::close(m_wake[1]);
        SSL_CTX_free(m_context);
    }

    KeptAliveTlsServer(const KeptAliveTlsServer&) = delete;
    KeptAliveTlsServer& operator=(const KeptAliveTlsServer&) = delete;

    std::string url(const std::string& path) const {
        return "https://127.0.0.1:" + std::to_string(m_listener.port()) + path;
    }
    const std::string& rootPem() const { return m_rootPem; }
    const std::string& strangerPem() const { return m_strangerPem; }

    int connectionsEnded() const {
        std::lock_guard lock(m_mutex);
        return m_ended;
    }
    int requestsHeld() const {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    void release() {
        {
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_changed.notify_all();
    }

private:
    void accept() {
        sigset_t pipeSignal;
        sigemptyset(&pipeSignal);
        sigaddset(&pipeSignal, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
        for (;;) {
            pollfd fds[2] = {{m_listener.fd(), POLLIN, 0}, {m_wake[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN)) {
                return;
            }
            const int fd = ::accept(m_listener.fd(), nullptr, nullptr);
            if (fd < 0) {
                continue;
            }
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                ::close(fd);
                return;
            }
            m_open.push_back(fd);
            const int number = static_cast<int>(m_connections.size()) + 1;
            m_connections.emplace_back([this, fd, number] { serve(fd, number); });
        }
    }

    // Answers the requests of one connection until the client closes it.
    void serve(int fd, int number) {
        SSL* ssl = SSL_new(m_context);
        SSL_set_fd(ssl, fd);
        if (SSL_accept(ssl) == 1) {
            std::string received;
            for (;;) {
                std::size_t end = received.find("\r\n\r\n");
                char buffer[4096];
                while (end == std::string::npos) {
                    const int read = SSL_read(ssl, buffer, sizeof buffer);
                    if (read <= 0) {
                        break;
                    }
                    received.append(buffer, static_cast<std::size_t>(read));
                    end = received.find("\r\n\r\n");
                }
                if (end == std::string::npos) {
                    break;  // the client closed the connection
                }
                const bool held = received.starts_with("GET /held ");
                received.erase(0, end + 4);
                if (held && !waitForRelease()) {
                    break;
                }
                const std::string body = std::to_string(number);
                const std::string answer =
                    "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
                if (SSL_write(ssl, answer.data(), static_cast<int>(answer.size())) <= 0) {
                    break;
                }
            }
        }
        SSL_free(ssl);
        ERR_clear_error();
        {
            std::lock_guard lock(m_mutex);
            std::erase(m_open, fd);
            ::close(fd);
            ++m_ended;
        }
        post([] {});
    }

    // Holds a request until release(); false when the server stops first.
    bool waitForRelease() {
        {
            std::lock_guard lock(m_mutex);
            ++m_held;
        }
        post([] {});
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [this] { return m_released || m_stopping; });
        return !m_stopping;
    }

    test::LoopbackListener m_listener;
    std::string m_rootPem;
    std::string m_strangerPem;
    SSL_CTX* m_context = nullptr;
    int m_wake[2] = {-1, -1};
    std::thread m_acceptor;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Under m_mutex: the connections' threads and their sockets still open, what was seen.
    std::vector<std::thread> m_connections;
    std::vector<int> m_open;
    int m_ended = 0;
    int m_held = 0;
    bool m_released = false;
    bool m_stopping = false;
};

// How a request went: the code of its failure (0 when answered) and the connection that answered
// it.
struct Answer {
    std::int64_t failure = 0;
    std::string connection;
    bool operator==(const Answer&) const = default;
};

void PrintTo(const Answer& answer, std::ostream* out) {
    *out << "{failure " << answer.failure << ", connection \"" << answer.connection << "\"}";
}

class TrustRotationTest : public test::VirtualClockTest {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "merrow-rotation-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        bundle = folder + "/bundle.pem";
        ASSERT_TRUE(test::writeTextFile(bundle, server.strangerPem() + server.rootPem()));
        store = std::make_shared<TrustStore>(bundle, "");
        transport = std::make_unique<CurlTransport>(store);
    }
    void TearDown() override {
        transport.reset();
        std::filesystem::remove_all(folder);
    }

    // Sends a GET of `path`; its answer is read by answerOf().
    std::shared_ptr<std::optional<HttpOutcome>> send(const std::string& path) {
        auto outcome = std::make_shared<std::optional<HttpOutcome>>();
        HttpRequest request{.url = server.url(path), .timeout = 10};
        request.noProxy = true;
        transport->send(request, [outcome](HttpOutcome o) {
            post([outcome, o = std::move(o)]() mutable { *outcome = std::move(o); });
        });
        return outcome;
    }

    Answer answerOf(const std::shared_ptr<std::optional<HttpOutcome>>& outcome) {
        EXPECT_TRUE(clock.runUntil([&] { return outcome->has_value(); }));
        if (!outcome->has_value()) {
            return {-1, ""};
        }
        if (!(*outcome)->ok()) {
            return {(*outcome)->error().code, ""};
        }
        return {0, (*outcome)->value().body};
    }

    Answer get(const std::string& path = "/") { return answerOf(send(path)); }

    // The root authority taken from the trusted bundle, or put back.
    bool trustRoot(bool trusted) {
        return test::writeTextFile(bundle, server.strangerPem() + (trusted ? server.rootPem() : ""));
    }

    KeptAliveTlsServer server;
    std::string folder;
    std::string bundle;
    std::shared_ptr<TrustStore> store;
    std::unique_ptr<CurlTransport> transport;
};

const Answer refused{CURLE_PEER_FAILED_VERIFICATION, ""};

TEST_F(TrustRotationTest, aConnectionVerifiedWithARemovedAuthorityTakesNoNewRequest) {
    EXPECT_EQ(get(), (Answer{0, "1"}));
    EXPECT_EQ(get(), (Answer{0, "1"}));
    EXPECT_EQ(server.connectionsEnded(), 0);

    // The authority that verified the kept connection is no longer trusted: the next request
    // makes a connection of its own, which is refused, and the kept one is closed.
    ASSERT_TRUE(trustRoot(false));
    EXPECT_EQ(get(), refused);
    EXPECT_TRUE(clock.runUntil([&] { return server.connectionsEnded() == 2; }));
    EXPECT_EQ(get(), refused);
    EXPECT_TRUE(clock.runUntil([&] { return server.connectionsEnded() == 3; }));

    // Trusted again: a new connection, kept for the requests after it while nothing changes.
    ASSERT_TRUE(trustRoot(true));
    EXPECT_EQ(get(), (Answer{0, "4"}));
    EXPECT_EQ(get(), (Answer{0, "4"}));
    EXPECT_EQ(get(), (Answer{0, "4"}));
    EXPECT_EQ(server.connectionsEnded(), 3);
}

TEST_F(TrustRotationTest, aConnectionCarryingARequestWhenTheTrustChangesFinishesItThenCloses) {
    EXPECT_EQ(get(), (Answer{0, "1"}));
    const auto held = send("/held");
    ASSERT_TRUE(clock.runUntil([&] { return server.requestsHeld() == 1; }));

    // The authority is removed while the kept connection carries a request: a request sent
    // meanwhile is refused on a connection of its own.
    ASSERT_TRUE(trustRoot(false));
    EXPECT_EQ(get(), refused);
    EXPECT_TRUE(clock.runUntil([&] { return server.connectionsEnded() == 1; }));

    // The request it carries is answered on it; then it is closed, not kept.
    server.release();
    EXPECT_EQ(answerOf(held), (Answer{0, "1"}));
    EXPECT_TRUE(clock.runUntil([&] { return server.connectionsEnded() == 2; }));
    EXPECT_EQ(get(), refused);
}

}  // namespace
}  // namespace pf
