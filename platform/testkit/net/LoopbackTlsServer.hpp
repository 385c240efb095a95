// An https server on 127.0.0.1 for tests and benchmarks, with certificates made when it is made:
// a root authority of its own, an intermediate one it signed, and the server's certificate
// (for "localhost" and 127.0.0.1) that the intermediate signed, all EC P-256 keys. It answers
// every request with "200 OK" and a body "ok" on a connection of its own, one connection at a
// time, sending its certificate with the intermediate's, and closes the connection.
#pragma once

#include <memory>
#include <string>

#include "platform/testkit/net/TlsAnswerLoop.hpp"

namespace pf::test {

class LoopbackTlsServer {
public:
    LoopbackTlsServer();
    ~LoopbackTlsServer();
    LoopbackTlsServer(const LoopbackTlsServer&) = delete;
    LoopbackTlsServer& operator=(const LoopbackTlsServer&) = delete;

    int port() const { return m_loop->port(); }
    // "https://<host>:<port><path>"; the certificate names "localhost" and 127.0.0.1.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
    // The certificates in PEM: the root authority's and the intermediate's.
    const std::string& rootPem() const { return m_rootPem; }
    const std::string& intermediatePem() const { return m_intermediatePem; }
    // Another root authority's, which signed nothing the server sends.
    const std::string& strangerPem() const { return m_strangerPem; }
    // The connections whose handshake completed.
    int handshakes() const { return m_loop->handshakes(); }

private:
    std::string m_rootPem;
    std::string m_intermediatePem;
    std::string m_strangerPem;
    std::unique_ptr<TlsAnswerLoop> m_loop;
};

// Writes `text` to the file `path`, replacing it; false when it could not.
bool writeTextFile(const std::string& path, const std::string& text);

}  // namespace pf::test
