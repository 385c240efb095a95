/*
 * Opens the viewer by growing a temporary copy of the thumbnail's image over a fading-in white
 * background. Both helpers are made anew for each run and removed in the completion block, which
 * also reveals the viewer's own view. The thumbnail's alpha is left at 0 here; the dismissal
 * animator sets it back to 1.
 */
#include "Merrow/photo/OVImageViewerPresentationTransition.hpp"

#include "Merrow/photo/OVAnimatableImageView.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIViewControllerContextTransitioning.hpp"

OVImageViewerPresentationTransition::OVImageViewerPresentationTransition(
    std::shared_ptr<pf::UIImageView> fromImageView)
    : m_fromImageView(std::move(fromImageView)) {}

double OVImageViewerPresentationTransition::transitionDuration(
    const std::shared_ptr<pf::UIViewControllerContextTransitioning>&) {
    return kDuration;
}

void OVImageViewerPresentationTransition::animateTransition(
    const std::shared_ptr<pf::UIViewControllerContextTransitioning>& context) {
    auto container = context->containerView();
    auto toView = context->view(pf::UITransitionContextKey::to);
    if (!toView) {
        pf::fatal("OVImageViewerPresentationTransition: the transition has no presented view");
    }
    auto thumbnailSuperview = m_fromImageView->superview();
    if (!thumbnailSuperview) {
        pf::fatal("OVImageViewerPresentationTransition: the thumbnail is not in a view");
    }

    auto moving = pf::UIView::make<OVAnimatableImageView>();
    moving->setImage(m_fromImageView->image());
    // Converted to window coordinates, so the copy starts exactly over the thumbnail however
    // deeply that is nested.
    moving->setFrame(thumbnailSuperview->convert(m_fromImageView->frame(), nullptr));
    moving->setContentMode(m_fromImageView->contentMode());

    auto fade = pf::UIView::make(container->bounds());
    fade->setBackgroundColor(pf::UIColor::white());
    fade->setAlpha(0);

    toView->setFrame(container->bounds());
    // Hidden until the copy arrives; otherwise the finished viewer would show at once behind the
    // animation.
    toView->setHidden(true);
    m_fromImageView->setAlpha(0);

    // Added from back to front: the viewer, the white background, then the copy.
    container->addSubview(toView);
    container->addSubview(fade);
    container->addSubview(moving);

    const pf::Rect target = container->bounds();
    pf::UIView::animate(
        transitionDuration(context), 0, kSpringDamping, 0, pf::UIViewAnimationOptions::curveEaseOut,
        [moving, fade, target] {
            // The copy starts with the thumbnail's content mode and ends fitted, so a cropped
            // thumbnail opens out to the whole image.
            moving->setContentMode(pf::UIViewContentMode::scaleAspectFit);
            moving->setFrame(target);
            fade->setAlpha(1);
        },
        [context, toView, fade, moving](bool) {
            // The viewer is shown before the helpers are removed, so nothing beneath flashes
            // through. The context is told last.
            toView->setHidden(false);
            fade->removeFromSuperview();
            moving->removeFromSuperview();
            context->completeTransition(true);
        });
}
