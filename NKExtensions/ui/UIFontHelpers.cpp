/*
 * Bold and italic each pass a single trait to withTraits, which turns an empty platform result
 * into the font it was given.
 */
#include "NKExtensions/ui/UIFontHelpers.hpp"

namespace nk {

pf::UIFont withTraits(const pf::UIFont& font, std::uint32_t traits) {
    return font.withSymbolicTraits(traits).value_or(font);
}

pf::UIFont bold(const pf::UIFont& font) {
    return withTraits(font, pf::UIFont::traitBold);
}

pf::UIFont italic(const pf::UIFont& font) {
    return withTraits(font, pf::UIFont::traitItalic);
}

}  // namespace nk
