/*
 * Builds an animation view, lays it over this image view and drives its playback; a nib load or
 * the first start triggers the set-up.
 */
#include "Merrow/bubbles/OVVectorAnimationView.hpp"

#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Error.hpp"

void OVVectorAnimationView::setupAnimationView() {
    if (playerView) {
        playerView->removeFromSuperview();
    }
    if (animatedView) {
        animatedView->removeFromSuperview();
    }
    animatedView = createAnimation();
    // The loop flag and content mode are copied once here, so a later change needs another set-up.
    animatedView->setLoopAnimation(looping);
    animatedView->setContentMode(contentMode());
    nk::addFullScreenView(*this, animatedView);
    if (startAnimationOnLoad) {
        animatedView->play();
    }
}

std::shared_ptr<pf::VectorAnimationView> OVVectorAnimationView::createAnimation() {
    if (!animationName) {
        pf::fatal("no animationName");
    }
    // The host's main bundle only: no library bundle is offered to the look-up.
    return pf::VectorAnimationView::named(*animationName);
}

void OVVectorAnimationView::startAnimation() {
    if (!animatedView) {
        setupAnimationView();
    }
    // Needed even after a set-up, which leaves the animation still when `startAnimationOnLoad` is
    // off.
    animatedView->play();
}

void OVVectorAnimationView::stopAnimation() {
    if (animatedView) {
        animatedView->stop();
    }
}

void OVVectorAnimationView::awakeFromNib() {
    pf::UIImageView::awakeFromNib();
    setupAnimationView();
}
