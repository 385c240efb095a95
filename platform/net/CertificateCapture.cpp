/*
 * Records what OpenSSL finds while it verifies a server's certificate chain and turns it into a
 * CertificateProblem. attach() puts a shared pointer to the capture in a slot of the SSL_CTX and
 * installs a verify callback, so it has to run before the handshake. During the handshake the
 * callback finds the capture through that slot and calls see(), which copies names, dates and the
 * first failure out of structures that OpenSSL owns. Once the transfer has ended, problem() reads
 * those copies, picks a cause from OpenSSL's result, and checks the host itself when the chain had
 * verified.
 */
#include "platform/net/CertificateCapture.hpp"

#include <arpa/inet.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <ctime>

namespace pf {

namespace {

// The slot of an SSL_CTX that holds its capture (a std::shared_ptr<CertificateCapture>*), released
// with the context.
void releaseHeldCapture(void*, void* held, CRYPTO_EX_DATA*, int, long, void*) {
    // Frees the heap-made shared_ptr, which gives up only the context's share: the capture lives
    // on while the transfer still holds its own.
    delete static_cast<std::shared_ptr<CertificateCapture>*>(held);
}

int captureSlot() {
    // The index is process-wide, so it is taken once and reused for every context; a new one for
    // each call would never find what attach() stored. It is negative when OpenSSL can give none,
    // which attach() checks for.
    static const int slot = SSL_CTX_get_ex_new_index(0, nullptr, nullptr, nullptr, &releaseHeldCapture);
    return slot;
}

// OpenSSL's step for each certificate of the peer's chain: the capture of the connection's context
// is told, and the verification's own decision is returned as it was.
int onVerifyCertificate(int preverified, X509_STORE_CTX* store) {
    // The store leads to the connection, and the connection to the context where attach() left the
    // capture. Each step may give null, and the certificate is then simply not recorded.
    auto* ssl = static_cast<SSL*>(X509_STORE_CTX_get_ex_data(store, SSL_get_ex_data_X509_STORE_CTX_idx()));
    SSL_CTX* context = ssl ? SSL_get_SSL_CTX(ssl) : nullptr;
    auto* held =
        context
            ? static_cast<std::shared_ptr<CertificateCapture>*>(SSL_CTX_get_ex_data(context, captureSlot()))
            : nullptr;
    if (held && *held) {
        (*held)->see(preverified, store);
    }
    // Returning 1 here in place of a 0 would make OpenSSL accept a certificate it had refused.
    return preverified;
}

// "2026-01-31 12:00:00 UTC".
std::string dateWritten(const std::tm& time) {
    char text[32];
    // The text takes 23 characters and its terminator, so 32 bytes hold it; strftime gives 0 when
    // the text does not fit, and the result is then empty.
    return std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &time) > 0 ? std::string(text)
                                                                                : std::string();
}

std::string dateWritten(const ASN1_TIME* time) {
    std::tm parts{};
    // Null is tested first because ASN1_TIME_to_tm takes a null time to mean the current one,
    // which would pass for the certificate's date.
    return time && ASN1_TIME_to_tm(time, &parts) == 1 ? dateWritten(parts)
                                                      : std::string("an unreadable date");
}

// A name's common name, or the whole name when it has none.
std::string certificateNameOf(const X509_NAME* name) {
    if (!name) {
        return {};
    }
    // The search starts after index -1, so from the first entry; a negative result means there is
    // no common name.
    const int at = X509_NAME_get_index_by_NID(name, NID_commonName, -1);
    if (at >= 0) {
        const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, at));
        unsigned char* text = nullptr;
        // OpenSSL allocates `text`, which is freed once copied. A negative length means the
        // conversion failed, and the whole name below is used instead.
        const int length = ASN1_STRING_to_UTF8(&text, data);
        if (length >= 0) {
            std::string common(reinterpret_cast<char*>(text), static_cast<std::size_t>(length));
            OPENSSL_free(text);
            return common;
        }
    }
    char line[512];
    // The whole name comes in the form "/C=US/O=Example", cut to what fits in 512 bytes with its
    // terminator.
    return X509_NAME_oneline(name, line, sizeof line) ? std::string(line) : std::string();
}

// The DNS names and IP addresses of the certificate's subjectAltName, or its common name when it
// has none (which is then what names its host).
std::vector<std::string> certificateNamesOf(X509* certificate) {
    std::vector<std::string> names;
    // The decoded list is the caller's to free. It is null when the extension is absent, which the
    // loop's condition and GENERAL_NAMES_free both accept.
    auto* alternatives =
        static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
    for (int i = 0; alternatives && i < sk_GENERAL_NAME_num(alternatives); ++i) {
        const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives, i);
        if (name->type == GEN_DNS) {
            const ASN1_STRING* dns = name->d.dNSName;
            // The length is passed on, since an ASN.1 string is counted and need not end at a zero
            // byte.
            names.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(dns)),
                               static_cast<std::size_t>(ASN1_STRING_length(dns)));
        } else if (name->type == GEN_IPADD) {
            const ASN1_OCTET_STRING* ip = name->d.iPAddress;
            char text[INET6_ADDRSTRLEN] = {};
            const int length = ASN1_STRING_length(ip);
            const int family = length == 4 ? AF_INET : length == 16 ? AF_INET6 : 0;
            if (family && inet_ntop(family, ASN1_STRING_get0_data(ip), text, sizeof text)) {
                names.emplace_back(text);
            }
        }
    }
    GENERAL_NAMES_free(alternatives);
    // Also reached when the extension is there but holds only other kinds of name, such as e-mail
    // addresses.
    if (names.empty()) {
        if (std::string common = certificateNameOf(X509_get_subject_name(certificate)); !common.empty()) {
            names.push_back(std::move(common));
        }
    }
    return names;
}

}  // namespace

void CertificateCapture::attach(void* sslContext, std::shared_ptr<CertificateCapture> capture) {
    auto* context = static_cast<SSL_CTX*>(sslContext);
    const int slot = captureSlot();
    if (slot < 0) {
        return;
    }
    // Setting a slot does not release what it held, so an earlier capture's holder is deleted
    // first; on a context's first attach this deletes null, which does nothing.
    delete static_cast<std::shared_ptr<CertificateCapture>*>(SSL_CTX_get_ex_data(context, slot));
    SSL_CTX_set_ex_data(context, slot, new std::shared_ptr<CertificateCapture>(std::move(capture)));
    // SSL_CTX_set_verify sets mode and callback together, so the current mode is read back and
    // passed in again.
    SSL_CTX_set_verify(context, SSL_CTX_get_verify_mode(context), &onVerifyCertificate);
}

// Runs within the handshake, possibly several times for one chain: the first call records the
// server's certificate, and the first failing call records the failure.
void CertificateCapture::see(int preverified, void* store) {
    auto* context = static_cast<X509_STORE_CTX*>(store);
    const auto seen = [](X509* certificate) {
        Seen made;
        made.subject = certificateNameOf(X509_get_subject_name(certificate));
        made.issuer = certificateNameOf(X509_get_issuer_name(certificate));
        made.notBefore = dateWritten(X509_get0_notBefore(certificate));
        made.notAfter = dateWritten(X509_get0_notAfter(certificate));
        made.selfIssued = X509_check_issued(certificate, certificate) == X509_V_OK;
        return made;
    };
    if (!m_reported) {
        m_reported = true;
        // This is the certificate being verified, the server's own, whichever one of the chain the
        // callback has reached.
        if (X509* server = X509_STORE_CTX_get0_cert(context)) {
            m_server = seen(server);
            m_names = certificateNamesOf(server);
            // The pointer is borrowed from the store, so a reference is taken for m_leaf, whose
            // deleter gives it back; problem() needs the certificate after the handshake.
            X509_up_ref(server);
            m_leaf = std::shared_ptr<void>(
                server, [](void* certificate) { X509_free(static_cast<X509*>(certificate)); });
        }
    }
    // Only the first failure is kept, so a later one cannot replace its result, depth or
    // certificate.
    if (preverified || m_error != 0) {
        return;
    }
    m_error = X509_STORE_CTX_get_error(context);
    m_depth = X509_STORE_CTX_get_error_depth(context);
    if (X509* failed = X509_STORE_CTX_get_current_cert(context)) {
        m_failed = seen(failed);
    }
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    // Written in UTC like the certificate's dates, so that the two can be compared in one
    // sentence.
    m_checkedAt = gmtime_r(&now, &parts) ? dateWritten(parts) : std::string();
}

std::shared_ptr<const CertificateProblem> CertificateCapture::problem(const std::string& host) const {
    using Cause = CertificateProblem::Cause;
    if (!m_reported) {
        return nullptr;
    }
    auto problem = std::make_shared<CertificateProblem>();
    problem->host = host;
    problem->names = m_names;
    // The chain verified when the verification reported no failure here (libcurl then refused the
    // name, and gives a result of its own for that).
    const long result = m_error;
    problem->verifyResult = result;
    problem->verifyWords = X509_verify_cert_error_string(result);
    // The details come from the certificate that failed, or from the server's when none did; depth
    // 0 is the server's own.
    const Seen& at = m_error != 0 ? m_failed : m_server;
    const bool server = m_error == 0 || m_depth == 0;
    switch (result) {
        case X509_V_OK: {
            // The chain verified: libcurl refused the name.
            auto* leaf = static_cast<X509*>(m_leaf.get());
            const bool address = host.find(':') != std::string::npos ||
                                 host.find_first_not_of("0123456789.") == std::string::npos;
            // Both checks give 1 for a match, 0 for none and a negative value on an error, so only
            // 1 counts as held.
            const bool held =
                leaf && (address ? X509_check_ip_asc(leaf, host.c_str(), 0) == 1
                                 : X509_check_host(leaf, host.c_str(), host.size(), 0, nullptr) == 1);
            // When the name matches as well, the refusal had some other reason, and OpenSSL's
            // words for a verified chain are cleared because they would explain nothing.
            problem->cause = held ? Cause::other : Cause::nameNotHeld;
            problem->verifyWords = held ? std::string() : "the certificate does not name the host";
            break;
        }
        case X509_V_ERR_CERT_HAS_EXPIRED:
        case X509_V_ERR_CERT_NOT_YET_VALID:
            problem->cause = result == X509_V_ERR_CERT_HAS_EXPIRED ? Cause::expired : Cause::notYetValid;
            // Left empty for the server's own certificate, which the advice then calls "it".
            problem->certificate = server ? std::string() : at.subject;
            problem->notBefore = at.notBefore;
            problem->notAfter = at.notAfter;
            problem->checkedAt = m_checkedAt;
            break;
        case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
            problem->cause = Cause::selfSigned;
            // A self-signed certificate is its own issuer, so its subject also names the
            // authority.
            problem->authority = at.subject;
            break;
        case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
            problem->cause = Cause::authorityNotTrusted;
            problem->authority = at.subject;
            break;
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
        case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
        case X509_V_ERR_UNABLE_TO_VERIFY_LEAF_SIGNATURE:
            // The server sent the chain up to an intermediate authority whose issuer is not
            // trusted; or its own certificate's issuer is nowhere, which may be an intermediate it
            // leaves out or an authority of its own.
            problem->cause = server ? Cause::issuerNotFound : Cause::authorityNotTrusted;
            // With a server certificate issued by "Mid" and sent alone, depth is 0 and "Mid" is
            // named; with "Mid" sent too but its issuer "Root" missing, it stops at depth 1 and
            // "Root" is named.
            problem->authority = at.issuer;
            break;
        default:
            // The result and its words, set above, still tell what happened.
            problem->cause = Cause::other;
            break;
    }
    return problem;
}

}  // namespace pf
