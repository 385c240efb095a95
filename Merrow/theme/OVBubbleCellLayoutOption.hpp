// The geometry of one bubble cell, in points: avatar size and offset, the bubble image's
// horizontal insets, the text margins inside the bubble, the free space kept beside it and the
// cell's own margins.
//
// A plain mutable holder shared by reference between the theme and the cells that read it;
// main thread.
#pragma once

#include "platform/geom/Geometry.hpp"

class OVBubbleCellLayoutOption {
public:
    pf::Size avatarPictureSize{0, 0};
    pf::CGFloat avatarVerticalOffset = 12;
    // Only `left` and `right` are used: the constants of the bubble's side constraints.
    pf::EdgeInsets bubbleImageBorderInset{0, 0, 0, 0};
    pf::EdgeInsets textContentBorderInset{0, 0, 0, 0};
    pf::CGFloat minRemainingSpace = 50;
    pf::EdgeInsets cellLayoutBorderInset{4, 8, 4, 8};
};
