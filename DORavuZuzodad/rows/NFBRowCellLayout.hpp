// The layout that the cell nibs of the switch, stepper, action, accessory and embedded-
// controller rows share, built in code: a horizontal stack between the row theme's margins
// holding the image (30 × 30, its size constraints connected to the cell's image outlets)
// and a vertical text stack of title, subtitle and validation message, then, when the nib
// has trailing views (a switch, a stepper), an elastic space that pushes them to the right
// edge. The function connects the base cell's outlets and returns the stacks so that each
// nib can add its own parts. Main thread.
#pragma once

#include <memory>
#include <vector>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace nfb {

struct NFBRowCellParts {
    // The horizontal stack pinned inside the content view: [image, texts, space, trailing…].
    std::shared_ptr<pf::UIStackView> row;
    // The vertical stack of title, subtitle and validation message.
    std::shared_ptr<pf::UIStackView> texts;
};

// Lays `cell` out as described above, 4 points from the content's top and bottom.
NFBRowCellParts layOutRowCell(NFBCell& cell, const std::vector<std::shared_ptr<pf::UIView>>& trailing = {});

}  // namespace nfb
