// The typing indicator of a bot's bubble: a vector animation view that plays the installed
// theme's typing animation, whatever `animationName` holds. The theme is read at every
// set-up, so a theme installed later is used from the next set-up on. Main thread.
#pragma once

#include "Merrow/bubbles/OVVectorAnimationView.hpp"

class OVLoadingView : public OVVectorAnimationView {
public:
    using OVVectorAnimationView::OVVectorAnimationView;

    // The animation of the theme's typing animation document. Without a theme, bubble
    // options, typing animation or document, an animation view that shows nothing.
    std::shared_ptr<pf::VectorAnimationView> createAnimation() override;
};
