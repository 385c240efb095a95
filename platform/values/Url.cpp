#include "platform/values/Url.hpp"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"

namespace pf {

namespace {

bool isAlpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool urlIsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool isHex(char c) {
    return urlIsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
int hexValue(char c) {
    if (urlIsDigit(c)) {
        return c - '0';
    }
    return (c | 0x20) - 'a' + 10;
}
bool isUnreserved(char c) {
    return isAlpha(c) || urlIsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}
bool isSubDelim(char c) {
    switch (c) {
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '=':
            return true;
        default:
            return false;
    }
}

// True when every character of `s` is one of `allowed` or part of a valid "%XX" escape.
template <class Pred>
bool allCharsOrEscapes(std::string_view s, Pred allowed) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) {
                return false;
            }
            i += 2;
        } else if (!allowed(c)) {
            return false;
        }
    }
    return true;
}

bool isPchar(char c) {
    return isUnreserved(c) || isSubDelim(c) || c == ':' || c == '@';
}

bool isDecOctet(std::string_view s) {
    if (s.empty() || s.size() > 3) {
        return false;
    }
    for (char c : s) {
        if (!urlIsDigit(c)) {
            return false;
        }
    }
    if (s.size() > 1 && s[0] == '0') {
        return false;
    }
    int value = 0;
    for (char c : s) {
        value = value * 10 + (c - '0');
    }
    return value <= 255;
}

bool isIpv4(std::string_view s) {
    for (int part = 0; part < 4; ++part) {
        std::size_t dot = s.find('.');
        if (part < 3) {
            if (dot == std::string_view::npos || !isDecOctet(s.substr(0, dot))) {
                return false;
            }
            s.remove_prefix(dot + 1);
        } else if (dot != std::string_view::npos || !isDecOctet(s)) {
            return false;
        }
    }
    return true;
}

// Counts the 16-bit pieces of one side of an IPv6 address; false on a malformed piece.
// An IPv4 address may end the last side and counts as two pieces.
bool countIpv6Pieces(std::string_view s, bool allowIpv4Tail, int& count) {
    count = 0;
    if (s.empty()) {
        return true;
    }
    while (true) {
        std::size_t colon = s.find(':');
        std::string_view piece = s.substr(0, colon);
        if (colon == std::string_view::npos && allowIpv4Tail && piece.find('.') != std::string_view::npos) {
            if (!isIpv4(piece)) {
                return false;
            }
            count += 2;
            return true;
        }
        if (piece.empty() || piece.size() > 4) {
            return false;
        }
        for (char c : piece) {
            if (!isHex(c)) {
                return false;
            }
        }
        ++count;
        if (colon == std::string_view::npos) {
            return true;
        }
        s.remove_prefix(colon + 1);
    }
}

bool isIpv6(std::string_view s) {
    std::size_t gap = s.find("::");
    if (gap == std::string_view::npos) {
        int count = 0;
        return countIpv6Pieces(s, true, count) && count == 8;
    }
    if (s.find("::", gap + 1) != std::string_view::npos) {
        return false;
    }
    int left = 0;
    int right = 0;
    return countIpv6Pieces(s.substr(0, gap), false, left) &&
           countIpv6Pieces(s.substr(gap + 2), true, right) && left + right <= 7;
}

bool isIpvFuture(std::string_view s) {
    if (s.size() < 4 || (s[0] != 'v' && s[0] != 'V')) {
        return false;
    }
    std::size_t dot = s.find('.', 1);
    if (dot == std::string_view::npos || dot == 1 || dot + 1 == s.size()) {
        return false;
    }
    for (std::size_t i = 1; i < dot; ++i) {
        if (!isHex(s[i])) {
            return false;
        }
    }
    for (std::size_t i = dot + 1; i < s.size(); ++i) {
        if (!isUnreserved(s[i]) && !isSubDelim(s[i]) && s[i] != ':') {
            return false;
        }
    }
    return true;
}

// The percent-decoded text when it is valid UTF-8, else the text as written.
std::string decodedOrAsWritten(std::string_view s) {
    std::string decoded = percentDecode(s);
    return isValidUtf8(decoded) ? decoded : std::string(s);
}

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The length of the scheme and its ":" that `text` starts with ("https:"), 0 when it has none.
std::size_t schemeLength(std::string_view text) {
    if (text.empty() || !isAlpha(text[0])) {
        return 0;
    }
    for (std::size_t at = 1; at < text.size(); ++at) {
        const char c = text[at];
        if (c == ':') {
            return at + 1;
        }
        if (!isAlpha(c) && !urlIsDigit(c) && c != '+' && c != '-' && c != '.') {
            return 0;
        }
    }
    return 0;
}

// The first `kept` characters of `text`, then what follows the last "@" after them (all of it
// when there is none): user info, which ends at its last "@", left out.
std::string keptThenAfterLastAt(std::string_view text, std::size_t kept) {
    std::string_view rest = text.substr(kept);
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    return std::string(text.substr(0, kept)) + std::string(rest);
}

bool isSlash(char c) {
    return c == '/' || c == '\\';
}

bool isWebScheme(std::string_view scheme) {
    return equalsIgnoringAsciiCase(scheme, "http") || equalsIgnoringAsciiCase(scheme, "https");
}

// The length of the scheme and its ":" that `text` starts with, when a reader takes it as a scheme:
// a web scheme ("https:", with or without slashes after it) or one that a slash follows
// ("file:/", "ftp://"). 0 otherwise: a reader takes "admin:s3cret@host/a" (or "mailto:a@b") as
// user info before a host, as libcurl reads an address whose scheme no slash follows.
std::size_t readSchemeLength(std::string_view text) {
    const std::size_t length = schemeLength(text);
    if (length == 0) {
        return 0;
    }
    const bool web = isWebScheme(text.substr(0, length - 1));
    return web || (length < text.size() && isSlash(text[length])) ? length : 0;
}

// `text` read as an address without a scheme: its first segment (up to its first slash) up to
// its last "@" is user info, left out ("admin:s3cret@[::1]:8080/a@b" reads "[::1]:8080/a@b").
std::string leadingUserInfoLeftOut(std::string_view text) {
    const std::size_t segment = std::min(text.find_first_of("/\\"), text.size());
    return keptThenAfterLastAt(text.substr(0, segment), 0) + std::string(text.substr(segment));
}

// `text` without what could be user info: after a scheme that a reader takes as one (see
// readSchemeLength()) and the slashes that follow it (one, two or none: "https:/user:pw@host"),
// everything up to its last "@", wherever it stands. Without such a scheme, what a reader takes
// as the user info of an address without one (see leadingUserInfoLeftOut()), and then, after
// the first "//" of what is left ("://user:pw@host"), everything up to its last "@".
std::string withoutUserInfo(std::string_view text) {
    if (std::size_t kept = readSchemeLength(text); kept != 0) {
        while (kept < text.size() && isSlash(text[kept])) {
            ++kept;
        }
        return keptThenAfterLastAt(text, kept);
    }
    const std::string rest = leadingUserInfoLeftOut(text);
    const auto slashes = rest.find("//");
    return slashes == std::string::npos ? rest : keptThenAfterLastAt(rest, slashes + 2);
}

// A path without what could be user info: after its leading slashes, everything up to its last
// "@" ("/user:pw@host/a" reads "/host/a").
std::string pathWithoutUserInfo(std::string_view path) {
    return keptThenAfterLastAt(path, std::min(path.find_first_not_of('/'), path.size()));
}

}  // namespace

std::string percentDecode(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size() && isHex(s[i + 1]) && isHex(s[i + 2])) {
            out += static_cast<char>(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

std::string percentEscaped(std::string_view text, bool (*escaped)(unsigned char byte)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (escaped(byte)) {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::optional<Url> Url::parse(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    Url url;
    url.m_text = std::string(text);
    std::string_view rest = text;

    // Scheme: letters, digits, '+', '-', '.' before the first ':', starting with a letter.
    // A ':' in the first segment of a reference without a scheme is not allowed.
    std::size_t colon = rest.find_first_of(":/?#");
    if (colon != std::string_view::npos && rest[colon] == ':') {
        std::string_view scheme = rest.substr(0, colon);
        if (scheme.empty() || !isAlpha(scheme[0])) {
            return std::nullopt;
        }
        for (char c : scheme) {
            if (!isAlpha(c) && !urlIsDigit(c) && c != '+' && c != '-' && c != '.') {
                return std::nullopt;
            }
        }
        url.m_scheme = std::string(scheme);
        rest.remove_prefix(colon + 1);
    }

    if (std::size_t hash = rest.find('#'); hash != std::string_view::npos) {
        std::string_view fragment = rest.substr(hash + 1);
        if (!allCharsOrEscapes(fragment, [](char c) { return isPchar(c) || c == '/' || c == '?'; })) {
            return std::nullopt;
        }
        url.m_fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (std::size_t question = rest.find('?'); question != std::string_view::npos) {
        std::string_view query = rest.substr(question + 1);
        if (!allCharsOrEscapes(query, [](char c) { return isPchar(c) || c == '/' || c == '?'; })) {
            return std::nullopt;
        }
        url.m_query = std::string(query);
        rest = rest.substr(0, question);
    }

    if (rest.substr(0, 2) == "//") {
        rest.remove_prefix(2);
        std::size_t slash = rest.find('/');
        std::string_view authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        url.m_authority = std::string(authority);

        std::string_view hostPort = authority;
        if (std::size_t at = authority.find('@'); at != std::string_view::npos) {
            std::string_view userinfo = authority.substr(0, at);
            if (!allCharsOrEscapes(userinfo,
                                   [](char c) { return isUnreserved(c) || isSubDelim(c) || c == ':'; })) {
                return std::nullopt;
            }
            hostPort = authority.substr(at + 1);
        }
        std::string_view port;
        if (!hostPort.empty() && hostPort[0] == '[') {
            std::size_t close = hostPort.find(']');
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            std::string_view literal = hostPort.substr(1, close - 1);
            if (!isIpv6(literal) && !isIpvFuture(literal)) {
                return std::nullopt;
            }
            url.m_host = std::string(literal);
            url.m_hostIsLiteral = true;
            std::string_view after = hostPort.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':') {
                    return std::nullopt;
                }
                port = after.substr(1);
            }
        } else {
            std::size_t portColon = hostPort.find(':');
            std::string_view host = hostPort.substr(0, portColon);
            if (!allCharsOrEscapes(host, [](char c) { return isUnreserved(c) || isSubDelim(c); })) {
                return std::nullopt;
            }
            url.m_host = std::string(host);
            if (portColon != std::string_view::npos) {
                port = hostPort.substr(portColon + 1);
            }
        }
        for (char c : port) {
            if (!urlIsDigit(c)) {
                return std::nullopt;
            }
        }
    }

    if (!allCharsOrEscapes(rest, [](char c) { return isPchar(c) || c == '/'; })) {
        return std::nullopt;
    }
    url.m_path = std::string(rest);
    return url;
}

Result<Url> Url::fileURL(std::string_view path) {
    std::filesystem::path p(path);
    if (p.is_relative()) {
        std::error_code ec;
        auto current = std::filesystem::current_path(ec);
        if (ec) {
            return Error{kFileErrorDomain, ec.value(),
                         "no file URL for the relative path " + quotedExcerpt(path) +
                             ": the current folder cannot be read: " + ec.message()};
        }
        p = current / p;
    }
    std::string absolute = p.string();
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string text = "file://";
    for (char c : absolute) {
        if (c == '/' || isPchar(c)) {
            text += c;
        } else {
            auto byte = static_cast<unsigned char>(c);
            text += '%';
            text += kHex[byte >> 4];
            text += kHex[byte & 15];
        }
    }
    auto url = parse(text);
    if (!url) {
        fatal("file URL not well-formed: " + text);
    }
    return *std::move(url);
}

std::optional<std::string> Url::host() const {
    if (!m_authority || m_host.empty()) {
        return std::nullopt;
    }
    return m_hostIsLiteral ? m_host : decodedOrAsWritten(m_host);
}

std::string Url::path() const {
    std::string decoded = decodedOrAsWritten(m_path);
    if (decoded.size() > 1 && decoded.back() == '/') {
        decoded.pop_back();
    }
    return decoded;
}

bool Url::isHttpOrHttps() const {
    return m_scheme && isWebScheme(*m_scheme);
}

namespace {

// `text` with each character that shows nothing, or shows as a plain space, written as "\u2060":
// the invisible characters (default ignorables, such as U+2060 and U+200B, and other format
// characters) and the spaces outside ASCII, so that a host such as "local\u2060host" does not read
// as another. Bytes that are no UTF-8 are left to the excerpt.
std::string invisibleEscaped(std::string_view text) {
    std::string shown;
    std::int32_t at = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (at < length) {
        const std::int32_t start = at;
        UChar32 c = 0;
        U8_NEXT(text.data(), at, length, c);
        const bool invisible = c >= 0x80 && (u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT) ||
                                             u_charType(c) == U_FORMAT_CHAR || u_isUWhiteSpace(c));
        if (!invisible) {
            shown.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
            continue;
        }
        char escape[16];
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
        shown += escape;
    }
    return shown;
}

}  // namespace

std::string addressExcerpt(std::string_view address, std::size_t maxLength) {
    std::string shown;
    if (auto url = Url::parse(address)) {
        // A URI reference: its parts as written, less the user info, query and fragment.
        if (url->scheme()) {
            shown = *url->scheme() + ':';
        }
        if (const auto& authority = url->authority()) {
            const auto at = authority->rfind('@');
            shown += "//" + (at == std::string::npos ? *authority : authority->substr(at + 1));
            // Without a host name ("https:///user:pw@host/a", "https://@/user:pw@host/a"), a reader
            // that takes the slashes as one finds the host, and the user info, in the path.
            shown += url->host() ? url->encodedPath() : pathWithoutUserInfo(url->encodedPath());
        } else if (url->scheme() && (url->isHttpOrHttps() || url->encodedPath().starts_with('/'))) {
            // A web address that lost a slash ("https:/user:pw@host/a") keeps its user info in its
            // path: it is left out as from text that is no address.
            shown = withoutUserInfo(shown + url->encodedPath());
        } else {
            // A relative reference, or one whose scheme no slash follows, is what a reader takes
            // for an address without a scheme: "admin:s3cret@host/a" is user info before a host.
            shown = leadingUserInfoLeftOut(shown + url->encodedPath());
        }
    } else {
        // Any other text: what could be user info goes first, then what could be a query or a
        // fragment.
        const std::string rest = withoutUserInfo(address);
        shown = rest.substr(0, rest.find_first_of("?#"));
    }
    return excerpt(invisibleEscaped(shown), ExcerptKeeps::start, maxLength);
}

}  // namespace pf
