// Where a text field's or a text view's text and caret stand in the window's picture, in tests:
// found from rendered pixels, not from the input's own caret geometry, so that a caret drawn
// away from its text, or a tap mapped where the text is not drawn, shows.
//
// The input's text is laid out with pango as it reads (a secure field's text as one bullet per
// user-perceived character, reading from the right when the text does; a text view's wrapped
// to its container's width with its alignment) and drawn alone; its glyph ink is then matched
// with the glyph ink in the window's picture inside the input (dark, colourless pixels). The
// caret positions of that layout, moved by the match, are where a person sees each caret
// position of the text; the drawn caret is the tint's pixels.
//
// Pictures are taken at kRenderedTextScale pixels per point. Main thread.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {
class PangoTextLayout;
}

namespace pf::test {

inline constexpr CGFloat kRenderedTextScale = 2;

class RenderedText {
public:
    // The text of `input` (a UITextField or UITextView) as `window` draws it now; none when the
    // window cannot be drawn or `input` is not a text input.
    static std::optional<RenderedText> find(UIWindow& window, const UIView& input);

    // Where a caret before the UTF-16 index `caret` of the input's text stands among the drawn
    // glyphs, in window points: its x, its line's top and height. `atLineEnd`: at the end of a
    // line that wraps inside a word rather than at the start of the next.
    Rect caretAt(std::int64_t caret, bool atLineEnd = false) const;
    // The window picture the text was found in, and the part of it the input shows its text
    // in (window points).
    const UIImage& picture() const { return *m_picture; }
    const Rect& area() const { return m_area; }
    // Whether the glyph ink was matched in both directions (else the input's own placement
    // stood in where its text was cut off at both sides).
    bool matched() const { return m_matched; }

private:
    RenderedText() = default;
    std::shared_ptr<const PangoTextLayout> m_layout;
    std::shared_ptr<const UIImage> m_picture;
    // The caret positions of the text and of what is drawn for them, in the same order.
    std::vector<std::int64_t> m_textEdges;
    std::vector<std::int64_t> m_shownEdges;
    Point m_origin;
    Rect m_area;
    bool m_matched = false;
};

// The window point a tap aims at to put the caret of `input` before the UTF-16 index `caret`:
// the middle of that caret's place among the drawn glyphs.
Point renderedCaretPoint(UIWindow& window, const UIView& input, std::int64_t caret);
// A point 4 points past the end of the line that ends at the caret position `caret` (past its
// last character, on the side the line reads towards).
Point renderedPointPastLineEnd(UIWindow& window, const UIView& input, std::int64_t caret);

// The caret as drawn in `input`: the columns and rows of its tint's pixels (window points).
struct DrawnCaret {
    CGFloat x = 0;
    CGFloat top = 0;
    CGFloat bottom = 0;
};
std::optional<DrawnCaret> drawnCaret(const RenderedText& text, const UIView& input);

// Whether the caret drawn in `input` stands before the UTF-16 index `caret` of its text among
// the drawn glyphs (at the end of the line before with `atLineEnd`): its pixels within 1.25
// points of that place, on that line's rows, and beside the glyph ink of that line.
::testing::AssertionResult caretDrawnAt(UIWindow& window, const UIView& input, std::int64_t caret,
                                        bool atLineEnd = false);
// Whether `input` holds the text of `expected` with its caret where `expected` has "|" (as
// textWithCaret writes it), and its caret is drawn there (caretDrawnAt).
::testing::AssertionResult caretStandsAt(UIWindow& window, const UIView& input, const std::string& expected,
                                         bool atLineEnd = false);

}  // namespace pf::test
