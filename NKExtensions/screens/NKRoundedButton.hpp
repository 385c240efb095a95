// A pill-shaped button filled with the library's main colour. Made for interface files:
// awakeFromNib gives it the main colour (read then) as normal background image, a bold
// 17-point title, content insets of 4 points top and bottom and 8 left and right, and clipping;
// every layout pass rounds its corners to half its height. A button made in code is only
// rounded. Main thread.
#pragma once

#include "platform/ui/controls/UIButton.hpp"

class NKRoundedButton : public pf::UIButton {
public:
    explicit NKRoundedButton(const pf::Rect& frame = pf::Rect::zero()) : pf::UIButton(frame) {}

    void awakeFromNib() override;
    void layoutSubviews() override;
};
