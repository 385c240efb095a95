// A view that shows a text, plain or attributed, on one or more lines.
//
// The label keeps one attributed text; `text` is its string. The platform's rules hold:
// setting `text` replaces the attributed text with the text in the label's font and colour;
// setting `attributedText` to none clears the text; a `textColor` or `font` set afterwards
// applies to the whole attributed text. The intrinsic size comes from the TextMetrics backend
// in use, unrounded; an empty label's is zero. With `numberOfLines` n > 0 the height stops at
// n lines of the tallest font in the text. Drawing belongs to the renderer. Main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UILabel : public UIView {
public:
    explicit UILabel(const Rect& frame = Rect::zero());

    std::optional<std::string> text() const;
    virtual void setText(std::optional<std::string> text);
    const std::optional<AttributedString>& attributedText() const { return m_attributedText; }
    virtual void setAttributedText(std::optional<AttributedString> text);

    const UIFont& font() const { return m_font; }
    // None restores the default, the system font of 17 points.
    void setFont(std::optional<UIFont> font);
    const UIColor& textColor() const { return m_textColor; }
    // None restores the default, black.
    void setTextColor(std::optional<UIColor> color);
    NSTextAlignment textAlignment() const { return m_textAlignment; }
    void setTextAlignment(NSTextAlignment alignment);
    // 0 for as many lines as the text needs.
    int numberOfLines() const { return m_numberOfLines; }
    void setNumberOfLines(int lines);

    Size intrinsicContentSize() const override;
    Size intrinsicContentSizeForWidth(CGFloat width) const override;
    Size sizeThatFits(Size size) const override;
    std::optional<std::string> dumpText() const override { return text(); }

private:
    void textDidChange();
    // The text's size wrapped at `width` (none: unbounded lines), cut to numberOfLines.
    Size measure(std::optional<CGFloat> width) const;

    std::optional<AttributedString> m_attributedText;
    UIFont m_font = UIFont::system(17);
    UIColor m_textColor = UIColor::black();
    NSTextAlignment m_textAlignment = NSTextAlignment::natural;
    int m_numberOfLines = 1;
};

}  // namespace pf
