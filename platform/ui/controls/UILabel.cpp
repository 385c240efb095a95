/*
 * Holds one attributed text and measures it for layout. Setters that can alter the measured size
 * go through textDidChange(), while colour and alignment only ask for a redraw. The three size
 * queries all end in measure(), differing only in the width they pass.
 */
#include "platform/ui/controls/UILabel.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/gfx/TextMetrics.hpp"

namespace pf {

UILabel::UILabel(const Rect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
    setOpaque(false);
}

std::optional<std::string> UILabel::text() const {
    if (!m_attributedText) {
        return std::nullopt;
    }
    return m_attributedText->string();
}

void UILabel::setText(std::optional<std::string> text) {
    if (text) {
        TextAttributes attributes;
        attributes.font = m_font;
        attributes.foregroundColor = m_textColor;
        m_attributedText = AttributedString(*text, attributes);
    } else {
        m_attributedText.reset();
    }
    textDidChange();
}

void UILabel::setAttributedText(std::optional<AttributedString> text) {
    m_attributedText = std::move(text);
    textDidChange();
}

void UILabel::setFont(std::optional<UIFont> font) {
    m_font = font.value_or(UIFont::system(17));
    // Text set later picks up m_font in setText; text already present has to be restyled here,
    // over its full length.
    if (m_attributedText && m_attributedText->length() > 0) {
        TextAttributes attributes;
        attributes.font = m_font;
        (void)m_attributedText->addAttributes(attributes, {0, m_attributedText->length()});
    }
    textDidChange();
}

void UILabel::setTextColor(std::optional<UIColor> color) {
    m_textColor = color.value_or(UIColor::black());
    if (m_attributedText && m_attributedText->length() > 0) {
        TextAttributes attributes;
        attributes.foregroundColor = m_textColor;
        (void)m_attributedText->addAttributes(attributes, {0, m_attributedText->length()});
    }
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    m_textAlignment = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(int lines) {
    // Negative counts become 0, which measure() treats as no limit.
    m_numberOfLines = std::max(0, lines);
    textDidChange();
}

void UILabel::textDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

Size UILabel::measure(std::optional<CGFloat> width) const {
    if (!m_attributedText || m_attributedText->length() == 0) {
        return {0, 0};
    }
    const auto metrics = TextMetrics::current();
    // Wrapping needs a finite, positive width and a line count other than 1; otherwise the text is
    // measured unwrapped, so a width of 0 never reaches boundingSize.
    Size size = width && std::isfinite(*width) && *width > 0 && m_numberOfLines != 1
                    ? metrics->boundingSize(*m_attributedText, m_font, *width)
                    : metrics->size(*m_attributedText, m_font);
    if (m_numberOfLines > 0) {
        // The label's own font is the floor, even when every run carries a smaller one; a taller
        // run raises it.
        CGFloat lineHeight = m_font.lineHeight();
        for (const auto& run : m_attributedText->runs()) {
            if (run.attributes.font) {
                lineHeight = std::max(lineHeight, run.attributes.font->lineHeight());
            }
        }
        // Only the height is cut: with 2 lines of height 20, a wrapped height of 75 becomes 40,
        // while 30 stays 30. The width remains that of the whole text.
        size.height = std::min(size.height, lineHeight * m_numberOfLines);
    }
    return size;
}

Size UILabel::intrinsicContentSize() const {
    return measure(std::nullopt);
}

Size UILabel::intrinsicContentSizeForWidth(CGFloat width) const {
    return measure(width);
}

Size UILabel::sizeThatFits(Size size) const {
    // The offered height is ignored, so the result may be taller than size.
    return measure(size.width);
}

}  // namespace pf
