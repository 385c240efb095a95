/*
 * Builds X.509 certificates in memory with OpenSSL and serves them over TLS. Authorities and
 * server certificates go through one routine, which fills in the fields, adds the extensions and
 * signs last. An issuer has to be made before what it signs, since its name, key identifier and
 * key are read from it. The server loads a certificate, its key and its chain into a TLS context,
 * then hands that to the loop that answers connections.
 */
#include "platform/testkit/net/CertificateServer.hpp"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace pf::test {

namespace {

void addCertificateExtension(X509* certificate, X509V3_CTX* context, int nid, const char* value) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, context, nid, value);
    // The -1 appends, so extensions keep the order of the calls. The certificate stores a copy,
    // which is why this one is freed below.
    if (!extension || X509_add_ext(certificate, extension, -1) != 1) {
        throw std::runtime_error("test certificate: an extension was refused");
    }
    X509_EXTENSION_free(extension);
}

}  // namespace

TestCertificate::Dates TestCertificate::current() {
    const std::time_t now = std::time(nullptr);
    // The hour in the past leaves room for clocks that differ a little; the end is 604800 seconds
    // from now.
    return {now - 3600, now + 7 * 24 * 3600};
}

TestCertificate TestCertificate::authority(const std::string& name, const TestCertificate* issuer,
                                           Dates dates) {
    return make(name, issuer, dates, nullptr);
}

TestCertificate TestCertificate::server(const std::string& name, const std::string& altNames,
                                        const TestCertificate* issuer, Dates dates) {
    return make(name, issuer, dates, &altNames);
}

// A null `altNames` makes an authority, any other pointer a server's certificate.
TestCertificate TestCertificate::make(const std::string& name, const TestCertificate* issuer, Dates dates,
                                      const std::string* altNames) {
    TestCertificate made;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    // Both handles get their owners before the null check, so a throw from here on frees them; the
    // two free functions accept null.
    made.m_key = std::shared_ptr<void>(key, [](void* k) { EVP_PKEY_free(static_cast<EVP_PKEY*>(k)); });
    made.m_certificate =
        std::shared_ptr<void>(certificate, [](void* c) { X509_free(static_cast<X509*>(c)); });
    if (!key || !certificate) {
        throw std::runtime_error("test certificate: no key");
    }
    // Shared by all threads, so certificates of one issuer name made in this process differ in
    // serial number.
    static std::atomic<long> serial{1};
    // Versions count from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
    ASN1_TIME_set(X509_getm_notBefore(certificate), dates.notBefore);
    ASN1_TIME_set(X509_getm_notAfter(certificate), dates.notAfter);
    X509_set_pubkey(certificate, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(name.c_str()), -1, -1, 0);
    // Without an issuer the certificate is its own, so its subject must already be set when it is
    // copied as the issuer name.
    X509* issuerCertificate = issuer ? static_cast<X509*>(issuer->x509()) : certificate;
    X509_set_issuer_name(certificate, X509_get_subject_name(issuerCertificate));
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, issuerCertificate, certificate, nullptr, nullptr, 0);
    // Hashes the public key, which must be set by now. The authority key identifier below copies
    // this value from the issuer.
    addCertificateExtension(certificate, &context, NID_subject_key_identifier, "hash");
    if (issuer) {
        addCertificateExtension(certificate, &context, NID_authority_key_identifier, "keyid:always");
    }
    if (!altNames) {
        addCertificateExtension(certificate, &context, NID_basic_constraints, "critical,CA:TRUE");
        addCertificateExtension(certificate, &context, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addCertificateExtension(certificate, &context, NID_basic_constraints, "critical,CA:FALSE");
        addCertificateExtension(certificate, &context, NID_key_usage, "critical,digitalSignature");
        addCertificateExtension(certificate, &context, NID_ext_key_usage, "serverAuth");
        addCertificateExtension(certificate, &context, NID_subject_alt_name, altNames->c_str());
    }
    // The signature covers every field and extension, so nothing may change after it.
    if (X509_sign(certificate, issuer ? static_cast<EVP_PKEY*>(issuer->key()) : key, EVP_sha256()) == 0) {
        throw std::runtime_error("test certificate: not signed");
    }
    return made;
}

std::string TestCertificate::pem() const {
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, static_cast<X509*>(x509()));
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio, &data);
    // The bytes belong to the BIO, so they are copied before it is freed.
    std::string pem(data, static_cast<std::size_t>(length));
    BIO_free(bio);
    return pem;
}

CertificateServer::CertificateServer(const TestCertificate& certificate,
                                     const std::vector<TestCertificate>& chain) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The certificate goes in first, so that loading the key fails if the two don't match.
    bool ready = context && SSL_CTX_use_certificate(context, static_cast<X509*>(certificate.x509())) == 1 &&
                 SSL_CTX_use_PrivateKey(context, static_cast<EVP_PKEY*>(certificate.key())) == 1;
    for (const TestCertificate& link : chain) {
        // add1 takes a reference of its own, leaving the caller's certificate owned as before.
        // After one failure the remaining links are skipped.
        ready = ready && SSL_CTX_add1_chain_cert(context, static_cast<X509*>(link.x509())) == 1;
    }
    if (!ready) {
        SSL_CTX_free(context);
        throw std::runtime_error("test server: no TLS context");
    }
    m_loop = std::make_unique<TlsAnswerLoop>(context);
}

CertificateServer::~CertificateServer() = default;

std::string CertificateServer::url(const std::string& path, const std::string& host) const {
    return m_loop->url(path, host);
}

}  // namespace pf::test
