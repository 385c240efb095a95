// The picture servers of the shaped-link tests: real HTTP/1.1 servers on 127.0.0.1, over plain
// TCP or TLS, that keep their connections open between requests as nginx does, and that behave
// as honest servers, as servers that pace each connection, or as hostile ones (silent, trickling,
// announcing a huge length). Each connection runs on a thread of its own, so that a server that
// sleeps or blocks on a full link holds nobody else up. A server counts the bytes its connections
// carried both ways, as TCP acknowledged them (TLS records and handshakes included), and notes
// each request it was sent, so that a test can tell what each server's connections carried.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pf::test {

// Seconds of real time since the process's first call.
double realSeconds();

// The root authority of the https servers, made once for the process, and a bundle file that
// holds it for the client to trust.
class ShapedLinkAuthority {
public:
    static ShapedLinkAuthority& shared();
    ~ShapedLinkAuthority();
    ShapedLinkAuthority(const ShapedLinkAuthority&) = delete;
    ShapedLinkAuthority& operator=(const ShapedLinkAuthority&) = delete;

    // The bundle file (PEM) that holds the root's certificate.
    const std::string& bundle() const { return m_bundle; }
    // A TLS context (an SSL_CTX*) with a certificate for 127.0.0.1 that the root signed.
    void* serverContext() const { return m_context; }

private:
    ShapedLinkAuthority();
    std::string m_bundle;
    void* m_context = nullptr;
};

class PictureServer {
public:
    enum class Kind {
        // Sends each picture whole, with its length, an ETag and Last-Modified, and answers a
        // byte range (with If-Range) as nginx does for a static file.
        honest,
        // Takes each request in and never answers it.
        silent,
        // Answers with the picture's length, then sends one byte every kTrickleEvery.
        trickling,
        // Announces kFilledLength bytes, then sends kFillingPace bytes a second.
        sizeFilling,
    };
    static constexpr double kTrickleEvery = 2;
    static constexpr std::uint64_t kFilledLength = 24u << 20;
    static constexpr double kFillingPace = 4096;

    struct Settings {
        Kind kind = Kind::honest;
        bool tls = false;
        // The bytes a second each connection sends at most (0: as fast as the link takes them).
        double pacePerConnection = 0;
    };
    // A request the server was sent.
    struct Request {
        std::size_t picture = 0;
        double at = 0;
        // When its last byte was handed to the connection (-1 while it is sent or was cut off).
        double sentAt = -1;
        std::uint64_t bodyBytes = 0;
        // The Range header asked, if any, and whether the answer was a part (206).
        std::string range;
        bool partial = false;
    };

    // Serves picture `n` at "/p/<n>.png": the one at n in `pictures`, counted round (a server of
    // one picture serves it at every address).
    PictureServer(Settings settings, std::shared_ptr<const std::vector<std::string>> pictures);
    ~PictureServer();
    PictureServer(const PictureServer&) = delete;
    PictureServer& operator=(const PictureServer&) = delete;

    std::string url(std::size_t n) const;
    const Settings& settings() const { return m_settings; }
    // The bytes its connections carried both ways so far, as TCP acknowledged them.
    std::uint64_t linkBytes() const;
    // The most bytes a TLS handshake of its connections took (0 over plain TCP).
    std::uint64_t handshakeBytes() const;
    std::vector<Request> requests() const;
    // Closes every connection and stops serving; the destructor does it too.
    void stop();

private:
    struct Connection;
    void accept();
    void serve(const std::shared_ptr<Connection>& connection);
    void answer(Connection& connection, std::size_t picture, const std::string& head, std::size_t index);
    // Waits until `seconds` of real time passed; false once the server stops.
    bool sleepFor(double seconds) const;
    std::size_t note(Request request);

    const Settings m_settings;
    // Shared with the test that made them, and kept while a connection may send them.
    const std::shared_ptr<const std::vector<std::string>> m_pictures;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Connection>> m_connections;
    std::vector<std::thread> m_threads;
    std::uint64_t m_closedBytes = 0;
    std::uint64_t m_handshakeBytes = 0;
    std::vector<Request> m_requests;
    std::thread m_acceptor;
};

}  // namespace pf::test
