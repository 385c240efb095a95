// A second reader of http(s) addresses for tests, written from the URL Standard's parsing rules
// (as browsers, fetch and many HTTP libraries read addresses) and sharing no code with the
// client's reader: it finds the scheme, host and port an address leads to, alone or read
// against a base as a redirect's Location is. Only what decides where a request goes is read:
// special schemes (http, https), the authority and its host. A host name in Unicode, or with a
// label in "xn--", is written by ICU's UTS #46 as the standard asks (non-transitional, bidi and
// joiner rules checked, hyphens and lengths not), a library the client's reader does not use; every
// address the standard fails is none.
#pragma once

#include <arpa/inet.h>
#include <unicode/uidna.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pf::test {

// Where an address leads: its scheme, its host as the standard writes it (an IPv4 address in
// four decimal parts, an IPv6 one as inet_ntop writes it, without brackets; a name lower-cased)
// and its port (the scheme's own when none is written).
struct UrlStandardPlace {
    std::string scheme;
    std::string host;
    int port = 0;
    bool operator==(const UrlStandardPlace&) const = default;
};

namespace urlstandard {

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
inline int hexValue(char c) {
    if (isDigit(c)) {
        return c - '0';
    }
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') {
        return (c | 0x20) - 'a' + 10;
    }
    return -1;
}

// The IPv4 number parser: none on failure.
inline std::optional<std::uint64_t> ipv4Number(std::string_view part) {
    if (part.empty()) {
        return std::nullopt;
    }
    int radix = 10;
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    std::uint64_t value = 0;
    for (char c : part) {
        const int digit = hexValue(c);
        if (digit < 0 || digit >= radix) {
            return std::nullopt;
        }
        value = value * radix + digit;
        if (value > (1ull << 40)) {
            value = 1ull << 40;  // far past any address: fails below as a larger number would
        }
    }
    return value;
}

inline std::vector<std::string_view> labels(std::string_view host) {
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const auto dot = host.find('.', from);
        parts.push_back(
            host.substr(from, dot == std::string_view::npos ? std::string_view::npos : dot - from));
        if (dot == std::string_view::npos) {
            return parts;
        }
        from = dot + 1;
    }
}

inline bool endsInANumber(std::string_view host) {
    auto parts = labels(host);
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    const std::string_view last = parts.back();
    if (!last.empty() && last.find_first_not_of("0123456789") == std::string_view::npos) {
        return true;
    }
    return ipv4Number(last).has_value();
}

inline std::optional<std::string> ipv4(std::string_view host) {
    auto parts = labels(host);
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        const auto number = ipv4Number(part);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return std::nullopt;
        }
    }
    if (numbers.back() >= (1ull << (8 * (5 - numbers.size())))) {
        return std::nullopt;
    }
    std::uint64_t address = numbers.back();
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 255) + "." +
           std::to_string((address >> 8) & 255) + "." + std::to_string(address & 255);
}

// The IPv6 parser, its pieces written as inet_ntop writes them.
inline std::optional<std::string> ipv6(std::string_view input) {
    std::uint16_t address[8] = {};
    int pieceIndex = 0;
    int compress = -1;
    std::size_t p = 0;
    const auto c = [&](std::size_t at) { return at < input.size() ? input[at] : '\0'; };
    if (c(p) == ':') {
        if (c(p + 1) != ':') {
            return std::nullopt;
        }
        p += 2;
        compress = ++pieceIndex;
    }
    while (p < input.size()) {
        if (pieceIndex == 8) {
            return std::nullopt;
        }
        if (c(p) == ':') {
            if (compress != -1) {
                return std::nullopt;
            }
            ++p;
            compress = ++pieceIndex;
            continue;
        }
        int value = 0;
        int length = 0;
        while (length < 4 && p < input.size() && hexValue(c(p)) >= 0) {
            value = value * 16 + hexValue(c(p));
            ++p;
            ++length;
        }
        if (c(p) == '.') {
            if (length == 0 || pieceIndex > 6) {
                return std::nullopt;
            }
            p -= length;
            int numbersSeen = 0;
            while (p < input.size()) {
                int piece = -1;
                if (numbersSeen > 0) {
                    if (c(p) == '.' && numbersSeen < 4) {
                        ++p;
                    } else {
                        return std::nullopt;
                    }
                }
                if (!isDigit(c(p))) {
                    return std::nullopt;
                }
                while (isDigit(c(p))) {
                    const int number = c(p) - '0';
                    if (piece == -1) {
                        piece = number;
                    } else if (piece == 0) {
                        return std::nullopt;
                    } else {
                        piece = piece * 10 + number;
                    }
                    if (piece > 255) {
                        return std::nullopt;
                    }
                    ++p;
                }
                address[pieceIndex] = static_cast<std::uint16_t>(address[pieceIndex] * 0x100 + piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) {
                    ++pieceIndex;
                }
            }
            if (numbersSeen != 4) {
                return std::nullopt;
            }
            break;
        }
        if (c(p) == ':') {
            ++p;
            if (p == input.size()) {
                return std::nullopt;
            }
        } else if (p < input.size()) {
            return std::nullopt;
        }
        address[pieceIndex++] = static_cast<std::uint16_t>(value);
    }
    if (compress != -1) {
        int swaps = pieceIndex - compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return std::nullopt;
    }
    in6_addr bytes{};
    for (int i = 0; i < 8; ++i) {
        bytes.s6_addr[2 * i] = static_cast<std::uint8_t>(address[i] >> 8);
        bytes.s6_addr[2 * i + 1] = static_cast<std::uint8_t>(address[i] & 255);
    }
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &bytes, text, sizeof text);
    return std::string(text);
}

// "Domain to ASCII" with beStrict false: a domain in ASCII with no label in "xn--" as it is (the
// host parser lower-cases it), any other by UTS #46 ToASCII; none on failure.
inline std::optional<std::string> domainToAscii(const std::string& domain) {
    const bool ascii = std::all_of(domain.begin(), domain.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    bool punycode = false;
    for (std::string_view label : labels(domain)) {
        punycode = punycode || (label.size() >= 4 && (label[0] | 0x20) == 'x' && (label[1] | 0x20) == 'n' &&
                                label[2] == '-' && label[3] == '-');
    }
    if (ascii && !punycode) {
        return domain;
    }
    UErrorCode status = U_ZERO_ERROR;
    UIDNA* idna = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                      UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                  &status);
    if (U_FAILURE(status)) {
        return std::nullopt;
    }
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    char out[1024];
    const int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()),
                                                  out, sizeof out, &info, &status);
    uidna_close(idna);
    // CheckHyphens and VerifyDnsLength are false: those errors do not fail the host.
    const uint32_t ignored = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN |
                             UIDNA_ERROR_HYPHEN_3_4 | UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG |
                             UIDNA_ERROR_DOMAIN_NAME_TOO_LONG;
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0 || length <= 0) {
        return std::nullopt;
    }
    return std::string(out, static_cast<std::size_t>(length));
}

// The host parser for a special scheme; none on failure.
inline std::optional<std::string> host(std::string_view input) {
    if (input.starts_with('[')) {
        if (!input.ends_with(']')) {
            return std::nullopt;
        }
        return ipv6(input.substr(1, input.size() - 2));
    }
    std::string domain;
    for (std::size_t i = 0; i < input.size(); ++i) {
        if (input[i] == '%' && i + 2 < input.size() && hexValue(input[i + 1]) >= 0 &&
            hexValue(input[i + 2]) >= 0) {
            domain.push_back(static_cast<char>(hexValue(input[i + 1]) * 16 + hexValue(input[i + 2])));
            i += 2;
        } else {
            domain.push_back(input[i]);
        }
    }
    if (domain.empty()) {
        return std::nullopt;
    }
    if (const auto ascii = domainToAscii(domain)) {
        domain = *ascii;
    } else {
        return std::nullopt;
    }
    for (char& c : domain) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F ||
            std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos) {
            return std::nullopt;
        }
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c | 0x20);
        }
    }
    if (endsInANumber(domain)) {
        return ipv4(domain);
    }
    return domain;
}

// The authority after the slashes: user info up to its last '@', host, port; `input` ends at
// the first '/', '\', '?' or '#'.
inline std::optional<UrlStandardPlace> authority(const std::string& scheme, std::string_view input) {
    const auto end = input.find_first_of("/\\?#");
    std::string_view text = input.substr(0, end);
    if (const auto at = text.rfind('@'); at != std::string_view::npos) {
        text.remove_prefix(at + 1);
    }
    // The port follows the first ':' outside brackets.
    std::size_t colon = std::string_view::npos;
    bool inBrackets = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '[') {
            inBrackets = true;
        } else if (text[i] == ']') {
            inBrackets = false;
        } else if (text[i] == ':' && !inBrackets) {
            colon = i;
            break;
        }
    }
    const auto name = host(text.substr(0, colon));
    if (!name) {
        return std::nullopt;
    }
    int port = scheme == "https" ? 443 : 80;
    if (colon != std::string_view::npos && colon + 1 < text.size()) {
        std::uint64_t value = 0;
        for (char c : text.substr(colon + 1)) {
            if (!isDigit(c)) {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
            if (value > 65535) {
                return std::nullopt;
            }
        }
        port = static_cast<int>(value);
    }
    return UrlStandardPlace{scheme, *name, port};
}

}  // namespace urlstandard

// Where `input` leads, read alone (no base) or against `base` (the place and the scheme of the
// address it is read against); none when the standard fails it or it is no http(s) address.
inline std::optional<UrlStandardPlace> urlStandardPlace(std::string_view input,
                                                        const std::optional<UrlStandardPlace>& base = {}) {
    using namespace urlstandard;
    // Leading and trailing C0 controls and spaces go; tabs and line breaks go wherever they are.
    while (!input.empty() && static_cast<unsigned char>(input.front()) <= 0x20) {
        input.remove_prefix(1);
    }
    while (!input.empty() && static_cast<unsigned char>(input.back()) <= 0x20) {
        input.remove_suffix(1);
    }
    std::string text;
    for (char c : input) {
        if (c != '\t' && c != '\n' && c != '\r') {
            text.push_back(c);
        }
    }
    std::string scheme;
    std::size_t p = 0;
    if (!text.empty() && ((text[0] | 0x20) >= 'a' && (text[0] | 0x20) <= 'z')) {
        std::size_t i = 0;
        while (i < text.size() && (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '+' ||
                                   text[i] == '-' || text[i] == '.')) {
            ++i;
        }
        if (i < text.size() && text[i] == ':') {
            for (std::size_t k = 0; k < i; ++k) {
                scheme.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(text[k]))));
            }
            p = i + 1;
        }
    }
    const auto isSlash = [&](std::size_t at) {
        return at < text.size() && (text[at] == '/' || text[at] == '\\');
    };
    const auto skipSlashes = [&](std::size_t at) {
        while (isSlash(at)) {
            ++at;
        }
        return at;
    };
    if (!scheme.empty()) {
        if (scheme != "http" && scheme != "https") {
            return std::nullopt;
        }
        // The same special scheme as the base, not followed by "//": read relative to the base.
        if (!(base && base->scheme == scheme && !(text.substr(p).starts_with("//")))) {
            return authority(scheme, std::string_view(text).substr(skipSlashes(p)));
        }
    } else if (!base) {
        return std::nullopt;
    }
    // Relative: two slashes (of either kind) start an authority; anything else keeps the base's.
    if (isSlash(p) && isSlash(p + 1)) {
        return authority(base->scheme, std::string_view(text).substr(skipSlashes(p)));
    }
    return base;
}

}  // namespace pf::test
