// A pull-to-refresh control that hides the platform's spinner and shows one image of the
// owner's instead. While the user pulls, the image fades in, follows the pull down to 30 points,
// grows from nothing to full size and turns by up to a quarter turn, and a plain overlay above
// it fades out; while the control is refreshing, the image spins a quarter turn every 0.3 s
// until refreshing ends.
//
// The owner makes it with make(frame, image) (the frame's width is the refresh area's width), places it above
// its scroll view's content, calls scrollViewDidScroll on every scroll, and starts and ends refreshing
// through UIRefreshControl's own operations. The control measures the pull from its own frame: its origin is
// above zero (negative y) as the list is pulled. Owns its three views. Each spin step holds the control until
// its completion has run. Main thread.
#pragma once

#include <memory>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controllers/UIRefreshControl.hpp"
#include "platform/ui/core/UIScrollView.hpp"

class NKRefreshControl : public pf::UIRefreshControl {
protected:
    struct Key {
        explicit Key() = default;
    };

public:
    static constexpr pf::CGFloat kImageSide = 35.0;
    // The pull over which the image grows and turns, and the lowest centre of the image.
    static constexpr pf::CGFloat kFullPull = 140.0;
    static constexpr pf::CGFloat kImageCentreLimit = 30.0;
    static constexpr double kSpinStepDuration = 0.3;

    // Not supported: stops the program with "use init(frame:) instead".
    NKRefreshControl();
    // The platform control as its plain constructor makes it, with the width of `frame`. No
    // refresh view is built: the control then ignores scrolls.
    NKRefreshControl(Key, const pf::Rect& frame);
    static std::shared_ptr<NKRefreshControl> make(const pf::Rect& frame);
    // The control with its refresh view: `image` in a 35 × 35 image view under an overlay, in
    // a container that clips to its bounds. (Adding the container needs the control's owner,
    // hence the factory.)
    static std::shared_ptr<NKRefreshControl> make(const pf::Rect& frame, const pf::UIImage& image);

    bool isRefreshControlAnimating = false;
    std::shared_ptr<pf::UIView> refreshContainerView;
    std::shared_ptr<pf::UIView> overlayView;
    std::shared_ptr<pf::UIView> animatedView;
    pf::CGFloat currentAngle = 0.0;
    pf::CGFloat currentScale = 0.0;

    // Follows the pull; the argument is not read. Starts the spin when the control is
    // refreshing and no spin runs.
    virtual void scrollViewDidScroll(pf::UIScrollView& scrollView);
    // The rotation by currentAngle, then the scaling by currentScale.
    virtual pf::AffineTransform currentTransform() const;

private:
    void setupRefreshControl();
    void animateRefreshView();
};
