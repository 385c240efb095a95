/*
 * Animates the viewer's image back to its thumbnail while a white background clears. A run begins
 * with start, which stores the context and the dismissed view that the later steps use; a drag
 * then sends updates, and either finish or cancel ends it. Both animate to a state built by apply,
 * and their completion blocks take the helper views away before telling the context the outcome.
 */
#include "Merrow/photo/OVImageViewerDismissalTransition.hpp"

#include "Merrow/photo/OVAnimatableImageView.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIViewControllerContextTransitioning.hpp"

OVImageViewerDismissalTransition::OVImageViewerDismissalTransition(
    std::shared_ptr<pf::UIImageView> fromImageView, std::shared_ptr<pf::UIImageView> toImageView)
    : m_fromImageView(std::move(fromImageView)),
      m_toImageView(std::move(toImageView)),
      m_animatableImageview(pf::UIView::make<OVAnimatableImageView>()),
      m_fadeView(pf::UIView::make()) {}

double OVImageViewerDismissalTransition::transitionDuration(
    const std::shared_ptr<pf::UIViewControllerContextTransitioning>&) {
    return kDuration;
}

void OVImageViewerDismissalTransition::animateTransition(
    const std::shared_ptr<pf::UIViewControllerContextTransitioning>& context) {
    start(context);
    finish();
}

void OVImageViewerDismissalTransition::start(
    const std::shared_ptr<pf::UIViewControllerContextTransitioning>& transitionContext) {
    m_transitionContext = transitionContext;
    m_fromView = transitionContext->view(pf::UITransitionContextKey::from);
    if (!m_fromView) {
        pf::fatal("OVImageViewerDismissalTransition: the transition has no dismissed view");
    }
    auto container = transitionContext->containerView();
    auto fromSuperview = m_fromImageView->superview();
    if (!fromSuperview) {
        pf::fatal("OVImageViewerDismissalTransition: the viewer's image view is not in a view");
    }

    // What the viewer shows (maybe a better image than the thumbnail's), else the thumbnail's.
    auto image = m_fromImageView->image() ? m_fromImageView->image() : m_toImageView->image();
    m_animatableImageview->setImage(image);
    // The image view's frame is in its superview's coordinates; converting to the window's puts
    // the copy exactly over the picture. Setting the frame relies on an identity transform, which
    // apply restores at the end of each earlier attempt.
    m_animatableImageview->setFrame(fromSuperview->convert(m_fromImageView->frame(), nullptr));
    m_animatableImageview->setContentMode(pf::UIViewContentMode::scaleAspectFit);

    // With the real viewer hidden, the screen beneath shows through as the fade view clears, and
    // the image is not seen twice.
    m_fromView->setHidden(true);
    m_fadeView->setFrame(container->bounds());
    m_fadeView->setBackgroundColor(pf::UIColor::white());

    // The fade view goes in first so that the copy lies above it.
    container->addSubview(m_fadeView);
    container->addSubview(m_animatableImageview);
}

void OVImageViewerDismissalTransition::update(pf::CGFloat percentage) {
    // At a percentage of 0.25 the background is at alpha 0.75 and the copy at three quarters of
    // its size. The stored translation is kept.
    m_fadeView->setAlpha(1 - percentage);
    setScaleTransform(pf::AffineTransform::scale(1 - percentage, 1 - percentage));
}

void OVImageViewerDismissalTransition::update(const pf::AffineTransform& transform) {
    setTranslationTransform(transform);
}

void OVImageViewerDismissalTransition::setTranslationTransform(const pf::AffineTransform& transform) {
    m_translationTransform = transform;
    updateTransform();
}

void OVImageViewerDismissalTransition::setScaleTransform(const pf::AffineTransform& transform) {
    m_scaleTransform = transform;
    updateTransform();
}

void OVImageViewerDismissalTransition::updateTransform() {
    // The scale comes first, so it does not shrink the movement: at half size, a drag of 100
    // points still moves the copy by 100, not 50, and it stays with the finger.
    m_animatableImageview->setTransform(m_scaleTransform.concatenating(m_translationTransform));
}

std::function<void()> OVImageViewerDismissalTransition::apply(TransitionState state) {
    auto moving = m_animatableImageview;
    auto fade = m_fadeView;
    auto thumbnail = m_toImageView;
    auto viewerImage = m_fromImageView;
    if (state == TransitionState::end) {
        // The block captures the views, not this object. The transform is reset before the frame
        // is set, because a frame is only meaningful under the identity transform.
        return [moving, fade, thumbnail] {
            moving->setContentMode(thumbnail->contentMode());
            moving->setTransform(pf::AffineTransform::identity());
            // A thumbnail that has left its view has no place to convert, so the copy then keeps
            // its own frame while the background fades.
            if (auto superview = thumbnail->superview()) {
                moving->setFrame(superview->convert(thumbnail->frame(), nullptr));
            }
            fade->setAlpha(0);
        };
    }
    return [moving, fade, viewerImage] {
        moving->setContentMode(pf::UIViewContentMode::scaleAspectFit);
        moving->setTransform(pf::AffineTransform::identity());
        moving->setFrame(viewerImage->frame());
        fade->setAlpha(1);
    };
}

void OVImageViewerDismissalTransition::finish() {
    // Held by the completion block so that the animator outlives the animation.
    auto self = shared_from_this();
    auto context = m_transitionContext.lock();
    const double duration = transitionDuration(context);
    pf::UIView::animate(duration, 0, pf::UIViewAnimationOptions{}, apply(TransitionState::end), [self](bool) {
        // The presentation left the thumbnail at alpha 0. It is shown again before the copy over
        // it is removed, so the picture does not blink.
        self->m_toImageView->setAlpha(1);
        self->m_fadeView->removeFromSuperview();
        self->m_animatableImageview->removeFromSuperview();
        if (self->m_fromView) {
            self->m_fromView->removeFromSuperview();
        }
        if (auto context = self->m_transitionContext.lock()) {
            // The platform's context wants an interactive transition finished before it
            // completes as successful.
            if (context->isInteractive() && !context->transitionWasCancelled()) {
                context->finishInteractiveTransition();
            }
            context->completeTransition(true);
        }
    });
}

void OVImageViewerDismissalTransition::cancel() {
    auto self = shared_from_this();
    if (auto context = m_transitionContext.lock(); context && context->isInteractive()) {
        // The context hears of the cancellation before the copy starts back;
        // completeTransition(false) follows only when the animation is over.
        context->cancelInteractiveTransition();
    }
    pf::UIView::animate(kDuration, 0, pf::UIViewAnimationOptions{}, apply(TransitionState::start),
                        [self](bool) {
                            // The viewer reappears before the copy and the background go, so there
                            // is no gap between them. The thumbnail stays invisible, since the
                            // viewer is still open.
                            if (self->m_fromView) {
                                self->m_fromView->setHidden(false);
                            }
                            self->m_animatableImageview->removeFromSuperview();
                            self->m_fadeView->removeFromSuperview();
                            if (auto context = self->m_transitionContext.lock()) {
                                context->completeTransition(false);
                            }
                        });
}
