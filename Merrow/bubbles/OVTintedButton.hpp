// A button whose image view takes the framework's main colour when the button comes out of an
// interface file, so that a template image shows in that colour. A button made in code keeps
// the default tint, and a later change of the main colour does not reach a loaded one. Main
// thread.
#pragma once

#include "platform/ui/controls/UIButton.hpp"

class OVTintedButton : public pf::UIButton {
public:
    explicit OVTintedButton(const pf::Rect& frame = pf::Rect::zero()) : pf::UIButton(frame) {}

    void awakeFromNib() override;
};
