/*
 * Builds a small certificate hierarchy in memory, puts the server's part of it in a TLS context
 * and hands that context to a TlsAnswerLoop, which does the serving. The constructor makes each
 * issuer before what it signs, since signing needs the issuer's key and name. The private keys are
 * never written out; only the authorities' certificates are kept as PEM, for clients to trust or
 * to refuse.
 */
#include "platform/testkit/net/LoopbackTlsServer.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace pf::test {

namespace {

// A certificate with its private key, both freed together. An issuer has to be kept as a pair,
// because makeCertificate() signs with its key and copies its name.
struct Signed {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key{nullptr, EVP_PKEY_free};
    std::unique_ptr<X509, decltype(&X509_free)> certificate{nullptr, X509_free};
};

// The value is in OpenSSL's configuration syntax, such as "critical,CA:TRUE". X509_add_ext()
// stores a copy, so the extension made here is freed afterwards.
void addExtension(X509* certificate, X509V3_CTX* context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
    if (!extension || X509_add_ext(certificate, extension, -1) != 1) {
        throw std::runtime_error("test certificate: an extension was refused");
    }
    X509_EXTENSION_free(extension);
}

// A certificate named `name` for a new key, signed by `issuer` (itself when none): an authority's
// when `authority`, else a server's for `altNames`.
Signed makeCertificate(const char* name, const Signed* issuer, bool authority,
                       const char* altNames = nullptr) {
    // Shared by the whole process and atomic, so that no two certificates made here get the same
    // serial number, even when servers are made on several threads.
    static std::atomic<long> serial{1};
    Signed made;
    made.key.reset(EVP_EC_gen("P-256"));
    made.certificate.reset(X509_new());
    X509* certificate = made.certificate.get();
    if (!made.key || !certificate) {
        throw std::runtime_error("test certificate: no key");
    }
    // X.509 counts versions from zero, so 2 means version 3, the one that may carry extensions.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    // Valid from an hour ago, so that a small difference between clocks does not matter, until
    // seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 7 * 24 * 3600);
    X509_set_pubkey(certificate, made.key.get());
    X509_NAME* subject = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(name), -1,
                               -1, 0);
    // Without an issuer the certificate is its own: its subject, set just above, is also its
    // issuer name, and its own key signs it below.
    X509* issuerCertificate = issuer ? issuer->certificate.get() : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(issuerCertificate));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // Tells the extension code where to look: "hash" is computed from the subject's public key,
    // which must be set by now, and "keyid" is copied from the issuer's subject key identifier.
    X509V3_set_ctx(&context, issuerCertificate, certificate, nullptr, nullptr, 0);
    addExtension(certificate, &context, NID_subject_key_identifier, "hash");
    if (issuer) {
        addExtension(certificate, &context, NID_authority_key_identifier, "keyid:always");
    }
    if (authority) {
        addExtension(certificate, &context, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(certificate, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(certificate, &context, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(certificate, &context, NID_key_usage, "critical,digitalSignature");
        addExtension(certificate, &context, NID_ext_key_usage, "serverAuth");
        // The names clients check the host against, so altNames has to be given whenever authority
        // is false.
        addExtension(certificate, &context, NID_subject_alt_name, altNames);
    }
    // Signing comes last because the signature covers every field and extension set above; a later
    // change would make it invalid.
    if (X509_sign(certificate, issuer ? issuer->key.get() : made.key.get(), EVP_sha256()) == 0) {
        throw std::runtime_error("test certificate: not signed");
    }
    return made;
}

std::string pemOf(X509* certificate) {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own memory, so the text is copied before the BIO is freed.
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
}

}  // namespace

LoopbackTlsServer::LoopbackTlsServer() {
    const Signed root = makeCertificate("Merrow Test Root", nullptr, true);
    const Signed intermediate = makeCertificate("Merrow Test Intermediate", &root, true);
    const Signed server = makeCertificate("localhost", &intermediate, false, "DNS:localhost,IP:127.0.0.1");
    const Signed stranger = makeCertificate("Merrow Test Stranger", nullptr, true);
    m_rootPem = pemOf(root.certificate.get());
    m_intermediatePem = pemOf(intermediate.certificate.get());
    m_strangerPem = pemOf(stranger.certificate.get());

    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The context takes references of its own to the certificates and the key, so it stays usable
    // once the local Signed values are gone.
    if (!context || SSL_CTX_use_certificate(context, server.certificate.get()) != 1 ||
        SSL_CTX_add1_chain_cert(context, intermediate.certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context, server.key.get()) != 1) {
        // SSL_CTX_free() accepts null, so a context that was never made can take this path too.
        SSL_CTX_free(context);
        throw std::runtime_error("test server: no TLS context");
    }
    m_loop = std::make_unique<TlsAnswerLoop>(context);
}

LoopbackTlsServer::~LoopbackTlsServer() = default;

std::string LoopbackTlsServer::url(const std::string& path, const std::string& host) const {
    return m_loop->url(path, host);
}

bool writeTextFile(const std::string& path, const std::string& text) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // fclose() comes first so that the file is closed even after a short write; it also flushes,
    // so its failure counts as a failed write.
    return std::fclose(file) == 0 && written;
}

}  // namespace pf::test
