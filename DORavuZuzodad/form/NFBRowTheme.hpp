// The default look of form rows: text attributes of titles, subtitles, headers, accessories
// and buttons, the placeholder colour, the content margins, the cell background and the
// keyboard appearance. Rows keep the very theme object they were given (shared, not copied),
// so changing a field of it restyles every row that refers to it. Main thread.
#pragma once

#include <memory>

#include "DORavuZuzodad/form/NFBTextAttribute.hpp"
#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/NSObject.hpp"

class NFBRowTheme : public pf::NSObject {
public:
    // The grey of subtitles and secondary texts.
    static pf::UIColor secondaryTextGrey() { return {0.4078193, 0.4078193, 0.4078193, 1}; }

    NFBRowTheme();

    std::shared_ptr<NFBTextAttribute> titleTextAttribute;
    std::shared_ptr<NFBTextAttribute> subtitleTextAttribute;
    std::shared_ptr<NFBTextAttribute> titleHeaderTextAttribute;
    pf::UIColor placeholderColor;
    std::shared_ptr<NFBTextAttribute> accessoryTitleTextAttribute;
    std::shared_ptr<NFBTextAttribute> accessorySubtitleTextAttribute;
    pf::CGFloat leftMargin = 15;
    pf::CGFloat rightMargin = 10;
    pf::UIColor cellBackgroundColor = pf::UIColor::white();
    pf::UIKeyboardAppearance keyboardAppearance = pf::UIKeyboardAppearance::default_;
    std::shared_ptr<NFBTextAttribute> buttonTextAttribute;
};
