#include "platform/runtime/Excerpt.hpp"

#include <algorithm>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include "platform/runtime/Utf8.hpp"

namespace pf {

namespace {

constexpr std::string_view kCutMark = "…";

// One character of the text as an excerpt shows it.
struct Shown {
    std::size_t bytes = 0;  // of the text it stands for
    std::string text;       // empty: the text's own bytes, shown as they are
    std::size_t width = 1;  // characters shown
};

std::string hex(unsigned value, int digits) {
    static const char* kHex = "0123456789ABCDEF";
    std::string out;
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) {
        out.push_back(kHex[(value >> shift) & 0xF]);
    }
    return out;
}

// The characters that a viewer applying the Unicode bidirectional algorithm or line breaking
// acts on although they show nothing: the bidi embeddings, overrides and isolates, the marks
// (left-to-right, right-to-left, Arabic letter), and the line and paragraph separators. Left raw,
// they could reorder the rest of a line or start a new one.
bool reordersOrBreaksLines(unsigned codePoint) {
    return codePoint == 0x061C || codePoint == 0x200E || codePoint == 0x200F ||
           (codePoint >= 0x2028 && codePoint <= 0x2029) || (codePoint >= 0x202A && codePoint <= 0x202E) ||
           (codePoint >= 0x2066 && codePoint <= 0x2069);
}

Shown escaped(std::size_t bytes, std::string text) {
    const std::size_t width = text.size();
    return {bytes, std::move(text), width};
}

Shown shownAt(std::string_view text, std::size_t at) {
    const std::size_t length = utf8SequenceLength(text, at);
    const auto first = static_cast<unsigned char>(text[at]);
    if (length == 0) {
        return escaped(1, "\\x" + hex(first, 2));
    }
    unsigned codePoint = first;
    if (length == 2) {
        codePoint = ((first & 0x1Fu) << 6) | (static_cast<unsigned char>(text[at + 1]) & 0x3Fu);
    } else if (length == 3) {
        codePoint = ((first & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[at + 1]) & 0x3Fu) << 6) |
                    (static_cast<unsigned char>(text[at + 2]) & 0x3Fu);
    } else if (length > 3) {
        return {length, {}, 1};
    }
    switch (codePoint) {
        case '\n':
            return escaped(1, "\\n");
        case '\r':
            return escaped(1, "\\r");
        case '\t':
            return escaped(1, "\\t");
        default:
            break;
    }
    if (codePoint < 0x20 || (codePoint >= 0x7F && codePoint <= 0x9F) || reordersOrBreaksLines(codePoint)) {
        return escaped(length, "\\u" + hex(codePoint, 4));
    }
    return {length, {}, 1};
}

void append(std::string& out, std::string_view text, std::size_t at, const Shown& shown) {
    if (shown.text.empty()) {
        out.append(text.substr(at, shown.bytes));
    } else {
        out += shown.text;
    }
}

std::string excerptOfStart(std::string_view text, std::size_t maxLength) {
    std::string out;
    std::size_t width = 0;
    // The length of `out` where the cut goes if the text turns out too long: the last point at
    // which the mark still fits.
    std::size_t cut = 0;
    for (std::size_t at = 0; at < text.size();) {
        const Shown shown = shownAt(text, at);
        if (width + shown.width > maxLength) {
            out.resize(cut);
            out += kCutMark;
            return out;
        }
        append(out, text, at, shown);
        width += shown.width;
        if (width < maxLength) {
            cut = out.size();
        }
        at += shown.bytes;
    }
    return out;
}

std::string excerptOfEnd(std::string_view text, std::size_t maxLength) {
    // A character takes at most 4 bytes and shows at least one character, so the last
    // 4 × maxLength bytes (and the 3 before them, to reach a character's first byte) hold more
    // than the excerpt can show.
    const std::size_t window = 4 * maxLength + 3;
    std::size_t start = text.size() > window ? text.size() - window : 0;
    for (int skipped = 0;
         start > 0 && skipped < 3 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80; ++skipped) {
        ++start;
    }
    std::vector<std::pair<std::size_t, Shown>> characters;
    std::size_t total = 0;
    for (std::size_t at = start; at < text.size();) {
        Shown shown = shownAt(text, at);
        total += shown.width;
        const std::size_t bytes = shown.bytes;
        characters.emplace_back(at, std::move(shown));
        at += bytes;
    }
    std::string out;
    if (start == 0 && total <= maxLength) {
        for (const auto& [at, shown] : characters) {
            append(out, text, at, shown);
        }
        return out;
    }
    std::size_t width = 0;
    auto first = characters.end();
    while (first != characters.begin() && width + std::prev(first)->second.width < maxLength) {
        --first;
        width += first->second.width;
    }
    out += kCutMark;
    for (auto it = first; it != characters.end(); ++it) {
        append(out, text, it->first, it->second);
    }
    return out;
}

}  // namespace

std::string excerpt(std::string_view text, ExcerptKeeps keeps, std::size_t maxLength) {
    maxLength = std::max<std::size_t>(maxLength, 1);
    return keeps == ExcerptKeeps::start ? excerptOfStart(text, maxLength) : excerptOfEnd(text, maxLength);
}

std::string quotedExcerpt(std::string_view text) {
    return "\"" + excerpt(text) + "\"";
}

std::string printable(std::string_view text) {
    return excerptOfStart(text, std::numeric_limits<std::size_t>::max());
}

std::string quotedPrintable(std::string_view text) {
    std::string marked;
    marked.reserve(text.size() + 2);
    for (const char c : text) {
        if (c == '"' || c == '\\') {
            marked += '\\';
        }
        marked += c;
    }
    return "\"" + printable(marked) + "\"";
}

std::string asSentence(std::string text) {
    if (!text.empty() && !text.ends_with('.') && !text.ends_with('!') && !text.ends_with('?')) {
        text += '.';
    }
    return text;
}

std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

}  // namespace pf
