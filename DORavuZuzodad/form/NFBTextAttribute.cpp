/*
 * Resolves a text attribute to a concrete font and builds two sets of drawing attributes from it,
 * plain and highlighted, which a helper combines over the text. Both longer constructors first run
 * the default one, so a highlight colour is in place before they change anything.
 */
#include "DORavuZuzodad/form/NFBTextAttribute.hpp"

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Error.hpp"

NFBTextAttribute::NFBTextAttribute() : highlightedColor(nk::main()) {}

NFBTextAttribute::NFBTextAttribute(pf::UIFont::TextStyle style, pf::UIColor colour,
                                   std::optional<pf::UIColor> highlighted, pf::NSTextAlignment alignment)
    : NFBTextAttribute() {
    textStyle = style;
    color = colour;
    if (highlighted) {
        highlightedColor = *highlighted;
    }
    textAlignment = alignment;
}

NFBTextAttribute::NFBTextAttribute(pf::UIFont fixed) : NFBTextAttribute() {
    color = nk::main();
    highlightedColor = nk::main();
    font = std::move(fixed);
}

pf::UIFont NFBTextAttribute::preferredFont() const {
    if (font) {
        return *font;
    }
    if (textStyle) {
        return pf::UIFont::preferred(*textStyle);
    }
    // Reached only when neither font nor textStyle is set, as after the default constructor.
    pf::fatal("no font feined");
}

namespace nfb {

pf::AttributedString formatText(std::string_view text, const NFBTextAttribute& attribute,
                                const std::optional<std::string>& highlightedStr) {
    // Fetched once for both sets, so a highlighted passage differs in colour only. An attribute
    // without a font stops here even for an empty text.
    const pf::UIFont font = attribute.preferredFont();
    pf::TextAttributes normal;
    normal.font = font;
    normal.foregroundColor = attribute.color;
    pf::TextAttributes highlighted;
    highlighted.font = font;
    highlighted.foregroundColor = attribute.highlightedColor;
    return nk::highlightedAttributedString(text, normal, highlightedStr, highlighted);
}

}  // namespace nfb
