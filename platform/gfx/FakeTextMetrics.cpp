#include "platform/gfx/FakeTextMetrics.hpp"

#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace pf {

namespace {

struct Glyph {
    std::int64_t index = 0;  // UTF-16 offset
    UChar32 codePoint = 0;
    CGFloat advance = 0;
    CGFloat lineHeight = 0;
};

struct Line {
    std::vector<Glyph> glyphs;
    CGFloat width = 0;
    CGFloat height = 0;
};

bool isZeroWidth(UChar32 c) {
    auto type = u_charType(c);
    return type == U_NON_SPACING_MARK || type == U_ENCLOSING_MARK || c == 0x200D || c == 0x200B ||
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
        U16_NEXT(units.data(), i, length, c);
        TextAttributes attributes = text.attributes(start);
        const UIFont font = attributes.font.value_or(defaultFont);
        Glyph g;
        g.index = start;
        g.codePoint = c;
        g.lineHeight = font.lineHeight();
        if (c == u'\n' || isZeroWidth(c)) {
            g.advance = 0;
        } else if (c == 0xFFFC && attributes.attachment) {
            const auto& a = *attributes.attachment;
            Size s = a.bounds.size.width > 0 ? a.bounds.size : a.image.size();
            g.advance = s.width;
            g.lineHeight = std::max(g.lineHeight, s.height);
        } else {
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
    if (line.height == 0) {
        line.height = defaultHeight;
    }
}

// Lays the glyphs out in lines; `width` is the wrapping width (infinity: no wrapping).
std::vector<Line> layout(const AttributedString& text, const UIFont& defaultFont, CGFloat width) {
    std::vector<Line> lines;
    if (text.length() == 0) {
        return lines;
    }
    const bool wraps = std::isfinite(width);
    const CGFloat defaultHeight = defaultFont.lineHeight();
    Line current;
    CGFloat currentWidth = 0;
    std::size_t breakAfter = 0;  // glyphs before this index may end the line (after a space)
    for (const Glyph& g : glyphsOf(text, defaultFont)) {
        if (g.codePoint == u'\n') {
            current.glyphs.push_back(g);
            finish(current, defaultHeight, wraps);
            lines.push_back(std::move(current));
            current = Line{};
            currentWidth = 0;
            breakAfter = 0;
            continue;
        }
        const bool overflows = wraps && g.codePoint != u' ' && !current.glyphs.empty() &&
                               currentWidth + g.advance > width + 1e-9;
        if (overflows) {
            Line next;
            if (breakAfter > 0) {
                next.glyphs.assign(current.glyphs.begin() + static_cast<std::ptrdiff_t>(breakAfter),
                                   current.glyphs.end());
                current.glyphs.resize(breakAfter);
            }
            finish(current, defaultHeight, true);
            lines.push_back(std::move(current));
            current = std::move(next);
            currentWidth = 0;
            for (const Glyph& moved : current.glyphs) {
                currentWidth += moved.advance;
            }
            breakAfter = 0;
        }
        current.glyphs.push_back(g);
        currentWidth += g.advance;
        if (g.codePoint == u' ') {
            breakAfter = current.glyphs.size();
        }
    }
    finish(current, defaultHeight, wraps);
    lines.push_back(std::move(current));
    return lines;
}

Size measure(const std::vector<Line>& lines) {
    Size s;
    for (const Line& line : lines) {
        s.width = std::max(s.width, line.width);
        s.height += line.height;
    }
    return s;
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
                                                            const UIFont& defaultFont, CGFloat width,
                                                            Point point) const {
    if (!(width > 0)) {
        width = std::numeric_limits<CGFloat>::infinity();
    }
    CGFloat top = 0;
    for (const Line& line : layout(text, defaultFont, width)) {
        if (point.y >= top && point.y < top + line.height) {
            CGFloat x = 0;
            for (const Glyph& g : line.glyphs) {
                if (g.advance > 0 && point.x >= x && point.x < x + g.advance) {
                    return g.index;
                }
                x += g.advance;
            }
            return std::nullopt;
        }
        top += line.height;
    }
    return std::nullopt;
}

CGFloat FakeTextMetrics::caretLineBottom(const AttributedString& text, const UIFont& defaultFont,
                                         CGFloat width, std::int64_t caret) const {
    if (!(width > 0)) {
        width = std::numeric_limits<CGFloat>::infinity();
    }
    const std::vector<Line> lines = layout(text, defaultFont, width);
    CGFloat bottom = 0;
    for (std::size_t k = 0; k < lines.size(); ++k) {
        bottom += lines[k].height;
        // The caret belongs to the next line once that line starts at or before it (only the
        // last line can be empty: the one after a final line feed, which starts at the end).
        const bool onNext =
            k + 1 < lines.size() &&
            (lines[k + 1].glyphs.empty() ? text.length() : lines[k + 1].glyphs.front().index) <= caret;
        if (!onNext) {
            return bottom;
        }
    }
    return std::max<CGFloat>(bottom, defaultFont.lineHeight());
}

std::int64_t FakeTextMetrics::glyphCount(const AttributedString& text) const {
    std::int64_t count = 0;
    for (const Glyph& g : glyphsOf(text, UIFont())) {
        if (g.codePoint != u'\n' && !isZeroWidth(g.codePoint)) {
            ++count;
        }
    }
    return count;
}

}  // namespace pf
