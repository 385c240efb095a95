// Measures text for layout: the size of a text on one line, the height of a text wrapped to a
// width, the character under a point (for link hits), where a caret stands and which caret
// position is nearest a point (for editing), and an approximate glyph count.
//
// TextMetrics is an interface with two backends: FakeTextMetrics, deterministic and the
// default (tests rely on it), and a pango backend installed by the renderer. The backend in use
// is a process-wide setting held by the service context, read on the main thread.
// Results are not rounded. Line feeds start new lines in every measurement.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/values/Range.hpp"

namespace pf {

class TextMetrics {
public:
    virtual ~TextMetrics() = default;

    // Size of the text without wrapping. Runs without a font use `defaultFont`.
    virtual Size size(const AttributedString& text, const UIFont& defaultFont) const = 0;
    // Size of the text wrapped at word boundaries (and inside words too long for a line) to
    // `width`; the width of the result is that of the widest line.
    virtual Size boundingSize(const AttributedString& text, const UIFont& defaultFont,
                              CGFloat width) const = 0;
    // The UTF-16 index of the character at `point` in the text laid out as boundingSize lays it
    // out (origin at the top left); none when no character is there.
    virtual std::optional<std::int64_t> characterIndex(const AttributedString& text,
                                                       const UIFont& defaultFont, CGFloat width,
                                                       Point point) const = 0;
    // The bottom of the line that a caret before the UTF-16 index `caret` stands on, in the
    // text laid out as boundingSize lays it out (0 at the top). A caret where a wrapped line
    // ends stands at the start of the next line; past the end, on the last line.
    virtual CGFloat caretLineBottom(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                                    std::int64_t caret) const = 0;
    // The caret position (UTF-16 index between user-perceived characters) nearest to `point`
    // in the text laid out as boundingSize lays it out: on the line at the point's height, at
    // the character edge nearest the point's x; above the text its start, below it its end. A
    // line that wraps ends before the character it wraps after (its space), as a caret
    // after that character stands at the start of the next line.
    virtual std::int64_t caretIndex(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                                    Point point) const = 0;
    // Where a caret before the UTF-16 index `caret` is drawn: its x, and the top and height of
    // its line (zero width). A caret where a wrapped line ends stands at the start of the next
    // line; an empty text has its caret at the origin, one line of `defaultFont` high.
    virtual Rect caretRect(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                           std::int64_t caret) const = 0;
    // The UTF-16 range of the line that a caret before `caret` stands on, from its first caret
    // position to its last: without the line feed that ends it, or the character a wrapped line
    // wraps after.
    virtual Range lineRange(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                            std::int64_t caret) const = 0;
    // Roughly how many glyphs the text draws with.
    virtual std::int64_t glyphCount(const AttributedString& text) const = 0;

    // Plain-text conveniences.
    Size size(std::string_view text, const UIFont& font) const;
    CGFloat height(std::string_view text, const UIFont& font, CGFloat width) const;

    // The backend in use (a FakeTextMetrics until one is installed).
    static std::shared_ptr<TextMetrics> current();
    static void install(std::shared_ptr<TextMetrics> metrics);
    // Whether a backend was installed since the context was reset (the default fake is not
    // installed; one installed explicitly, fake or not, is).
    static bool installed();
};

}  // namespace pf
