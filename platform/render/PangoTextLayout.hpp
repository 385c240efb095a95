// One laid-out piece of text, measured and drawn with pango over cairo using the DejaVu
// fonts. Every layout is made with the same hinting-free, unrounded font settings, so sizes
// are the same whatever the target's scale and a layout measured once can be drawn anywhere.
// Left and right alignment put every line at that side, whatever its paragraph's direction
// (pango alone would put a right-to-left paragraph's lines at the other side); natural
// alignment puts them at their paragraph's starting side. Drawing, carets and hits agree.
//
// Main thread only (the font map is shared and not locked). Owns its pango layout.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

#include "platform/geom/Geometry.hpp"
#include "platform/render/TextLayoutSpec.hpp"

typedef struct _cairo cairo_t;

namespace pf {

class PangoTextLayout {
public:
    explicit PangoTextLayout(const TextLayoutSpec& spec);
    ~PangoTextLayout();
    PangoTextLayout(PangoTextLayout&&) noexcept;
    PangoTextLayout& operator=(PangoTextLayout&&) noexcept;

    // The width `spec` wraps to; none when its lines are not broken (no width, or one that is
    // not positive, not finite or wider than pango can count). Specs that differ only in a
    // width that does not wrap are laid out alike.
    static std::optional<double> wrapWidth(const TextLayoutSpec& spec);

    // Logical size of the laid-out text in points, unrounded. An empty text is one line high.
    Size size() const;
    int lineCount() const;
    // Glyphs the shaped text draws with.
    std::int64_t glyphCount() const;
    // Height of one line of the spec's default font.
    double lineHeight() const;

    // UTF-16 index of the character whose box holds `point` (layout coordinates), or none
    // when the point lies outside every line.
    std::optional<std::size_t> characterIndexAt(Point point) const;

    // The bottom of the line (in points, from the layout's top) that a caret before the UTF-16
    // index `index` stands on: at the end of a line that wraps inside a word with `atLineEnd`,
    // that line; elsewhere at a wrapped line's end, the start of the next line.
    double caretLineBottom(std::size_t index, bool atLineEnd = false) const;

    // The caret position (UTF-16 index) nearest `point` (layout coordinates), on the line at its
    // height (above the text its start, below it its end); the end of a line that wraps after a
    // space is before that space, and the end of one that wraps inside a word is after its last
    // character, at the line's end (the second of the pair).
    std::pair<std::size_t, bool> caretIndexAt(Point point) const;
    // The caret before the UTF-16 index `index`: its x, its line's top and height (zero width);
    // with `atLineEnd`, at the end of a line that wraps inside a word before it.
    Rect caretRect(std::size_t index, bool atLineEnd = false) const;
    // The first and last caret positions (UTF-16) of the line a caret before `index` stands on
    // (see caretRect for `atLineEnd`): the last is before the line feed that ends it or the
    // space it wraps after, else after its last character.
    std::pair<std::size_t, std::size_t> lineRange(std::size_t index, bool atLineEnd = false) const;

    // Draws the text with its top-left corner at the current point's origin of `cr`.
    void draw(cairo_t* cr, Point origin) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace pf
