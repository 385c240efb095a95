// The full-screen image viewer: one image over the whole screen, zoomed with two fingers or a
// double tap, a close button shown and hidden by a single tap, and, when opened from a
// thumbnail, the zoom transitions to and from that thumbnail with drag-to-dismiss. It may
// start with the thumbnail's image and show a better one that the configuration's block
// delivers later (from any thread; it is moved to the main loop, and the viewer is held
// weakly meanwhile).
//
// Its views come from the nib "OVImageViewerController" of the framework's bundle (not
// looked up in the host first); the nib connects the outlets below. The viewer owns its
// transitioning handler. Made with std::make_shared. Main thread.
#pragma once

#include <memory>

#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/UIGestureRecognizerDelegate.hpp"
#include "platform/ui/core/UIPanGestureRecognizer.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UIScrollViewDelegate.hpp"

class OVImageViewerConfiguration;
class OVImageViewerTransitioningHandler;

inline constexpr const char* kOVImageViewerControllerNibName = "OVImageViewerController";

class OVImageViewerController : public pf::UIViewController,
                                public pf::UIScrollViewDelegate,
                                public pf::UIGestureRecognizerDelegate {
public:
    static constexpr double kCloseButtonFadeDuration = 0.3;
    static constexpr double kDismissThreshold = 0.25;

    explicit OVImageViewerController(std::shared_ptr<OVImageViewerConfiguration> configuration);

    bool prefersStatusBarHidden() const override { return true; }
    void viewDidLoad() override;

    // UIScrollViewDelegate
    std::shared_ptr<pf::UIView> viewForZooming(pf::UIScrollView& scrollView) override;
    void scrollViewDidZoom(pf::UIScrollView& scrollView) override;

    // UIGestureRecognizerDelegate
    std::optional<bool> gestureRecognizerShouldBegin(pf::UIGestureRecognizer& recognizer) override;

    // Actions of the gesture recognisers and the close button.
    void showHideBuitton();
    void closeButtonPressed();
    void imageViewDoubleTapped();
    void imageViewPanned(pf::UIPanGestureRecognizer& recognizer);

    // Outlets, connected by the nib.
    std::shared_ptr<pf::UIScrollView> scrollView;
    std::shared_ptr<pf::UIImageView> imageView;
    std::shared_ptr<pf::UIActivityIndicatorView> activityIndicator;
    std::weak_ptr<pf::UIButton> closeButton;
    std::weak_ptr<pf::UIVisualEffectView> closeButtonContainer;

    // The handler of the zoom transitions; none without a thumbnail.
    const std::shared_ptr<OVImageViewerTransitioningHandler>& transitionHandler() const {
        return m_transitionHandler;
    }

private:
    void setupScrollView();
    void setupGestureRecognizers();
    void setupTransitions();
    void setupActivityIndicator();
    std::shared_ptr<pf::UIVisualEffectView> requiredCloseButtonContainer() const;

    std::shared_ptr<OVImageViewerTransitioningHandler> m_transitionHandler;
    std::shared_ptr<OVImageViewerConfiguration> m_configuration;
};
