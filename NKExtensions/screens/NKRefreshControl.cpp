/*
 * Turns the scroll position into the look of a custom refresh image and spins it during a refresh.
 * The image factory builds the views; after that `scrollViewDidScroll` derives fade, position,
 * angle and scale from the pull. Once the control is refreshing, the same method starts
 * `animateRefreshView`, which repeats itself from its own completion. The flag
 * `isRefreshControlAnimating` decides which of the two sets the image's transform.
 */
#include "NKExtensions/screens/NKRefreshControl.hpp"

#include <algorithm>
#include <numbers>

#include "platform/runtime/Error.hpp"
#include "platform/ui/controls/UIImageView.hpp"

NKRefreshControl::NKRefreshControl() {
    pf::fatal("use init(frame:) instead");
}

NKRefreshControl::NKRefreshControl(Key, const pf::Rect& frame) {
    // Only the width is taken from `frame`; origin and height stay as the platform control set
    // them.
    pf::Rect area = bounds();
    area.size.width = frame.size.width;
    setBounds(area);
}

std::shared_ptr<NKRefreshControl> NKRefreshControl::make(const pf::Rect& frame) {
    return std::make_shared<NKRefreshControl>(Key{}, frame);
}

std::shared_ptr<NKRefreshControl> NKRefreshControl::make(const pf::Rect& frame, const pf::UIImage& image) {
    auto control = make(frame);
    // The image view has to exist before `setupRefreshControl`, which uses it unchecked.
    control->animatedView = std::make_shared<pf::UIImageView>(image);
    control->animatedView->setFrame(pf::Rect{0, 0, kImageSide, kImageSide});
    control->setupRefreshControl();
    return control;
}

void NKRefreshControl::setupRefreshControl() {
    refreshContainerView = std::make_shared<pf::UIView>(bounds());
    overlayView = std::make_shared<pf::UIView>(bounds());
    animatedView->setBackgroundColor(pf::UIColor::clear());
    const pf::Rect container = refreshContainerView->frame();
    animatedView->setCenter(pf::Point{container.midX(), container.midY()});
    refreshContainerView->addSubview(animatedView);
    // Added after the image, so the overlay lies on top of it.
    refreshContainerView->addSubview(overlayView);
    refreshContainerView->setClipsToBounds(true);
    // A clear tint makes the platform's own spinner invisible.
    setTintColor(pf::UIColor::clear());
    addSubview(refreshContainerView);
}

pf::AffineTransform NKRefreshControl::currentTransform() const {
    return pf::AffineTransform::rotation(currentAngle)
        .concatenating(pf::AffineTransform::scale(currentScale, currentScale));
}

void NKRefreshControl::scrollViewDidScroll(pf::UIScrollView&) {
    if (!refreshContainerView || !overlayView || !animatedView) {
        return;
    }
    pf::Rect area = bounds();
    const pf::CGFloat pull = std::max(pf::CGFloat{0}, -frame().origin.y);
    // The ratio stops at 1: a pull of 70 gives 0.5, hence an eighth of a turn and half size, and
    // 140 or more gives 1.
    const pf::CGFloat ratio = std::min(std::max(pull, pf::CGFloat{0}), kFullPull) / kFullPull;
    overlayView->setAlpha(1 - ratio);
    animatedView->setCenter(
        pf::Point{refreshContainerView->frame().midX(), std::min(kImageCentreLimit, pull / 2)});
    // The opacity follows the image's centre: a pull of 30 puts it at 15 and gives 0.5, and from
    // 60 on the image is opaque.
    animatedView->setAlpha(1 - std::max(pf::CGFloat{0}, (kImageCentreLimit - pull / 2) / kImageCentreLimit));
    currentAngle = std::numbers::pi / 2 * ratio;
    currentScale = ratio;
    area.size.height = pull;
    refreshContainerView->setFrame(area);
    overlayView->setFrame(area);
    // During a spin the transform belongs to the animation, so scrolling leaves it alone.
    if (!isRefreshing() && !isRefreshControlAnimating) {
        animatedView->setTransform(currentTransform());
    }
    if (isRefreshing() && !isRefreshControlAnimating) {
        animateRefreshView();
    }
}

void NKRefreshControl::animateRefreshView() {
    currentScale = 1.0;
    // The first step starts from the pulled angle at full size; later steps go on from where the
    // previous one ended, so the turn has no jump.
    const pf::AffineTransform start =
        isRefreshControlAnimating ? animatedView->transform() : currentTransform();
    isRefreshControlAnimating = true;
    auto self = std::static_pointer_cast<NKRefreshControl>(shared_from_this());
    auto image = animatedView;
    pf::UIView::animate(
        kSpinStepDuration, 0, pf::UIViewAnimationOptions::curveLinear,
        [image, start] { image->setTransform(start.rotatedBy(std::numbers::pi / 2)); },
        [self](bool) {
            // The flag stays set between steps, which keeps a scroll from starting a second spin.
            if (self->isRefreshing()) {
                self->animateRefreshView();
            } else {
                self->isRefreshControlAnimating = false;
            }
        });
}
