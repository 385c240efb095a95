// A read-only, non-scrolling text view that takes a touch only on a character carrying a
// link: any other touch passes to the views behind it, so a bubble stays tappable around its
// links. Its text, attributes and link handling are set by its owner.
//
// Made in code or by an interface file with the same constructor; main thread.
#pragma once

#include "platform/ui/core/UITextView.hpp"

class OVLinkResponsiveTextView : public pf::UITextView {
public:
    explicit OVLinkResponsiveTextView(const pf::Rect& frame = pf::Rect::zero());

    // No delayed touches, no scrolling, not editable, interactive and selectable.
    virtual void setup();

    // The view itself when the character at the point (taken into the text container, less
    // its inset) carries a link; none otherwise. Neither the bounds nor the subviews are
    // asked.
    std::shared_ptr<pf::UIView> hitTest(pf::Point point) override;
};
