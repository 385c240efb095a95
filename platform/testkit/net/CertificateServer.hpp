// Certificates made by a test as it needs them (an authority, an intermediate one, a server's, each
// with the dates and names the test gives), and an https server on 127.0.0.1 that presents the
// server certificate and chain it is given: for tests of how a certificate that is not accepted
// is told. The server answers every request with "200 OK" and the body "ok", one connection at a
// time, and closes each connection.
#pragma once

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "platform/testkit/net/TlsAnswerLoop.hpp"

namespace pf::test {

// A certificate and its key (EC P-256).
class TestCertificate {
public:
    struct Dates {
        std::time_t notBefore;
        std::time_t notAfter;
    };
    // Valid from an hour ago for a week.
    static Dates current();

    // An authority named `name`, signed by `issuer` (itself when none).
    static TestCertificate authority(const std::string& name, const TestCertificate* issuer,
                                     Dates dates = current());
    // A server's certificate for `altNames` ("DNS:localhost,IP:127.0.0.1"), named `name`, signed by
    // `issuer` (itself when none).
    static TestCertificate server(const std::string& name, const std::string& altNames,
                                  const TestCertificate* issuer, Dates dates = current());

    std::string pem() const;
    void* x509() const { return m_certificate.get(); }
    void* key() const { return m_key.get(); }

private:
    static TestCertificate make(const std::string& name, const TestCertificate* issuer, Dates dates,
                                const std::string* altNames);

    std::shared_ptr<void> m_key;
    std::shared_ptr<void> m_certificate;
};

class CertificateServer {
public:
    // Presents `certificate` and then `chain`, in that order.
    CertificateServer(const TestCertificate& certificate, const std::vector<TestCertificate>& chain);
    ~CertificateServer();
    CertificateServer(const CertificateServer&) = delete;
    CertificateServer& operator=(const CertificateServer&) = delete;

    int port() const { return m_loop->port(); }
    // "https://<host>:<port><path>".
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const;
    // The connections whose handshake completed.
    int handshakes() const { return m_loop->handshakes(); }

private:
    std::unique_ptr<TlsAnswerLoop> m_loop;
};

}  // namespace pf::test
