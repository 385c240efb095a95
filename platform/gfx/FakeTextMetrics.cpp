/*
 * Lays text out with simple computed glyph widths and answers measuring and caret questions from
 * the result. glyphsOf turns the text into glyphs, layout breaks them into lines and places these
 * by alignment, and the public methods read sizes, hits and caret positions off the lines. No
 * layout is kept between calls, so answers fit together only when the same text, font and
 * container are passed. Offsets are UTF-16 units throughout. Where a line wraps inside a word, one
 * offset belongs to two lines, and the caret's atLineEnd flag tells them apart.
 */
#include "platform/gfx/FakeTextMetrics.hpp"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utext.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/values/Text.hpp"

namespace pf {

namespace {

// One code point with its box, not a user-perceived character: a combining mark is a glyph of its
// own with no advance.
struct Glyph {
    std::int64_t index = 0;  // UTF-16 offset
    UChar32 codePoint = 0;
    CGFloat advance = 0;
    CGFloat lineHeight = 0;
};

// The glyphs include the closing line feed or spaces, even where width leaves the spaces out. The
// list is empty only for the line after a final line feed.
struct Line {
    std::vector<Glyph> glyphs;
    CGFloat width = 0;
    CGFloat height = 0;
    // Ended because the next glyph did not fit (not by a line feed or the end of the text).
    bool wraps = false;
    // Where the line starts in its container (its alignment).
    CGFloat x = 0;
    // Whether its paragraph reads right to left.
    bool rightToLeft = false;
};

// Only non-spacing and enclosing marks are taken by category; spacing marks advance like letters.
// Zero-width code points still become glyphs, so offsets and line heights account for them.
bool isZeroWidth(UChar32 c) {
    auto type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || c == 0x200D || c == 0x200B ||
           c == 0x200E || c == 0x200F || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

std::vector<Glyph> glyphsOf(const AttributedString& text, const UIFont& defaultFont) {
    std::vector<Glyph> glyphs;
    const std::u16string& units = text.utf16();
    const auto length = static_cast<int32_t>(units.size());
    int32_t i = 0;
    while (i < length) {
        const int32_t start = i;
        UChar32 c = 0;
        // Moves i past both halves of a surrogate pair, which is why start is saved first: an
        // emoji of two units followed by "a" gives the indexes 0 and 2.
        U16_NEXT(units.data(), i, length, c);
        TextAttributes attributes = text.attributes(start);
        const UIFont font = attributes.font.value_or(defaultFont);
        Glyph g;
        g.index = start;
        g.codePoint = c;
        g.lineHeight = font.lineHeight();
        // The line feed keeps its font's line height, so a blank line is as high as the font set
        // on it.
        if (c == u'\n' || isZeroWidth(c)) {
            g.advance = 0;
        } else if (c == 0xFFFC && attributes.attachment) {
            const auto& a = *attributes.attachment;
            // The attachment's own bounds count only with a positive width; otherwise the image's
            // size is used. A tall attachment raises the line, a low one leaves the font's height.
            Size s = a.bounds.size.width > 0 ? a.bounds.size : a.image.size();
            g.advance = s.width;
            g.lineHeight = std::max(g.lineHeight, s.height);
        } else {
            // A 16 point font advances 8 per glyph.
            g.advance = FakeTextMetrics::kAdvanceFactor * font.pointSize();
        }
        glyphs.push_back(g);
    }
    return glyphs;
}

void finish(Line& line, CGFloat defaultHeight, bool trimTrailingSpaces) {
    line.width = 0;
    line.height = 0;
    std::size_t end = line.glyphs.size();
    // A wrapped line may carry spaces past the edge, and these must not widen it: "ab " with
    // advances of 8 measures 16, not 24. The trimmed glyphs still count towards the height below.
    if (trimTrailingSpaces) {
        while (end > 0 && line.glyphs[end - 1].codePoint == u' ') {
            --end;
        }
    }
    for (std::size_t k = 0; k < line.glyphs.size(); ++k) {
        if (k < end) {
            line.width += line.glyphs[k].advance;
        }
        line.height = std::max(line.height, line.glyphs[k].lineHeight);
    }
    // Reached for a line without glyphs, which still needs a height for its caret.
    if (line.height == 0) {
        line.height = defaultHeight;
    }
}

// Whether the paragraph whose glyphs start at `from` reads right to left: its first strong
// character is of a right-to-left script.
bool paragraphIsRightToLeft(const std::vector<Glyph>& glyphs, std::size_t from) {
    for (std::size_t k = from; k < glyphs.size() && glyphs[k].codePoint != u'\n'; ++k) {
        // Characters without a strong direction, such as digits, give no value and are passed
        // over; a paragraph made only of them reads left to right.
        if (const auto rightToLeft = text::strongDirectionIsRightToLeft(glyphs[k].codePoint)) {
            return *rightToLeft;
        }
    }
    return false;
}

// Lays the glyphs out in lines; `width` is the wrapping width (infinity: no wrapping).
std::vector<Line> layout(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                         NSTextAlignment alignment = NSTextAlignment::natural) {
    std::vector<Line> lines;
    // No lines at all for an empty text, so callers that need a caret handle that case themselves.
    if (text.length() == 0) {
        return lines;
    }
    const bool wraps = std::isfinite(width);
    const CGFloat defaultHeight = defaultFont.lineHeight();
    const std::vector<Glyph> glyphs = glyphsOf(text, defaultFont);
    bool rightToLeft = paragraphIsRightToLeft(glyphs, 0);
    Line current;
    current.rightToLeft = rightToLeft;
    CGFloat currentWidth = 0;
    std::size_t breakAfter = 0;  // glyphs before this index may end the line (after a space)
    for (std::size_t at = 0; at < glyphs.size(); ++at) {
        const Glyph& g = glyphs[at];
        if (g.codePoint == u'\n') {
            current.glyphs.push_back(g);
            finish(current, defaultHeight, wraps);
            lines.push_back(std::move(current));
            // Direction is decided per paragraph, so it is worked out again after each line feed
            // and carried over unchanged when a line merely wraps.
            rightToLeft = paragraphIsRightToLeft(glyphs, at + 1);
            current = Line{};
            current.rightToLeft = rightToLeft;
            currentWidth = 0;
            breakAfter = 0;
            continue;
        }
        // A space stays on its line even past the edge, and an empty line accepts any glyph, so
        // one wider than the container still gets placed. The small tolerance keeps rounding in
        // the summed advances from wrapping a line that fits exactly.
        const bool overflows = wraps && g.codePoint != u' ' && !current.glyphs.empty() &&
                               currentWidth + g.advance > width + 1e-9;
        if (overflows) {
            Line next;
            // Takes the unfinished word along to the next line. With advances of 8 and width 40,
            // "aa bbb" overflows at the last b: "aa " stays and measures 16, "bb" moves, and the
            // last b joins it. Without a space to break at, only the glyph that did not fit starts
            // the new line.
            if (breakAfter > 0) {
                next.glyphs.assign(current.glyphs.begin() + static_cast<std::ptrdiff_t>(breakAfter),
                                   current.glyphs.end());
                current.glyphs.resize(breakAfter);
            }
            finish(current, defaultHeight, true);
            current.wraps = true;
            lines.push_back(std::move(current));
            next.rightToLeft = rightToLeft;
            current = std::move(next);
            currentWidth = 0;
            for (const Glyph& moved : current.glyphs) {
                currentWidth += moved.advance;
            }
            // The moved glyphs follow the last space, so the new line has no place to break yet.
            breakAfter = 0;
        }
        current.glyphs.push_back(g);
        currentWidth += g.advance;
        if (g.codePoint == u' ') {
            breakAfter = current.glyphs.size();
        }
    }
    // Pushed even when empty: "ab\n" gives two lines, the second for a caret after the line feed.
    finish(current, defaultHeight, wraps);
    lines.push_back(std::move(current));
    // Aligned in the wrapping width, or in the widest line's when lines are not wrapped.
    CGFloat room = width;
    if (!wraps) {
        room = 0;
        for (const Line& line : lines) {
            room = std::max(room, line.width);
        }
    }
    for (Line& line : lines) {
        line.x = std::max<CGFloat>(0, room - line.width) * alignmentShare(alignment, line.rightToLeft);
    }
    return lines;
}

// The widest line and the sum of the heights; the lines' x is left out, so alignment does not
// change the size.
Size measure(const std::vector<Line>& lines) {
    Size s;
    for (const Line& line : lines) {
        s.width = std::max(s.width, line.width);
        s.height += line.height;
    }
    return s;
}

// The boundaries between user-perceived characters in [from, to] of `text`, in order.
std::vector<std::int64_t> characterBoundaries(const std::u16string& text, std::int64_t from,
                                              std::int64_t to) {
    std::vector<std::int64_t> boundaries{from};
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUChars(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    UBreakIterator* characters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
    if (U_SUCCESS(status)) {
        ubrk_setUText(characters, utext, &status);
    }
    if (U_SUCCESS(status)) {
        // The iterator runs over the whole text, so its offsets need no shifting. For "e", a
        // combining accent and "x" from 0 to 3, the result is 0, 2, 3.
        for (int32_t at = ubrk_following(characters, static_cast<int32_t>(from)); at != UBRK_DONE && at < to;
             at = ubrk_next(characters)) {
            boundaries.push_back(at);
        }
    } else {
        // Without a working iterator, each code unit counts as a boundary.
        for (std::int64_t at = from + 1; at < to; ++at) {
            boundaries.push_back(at);
        }
    }
    ubrk_close(characters);
    utext_close(utext);
    // An empty stretch yields its single position once, not twice.
    if (to > from) {
        boundaries.push_back(to);
    }
    return boundaries;
}

// Where line `k` of `lines` starts: its first glyph, or the text's end for the empty line that
// follows a final line feed.
std::int64_t lineStart(const std::vector<Line>& lines, std::size_t k, std::int64_t length) {
    return lines[k].glyphs.empty() ? length : lines[k].glyphs.front().index;
}

// Whether line `k` wraps inside a word: the next line goes on with the word it ends in.
bool wrapsInsideWord(const std::vector<Line>& lines, std::size_t k) {
    return lines[k].wraps && k + 1 < lines.size() && !lines[k].glyphs.empty() &&
           lines[k].glyphs.back().codePoint != u' ';
}

// The last caret position of line `k`: before its line feed, before the space a wrapped line
// wraps after, after the last character of a line that wraps inside a word (the next line's
// first position), or the text's end.
std::int64_t lineEnd(const std::u16string& text, const std::vector<Line>& lines, std::size_t k) {
    const auto length = static_cast<std::int64_t>(text.size());
    const Line& line = lines[k];
    if (line.glyphs.empty()) {
        return length;
    }
    if (line.glyphs.back().codePoint == u'\n') {
        return line.glyphs.back().index;
    }
    if (line.wraps && k + 1 < lines.size() && !wrapsInsideWord(lines, k)) {
        return line.glyphs.back().index;
    }
    return k + 1 < lines.size() ? lineStart(lines, k + 1, length) : length;
}

// The line `caret` stands on: the last that starts at or before it, or the one before that
// when the caret stands at the end of a line that wraps inside a word.
std::size_t caretLine(const std::vector<Line>& lines, TextCaret caret, std::int64_t length) {
    std::size_t k = 0;
    while (k + 1 < lines.size() && lineStart(lines, k + 1, length) <= caret.index) {
        ++k;
    }
    if (caret.atLineEnd && k > 0 && lineStart(lines, k, length) == caret.index &&
        wrapsInsideWord(lines, k - 1)) {
        --k;
    }
    return k;
}

// The x of a caret before `caret` on `line`.
CGFloat caretX(const Line& line, std::int64_t caret) {
    CGFloat x = line.x;
    for (const Glyph& g : line.glyphs) {
        // Stops at the first glyph not before the caret; a caret past the last glyph lands at the
        // right of the line, its trailing spaces included.
        if (g.index >= caret) {
            break;
        }
        x += g.advance;
    }
    return x;
}

CGFloat wrapWidthOrInfinity(CGFloat width) {
    // Zero, negative and NaN widths fail the comparison and mean no wrapping.
    return width > 0 ? width : std::numeric_limits<CGFloat>::infinity();
}

// The lines of the text laid out in `container`.
std::vector<Line> layout(const AttributedString& text, const UIFont& defaultFont,
                         const TextContainer& container) {
    return layout(text, defaultFont, wrapWidthOrInfinity(container.width), container.alignment);
}

}  // namespace

Size FakeTextMetrics::size(const AttributedString& text, const UIFont& defaultFont) const {
    return measure(layout(text, defaultFont, std::numeric_limits<CGFloat>::infinity()));
}

Size FakeTextMetrics::boundingSize(const AttributedString& text, const UIFont& defaultFont,
                                   CGFloat width) const {
    if (!(width > 0)) {
        width = std::numeric_limits<CGFloat>::infinity();
    }
    return measure(layout(text, defaultFont, width));
}

std::optional<std::int64_t> FakeTextMetrics::characterIndex(const AttributedString& text,
                                                            const UIFont& defaultFont,
                                                            const TextContainer& container,
                                                            Point point) const {
    CGFloat top = 0;
    for (const Line& line : layout(text, defaultFont, container)) {
        if (point.y >= top && point.y < top + line.height) {
            CGFloat x = line.x;
            for (const Glyph& g : line.glyphs) {
                // Zero-width glyphs cannot be hit; a point there goes to the neighbour with an
                // advance. The right edge is exclusive, so a point between two glyphs belongs to
                // the later one.
                if (g.advance > 0 && point.x >= x && point.x < x + g.advance) {
                    return g.index;
                }
                x += g.advance;
            }
            // The line was found but the point lies beside its glyphs, and lower lines cannot
            // match.
            return std::nullopt;
        }
        top += line.height;
    }
    return std::nullopt;
}

CGFloat FakeTextMetrics::caretLineBottom(const AttributedString& text, const UIFont& defaultFont,
                                         const TextContainer& container, TextCaret caret) const {
    const std::vector<Line> lines = layout(text, defaultFont, container);
    if (lines.empty()) {
        return defaultFont.lineHeight();
    }
    const std::size_t k = caretLine(lines, caret, text.length());
    CGFloat bottom = 0;
    // Includes line k itself, unlike caretRect, which sums only the lines above to get the top.
    for (std::size_t i = 0; i <= k; ++i) {
        bottom += lines[i].height;
    }
    return bottom;
}

TextCaret FakeTextMetrics::caretIndex(const AttributedString& text, const UIFont& defaultFont,
                                      const TextContainer& container, Point point) const {
    const std::vector<Line> lines = layout(text, defaultFont, container);
    if (lines.empty() || point.y < 0) {
        return {};
    }
    // Below the last line the caret goes to the end of the text, whatever x is; above the first,
    // to the start.
    if (point.y >= measure(lines).height) {
        return {text.length()};
    }
    std::size_t k = 0;
    CGFloat top = 0;
    while (k + 1 < lines.size() && point.y >= top + lines[k].height) {
        top += lines[k].height;
        ++k;
    }
    const std::u16string& units = text.utf16();
    const std::int64_t start = lineStart(lines, k, text.length());
    const std::int64_t end = lineEnd(units, lines, k);
    std::int64_t nearest = start;
    CGFloat distance = std::numeric_limits<CGFloat>::infinity();
    // Only boundaries between user-perceived characters are tried, so the caret does not land
    // between a letter and its accent.
    for (const std::int64_t boundary : characterBoundaries(units, start, end)) {
        const CGFloat d = std::abs(caretX(lines[k], boundary) - point.x);
        // Strictly nearer, so a tie keeps the earlier position: on a line starting at 0 with
        // advances of 8, x 4 gives the first boundary.
        if (d < distance) {
            distance = d;
            nearest = boundary;
        }
    }
    // Marks the shared offset as belonging to the line that was pointed at; without the flag
    // caretLine would put the caret on the next line.
    return {nearest, nearest == end && wrapsInsideWord(lines, k)};
}

Rect FakeTextMetrics::caretRect(const AttributedString& text, const UIFont& defaultFont,
                                const TextContainer& container, TextCaret caret) const {
    const CGFloat width = wrapWidthOrInfinity(container.width);
    const std::vector<Line> lines = layout(text, defaultFont, width, container.alignment);
    if (lines.empty()) {
        // An empty text has no line to take x from, so the caret is aligned in the container as
        // left to right text, or stands at 0 when there is no wrapping width.
        const CGFloat room = std::isfinite(width) ? width : 0;
        return {room * alignmentShare(container.alignment, false), 0, 0, defaultFont.lineHeight()};
    }
    const std::size_t k = caretLine(lines, caret, text.length());
    CGFloat top = 0;
    for (std::size_t i = 0; i < k; ++i) {
        top += lines[i].height;
    }
    return {caretX(lines[k], caret.index), top, 0, lines[k].height};
}

Range FakeTextMetrics::lineRange(const AttributedString& text, const UIFont& defaultFont,
                                 const TextContainer& container, TextCaret caret) const {
    const std::vector<Line> lines = layout(text, defaultFont, container);
    if (lines.empty()) {
        return {0, 0};
    }
    const std::size_t k = caretLine(lines, caret, text.length());
    const std::int64_t start = lineStart(lines, k, text.length());
    // The closing line feed, or the space wrapped after, is left out: in "ab\ncd" a caret at 1
    // gives {0, 2} and one at 3 gives {3, 2}.
    return {start, std::max<std::int64_t>(lineEnd(text.utf16(), lines, k) - start, 0)};
}

std::int64_t FakeTextMetrics::glyphCount(const AttributedString& text) const {
    std::int64_t count = 0;
    // A default font will do, since only the code points are looked at. Spaces and attachments are
    // counted.
    for (const Glyph& g : glyphsOf(text, UIFont())) {
        if (g.codePoint != u'\n' && !isZeroWidth(g.codePoint)) {
            ++count;
        }
    }
    return count;
}

}  // namespace pf
