// Text metrics measured with pango and the DejaVu fonts: the same layout the renderer draws,
// so that sizes and link hits match the pixels. Install it with
// `TextMetrics::install(std::make_shared<PangoTextMetrics>())`; tests keep the deterministic
// fake unless they measure real text. Main thread only.
#pragma once

#include "platform/gfx/TextMetrics.hpp"

namespace pf {

class PangoTextMetrics : public TextMetrics {
public:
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
