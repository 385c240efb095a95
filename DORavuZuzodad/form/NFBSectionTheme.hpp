// The default look of section headers: text attributes of the title, subtitle and accessory,
// whether titles are upper-cased and the first header gets more space above it, and the
// header margins. Sections keep the very theme object they were given. Main thread.
#pragma once

#include <memory>

#include "DORavuZuzodad/form/NFBTextAttribute.hpp"
#include "platform/geom/Geometry.hpp"
#include "platform/runtime/NSObject.hpp"

class NFBSectionTheme : public pf::NSObject {
public:
    NFBSectionTheme();

    std::shared_ptr<NFBTextAttribute> titleTextAttribute;
    std::shared_ptr<NFBTextAttribute> subtitleTextAttribute;
    std::shared_ptr<NFBTextAttribute> accessoryTextAttribute;
    bool appleStyleUpperCase = true;
    bool appleStyleBiggerFirstSection = true;
    pf::CGFloat leftMargin = 15;
    pf::CGFloat rightMargin = 10;
};
