// How a bot text is split into literal text and placeholders ("<name>"), which the engine fills
// from the conversation's bot context before the bubble reads the text, and the bound on a
// filled text. Pure functions over text; usable from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace ov {

// The most bytes a bot message's filled text holds: a longer one is cut at this size (on a
// character boundary). A few placeholders of a large value would otherwise multiply it into a
// message of hundreds of megabytes.
inline constexpr std::size_t kLongestFilledText = std::size_t{1} << 20;

// Calls `literal(text)` for each run of literal text and `placeholder(name)` for each
// placeholder, in the order they come, with `name` the text between '<' and the next '>'. A
// '<' followed by another '<' before any '>' is literal ("<a <b>" holds the placeholder "b"), as
// is a '<' with no '>' after it. Either callback returns false to stop the scan.
template <class Literal, class Placeholder>
void forEachTextPiece(std::string_view text, Literal literal, Placeholder placeholder) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('<', at);
        if (open == std::string_view::npos) {
            literal(text.substr(at));
            return;
        }
        const std::size_t close = text.find('>', open + 1);
        if (close == std::string_view::npos) {
            literal(text.substr(at));
            return;
        }
        const std::size_t nextOpen = text.find('<', open + 1);
        if (nextOpen < close) {
            if (!literal(text.substr(at, nextOpen - at))) {
                return;
            }
            at = nextOpen;
            continue;
        }
        if (open > at && !literal(text.substr(at, open - at))) {
            return;
        }
        if (!placeholder(text.substr(open + 1, close - open - 1))) {
            return;
        }
        at = close + 1;
    }
}

// Which value of a bot-context entry a placeholder shows.
enum class PlaceholderValue {
    // The entry's "formattedValue" when it has a text there (the titles of the chosen options, a
    // date as it was shown), else its raw value.
    shown,
    // The entry's "value": what the chosen options answer, a date's milliseconds.
    raw,
};

// The entry a placeholder reads and which of its values it shows.
struct PlaceholderReading {
    std::string_view key;
    PlaceholderValue value;
};

// What the placeholder `name` shows, with `has(key)` true when the bot context has an entry
// under `key`: "<k.value>" shows the raw value of the entry "k" when there is one; any other
// placeholder, and "<k.value>" without an entry "k", shows the shown value of the entry named by
// the whole name. None when the context has no such entry: the placeholder stays as written.
// The engine fills texts by this rule, and the registration checks bound them by it.
template <class Has>
std::optional<PlaceholderReading> placeholderReading(std::string_view name, Has has) {
    static constexpr std::string_view kValueSuffix = ".value";
    if (name.size() > kValueSuffix.size() && name.ends_with(kValueSuffix)) {
        const std::string_view key = name.substr(0, name.size() - kValueSuffix.size());
        if (has(key)) {
            return PlaceholderReading{key, PlaceholderValue::raw};
        }
    }
    if (has(name)) {
        return PlaceholderReading{name, PlaceholderValue::shown};
    }
    return std::nullopt;
}

// The longest prefix of the UTF-8 text `text` of at most `size` bytes that ends on a character
// boundary.
inline std::string_view utf8Prefix(std::string_view text, std::size_t size) {
    if (size >= text.size()) {
        return text;
    }
    // Back over continuation bytes (10xxxxxx) to the start of the character cut in two.
    while (size > 0 && (static_cast<unsigned char>(text[size]) & 0xC0) == 0x80) {
        --size;
    }
    return text.substr(0, size);
}

}  // namespace ov
