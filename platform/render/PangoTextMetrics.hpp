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
