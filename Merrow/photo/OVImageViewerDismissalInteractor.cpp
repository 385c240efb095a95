/*
 * Passes each call of a dragged dismissal straight to the dismissal animator, which holds all the
 * state.
 */
#include "Merrow/photo/OVImageViewerDismissalInteractor.hpp"

#include "Merrow/photo/OVImageViewerDismissalTransition.hpp"

OVImageViewerDismissalInteractor::OVImageViewerDismissalInteractor(
    std::shared_ptr<OVImageViewerDismissalTransition> transition)
    : m_transition(std::move(transition)) {}

// Only sets up the moving copy; the animation waits for finish or cancel, unlike
// animateTransition, which goes on to finish at once.
void OVImageViewerDismissalInteractor::startInteractiveTransition(
    const std::shared_ptr<pf::UIViewControllerContextTransitioning>& context) {
    m_transition->start(context);
}

void OVImageViewerDismissalInteractor::update(const pf::AffineTransform& transform) {
    m_transition->update(transform);
}

void OVImageViewerDismissalInteractor::update(pf::CGFloat percentage) {
    m_transition->update(percentage);
}

void OVImageViewerDismissalInteractor::cancel() {
    m_transition->cancel();
}

void OVImageViewerDismissalInteractor::finish() {
    m_transition->finish();
}
