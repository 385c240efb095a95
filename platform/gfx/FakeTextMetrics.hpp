// Deterministic text metrics: every character (code point, combining marks, joiners and
// direction marks excluded) advances by `advanceFactor × pointSize`, a line is the font's
// lineHeight high, lines wrap greedily at spaces (inside a word only when it fills a line),
// and each line is aligned in the container as pango aligns it (a right-to-left paragraph's
// natural side is the right). Characters stand in their logical order, whatever their script. Used by tests
// and wherever no real font engine is installed.
#pragma once

#include "platform/gfx/TextMetrics.hpp"

namespace pf {

class FakeTextMetrics : public TextMetrics {
public:
    static constexpr double kAdvanceFactor = 0.5;

    Size size(const AttributedString& text, const UIFont& defaultFont) const override;
    Size boundingSize(const AttributedString& text, const UIFont& defaultFont, CGFloat width) const override;
    std::optional<std::int64_t> characterIndex(const AttributedString& text, const UIFont& defaultFont,
                                               const TextContainer& container, Point point) const override;
    CGFloat caretLineBottom(const AttributedString& text, const UIFont& defaultFont,
                            const TextContainer& container, TextCaret caret) const override;
    TextCaret caretIndex(const AttributedString& text, const UIFont& defaultFont,
                         const TextContainer& container, Point point) const override;
    Rect caretRect(const AttributedString& text, const UIFont& defaultFont, const TextContainer& container,
                   TextCaret caret) const override;
    Range lineRange(const AttributedString& text, const UIFont& defaultFont, const TextContainer& container,
                    TextCaret caret) const override;
    std::int64_t glyphCount(const AttributedString& text) const override;
    using TextMetrics::caretIndex;
    using TextMetrics::caretLineBottom;
    using TextMetrics::caretRect;
    using TextMetrics::characterIndex;
    using TextMetrics::lineRange;
    using TextMetrics::size;
};

}  // namespace pf
