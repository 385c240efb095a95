#include "platform/values/HttpUrlParts.hpp"

#include <arpa/inet.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace pf {

std::optional<UrlParts> httpUrlParts(std::string_view url) {
    const auto colon = url.find("://");
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    UrlParts parts;
    for (char c : url.substr(0, colon)) {
        parts.scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (parts.scheme != "http" && parts.scheme != "https") {
        return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 3);
    rest = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = rest.rfind('@'); at != std::string_view::npos) {
        rest = rest.substr(at + 1);
    }
    std::string_view host = rest;
    std::string_view port;
    if (!rest.empty() && rest.front() == '[') {
        const auto close = rest.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        host = rest.substr(1, close - 1);
        if (close + 1 < rest.size()) {
            if (rest[close + 1] != ':') {
                return std::nullopt;
            }
            port = rest.substr(close + 2);
        }
    } else if (auto c = rest.find(':'); c != std::string_view::npos) {
        host = rest.substr(0, c);
        port = rest.substr(c + 1);
    }
    if (host.empty()) {
        return std::nullopt;
    }
    for (char c : host) {
        parts.host.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    if (!port.empty()) {
        int value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (ec != std::errc() || end != port.data() + port.size() || value <= 0 || value > 65535) {
            return std::nullopt;
        }
        parts.port = value;
    }
    return parts;
}

bool isLoopbackHost(std::string_view host) {
    if (host == "localhost") {
        return true;
    }
    // Only an address literal counts: a name is looked up, and whoever holds the name decides
    // where it leads, however much it looks like a loopback address ("127.0.0.1.example.com").
    // inet_pton takes exactly the literals the transport connects to without a look-up: four
    // decimal parts without leading zeros, or an IPv6 address without a zone.
    const std::string text(host);
    in_addr v4{};
    if (inet_pton(AF_INET, text.c_str(), &v4) == 1) {
        return reinterpret_cast<const unsigned char*>(&v4.s_addr)[0] == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, text.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

namespace {

// The IPv4 address of a numeric host in one to four parts, as inet_aton and libcurl read it:
// each part decimal, octal after a leading 0, or hexadecimal after 0x; the last part fills the
// bits the others leave. None for any other host.
std::optional<std::uint32_t> numericIpv4(std::string_view host) {
    std::uint64_t parts[4] = {};
    std::size_t count = 0;
    std::size_t at = 0;
    while (true) {
        if (count == 4 || at >= host.size() || !std::isdigit(static_cast<unsigned char>(host[at]))) {
            return std::nullopt;
        }
        int base = 10;
        if (host[at] == '0' && at + 1 < host.size() && (host[at + 1] == 'x' || host[at + 1] == 'X')) {
            base = 16;
            at += 2;
        } else if (host[at] == '0') {
            base = 8;
        }
        std::uint64_t value = 0;
        const char* first = host.data() + at;
        const char* end = host.data() + host.size();
        const char* stop = first;
        if (first != end && *first != '.') {
            auto [ptr, ec] = std::from_chars(first, end, value, base);
            if (ec != std::errc()) {
                return std::nullopt;
            }
            stop = ptr;
        } else if (base == 16) {
            return std::nullopt;  // "0x" with no digits
        }
        parts[count++] = value;
        at = static_cast<std::size_t>(stop - host.data());
        if (at == host.size()) {
            break;
        }
        if (host[at] != '.') {
            return std::nullopt;
        }
        ++at;
    }
    std::uint64_t address = 0;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        if (parts[i] > 255) {
            return std::nullopt;
        }
        address |= parts[i] << (24 - 8 * i);
    }
    const std::uint64_t lastBits = 32 - 8 * (count - 1);
    if (parts[count - 1] >> lastBits) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(address | parts[count - 1]);
}

}  // namespace

bool readsAsLoopback(std::string_view host) {
    if (isLoopbackHost(host)) {
        return true;
    }
    if (const auto v4 = numericIpv4(host)) {
        return (*v4 >> 24) == 127;
    }
    const std::string text(host);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) {
        return false;
    }
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

}  // namespace pf
