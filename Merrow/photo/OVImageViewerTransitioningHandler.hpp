// The image viewer's transitioning delegate: the zoom from the thumbnail when the viewer is
// presented, the way back when it is dismissed, and the drag-driven dismissal while
// `dismissInteractively` is set (by the viewer, for the length of a drag on its image).
// Owns the three transition objects; the viewer owns the handler (the platform keeps its
// transitioning delegate weakly). Main thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UIViewControllerTransitioningDelegate.hpp"
#include "platform/ui/controls/UIImageView.hpp"

class OVImageViewerPresentationTransition;
class OVImageViewerDismissalTransition;
class OVImageViewerDismissalInteractor;

class OVImageViewerTransitioningHandler : public pf::UIViewControllerTransitioningDelegate {
public:
    // `fromImageView`: the thumbnail; `toImageView`: the viewer's image view.
    OVImageViewerTransitioningHandler(const std::shared_ptr<pf::UIImageView>& fromImageView,
                                      const std::shared_ptr<pf::UIImageView>& toImageView);

    const std::shared_ptr<OVImageViewerDismissalInteractor>& dismissalInteractor() const {
        return m_dismissalInteractor;
    }
    bool dismissInteractively = false;

    std::shared_ptr<pf::UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<pf::UIViewController>& presented,
        const std::shared_ptr<pf::UIViewController>& presenting,
        const std::shared_ptr<pf::UIViewController>& source) override;
    std::shared_ptr<pf::UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<pf::UIViewController>& dismissed) override;
    std::shared_ptr<pf::UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<pf::UIViewControllerAnimatedTransitioning>& animator) override;

    // The dismissal animator (tests read its moving copy).
    const std::shared_ptr<OVImageViewerDismissalTransition>& dismissalTransition() const {
        return m_dismissalTransition;
    }

private:
    std::shared_ptr<OVImageViewerPresentationTransition> m_presentationTransition;
    std::shared_ptr<OVImageViewerDismissalTransition> m_dismissalTransition;
    std::shared_ptr<OVImageViewerDismissalInteractor> m_dismissalInteractor;
};
