#include "platform/net/HttpPolicy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <cctype>
#include <cstring>

#include "platform/net/HttpTypes.hpp"
#include "platform/values/Url.hpp"

namespace pf {

namespace {

// True when `text` starts with a scheme ("ftp:", "mailto:"), as a URI reference names one.
bool hasScheme(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    for (char c : text.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') {
            return false;
        }
    }
    return true;
}

// A character the reader refuses anywhere in an address (a space, a control character, a
// backslash), which after the host is written as "%XX" without changing the place.
bool isRefusedCharacter(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F || c == '\\';
}

// Where the first refused character of `url` stands, as a line names the part: "its path",
// "its query", "its fragment", or "" when it stands in or before the host.
std::string whereRefused(std::string_view url) {
    std::size_t at = 0;
    while (at < url.size() && !isRefusedCharacter(url[at])) {
        ++at;
    }
    const auto slashes = url.find("//");
    if (at == url.size() || slashes == std::string_view::npos || at < slashes) {
        return "";
    }
    const std::size_t hostEnd = std::min(url.find_first_of("/?#", slashes + 2), url.size());
    if (at < hostEnd) {
        return "";
    }
    const std::size_t fragment = std::min(url.find('#', hostEnd), url.size());
    const std::size_t query = std::min(url.find('?', hostEnd), fragment);
    return at >= fragment ? "its fragment" : at >= query ? "its query" : "its path";
}

// `url` with every refused character after its host written as "%XX"; none when such a
// character stands in or before the host, where no escape keeps the place.
std::optional<std::string> escapedAfterHost(std::string_view url) {
    const auto slashes = url.find("//");
    if (slashes == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t hostEnd = std::min(url.find_first_of("/?#", slashes + 2), url.size());
    for (char c : url.substr(0, hostEnd)) {
        if (isRefusedCharacter(c)) {
            return std::nullopt;
        }
    }
    return std::string(url.substr(0, hostEnd)) + percentEscaped(url.substr(hostEnd), [](unsigned char byte) {
               return isRefusedCharacter(static_cast<char>(byte));
           });
}

// The host of `parts` as an address writes it: an IPv6 host in brackets.
std::string writtenHost(std::string_view host) {
    if (host.find(':') != std::string_view::npos && !host.starts_with('[')) {
        return "[" + std::string(host) + "]";
    }
    return std::string(host);
}

// The dotted form of an IPv4 address of this machine: 0.0.0.0, the address of no machine, which
// the system connects to itself, is written as the loopback address.
std::string dottedLoopback(in_addr v4) {
    if (v4.s_addr == 0) {
        return "127.0.0.1";
    }
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &v4, text, sizeof text);
    return text;
}

}  // namespace

std::optional<std::string> loopbackFormToWrite(std::string_view host) {
    if (isLoopbackHost(host) || !reachesThisMachine(host)) {
        return std::nullopt;
    }
    std::string_view name = host;
    if (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    if (name == "localhost" || name.ends_with(".localhost")) {
        return std::string("localhost");
    }
    const std::string text(host.substr(0, host.find('%')));
    in_addr v4{};
    // inet_aton reads an IPv4 address in one to four parts, each decimal, octal or hexadecimal,
    // as libcurl and the system do.
    if (text.find(':') == std::string::npos && inet_aton(text.c_str(), &v4) != 0) {
        return dottedLoopback(v4);
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) {
        return std::nullopt;
    }
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        std::memcpy(&v4.s_addr, &v6.s6_addr[12], sizeof v4.s_addr);
        return dottedLoopback(v4);
    }
    return std::string("[::1]");
}

std::string plainHttpOrigin(std::string_view host, const UrlParts& parts) {
    return "http://" + writtenHost(host) + ":" + std::to_string(parts.portOrDefault());
}

std::optional<AddressRefusal> refusalOf(std::string_view url, const HttpPolicy& policy) {
    const HttpUrlReading reading = readHttpUrl(url);
    AddressRefusal refusal;
    if (!reading.parts) {
        switch (reading.refusal) {
            case UrlRefusal::notHttp:
                refusal.kind =
                    hasScheme(url) ? AddressRefusal::Kind::otherScheme : AddressRefusal::Kind::notAbsolute;
                return refusal;
            case UrlRefusal::unreadable:
                refusal.kind = AddressRefusal::Kind::unreadable;
                return refusal;
            case UrlRefusal::readsOtherwise:
                break;
        }
        refusal.kind = AddressRefusal::Kind::readsOtherwise;
        const std::string where = whereRefused(url);
        refusal.holds = (where.empty() ? "it" : where) + " holds " + reading.why;
        // Any such character in the query or the fragment, which lines do not quote.
        const auto slashes = url.find("//");
        const std::size_t hostEnd = slashes == std::string_view::npos
                                        ? url.size()
                                        : std::min(url.find_first_of("/?#", slashes + 2), url.size());
        const std::size_t afterPath = std::min(url.find_first_of("?#", hostEnd), url.size());
        for (char c : url.substr(afterPath)) {
            refusal.escapedAfterPath = refusal.escapedAfterPath || isRefusedCharacter(c);
        }
        if (const auto escaped = escapedAfterHost(url); escaped && readHttpUrl(*escaped).parts) {
            // The address written so is judged as any other: its plain http may need a form or an
            // origin of its own.
            const auto further = refusalOf(*escaped, policy);
            refusal.writeInstead =
                further && further->writeInstead ? further->writeInstead : httpUrlParts(*escaped)->address();
            if (further) {
                refusal.originToAllow = further->originToAllow;
            }
        }
        return refusal;
    }
    const UrlParts& parts = *reading.parts;
    if (mayGo(parts, std::nullopt, policy)) {
        return std::nullopt;
    }
    refusal.parts = parts;
    if (parts.scheme != "http") {
        refusal.kind = AddressRefusal::Kind::otherScheme;
        return refusal;
    }
    if (isLoopbackHost(parts.host)) {
        refusal.kind = AddressRefusal::Kind::plainHttpNotAllowed;
        const std::string origin = plainHttpOrigin(parts.host, parts);
        refusal.originToAllow = origin;
        for (const std::string& named : policy.insecureLoopbackOrigins) {
            const auto namedParts = httpUrlParts(named);
            if (!namedParts || namedParts->scheme != "http") {
                continue;
            }
            const auto form = loopbackFormToWrite(namedParts->host);
            if (form && plainHttpOrigin(*form, *namedParts) == origin) {
                refusal.originWrittenOtherwise = named;
                break;
            }
        }
        return refusal;
    }
    const auto form = loopbackFormToWrite(parts.host);
    if (!form) {
        refusal.kind = AddressRefusal::Kind::plainHttpElsewhere;
        return refusal;
    }
    refusal.kind = AddressRefusal::Kind::plainHttpOtherForm;
    UrlParts written = parts;
    written.host = form->starts_with('[') ? form->substr(1, form->size() - 2) : *form;
    written.userInfo.reset();
    refusal.writeInstead = written.address();
    if (!mayGo(written, std::nullopt, policy)) {
        refusal.originToAllow = plainHttpOrigin(*form, parts);
    }
    return refusal;
}

}  // namespace pf
