/*
 * Turns the cause recorded in a CertificateProblem into one sentence that says what was found and
 * how to remedy it. The problem travels as the detail of an Error: certificateProblemOf() recovers
 * it by its type, and certificateAdvice() picks the wording by its cause and fills in the names,
 * dates and clock reading. Without a problem, or with a cause that has no wording of its own, the
 * general advice is given. Nothing is kept between calls.
 */
#include "platform/net/CertificateProblem.hpp"

#include <algorithm>

namespace pf {

namespace {

constexpr const char* kCertificateNotAccepted = "The server's certificate was not accepted: ";

// How an operator has this machine trust a certificate (an authority's, or a server's own).
constexpr const char* kCertificateAddedToSystem =
    " (PEM) as a .crt file into /usr/local/share/ca-certificates and run update-ca-certificates as root, "
    "and the next connection trusts it";

// What is trusted and how an authority of one's own is added, for a failure whose cause is not known.
constexpr const char* kGeneralCertificateAdvice =
    "The server's certificate was not accepted: a server is trusted when its certificate names the host "
    "of the address, is within its dates and is signed, through the intermediate certificates the server "
    "sends with it, by an authority among this machine's trusted certificates (/etc/ssl/certs); to trust "
    "an authority of your own, copy its certificate (PEM) as a .crt file into "
    "/usr/local/share/ca-certificates and run update-ca-certificates as root, and the next connection "
    "trusts it";

std::string inQuotes(const std::string& name) {
    return "\"" + name + "\"";
}

// "a", "a and b", "a, b and c"; past ten names, the first ten and how many more.
std::string namesListed(const std::vector<std::string>& names) {
    constexpr std::size_t kMostListed = 10;
    // Zero names give an empty string, so the caller words that case itself.
    const std::size_t shown = std::min(names.size(), kMostListed);
    std::string list;
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) {
            // " and " joins the last name only when all are shown: "a, b and c". With 12 names the
            // tenth still follows a comma, because " and 2 more" comes after it.
            list += i + 1 == shown && names.size() <= kMostListed ? " and " : ", ";
        }
        list += names[i];
    }
    if (names.size() > kMostListed) {
        list += " and " + std::to_string(names.size() - kMostListed) + " more";
    }
    return list;
}

// The certificate a date is told of: the server's own ("it"), or an authority's of its chain.
std::string whichCertificate(const CertificateProblem& problem) {
    // Reads on from the opening words, as in "it expired on ..." or "the certificate of the
    // authority "Mid" in its chain expired on ...".
    return problem.certificate.empty()
               ? "it"
               : "the certificate of the authority " + inQuotes(problem.certificate) + " in its chain";
}

}  // namespace

const CertificateProblem* certificateProblemOf(const Error& error) {
    // Gives null both for an error without a detail and for a detail of another type. The pointer
    // is borrowed from the error's detail, so it must not be used once that is released.
    return dynamic_cast<const CertificateProblem*>(error.detail.get());
}

std::string certificateAdvice(const Error& error) {
    return certificateAdvice(certificateProblemOf(error));
}

std::string certificateAdvice(const CertificateProblem* problem) {
    using Cause = CertificateProblem::Cause;
    // Null is an ordinary input here: the overload above passes on whatever certificateProblemOf()
    // gives.
    if (!problem) {
        return kGeneralCertificateAdvice;
    }
    const CertificateProblem& p = *problem;
    // Each cause is listed and there is no default, so a compiler that warns about unhandled
    // enumerators points here when a cause is added.
    switch (p.cause) {
        case Cause::authorityNotTrusted:
            // The std::string is needed: the opening words and the literal are both plain
            // character pointers, which cannot be added to each other.
            return kCertificateNotAccepted +
                   std::string("it is signed, through the chain the server sent, by the authority ") +
                   inQuotes(p.authority) +
                   ", which is not among this machine's trusted certificates (/etc/ssl/certs); to trust that "
                   "authority, copy its certificate" +
                   kCertificateAddedToSystem;
        // Two remedies are given, since the certificate can be replaced by one from a trusted
        // authority or be trusted itself.
        case Cause::selfSigned:
            return kCertificateNotAccepted + std::string("it is self-signed (its issuer is itself, ") +
                   inQuotes(p.authority) +
                   ") and is not among this machine's trusted certificates (/etc/ssl/certs); give the server "
                   "a "
                   "certificate signed by an authority this machine trusts, or, to trust this certificate "
                   "itself, copy it" +
                   kCertificateAddedToSystem;
        // The verification cannot tell a missing intermediate from a private authority, so the
        // sentence names the issuer twice and gives a remedy for each case.
        case Cause::issuerNotFound:
            return kCertificateNotAccepted + std::string("its issuer, ") + inQuotes(p.authority) +
                   ", was not sent with it and is not among this machine's trusted certificates "
                   "(/etc/ssl/certs); when " +
                   inQuotes(p.authority) +
                   " is an intermediate authority, the server sends its certificate after its own (with "
                   "nginx, "
                   "the file that ssl_certificate names holds the server's certificate followed by the "
                   "intermediate ones), and when it is an authority of your own, copy its certificate" +
                   kCertificateAddedToSystem;
        // The clock's reading stands beside the dates because a clock that runs ahead makes a
        // valid certificate look expired; the reader can tell which of the two is wrong.
        case Cause::expired:
            return kCertificateNotAccepted + whichCertificate(p) + " expired on " + p.notAfter +
                   " (it was valid from " + p.notBefore + "), and this machine's clock reads " + p.checkedAt +
                   "; the server is given a renewed certificate, or this machine's clock is set right if it "
                   "is wrong";
        // The mirror of the case above: here a clock that is behind gives the same failure as a
        // certificate whose start date is still to come.
        case Cause::notYetValid:
            return kCertificateNotAccepted + whichCertificate(p) + " is valid only from " + p.notBefore +
                   " (to " + p.notAfter + "), and this machine's clock reads " + p.checkedAt +
                   "; this machine's clock is set right if it is behind, or the server is given a "
                   "certificate "
                   "valid now";
        // For host "h" and names "a" and "b" it ends "it names a and b; write the address with a
        // name it holds in place of h, or give the server a certificate that names h". With no
        // names it ends "it names no host; give the server a certificate that names h", as there
        // is no other name to suggest. The three conditions on the names must agree, or the
        // punctuation breaks.
        case Cause::nameNotHeld:
            return kCertificateNotAccepted + std::string("it does not name the host ") + p.host +
                   " of the address; it names " +
                   (p.names.empty() ? std::string("no host") : namesListed(p.names)) +
                   (p.names.empty()
                        ? ""
                        : "; write the address with a name it holds in place of " + p.host + ",") +
                   (p.names.empty() ? std::string("; ") : std::string(" or ")) +
                   "give the server a certificate that names " + p.host;
        // Leaves the switch for the general advice; OpenSSL's own words stay in verifyWords and
        // are not part of the sentence.
        case Cause::other:
            break;
    }
    return kGeneralCertificateAdvice;
}

}  // namespace pf
