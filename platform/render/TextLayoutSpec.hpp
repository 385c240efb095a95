// Plain description of a piece of text to lay out with pango: the UTF-16 text, its default
// font and colour, attribute runs over UTF-16 ranges, the box it wraps in and how many lines
// it may take. Built from labels, buttons, text fields and attributed strings; no pango type
// appears here so that callers do not need the pango headers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/geom/Geometry.hpp"

namespace pf {

struct TextFontSpec {
    // Family as the font registry names it; empty means the system font.
    std::string family;
    double pointSize = 17;
    // CSS-like weight: 400 regular, 700 bold.
    int weight = 400;
    bool italic = false;
    bool monospace = false;

    friend bool operator==(const TextFontSpec&, const TextFontSpec&) = default;
};

struct TextRgba {
    double r = 0;
    double g = 0;
    double b = 0;
    double a = 1;

    friend bool operator==(const TextRgba&, const TextRgba&) = default;
};

struct TextRunSpec {
    std::size_t location = 0;  // UTF-16 code units
    std::size_t length = 0;
    std::optional<TextFontSpec> font;
    std::optional<TextRgba> color;
    bool underline = false;
    std::optional<TextRgba> underlineColor;
    // An inline attachment: the run's characters take a box of this size on the baseline.
    std::optional<Size> attachmentSize;
};

enum class TextLayoutAlignment { Left, Center, Right, Justified, Natural };

struct TextLayoutSpec {
    std::u16string text;
    TextFontSpec font;
    TextRgba color;
    std::vector<TextRunSpec> runs;
    TextLayoutAlignment alignment = TextLayoutAlignment::Natural;
    // Wrapping width in points; none lays the text out on unbounded lines.
    std::optional<double> width;
    // 0: as many lines as the text needs; n: at most n lines, the last one cut with "…".
    int maxLines = 0;
};

}  // namespace pf
