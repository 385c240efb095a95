/*
 * Overlays one set of attributes on another, member by member. A member unset in the argument
 * keeps its present value, so merging can add or replace but not clear.
 */
#include "platform/gfx/TextAttributes.hpp"

namespace pf {

void TextAttributes::merge(const TextAttributes& other) {
    if (other.font) {
        font = other.font;
    }
    if (other.foregroundColor) {
        foregroundColor = other.foregroundColor;
    }
    if (other.link) {
        link = other.link;
    }
    if (other.underlineColor) {
        underlineColor = other.underlineColor;
    }
    if (other.underlineStyle) {
        underlineStyle = other.underlineStyle;
    }
    if (other.attachment) {
        attachment = other.attachment;
    }
}

}  // namespace pf
