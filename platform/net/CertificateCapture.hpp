// What the verification of one TLS connection saw of the server's certificates, kept for the
// curl transport, which tells from it why a certificate was not accepted (CertificateProblem).
// The transport's own, not an interface for hosts.
//
// attach() makes an SSL_CTX that libcurl sets up for a connection (in its CURLOPT_SSL_CTX_FUNCTION
// step) report each step of its peer's verification here; the verification itself is left as it
// was: whatever it decides stands. The context holds the capture for as long as it lives, so a
// connection kept after its transfer ends never reports to a capture that is gone. The capture is
// written during the handshake and read once the transfer ended, both on the transport's worker.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net/CertificateProblem.hpp"

namespace pf {

class CertificateCapture {
public:
    // Has the verification of the connections made with `sslContext` (an SSL_CTX*) report to
    // `capture`, keeping the verification mode libcurl set.
    static void attach(void* sslContext, std::shared_ptr<CertificateCapture> capture);

    // Why the certificate of the server at `host` (as the address names it, an IPv6 one without
    // brackets) was not accepted, from what the verification saw: OpenSSL's result for the chain,
    // or, when the chain verified, the host the certificate does not name. None when no
    // verification reported here.
    std::shared_ptr<const CertificateProblem> problem(const std::string& host) const;

    // Called by the verification of each certificate; `store` is its X509_STORE_CTX*.
    void see(int preverified, void* store);

private:
    // A certificate as a line tells of it.
    struct Seen {
        std::string subject;
        std::string issuer;
        std::string notBefore;
        std::string notAfter;
        bool selfIssued = false;
    };

    bool m_reported = false;
    // The server's own certificate, and the names it holds.
    Seen m_server;
    std::vector<std::string> m_names;
    // The server's certificate (an X509*), kept to check the host against once the chain verified.
    std::shared_ptr<void> m_leaf;
    // The first failure: its result, the depth of the certificate it stopped at (0: the
    // server's), that certificate, and the machine's time then.
    long m_error = 0;
    int m_depth = 0;
    Seen m_failed;
    std::string m_checkedAt;
};

}  // namespace pf
