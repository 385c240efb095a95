// How one kind of form text is drawn: its colour, a Dynamic Type text style or a fixed font,
// the colour of a searched passage and the alignment the cells give their labels.
// `formatText` turns a text into an attributed text with it.
//
// A fixed font wins over the text style; a text style follows the user's preferred text size
// each time preferredFont() is called. Attributes are shared by reference between themes,
// rows and cells (std::shared_ptr). Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/AttributedString.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/runtime/NSObject.hpp"

class NFBTextAttribute : public pf::NSObject {
public:
    // No colour, no style, no font; the library-wide main colour (read now) as highlight
    // colour; left alignment.
    NFBTextAttribute();
    // A text style and colour; `highlightedColor` none stands for the library-wide main
    // colour, read now. The font stays none.
    NFBTextAttribute(pf::UIFont::TextStyle textStyle, pf::UIColor color,
                     std::optional<pf::UIColor> highlightedColor = std::nullopt,
                     pf::NSTextAlignment alignment = pf::NSTextAlignment::left);
    // A fixed font, drawn and highlighted in the library-wide main colour (read now).
    explicit NFBTextAttribute(pf::UIFont font);

    std::optional<pf::UIColor> color;
    std::optional<pf::UIFont::TextStyle> textStyle;
    std::optional<pf::UIFont> font;
    pf::UIColor highlightedColor;
    pf::NSTextAlignment textAlignment = pf::NSTextAlignment::left;

    // The fixed font, else the preferred font of the text style at the user's current text
    // size. An attribute with neither is a programming error ("no font feined").
    virtual pf::UIFont preferredFont() const;
};

namespace nfb {

// String.formatText(_:highlightedStr:): the text in the attribute's font and colour; the first
// occurrence of `highlightedStr` (ignoring case and diacritics) in its highlight colour. An
// attribute without colour leaves the colour out, so the label's own colour applies. The
// alignment is not part of the result: cells apply it to their labels.
pf::AttributedString formatText(std::string_view text, const NFBTextAttribute& attribute,
                                const std::optional<std::string>& highlightedStr = std::nullopt);

}  // namespace nfb
