// Measures text for layout: the size of a text on one line, the height of a text wrapped to a
// width, the character under a point (for link hits), where a caret stands and which caret
// position is nearest a point (for editing), in text wrapped and aligned as it is drawn, and an
// approximate glyph count.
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
#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/values/Range.hpp"

namespace pf {

// How a text is laid out for the caret calls: the width its lines wrap to (0, a negative or an
// infinite width: unbroken lines) and how each line stands in that width (in the widest
// line's, when unbroken). Left and right are the sides whatever the paragraph's direction;
// natural (and justified) puts a right-to-left paragraph's lines at the right.
struct TextContainer {
    CGFloat width = 0;
    NSTextAlignment alignment = NSTextAlignment::natural;
};

// The share of the room left on a line that the alignment puts before it: 0 at the left, 1 at
// the right, a half centred; natural and justified put a right-to-left paragraph at the right.
CGFloat alignmentShare(NSTextAlignment alignment, bool rightToLeft);

// A caret position: before the UTF-16 index `index`. Where a line wraps inside a word (no
// space to wrap after), the index after its last character is also the next line's first;
// `atLineEnd` puts the caret at the end of the first of them, else it stands at the start of
// the second. Elsewhere `atLineEnd` changes nothing.
struct TextCaret {
    std::int64_t index = 0;
    bool atLineEnd = false;

    friend bool operator==(const TextCaret&, const TextCaret&) = default;
};

class TextMetrics {
public:
    virtual ~TextMetrics() = default;

    // Size of the text without wrapping. Runs without a font use `defaultFont`.
    virtual Size size(const AttributedString& text, const UIFont& defaultFont) const = 0;
    // Size of the text wrapped at word boundaries (and inside words too long for a line) to
    // `width`; the width of the result is that of the widest line.
    virtual Size boundingSize(const AttributedString& text, const UIFont& defaultFont,
                              CGFloat width) const = 0;
    // The UTF-16 index of the character at `point` in the text laid out in `container` (origin
    // at the container's top left); none when no character is there.
    virtual std::optional<std::int64_t> characterIndex(const AttributedString& text,
                                                       const UIFont& defaultFont,
                                                       const TextContainer& container, Point point) const = 0;
    // The bottom of the line that `caret` stands on, in the text laid out in `container` (0 at
    // the top). Past the end, the last line.
    virtual CGFloat caretLineBottom(const AttributedString& text, const UIFont& defaultFont,
                                    const TextContainer& container, TextCaret caret) const = 0;
    // The caret position (between user-perceived characters) nearest to `point` in the text
    // laid out in `container`: on the line at the point's height, at the character edge
    // nearest the point's x; above the text its start, below it its end. A line that wraps
    // after a space ends before that space (the caret after it stands at the next line's
    // start); one that wraps inside a word ends after its last character, at the line's end.
    virtual TextCaret caretIndex(const AttributedString& text, const UIFont& defaultFont,
                                 const TextContainer& container, Point point) const = 0;
    // Where `caret` is drawn in the text laid out in `container`: its x, and the top and height
    // of its line (zero width). An empty text has its caret on one line of `defaultFont`, where
    // the alignment puts an empty line.
    virtual Rect caretRect(const AttributedString& text, const UIFont& defaultFont,
                           const TextContainer& container, TextCaret caret) const = 0;
    // The UTF-16 range of the line that `caret` stands on, from its first caret position to
    // its last: without the line feed that ends it or the space a wrapped line wraps after; a
    // line that wraps inside a word ends after its last character (a caret there stands at
    // the line's end with `atLineEnd`).
    virtual Range lineRange(const AttributedString& text, const UIFont& defaultFont,
                            const TextContainer& container, TextCaret caret) const = 0;
    // Roughly how many glyphs the text draws with.
    virtual std::int64_t glyphCount(const AttributedString& text) const = 0;

    // Plain-text conveniences.
    Size size(std::string_view text, const UIFont& font) const;
    CGFloat height(std::string_view text, const UIFont& font, CGFloat width) const;
    // The caret calls for naturally aligned text wrapped to `width`, the caret at the start of
    // a line where one wraps inside a word.
    std::optional<std::int64_t> characterIndex(const AttributedString& text, const UIFont& defaultFont,
                                               CGFloat width, Point point) const;
    CGFloat caretLineBottom(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                            std::int64_t caret) const;
    std::int64_t caretIndex(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                            Point point) const;
    Rect caretRect(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                   std::int64_t caret) const;
    Range lineRange(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                    std::int64_t caret) const;

    // The backend in use (a FakeTextMetrics until one is installed).
    static std::shared_ptr<TextMetrics> current();
    static void install(std::shared_ptr<TextMetrics> metrics);
    // Whether a backend was installed since the context was reset (the default fake is not
    // installed; one installed explicitly, fake or not, is).
    static bool installed();
};

}  // namespace pf
