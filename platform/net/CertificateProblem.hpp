// Why a server's certificate was not accepted, as the verification of a TLS connection found it,
// and the sentence that tells it with its remedy. The curl transport hands it down with the
// failure (pf::kHttpErrorCertificateNotAccepted) as the error's detail; the bot library's lines,
// the event log's and a picture's failure read it through certificateAdvice(), so that an expired
// certificate is told its dates and a certificate of another name the names it holds, not the
// remedy for an authority this machine does not trust. A transport that gives no cause leaves the
// detail empty, and the advice is the general one. Plain data and pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"

namespace pf {

struct CertificateProblem : ErrorDetail {
    enum class Cause {
        // The chain the server sent ends at an authority that is not among the trusted
        // certificates: the server sent that authority's own certificate, or an intermediate one
        // whose issuer is not trusted (`authority` names it).
        authorityNotTrusted,
        // The server's certificate is its own issuer, and is not trusted itself.
        selfSigned,
        // The issuer of the server's certificate (`authority`) was neither sent with it nor is
        // trusted: an intermediate certificate the server leaves out, or an authority of its
        // operator's own that this machine does not trust.
        issuerNotFound,
        // The certificate (`certificate`: the server's, or one of its chain) is past its end date.
        expired,
        // The certificate is not valid before its start date.
        notYetValid,
        // The chain verified, but the server's certificate does not name the host of the address
        // (`names` are those it holds).
        nameNotHeld,
        // Any other result of the verification (`verifyWords` says it).
        other,
    };
    Cause cause = Cause::other;
    // The host of the address the connection was made for, as the client sent it.
    std::string host;
    // The certificate the verification stopped at: empty for the server's own, else the common
    // name (or the whole subject) of an authority of its chain.
    std::string certificate;
    // For authorityNotTrusted and issuerNotFound: the authority's common name (or whole subject).
    std::string authority;
    // The dates of `certificate` ("2026-01-31 12:00:00 UTC"), and the machine's time when it was
    // verified, written the same way.
    std::string notBefore;
    std::string notAfter;
    std::string checkedAt;
    // The names the server's certificate holds: its DNS names and IP addresses (subjectAltName),
    // or its common name when it has none.
    std::vector<std::string> names;
    // OpenSSL's result of the verification (X509_V_ERR_…, 0 when the chain verified) and its words.
    long verifyResult = 0;
    std::string verifyWords;
};

// The problem a transport gave with `error` (its detail), none when it gave none.
const CertificateProblem* certificateProblemOf(const Error& error);

// What follows a certificate failure's words in a line, in place of what a server answers there:
// "The server's certificate was not accepted: <what was found>; <the remedy>" (no full stop).
// By the cause of the problem the error carries (certificateProblemOf): the dates and the clock for
// a certificate out of its dates, the names the certificate holds for another name, the authority
// to trust or the chain to send; without one, which certificates are trusted and how an authority
// of one's own is added to the system's.
std::string certificateAdvice(const Error& error);
std::string certificateAdvice(const CertificateProblem* problem);

}  // namespace pf
