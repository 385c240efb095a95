#include "platform/values/HttpUrlParts.hpp"

#include <arpa/inet.h>
#include <idn2.h>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pf {

namespace {

// The IPv4 address of a numeric host in one to four parts, as inet_aton, libcurl and the URL
// Standard read it: each part decimal, octal after a leading 0, or hexadecimal after 0x; the last
// part fills the bits the others leave. None for any other host.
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

char lower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool isAsciiAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool isHexDigit(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

HttpUrlReading refused(UrlRefusal refusal, std::string why = {}) {
    return HttpUrlReading{std::nullopt, refusal, std::move(why)};
}

// True when the URL Standard takes `host` for an IPv4 address: its last label (before one final
// dot) is a decimal number or a hexadecimal one after "0x". Such a host is read as a number, or
// refused, by the URL Standard, while libcurl and RFC 3986 may look it up as a name.
bool endsInANumber(std::string_view host) {
    if (host.ends_with('.')) {
        host.remove_suffix(1);
    }
    const std::string_view last =
        host.substr(host.rfind('.') == std::string_view::npos ? 0 : host.rfind('.') + 1);
    if (last.empty()) {
        return false;
    }
    if (last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
        for (char c : last.substr(2)) {
            if (!isHexDigit(c)) {
                return false;
            }
        }
        return true;
    }
    return false;
}

// What a name needs, in plain words, by the code libidn2 refuses it with.
std::string idnaRefusal(int code) {
    switch (code) {
        case IDN2_ENCODING_ERROR:
            return "bytes that are no UTF-8 text";
        case IDN2_DISALLOWED:
        case IDN2_UNASSIGNED:
        case IDN2_INVALID_TRANSITIONAL:
        case IDN2_INVALID_NONTRANSITIONAL:
        case IDN2_ALABEL_ROUNDTRIP_FAILED:
            return "a character that host names may not hold, such as a symbol";
        case IDN2_2HYPHEN:
            return "a label with \"--\" as its third and fourth characters";
        case IDN2_HYPHEN_STARTEND:
            return "a label that starts or ends with \"-\"";
        case IDN2_LEADING_COMBINING:
            return "a label that starts with a combining mark";
        case IDN2_CONTEXTJ:
        case IDN2_CONTEXTJ_NO_RULE:
        case IDN2_CONTEXTO:
        case IDN2_CONTEXTO_NO_RULE:
            return "a joining or other contextual character where its script does not allow it";
        case IDN2_BIDI:
            return "right-to-left letters mixed with others as names may not mix them";
        case IDN2_TOO_BIG_LABEL:
            return "a label longer than 63 bytes in its ASCII form";
        case IDN2_TOO_BIG_DOMAIN:
            return "more than 255 bytes in its ASCII form";
        default:
            return idn2_strerror(code);
    }
}

// The ASCII form of a host name in Unicode (UTF-8), by IDNA as browsers write it (UTS #46,
// non-transitional: "ß" stays itself, capitals become small letters, "。" a dot), or the clause
// that says why IDNA refuses it.
std::optional<std::string> idnaAscii(const std::string& name, std::string& why) {
    char* ascii = nullptr;
    const int code =
        idn2_lookup_u8(reinterpret_cast<const std::uint8_t*>(name.c_str()),
                       reinterpret_cast<std::uint8_t**>(&ascii), IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
    if (code != IDN2_OK) {
        why =
            "a host name in Unicode that IDNA, the rules by which such a name is written in ASCII to be "
            "looked up, refuses: it has " +
            idnaRefusal(code) + " (libidn2: " + idn2_strerror(code) + ")";
        return std::nullopt;
    }
    std::string text(ascii);
    idn2_free(ascii);
    return text;
}

// A refusal of a host that holds `c` when it is an ASCII character other than letters, digits,
// '.', '-' and '_'.
std::optional<HttpUrlReading> refusedHostCharacter(char c) {
    if (static_cast<unsigned char>(c) >= 0x80 || isAsciiAlnum(c) || c == '.' || c == '-' || c == '_') {
        return std::nullopt;
    }
    return refused(UrlRefusal::readsOtherwise,
                   "\"" + std::string(1, c) +
                       "\" in its host, which readers take each in its own way (a host is written with "
                       "letters, digits, \".\", \"-\" and \"_\")");
}

// Takes a host name in ASCII into `parts`, lower-cased; a refusal when it holds a character other
// than letters, digits, '.', '-' and '_', or readers would take it otherwise.
std::optional<HttpUrlReading> readAsciiName(std::string_view name, UrlParts& parts) {
    for (char c : name) {
        if (auto refusal = refusedHostCharacter(c)) {
            return refusal;
        }
        parts.host.push_back(lower(c));
    }
    if (endsInANumber(parts.host) && (parts.host.ends_with('.') || !numericIpv4(parts.host))) {
        return refused(UrlRefusal::readsOtherwise,
                       "a host that ends in a number but is no IPv4 address that every reader takes alike: "
                       "some read it as an address, others look it up as a name");
    }
    return std::nullopt;
}

// Reads the host of an authority written without brackets into `parts`; a refusal when readers
// would take it otherwise. A name with letters outside ASCII, written as they are or escaped as
// UTF-8 ("b%C3%BCcher", which the URL Standard, libcurl and RFC 3986 read as "bücher"), is
// written in its IDNA ASCII form ("bücher.example" as "xn--bcher-kva.example"), the one name
// every reader looks up for it, and judged so.
std::optional<HttpUrlReading> readName(std::string_view host, UrlParts& parts) {
    if (host.empty()) {
        return refused(UrlRefusal::unreadable);
    }
    // The name with its escapes of bytes outside ASCII decoded.
    std::string name;
    bool unicode = false;
    for (std::size_t at = 0; at < host.size(); ++at) {
        if (host[at] != '%') {
            if (auto refusal = refusedHostCharacter(host[at])) {
                return refusal;
            }
            name.push_back(host[at]);
            unicode = unicode || static_cast<unsigned char>(host[at]) >= 0x80;
            continue;
        }
        std::uint8_t value = 0;
        if (at + 2 < host.size() && isHexDigit(host[at + 1]) && isHexDigit(host[at + 2])) {
            std::from_chars(host.data() + at + 1, host.data() + at + 3, value, 16);
        }
        if (value < 0x80) {
            // An escape of an ASCII character, or none at all: some readers decode it and others
            // look the name up as it is written.
            return refused(UrlRefusal::readsOtherwise,
                           "a percent sign in its host, which some readers decode and others keep");
        }
        name.push_back(static_cast<char>(value));
        at += 2;
        unicode = true;
    }
    if (!unicode) {
        return readAsciiName(name, parts);
    }
    std::string why;
    const auto ascii = idnaAscii(name, why);
    if (!ascii) {
        return refused(UrlRefusal::readsOtherwise, std::move(why));
    }
    if (ascii->empty()) {
        return refused(UrlRefusal::unreadable);
    }
    return readAsciiName(*ascii, parts);
}

// Reads an IPv6 host written in brackets (without them) into `parts`: an IPv6 address, maybe
// with a zone after "%25" of letters, digits, '.', '-', '_' and '~'.
bool readIpv6(std::string_view inside, UrlParts& parts) {
    std::string_view address = inside;
    std::string_view zone;
    if (const auto percent = inside.find('%'); percent != std::string_view::npos) {
        address = inside.substr(0, percent);
        if (!inside.substr(percent).starts_with("%25")) {
            return false;
        }
        zone = inside.substr(percent + 3);
        if (zone.empty()) {
            return false;
        }
        for (char c : zone) {
            if (!isAsciiAlnum(c) && c != '.' && c != '-' && c != '_' && c != '~') {
                return false;
            }
        }
    }
    const std::string text(address);
    in6_addr v6{};
    if (inet_pton(AF_INET6, text.c_str(), &v6) != 1) {
        return false;
    }
    for (char c : address) {
        parts.host.push_back(lower(c));
    }
    if (!zone.empty()) {
        parts.host += "%25";
        parts.host += zone;
    }
    return true;
}

// The path and query as written back: every byte outside ASCII, and each character that readers
// escape each their own way, as "%XX".
std::string writtenPathAndQuery(std::string_view text) {
    return percentEscaped(text, [](unsigned char byte) {
        return byte >= 0x80 || byte == '"' || byte == '<' || byte == '>' || byte == '`' || byte == '{' ||
               byte == '}' || byte == '|' || byte == '^';
    });
}

// The scheme of an address ("https" of "HTTPS://…"), lower-cased; none when it has none.
std::optional<std::string> schemeOf(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0]))) {
        return std::nullopt;
    }
    std::string scheme;
    for (char c : text.substr(0, colon)) {
        if (!isAsciiAlnum(c) && c != '+' && c != '-' && c != '.') {
            return std::nullopt;
        }
        scheme.push_back(lower(c));
    }
    return scheme;
}

// Refuses a text that readers would cut, join or end otherwise: a space or a control character
// (which the URL Standard drops, or strips at the ends, and others keep or refuse), or a backslash
// (which the URL Standard takes for a slash, ending the host, and others for a character of the
// user info or the path).
std::optional<HttpUrlReading> refusedCharacters(std::string_view text) {
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F) {
            return refused(UrlRefusal::readsOtherwise,
                           "a space or a control character (a tab, a line break), which some readers drop "
                           "and others keep");
        }
        if (c == '\\') {
            return refused(UrlRefusal::readsOtherwise,
                           "a backslash, which some readers take for a slash that ends the host and others "
                           "for a character of the user info or the path");
        }
    }
    return std::nullopt;
}

}  // namespace

int UrlParts::portOrDefault() const {
    return port > 0 ? port : (scheme == "https" ? 443 : 80);
}

namespace {
// "scheme://host" of an address's parts, an IPv6 host in brackets.
std::string schemeAndHost(const UrlParts& parts) {
    const bool bracketed = parts.host.find(':') != std::string::npos;
    return parts.scheme + "://" + (bracketed ? "[" + parts.host + "]" : parts.host);
}
}  // namespace

std::string UrlParts::origin() const {
    return schemeAndHost(*this) + ":" + std::to_string(portOrDefault());
}

std::string UrlParts::address() const {
    std::string text = schemeAndHost(*this);
    if (port > 0) {
        text += ":" + std::to_string(port);
    }
    return text + pathAndQuery;
}

HttpUrlReading readHttpUrl(std::string_view url) {
    const auto scheme = schemeOf(url);
    if (!scheme || (*scheme != "http" && *scheme != "https")) {
        return refused(UrlRefusal::notHttp);
    }
    if (auto refusal = refusedCharacters(url)) {
        return *refusal;
    }
    std::string_view rest = url.substr(scheme->size() + 1);
    if (!rest.starts_with("//")) {
        return refused(UrlRefusal::unreadable);
    }
    rest.remove_prefix(2);
    rest = rest.substr(0, rest.find('#'));
    const auto authorityEnd = std::min(rest.find_first_of("/?"), rest.size());
    std::string_view authority = rest.substr(0, authorityEnd);
    UrlParts parts;
    parts.scheme = *scheme;
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        parts.userInfo = std::string(authority.substr(0, at));
        authority.remove_prefix(at + 1);
    }
    std::string_view port;
    if (authority.starts_with('[')) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || !readIpv6(authority.substr(1, close - 1), parts)) {
            return refused(UrlRefusal::unreadable);
        }
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') {
                return refused(UrlRefusal::unreadable);
            }
            port = authority.substr(close + 2);
        }
    } else {
        const auto colon = authority.find(':');
        if (auto refusal = readName(authority.substr(0, colon), parts)) {
            return *refusal;
        }
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
        }
    }
    if (!port.empty()) {
        int value = 0;
        auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (!std::isdigit(static_cast<unsigned char>(port[0])) || ec != std::errc() ||
            end != port.data() + port.size() || value <= 0 || value > 65535) {
            return refused(UrlRefusal::unreadable);
        }
        parts.port = value;
    }
    parts.pathAndQuery = writtenPathAndQuery(rest.substr(authorityEnd));
    return HttpUrlReading{std::move(parts), UrlRefusal::notHttp, {}};
}

HttpUrlReading resolveHttpUrl(const UrlParts& base, std::string_view reference) {
    if (schemeOf(reference)) {
        return readHttpUrl(reference);
    }
    // Each form of relative reference is made absolute by its own part of the base; what the
    // reference holds is then read as any address, its characters included.
    const std::string authority = UrlParts{base.scheme, base.host, base.port, std::nullopt, ""}.address();
    const std::string_view pathAndQuery = base.pathAndQuery;
    const std::string_view path = pathAndQuery.substr(0, pathAndQuery.find('?'));
    std::string absolute;
    if (reference.starts_with("//")) {
        absolute = base.scheme + ":" + std::string(reference);
    } else if (reference.starts_with('/')) {
        absolute = authority + std::string(reference);
    } else if (reference.starts_with('?')) {
        absolute = authority + std::string(path) + std::string(reference);
    } else if (reference.starts_with('#') || reference.empty()) {
        absolute = authority + std::string(pathAndQuery);
    } else {
        const auto slash = path.rfind('/');
        absolute =
            authority +
            (slash == std::string_view::npos ? std::string("/") : std::string(path.substr(0, slash + 1))) +
            std::string(reference);
    }
    return readHttpUrl(absolute);
}

std::optional<UrlParts> httpUrlParts(std::string_view url) {
    return readHttpUrl(url).parts;
}

std::optional<Url> webAddress(std::string_view text) {
    if (auto url = Url::parse(text)) {
        return url;
    }
    const auto parts = httpUrlParts(text);
    if (!parts) {
        return std::nullopt;
    }
    std::string written = parts->address();
    if (parts->userInfo) {
        written.insert(parts->scheme.size() + 3, *parts->userInfo + "@");
    }
    return Url::parse(written);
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

namespace {
std::string dottedIpv4(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// The address of this machine that a connection to an IPv4 address reaches: one in 127.0.0.0/8
// itself, 0.0.0.0 (which the system connects to itself) 127.0.0.1; none for any other.
std::vector<std::string> ipv4ThisMachine(std::uint32_t address) {
    if ((address >> 24) == 127) {
        return {dottedIpv4(address)};
    }
    return address == 0 ? std::vector<std::string>{"127.0.0.1"} : std::vector<std::string>{};
}
}  // namespace

std::vector<std::string> thisMachineAddresses(std::string_view host) {
    if (const auto v4 = numericIpv4(host)) {
        return ipv4ThisMachine(*v4);
    }
    std::string_view name = host;
    if (name.ends_with('.')) {
        name.remove_suffix(1);
    }
    if (name == "localhost" || name.ends_with(".localhost")) {
        return {"127.0.0.1", "::1"};
    }
    // An IPv6 address, its zone left out: the zone names the interface, and the loopback address
    // is this machine's on every one.
    const std::string address(host.substr(0, host.find('%')));
    in6_addr v6{};
    if (inet_pton(AF_INET6, address.c_str(), &v6) != 1) {
        return {};
    }
    if (IN6_IS_ADDR_LOOPBACK(&v6) || IN6_IS_ADDR_UNSPECIFIED(&v6)) {
        return {"::1"};
    }
    if (IN6_IS_ADDR_V4MAPPED(&v6)) {
        return ipv4ThisMachine(static_cast<std::uint32_t>(v6.s6_addr[12]) << 24 |
                               static_cast<std::uint32_t>(v6.s6_addr[13]) << 16 |
                               static_cast<std::uint32_t>(v6.s6_addr[14]) << 8 | v6.s6_addr[15]);
    }
    return {};
}

bool reachesThisMachine(std::string_view host) {
    return !thisMachineAddresses(host).empty();
}

}  // namespace pf
