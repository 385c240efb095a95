/*
 * Gives a new row theme its default fonts and colours.
 */
#include "DORavuZuzodad/form/NFBRowTheme.hpp"

#include "NKExtensions/core/ColorHelpers.hpp"

// Each text attribute is an object of its own, even where the values match: changing the
// subtitle's attribute leaves the header title's and the accessory subtitle's as they are. The
// margins, cell background and keyboard appearance take the defaults declared with their fields.
NFBRowTheme::NFBRowTheme()
    : titleTextAttribute(
          std::make_shared<NFBTextAttribute>(pf::UIFont::TextStyle::body, pf::UIColor::black())),
      subtitleTextAttribute(
          std::make_shared<NFBTextAttribute>(pf::UIFont::TextStyle::caption1, secondaryTextGrey())),
      titleHeaderTextAttribute(
          std::make_shared<NFBTextAttribute>(pf::UIFont::TextStyle::caption1, secondaryTextGrey())),
      placeholderColor(nk::initWithRed(199, 199, 205)),
      accessoryTitleTextAttribute(
          std::make_shared<NFBTextAttribute>(pf::UIFont::TextStyle::body, pf::UIColor::black())),
      accessorySubtitleTextAttribute(
          std::make_shared<NFBTextAttribute>(pf::UIFont::TextStyle::caption1, secondaryTextGrey())),
      buttonTextAttribute(std::make_shared<NFBTextAttribute>(pf::UIFont::boldSystem(15))) {}
