#include "Merrow/botlib/ServerRequestText.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cstring>

#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/values/Text.hpp"
#include "platform/values/Url.hpp"

namespace {

std::string byteCount(std::size_t bytes) {
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// The usual form ("127.0.0.1") of a host that is this machine written in a form that a transport
// connects to but the HTTP client's policy does not take ("127.1", "0x7f000001", "2130706433",
// "::ffff:127.0.0.1"); none for any other host, the usual forms included.
std::optional<std::string> usualLoopbackForm(const std::string& host) {
    if (pf::isLoopbackHost(host) || !pf::readsAsLoopback(host)) {
        return std::nullopt;
    }
    in_addr v4{};
    // inet_aton reads an IPv4 address in one to four parts as libcurl does.
    if (inet_aton(host.c_str(), &v4) == 0) {
        in6_addr v6{};
        if (inet_pton(AF_INET6, host.c_str(), &v6) != 1 || !IN6_IS_ADDR_V4MAPPED(&v6)) {
            return std::nullopt;
        }
        std::memcpy(&v4.s_addr, &v6.s6_addr[12], sizeof v4.s_addr);
    }
    char text[INET_ADDRSTRLEN] = {};
    if (inet_ntop(AF_INET, &v4, text, sizeof text) == nullptr) {
        return std::nullopt;
    }
    return std::string(text);
}

// "http://<host>[:<port>]" as `parts` name it, the port as written.
std::string originWritten(const std::string& host, const pf::UrlParts& parts) {
    return "http://" + host + (parts.port > 0 ? ":" + std::to_string(parts.port) : std::string());
}

// The form to write, for a plain-http address to this machine that the policy refuses because it,
// or the origin the policy names for it, writes this machine's address in a form the client does
// not take; none for any other refusal.
std::optional<std::string> loopbackFormRemedy(const std::string& address, std::string_view setter,
                                              const pf::HttpPolicy& policy) {
    const auto parts = pf::httpUrlParts(address);
    if (!parts || parts->scheme != "http") {
        return std::nullopt;
    }
    if (const auto usual = usualLoopbackForm(parts->host)) {
        return "its host " + parts->host +
               " is this machine written in a form that the HTTP client does not take for it: write the "
               "address " +
               originWritten(*usual, *parts) + " with " + std::string(setter) +
               ", and name that origin so in the HTTP client's policy "
               "(pf::HttpPolicy::insecureLoopbackOrigins).";
    }
    if (!pf::isLoopbackHost(parts->host)) {
        return std::nullopt;
    }
    for (const std::string& origin : policy.insecureLoopbackOrigins) {
        const auto named = pf::httpUrlParts(origin);
        if (named && named->scheme == "http" && named->portOrDefault() == parts->portOrDefault() &&
            usualLoopbackForm(named->host) == parts->host) {
            return "the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins) names its origin " +
                   pf::addressExcerpt(origin) +
                   ", which writes this machine's address in a form that the client does not take for it: "
                   "name it " +
                   originWritten(parts->host, *parts) + " there, as the address writes it.";
        }
    }
    return std::nullopt;
}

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
    const auto first = static_cast<unsigned char>(body[shown]);
    return first >= 0x80 && pf::isValidUtf8(body) &&
           pf::text::trimmingWhitespaceAndNewlines(body.substr(shown)).empty();
}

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
        why[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(why[0])));
    }
    why = pf::asSentence(std::move(why));
    std::string advice = request.advice;
    if (!advice.empty()) {
        advice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(advice[0])));
    }
    return request.who + " did not answer " + request.request + " as asked: " + why + " " + advice + ".";
}

std::string notLoadedText(std::string_view server, const std::string& address, std::string_view what,
                          std::string_view setter, const pf::HttpPolicy& policy) {
    const std::string name(server);
    const std::string refused = "Only https addresses are loaded. The " + name + "'s address " +
                                pf::addressExcerpt(address) + " is not one, so " + std::string(what) +
                                " is not sent: ";
    if (auto remedy = loopbackFormRemedy(address, setter, policy)) {
        return refused + *remedy;
    }
    return refused + "give the " + name + " an https address with " + std::string(setter) +
           ", or, for a server on this machine, allow its plain-http origin in the HTTP client's policy "
           "(pf::HttpPolicy::insecureLoopbackOrigins).";
}

}  // namespace ov
