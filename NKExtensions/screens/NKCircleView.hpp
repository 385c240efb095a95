// A view filled with one colour whose corners are rounded to half its height: a circle when
// it is square, a pill otherwise. `color` starts as the library's main colour, read when the
// view is made; every assignment (the same colour included) applies it as background colour.
//
// Made for interface files: awakeFromNib clips to the bounds and applies the colour, and every
// layout pass rounds the corners. A view made in code is rounded from its first layout but
// neither clips nor shows its colour until `color` is assigned. Main thread.
#pragma once

#include "platform/gfx/UIColor.hpp"
#include "platform/ui/core/UIView.hpp"

class NKCircleView : public pf::UIView {
public:
    explicit NKCircleView(const pf::Rect& frame = pf::Rect::zero());

    const pf::UIColor& color() const { return m_color; }
    virtual void setColor(pf::UIColor color);
    virtual void updateBackgroundColor();

    void awakeFromNib() override;
    void layoutSubviews() override;

private:
    pf::UIColor m_color;
};
