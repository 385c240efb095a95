#include "platform/values/HttpUrlParts.hpp"

#include <arpa/inet.h>
#include <unicode/bytestream.h>
#include <unicode/idna.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/runtime/Json.hpp"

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

// The clause that says why UTS #46 refuses a name, by the first of its errors that the URL
// Standard counts (CheckHyphens and VerifyDnsLength off: hyphens where DNS would not have them,
// empty labels and lengths are no error).
std::optional<std::string> idnaRefusal(std::uint32_t errors) {
    const struct {
        std::uint32_t error;
        const char* clause;
    } clauses[] = {
        {UIDNA_ERROR_PUNYCODE, "a label in \"xn--\" that is not valid Punycode"},
        {UIDNA_ERROR_INVALID_ACE_LABEL,
         "a label in \"xn--\" whose Unicode form IDNA would not write so, or a character a label in "
         "\"xn--\" may not hold"},
        {UIDNA_ERROR_LABEL_HAS_DOT, "a label in \"xn--\" that decodes to a dot"},
        {UIDNA_ERROR_DISALLOWED, "a character that host names may not hold"},
        {UIDNA_ERROR_LEADING_COMBINING_MARK, "a label that starts with a combining mark"},
        {UIDNA_ERROR_CONTEXTJ,
         "a zero-width joiner or non-joiner (U+200D, U+200C) where its script does not allow one"},
        {UIDNA_ERROR_BIDI, "right-to-left letters mixed with others as host names may not mix them"},
    };
    for (const auto& c : clauses) {
        if (errors & c.error) {
            return std::string(c.clause);
        }
    }
    return std::nullopt;
}

// The IDNA mapping of the URL Standard: UTS #46 non-transitional, with the bidi and joiner rules
// checked, without the STD3 rules (CheckHyphens, UseSTD3ASCIIRules and VerifyDnsLength false).
// ICU's instance is immutable and may be shared between threads.
const icu::IDNA& urlStandardIdna() {
    static const std::unique_ptr<icu::IDNA> idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::IDNA> made(icu::IDNA::createUTS46Instance(
            UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ, status));
        if (U_FAILURE(status) || !made) {
            fatal(std::string("ICU has no UTS #46 mapping: ") + u_errorName(status));
        }
        return made;
    }();
    return *idna;
}

// True when a label of an ASCII name starts with "xn--" in any case: IDNA decodes and checks it.
bool hasPunycodeLabel(std::string_view name) {
    std::size_t from = 0;
    while (from <= name.size()) {
        const auto dot = std::min(name.find('.', from), name.size());
        const std::string_view label = name.substr(from, dot - from);
        if (label.size() >= 4 && lower(label[0]) == 'x' && lower(label[1]) == 'n' && label[2] == '-' &&
            label[3] == '-') {
            return true;
        }
        from = dot + 1;
    }
    return false;
}

// The ASCII form of a host name (UTF-8) as the URL Standard's host parser writes it: mapped by
// UTS #46 (capitals as small letters, "。" as a dot, invisible characters such as U+2060 and the
// soft hyphen left out, "ß" kept), each label outside ASCII written in Punycode. Or the clause that
// says why IDNA refuses it.
std::optional<std::string> idnaAscii(const std::string& name, std::string& why) {
    const std::string refusedName =
        "a host name that IDNA, the rules by which a name in Unicode is written in ASCII to be looked up, "
        "refuses: it has ";
    if (!isValidUtf8(name)) {
        why = refusedName + "bytes that are no UTF-8 text";
        return std::nullopt;
    }
    std::string ascii;
    icu::StringByteSink<std::string> sink(&ascii);
    icu::IDNAInfo info;
    UErrorCode status = U_ZERO_ERROR;
    urlStandardIdna().nameToASCII_UTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())),
                                       sink, info, status);
    if (U_FAILURE(status)) {
        why = refusedName + "what ICU cannot map (" + u_errorName(status) + ")";
        return std::nullopt;
    }
    if (auto clause = idnaRefusal(info.getErrors())) {
        why = refusedName + *clause;
        return std::nullopt;
    }
    return ascii;
}

// A refusal of a host that holds `c` when it is an ASCII character other than letters, digits,
// '.', '-' and '_'. `written` is the character as the address wrote it, when that is another (a
// no-break space that IDNA maps to a space), quoted as written.
std::optional<HttpUrlReading> refusedHostCharacter(char c, const std::string& written = {}) {
    if (static_cast<unsigned char>(c) >= 0x80 || isAsciiAlnum(c) || c == '.' || c == '-' || c == '_') {
        return std::nullopt;
    }
    return refused(UrlRefusal::readsOtherwise,
                   "\"" + (written.empty() ? std::string(1, c) : written) +
                       "\" in its host, which readers take each in its own way (a host is written with "
                       "letters, digits, \".\", \"-\" and \"_\")");
}

// The character of the name `name` (UTF-8) outside ASCII that IDNA writes as the ASCII character
// `c` (a no-break or an ideographic space as a space, a full-width solidus as "/"), as a line
// quotes it: one that shows nothing or a plain space escaped as an address is quoted
// ("\u00A0"), any other as it is. Empty when none does.
std::string writtenAs(const std::string& name, char c) {
    std::int32_t at = 0;
    const auto length = static_cast<std::int32_t>(name.size());
    while (at < length) {
        const std::int32_t start = at;
        UChar32 point = 0;
        U8_NEXT(name.data(), at, length, point);
        if (point < 0x80) {
            continue;
        }
        const std::string character =
            name.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start));
        std::string why;
        if (idnaAscii(character, why) != std::string(1, c)) {
            continue;
        }
        const bool invisible = u_hasBinaryProperty(point, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
                               u_charType(point) == U_FORMAT_CHAR || u_isUWhiteSpace(point);
        if (!invisible) {
            return character;
        }
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(point));
        return escape;
    }
    return {};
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
// UTF-8 ("b%C3%BCcher", which the URL Standard, libcurl and RFC 3986 read as "bücher"), or with a
// label in "xn--", is written in its IDNA ASCII form ("bücher.example" as "xn--bcher-kva.example",
// "i❤.ws" as "xn--i-7iq.ws"), the one name every reader looks up for it, and judged so.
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
    if (!unicode && !hasPunycodeLabel(name)) {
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
    // A character refused in the name IDNA wrote that the address did not hold is told as the
    // address wrote it.
    for (char c : *ascii) {
        if (name.find(c) == std::string::npos && refusedHostCharacter(c)) {
            if (const std::string written = writtenAs(name, c); !written.empty()) {
                return refusedHostCharacter(c, written);
            }
        }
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

bool isRefusedCharacter(unsigned char byte) {
    return byte <= 0x20 || byte == 0x7F || byte == '\\';
}

// `refusal` (of a space, a control character or a backslash in `url`, whose scheme is
// `schemeLength` bytes long) with where the first such character stands and, when every one stands
// after the host, the parts of the address with each written as "%XX".
HttpUrlReading withEscapedForm(HttpUrlReading refusal, std::string_view url, std::size_t schemeLength) {
    const std::size_t first = static_cast<std::size_t>(
        std::find_if(url.begin(), url.end(),
                     [](char c) { return isRefusedCharacter(static_cast<unsigned char>(c)); }) -
        url.begin());
    const std::size_t slashes = schemeLength + 1;
    if (url.substr(slashes, 2) != "//") {
        return refusal;
    }
    const std::size_t hostEnd = std::min(url.find_first_of("/?#", slashes + 2), url.size());
    if (first < hostEnd) {
        return refusal;
    }
    const std::size_t fragment = std::min(url.find('#', hostEnd), url.size());
    const std::size_t query = std::min(url.find('?', hostEnd), fragment);
    refusal.refusedIn = first >= fragment ? UrlSection::fragment
                        : first >= query  ? UrlSection::query
                                          : UrlSection::path;
    refusal.escapedAfterPath =
        std::any_of(url.begin() + static_cast<std::ptrdiff_t>(query), url.end(),
                    [](char c) { return isRefusedCharacter(static_cast<unsigned char>(c)); });
    const std::string escaped =
        std::string(url.substr(0, hostEnd)) + percentEscaped(url.substr(hostEnd), isRefusedCharacter);
    refusal.escaped = readHttpUrl(escaped).parts;
    return refusal;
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
        HttpUrlReading reading = refused(UrlRefusal::notHttp);
        reading.scheme = scheme;
        return reading;
    }
    if (auto refusal = refusedCharacters(url)) {
        return withEscapedForm(std::move(*refusal), url, scheme->size());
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

bool isIpAddress(std::string_view host) {
    return numericIpv4(host).has_value() || host.find(':') != std::string_view::npos;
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
