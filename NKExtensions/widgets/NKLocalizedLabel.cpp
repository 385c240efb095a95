/*
 * Translates the nib's text once, at wake-up; absent text stays absent.
 */
#include "NKExtensions/widgets/NKLocalizedLabel.hpp"

#include "NKExtensions/core/StringHelpers.hpp"

void NKLocalizedLabel::awakeFromNib() {
    pf::UILabel::awakeFromNib();
    if (auto key = text()) {
        setText(nk::localized(*key));
    }
}
