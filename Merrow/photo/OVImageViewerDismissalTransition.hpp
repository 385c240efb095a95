// The animator that dismisses the full-screen image viewer back to its thumbnail, at once
// (the close button) or driven by the user's drag (through OVImageViewerDismissalInteractor).
//
// A copy of the viewer's image (an OVAnimatableImageView) moves over a white fade view in the
// transition's container: `start` sets them up where the viewer shows the image, `update`
// shrinks and moves the copy while the fade view clears, `finish` flies it to the thumbnail
// and ends the dismissal, `cancel` puts it back and keeps the viewer. The copy and the fade
// view are made once and reused by every attempt of the same viewer; the stored transforms
// carry over until the next updates replace them. Owned by the viewer's transitioning
// handler; the context is held weakly. Main thread.
#pragma once

#include <functional>
#include <memory>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/controllers/UIViewControllerAnimatedTransitioning.hpp"
#include "platform/ui/controls/UIImageView.hpp"

class OVAnimatableImageView;

class OVImageViewerDismissalTransition
    : public pf::UIViewControllerAnimatedTransitioning,
      public std::enable_shared_from_this<OVImageViewerDismissalTransition> {
public:
    enum class TransitionState { start, end };

    static constexpr double kDuration = 0.3;

    // `fromImageView`: the viewer's image view; `toImageView`: the thumbnail.
    OVImageViewerDismissalTransition(std::shared_ptr<pf::UIImageView> fromImageView,
                                     std::shared_ptr<pf::UIImageView> toImageView);

    double transitionDuration(
        const std::shared_ptr<pf::UIViewControllerContextTransitioning>& context) override;
    // The dismissal without interaction: start, then finish.
    void animateTransition(const std::shared_ptr<pf::UIViewControllerContextTransitioning>& context) override;

    void start(const std::shared_ptr<pf::UIViewControllerContextTransitioning>& transitionContext);
    // Shrinks the copy to 1 − p and clears the fade view to 1 − p (p is not clamped).
    void update(pf::CGFloat percentage);
    // Moves the copy by `transform` after its scale.
    void update(const pf::AffineTransform& transform);
    void finish();
    void cancel();

    // The moving copy and the fade view (tests read them).
    const std::shared_ptr<OVAnimatableImageView>& animatableImageview() const {
        return m_animatableImageview;
    }
    const std::shared_ptr<pf::UIView>& fadeView() const { return m_fadeView; }

private:
    std::function<void()> apply(TransitionState state);
    void setTranslationTransform(const pf::AffineTransform& transform);
    void setScaleTransform(const pf::AffineTransform& transform);
    void updateTransform();

    std::weak_ptr<pf::UIViewControllerContextTransitioning> m_transitionContext;
    std::shared_ptr<pf::UIImageView> m_fromImageView;
    std::shared_ptr<pf::UIImageView> m_toImageView;
    std::shared_ptr<OVAnimatableImageView> m_animatableImageview;
    std::shared_ptr<pf::UIView> m_fromView;
    std::shared_ptr<pf::UIView> m_fadeView;
    pf::AffineTransform m_translationTransform = pf::AffineTransform::identity();
    pf::AffineTransform m_scaleTransform = pf::AffineTransform::identity();
};
