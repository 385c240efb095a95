/*
 * Builds the texts that say what became of a server request: answered, failed in transfer, or
 * refused for its address before sending. For an answer, headOf() and bodyCame() reduce the
 * response to status, redirect and a description of the body, and answeredText() joins these with
 * the caller's request. transferText() works from the transport's error instead, and
 * notLoadedText() picks its wording by the refusal's kind, with help from addressToWrite() and
 * keepsUserInfo(). No mutable state is shared, but the callers' fragments must fit the sentence:
 * advice, for one, comes without its final period.
 */
#include "Merrow/botlib/ServerRequestText.hpp"

#include <cctype>

#include "platform/net/CertificateProblem.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/values/Text.hpp"
#include "platform/values/Url.hpp"

namespace {

std::string byteCount(std::size_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// " with the user name and password it holds" when the refused address holds user info, which
// the address to write leaves to its writer: messages never quote it.
std::string keepingUserInfo(const pf::AddressRefusal& refusal, std::string_view address) {
    // The commas at both ends let the phrase stand between the address and the " with <setter>"
    // that follows; when it is empty, those two still join properly.
    return ov::keepsUserInfo(refusal, address) ? ", with the user name and password it holds," : "";
}

constexpr const char* kOriginsSetting = "the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins)";

}  // namespace

namespace ov {

AnswerHead headOf(const pf::HttpResponse& response) {
    return {response.status, response.redirectedTo};
}

AnswerHead headOf(const std::optional<pf::HttpResponse>& response) {
    return response ? headOf(*response) : AnswerHead();
}

bool isBlank(std::string_view body) {
    // Most bodies show a character other than ASCII white space first: they are not copied.
    const std::size_t shown = body.find_first_not_of(" \t\n\r\f\v");
    if (shown == std::string_view::npos) {
        return true;
    }
    // A first byte below 0x80 is a character other than white space, so the body is not blank.
    // From 0x80 on it may begin a Unicode space such as U+00A0 (bytes C2 A0), which only the full
    // trim can tell. A body that is not valid UTF-8 counts as not blank, which leaves it to the
    // UTF-8 check in bodyCame().
    const auto first = static_cast<unsigned char>(body[shown]);
    return first >= 0x80 && pf::isValidUtf8(body) &&
           pf::text::trimmingWhitespaceAndNewlines(body.substr(shown)).empty();
}

// The order of the checks matters: isBlank() is also true for an empty body, so that case comes
// first, and the excerpt is made only of text known to be valid UTF-8.
std::string bodyCame(std::string_view body) {
    if (body.empty()) {
        return "no body";
    }
    if (isBlank(body)) {
        return "a body of white space only (" + byteCount(body.size()) + ")";
    }
    if (!pf::isValidUtf8(body)) {
        return "a body that is not UTF-8 text (" + byteCount(body.size()) + ")";
    }
    return "the body " + pf::quotedExcerpt(body);
}

std::string answeredText(const ServerRequest& request, const AnswerHead& head, const std::string& came,
                         std::string_view start) {
    // Grows into the part between "with" and what came: a redirect and status 404 give "a redirect
    // to <address>, which answered with status 404 and ", while neither leaves it empty.
    std::string with;
    if (head.redirectedTo) {
        with = "a redirect to " + pf::addressExcerpt(*head.redirectedTo) + ", which answered with ";
    }
    if (head.status) {
        with += "status " + std::to_string(*head.status) + " and ";
    }
    std::string sentence =
        request.who + " answered " + request.request + " with " + with + came + ": " + request.advice + ".";
    return start.empty() ? sentence : std::string(start) + " " + sentence;
}

std::string transferText(const ServerRequest& request, const pf::Error& failure) {
    std::string why = failure.localizedDescription;
    // Told after a colon: a first word that is not a name ("The request timed out…") reads in lower case.
    if (why.size() > 1 && std::isupper(static_cast<unsigned char>(why[0])) &&
        !std::isupper(static_cast<unsigned char>(why[1]))) {
        // The second letter decides: "The request" becomes "the request", while "TLS error" keeps
        // its capital as an abbreviation.
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    }
    why = pf::asSentence(std::move(why));
    const bool certificate =
        failure.domain == pf::kNetErrorDomain && failure.code == pf::kHttpErrorCertificateNotAccepted;
    // A failure whose server's certificate was not accepted is followed, in place of what the server
    // answers, by why and what mends it: by the cause the transport found, or, without one, which
    // certificates are accepted and how an operator has the machine trust an authority of their own.
    std::string advice = certificate ? pf::certificateAdvice(failure) : request.advice;
    // The advice opens a sentence of its own here, whereas answeredText() puts it after a colon,
    // so callers write it with a small first letter. The check keeps advice[0] off an empty
    // string.
    if (!advice.empty()) {
        advice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(advice[0])));
    }
    return request.who + " did not answer " + request.request + " as asked: " + why + " " + advice + ".";
}

bool keepsUserInfo(const pf::AddressRefusal& refusal, std::string_view address) {
    if (refusal.parts) {
        return refusal.parts->userInfo.has_value();
    }
    const std::size_t slashes = address.find("//");
    if (slashes == std::string_view::npos) {
        return false;
    }
    const std::string_view rest = address.substr(slashes + 2);
    return rest.substr(0, rest.find_first_of("/?#")).find('@') != std::string_view::npos;
}

std::string addressToWrite(const pf::AddressRefusal& refusal) {
    const std::string written = pf::addressExcerpt(refusal.writeInstead.value_or(""));
    if (refusal.escapedAfterPath) {
        return written +
               " (its query and fragment, which are not quoted here, with each such character written "
               "as \"%XX\", a space as %20)";
    }
    // The address to write holds the query as written, which it is not quoted with.
    const bool query = refusal.writeInstead && refusal.writeInstead->find('?') != std::string::npos;
    return query ? written + " (its query as before)" : written;
}

std::string notLoadedText(std::string_view server, const std::string& address, std::string_view what,
                          std::string_view setter, const pf::AddressRefusal& refusal) {
    using Kind = pf::AddressRefusal::Kind;
    const std::string name(server);
    const std::string setWith = " with " + std::string(setter);
    // Ends in a colon and a space, so each case below goes on in lower case with the reason or the
    // remedy.
    const std::string notSent = ", so " + std::string(what) + " is not sent: ";
    const std::string shown = pf::addressExcerpt(address);
    const std::string notLoaded = "The " + name + "'s address " + shown + " is not loaded" + notSent;
    const std::string notHttps =
        "Only https addresses are loaded. The " + name + "'s address " + shown + " is not one" + notSent;
    const std::string allow =
        refusal.originToAllow ? ", and name the origin " + *refusal.originToAllow + " in " + kOriginsSetting
                              : std::string();
    switch (refusal.kind) {
        case Kind::readsOtherwise:
            if (refusal.writeInstead) {
                return notLoaded + refusal.holds + ". Write it " + addressToWrite(refusal) +
                       keepingUserInfo(refusal, address) + setWith + allow + ".";
            }
            return notLoaded + refusal.holds + ". Write it without that" + setWith + ".";
        case Kind::unreadable:
            return notLoaded +
                   "it cannot be read as an address (a host, and a port of 1 to 65535). Give the " + name +
                   " an address https://host:port" + setWith + ".";
        case Kind::notAbsolute:
        case Kind::otherScheme:
        case Kind::plainHttpElsewhere:
            return notHttps + "give the " + name + " an https address" + setWith +
                   " (plain http is loaded only from a server on this machine whose origin " +
                   kOriginsSetting + " names).";
        // This case reads refusal.parts without a check, so a refusal of this kind has to carry
        // its parts.
        case Kind::plainHttpOtherForm:
            return notHttps + "its host " + refusal.parts->host +
                   " is this machine written in a form that the HTTP client does not take for it: write the "
                   "address " +
                   addressToWrite(refusal) + keepingUserInfo(refusal, address) + setWith + allow + ".";
        case Kind::plainHttpNotAllowed:
            // The policy already lists this origin in another spelling, so the remedy is to change
            // that entry; the configured address can stay as it is.
            if (refusal.originWrittenOtherwise) {
                return notHttps + std::string(kOriginsSetting) + " names its origin " +
                       pf::addressExcerpt(*refusal.originWrittenOtherwise) +
                       ", which writes this machine's address in a form that the client does not take for "
                       "it: name it " +
                       refusal.originToAllow.value_or("") + " there, as the address writes it.";
            }
            return notHttps + "name its origin " + refusal.originToAllow.value_or("") + " in " +
                   kOriginsSetting + " for a server on this machine, or give the " + name +
                   " an https address" + setWith + ".";
    }
    return notHttps;
}

}  // namespace ov
