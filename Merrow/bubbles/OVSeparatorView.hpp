// A separator line from an interface file. When it comes out of the file it takes black at
// alpha 0.8 under the dark setting of the default appearance, else black at alpha 0.15; a
// later change of the setting does not reach it. Size and place come from the file. Main
// thread.
#pragma once

#include "platform/ui/core/UIView.hpp"

class OVSeparatorView : public pf::UIView {
public:
    explicit OVSeparatorView(const pf::Rect& frame = pf::Rect::zero()) : pf::UIView(frame) {}

    void awakeFromNib() override;
};
