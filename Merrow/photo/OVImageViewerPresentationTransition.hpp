// The animator that presents the full-screen image viewer from a thumbnail: a copy of the
// thumbnail's image grows from the thumbnail's place on screen to the whole container, fitted
// to it, while a white background fades in; the viewer's view shows once the copy has
// arrived. The thumbnail stays invisible while the viewer is shown. Owned by the viewer's
// transitioning handler. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UIViewControllerAnimatedTransitioning.hpp"
#include "platform/ui/controls/UIImageView.hpp"

class OVImageViewerPresentationTransition : public pf::UIViewControllerAnimatedTransitioning {
public:
    static constexpr double kDuration = 0.5;
    static constexpr double kSpringDamping = 0.8;

    explicit OVImageViewerPresentationTransition(std::shared_ptr<pf::UIImageView> fromImageView);

    double transitionDuration(
        const std::shared_ptr<pf::UIViewControllerContextTransitioning>& context) override;
    void animateTransition(const std::shared_ptr<pf::UIViewControllerContextTransitioning>& context) override;

private:
    std::shared_ptr<pf::UIImageView> m_fromImageView;
};
