/*
 * Supplies the platform with the animators for opening and closing the viewer. One dismissal
 * animator serves both ways of closing: the platform runs it directly, or the interactor drives
 * the same object during a drag. The dismissInteractively flag, set by the viewer, chooses between
 * them.
 */
#include "Merrow/photo/OVImageViewerTransitioningHandler.hpp"

#include "Merrow/photo/OVImageViewerDismissalInteractor.hpp"
#include "Merrow/photo/OVImageViewerDismissalTransition.hpp"
#include "Merrow/photo/OVImageViewerPresentationTransition.hpp"

// The dismissal takes the two views in reverse, from the viewer to the thumbnail. The interactor
// is built from m_dismissalTransition, so that member has to be declared before it.
OVImageViewerTransitioningHandler::OVImageViewerTransitioningHandler(
    const std::shared_ptr<pf::UIImageView>& fromImageView,
    const std::shared_ptr<pf::UIImageView>& toImageView)
    : m_presentationTransition(std::make_shared<OVImageViewerPresentationTransition>(fromImageView)),
      m_dismissalTransition(std::make_shared<OVImageViewerDismissalTransition>(toImageView, fromImageView)),
      m_dismissalInteractor(std::make_shared<OVImageViewerDismissalInteractor>(m_dismissalTransition)) {}

std::shared_ptr<pf::UIViewControllerAnimatedTransitioning>
OVImageViewerTransitioningHandler::animationControllerForPresented(
    const std::shared_ptr<pf::UIViewController>&, const std::shared_ptr<pf::UIViewController>&,
    const std::shared_ptr<pf::UIViewController>&) {
    return m_presentationTransition;
}

std::shared_ptr<pf::UIViewControllerAnimatedTransitioning>
OVImageViewerTransitioningHandler::animationControllerForDismissed(
    const std::shared_ptr<pf::UIViewController>&) {
    return m_dismissalTransition;
}

std::shared_ptr<pf::UIViewControllerInteractiveTransitioning>
OVImageViewerTransitioningHandler::interactionControllerForDismissal(
    const std::shared_ptr<pf::UIViewControllerAnimatedTransitioning>&) {
    // Without an interaction controller the platform calls the animator's animateTransition, which
    // runs to the end by itself.
    if (dismissInteractively) {
        return m_dismissalInteractor;
    }
    return nullptr;
}
