// Deterministic text metrics: every character (code point, combining marks excluded) advances
// by `advanceFactor × pointSize`, a line is the font's lineHeight high, and lines wrap greedily
// at spaces. Used by tests and wherever no real font engine is installed.
#pragma once

#include "platform/gfx/TextMetrics.hpp"

namespace pf {

class FakeTextMetrics : public TextMetrics {
public:
    static constexpr double kAdvanceFactor = 0.5;

    Size size(const AttributedString& text, const UIFont& defaultFont) const override;
    Size boundingSize(const AttributedString& text, const UIFont& defaultFont, CGFloat width) const override;
    std::optional<std::int64_t> characterIndex(const AttributedString& text, const UIFont& defaultFont,
                                               CGFloat width, Point point) const override;
    CGFloat caretLineBottom(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                            std::int64_t caret) const override;
    std::int64_t caretIndex(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                            Point point) const override;
    Rect caretRect(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                   std::int64_t caret) const override;
    Range lineRange(const AttributedString& text, const UIFont& defaultFont, CGFloat width,
                    std::int64_t caret) const override;
    std::int64_t glyphCount(const AttributedString& text) const override;
    using TextMetrics::size;
};

}  // namespace pf
