/*
 * Sets the default header look: titles in the footnote style and a fixed grey, subtitles and
 * accessories in caption1 and the row theme's secondary grey. Those two get separate attribute
 * objects, so changing one leaves the other alone.
 */
#include "DORavuZuzodad/form/NFBSectionTheme.hpp"

#include "DORavuZuzodad/form/NFBRowTheme.hpp"

NFBSectionTheme::NFBSectionTheme()
    : titleTextAttribute(std::make_shared<NFBTextAttribute>(pf::UIFont::TextStyle::footnote,
                                                            pf::UIColor(0.43, 0.43, 0.45, 1))),
      subtitleTextAttribute(std::make_shared<NFBTextAttribute>(pf::UIFont::TextStyle::caption1,
                                                               NFBRowTheme::secondaryTextGrey())),
      accessoryTextAttribute(std::make_shared<NFBTextAttribute>(pf::UIFont::TextStyle::caption1,
                                                                NFBRowTheme::secondaryTextGrey())) {}
