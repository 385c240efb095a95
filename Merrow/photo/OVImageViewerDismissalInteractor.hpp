// The interaction controller of a dragged dismissal of the image viewer: it hands the
// dismissal animator the platform's context and forwards the viewer's progress, finish and
// cancel calls to it. Owned by the viewer's transitioning handler. Main thread.
#pragma once

#include <memory>

#include "platform/geom/Geometry.hpp"
#include "platform/ui/controllers/UIViewControllerInteractiveTransitioning.hpp"

class OVImageViewerDismissalTransition;

class OVImageViewerDismissalInteractor : public pf::UIViewControllerInteractiveTransitioning {
public:
    explicit OVImageViewerDismissalInteractor(std::shared_ptr<OVImageViewerDismissalTransition> transition);

    void startInteractiveTransition(
        const std::shared_ptr<pf::UIViewControllerContextTransitioning>& context) override;

    void update(const pf::AffineTransform& transform);
    void update(pf::CGFloat percentage);
    void cancel();
    void finish();

private:
    std::shared_ptr<OVImageViewerDismissalTransition> m_transition;
};
