// The default look of form tables: background and separator colours and the smallest row
// height (cells' minimum-height constraint and the estimate of rows not measured yet). A
// table controller keeps the object it found when it was made. Main thread.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/NSObject.hpp"

class NFBTableViewTheme : public pf::NSObject {
public:
    // The grouped-table background and the separator colour of a new table view.
    NFBTableViewTheme();

    pf::UIColor backgroundColor;
    std::optional<pf::UIColor> separatorColor;
    pf::CGFloat minCellHeight = 44;
};
