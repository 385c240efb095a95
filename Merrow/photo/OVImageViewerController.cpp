/*
 * Runs the viewer from load to dismissal. viewDidLoad picks the first image and checks that the
 * image view exists, which the gesture and transition set-up after it relies on. A drag begins
 * only at minimum zoom; imageViewPanned then starts the dismissal and steers it through the
 * transition handler's interactor. Without a thumbnail there is no handler, so drags do nothing
 * and the close button still dismisses.
 */
#include "Merrow/photo/OVImageViewerController.hpp"

#include <cmath>

#include "Merrow/photo/OVImageViewerConfiguration.hpp"
#include "Merrow/photo/OVImageViewerDismissalInteractor.hpp"
#include "Merrow/photo/OVImageViewerTransitioningHandler.hpp"
#include "Merrow/photo/OVPhotoResources.hpp"
#include "Merrow/photo/OVUtilities.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UITapGestureRecognizer.hpp"

namespace {

// Names the outlet that the nib did not connect, so the fault shows at load instead of as a null
// pointer later.
template <class T>
const std::shared_ptr<T>& required(const std::shared_ptr<T>& outlet, const char* name) {
    if (!outlet) {
        pf::fatal(std::string("OVImageViewerController: the nib has no ") + name);
    }
    return outlet;
}

}  // namespace

// The comma expression registers the photo resources before the bundle is fetched for the base
// class, which is initialised ahead of m_configuration.
OVImageViewerController::OVImageViewerController(std::shared_ptr<OVImageViewerConfiguration> configuration)
    : pf::UIViewController(std::string(kOVImageViewerControllerNibName),
                           (ov::registerPhotoResources(), ov::MerrowBundle())),
      m_configuration(std::move(configuration)) {
    // The presenting screen stays in place under this style, so the thumbnail is there to fly back
    // to. The cross dissolve serves viewers without a thumbnail, which get no transitioning
    // delegate.
    setModalPresentationStyle(pf::UIModalPresentationStyle::overFullScreen);
    modalTransitionStyle = pf::UIModalTransitionStyle::crossDissolve;
    modalPresentationCapturesStatusBarAppearance = true;
}

void OVImageViewerController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    std::optional<pf::UIImage> image;
    if (m_configuration) {
        // The thumbnail's current image wins over the configured one; with neither, the view
        // starts empty.
        if (m_configuration->imageView && m_configuration->imageView->image()) {
            image = m_configuration->imageView->image();
        } else {
            image = m_configuration->image;
        }
    }
    required(imageView, "image view")->setImage(image);
    setupScrollView();
    setupGestureRecognizers();
    setupTransitions();
    setupActivityIndicator();
    auto container = requiredCloseButtonContainer();
    container->setAlpha(0);
    container->layer()->setCornerRadius(8);
    container->setClipsToBounds(true);
}

void OVImageViewerController::setupScrollView() {
    auto& scroll = required(scrollView, "scroll view");
    scroll->decelerationRate = pf::UIScrollView::kDecelerationRateFast;
    scroll->alwaysBounceVertical = true;
    scroll->alwaysBounceHorizontal = true;
}

void OVImageViewerController::setupGestureRecognizers() {
    auto self = std::static_pointer_cast<OVImageViewerController>(shared_from_this());
    auto singleTap = std::make_shared<pf::UITapGestureRecognizer>(
        self, pf::Selector("showHideBuitton", &OVImageViewerController::showHideBuitton));
    singleTap->numberOfTapsRequired = 1;
    imageView->addGestureRecognizer(singleTap);

    auto doubleTap = std::make_shared<pf::UITapGestureRecognizer>(
        self, pf::Selector("imageViewDoubleTapped", &OVImageViewerController::imageViewDoubleTapped));
    doubleTap->numberOfTapsRequired = 2;
    imageView->addGestureRecognizer(doubleTap);

    auto pan = std::make_shared<pf::UIPanGestureRecognizer>(
        self, pf::Selector("imageViewPanned:", &OVImageViewerController::imageViewPanned));
    // Only the pan asks this delegate: above minimum zoom it is refused, which leaves the drag to
    // the scroll view, while taps work at every zoom.
    pan->setDelegate(self);
    imageView->addGestureRecognizer(pan);
}

void OVImageViewerController::setupTransitions() {
    if (!m_configuration || !m_configuration->imageView) {
        return;
    }
    m_transitionHandler =
        std::make_shared<OVImageViewerTransitioningHandler>(m_configuration->imageView, imageView);
    setTransitioningDelegate(m_transitionHandler);
}

void OVImageViewerController::setupActivityIndicator() {
    if (!m_configuration || !m_configuration->imageBlock) {
        return;
    }
    required(activityIndicator, "activity indicator")->startAnimating();
    std::weak_ptr<OVImageViewerController> weakSelf =
        std::static_pointer_cast<OVImageViewerController>(shared_from_this());
    m_configuration->imageBlock([weakSelf](std::optional<pf::UIImage> image) {
        if (!image) {
            return;
        }
        // The weak pointer is locked on the main loop, not on the delivering thread, so a viewer
        // that has gone by then is skipped and the views are touched only there.
        pf::post([weakSelf, image = std::move(image)] {
            auto self = weakSelf.lock();
            if (!self) {
                return;
            }
            self->activityIndicator->stopAnimating();
            self->imageView->setImage(image);
        });
    });
}

std::shared_ptr<pf::UIVisualEffectView> OVImageViewerController::requiredCloseButtonContainer() const {
    auto container = closeButtonContainer.lock();
    if (!container) {
        pf::fatal("OVImageViewerController: the nib has no close button container");
    }
    return container;
}

std::shared_ptr<pf::UIView> OVImageViewerController::viewForZooming(pf::UIScrollView&) {
    return imageView;
}

void OVImageViewerController::scrollViewDidZoom(pf::UIScrollView& scroll) {
    const auto& image = imageView->image();
    if (!image) {
        return;
    }
    // Centres small content and trims the empty bands around a zoomed image. With a square image
    // in a 400 by 800 view at zoom 2, the content is 800 by 1600 and the fitted picture 800 by
    // 800: vertical is (800 − 1600) / 2 = −400 and horizontal 0, so the bands cannot be scrolled
    // into view.
    const pf::Rect fit = OVUtilities::aspectFitRect(image->size(), imageView->frame());
    const pf::Size content = scroll.contentSize();
    const double vertical = (std::max(fit.size.height, scroll.bounds().size.height) - content.height) / 2;
    const double horizontal = (std::max(fit.size.width, scroll.bounds().size.width) - content.width) / 2;
    scroll.setContentInset(pf::EdgeInsets{vertical, horizontal, vertical, horizontal});
}

std::optional<bool> OVImageViewerController::gestureRecognizerShouldBegin(pf::UIGestureRecognizer&) {
    return scrollView->zoomScale() == scrollView->minimumZoomScale;
}

void OVImageViewerController::showHideBuitton() {
    auto container = requiredCloseButtonContainer();
    const bool shown = container->alpha() == 1;
    pf::UIView::animate(kCloseButtonFadeDuration, [container, shown] { container->setAlpha(shown ? 0 : 1); });
}

void OVImageViewerController::closeButtonPressed() {
    dismiss(true);
}

void OVImageViewerController::imageViewDoubleTapped() {
    // Every zoom above the minimum goes back to it: with limits of 1 and 3, a double tap at 1.5
    // gives 1, and the next gives 3.
    if (scrollView->zoomScale() > scrollView->minimumZoomScale) {
        scrollView->setZoomScale(scrollView->minimumZoomScale, true);
    } else {
        scrollView->setZoomScale(scrollView->maximumZoomScale, true);
    }
}

void OVImageViewerController::imageViewPanned(pf::UIPanGestureRecognizer& recognizer) {
    if (!m_transitionHandler) {
        return;
    }
    const pf::Point translation = recognizer.translation(imageView.get());
    const pf::Point velocity = recognizer.velocity(imageView.get());
    const double height = imageView->bounds().size.height;
    switch (recognizer.state()) {
        case pf::UIGestureRecognizerState::began:
            // Must be set before dismiss, because the handler reads it to decide whether the
            // dismissal waits for the finger or runs by itself.
            m_transitionHandler->dismissInteractively = true;
            dismiss(true);
            break;
        case pf::UIGestureRecognizerState::changed: {
            // Up and down count alike, and sideways movement adds no progress. In a view 800 high,
            // a drag of 200 gives 0.25.
            const double p = std::abs(translation.y) / height;
            m_transitionHandler->dismissalInteractor()->update(p);
            m_transitionHandler->dismissalInteractor()->update(
                pf::AffineTransform::translation(translation.x, translation.y));
            break;
        }
        case pf::UIGestureRecognizerState::ended:
        case pf::UIGestureRecognizerState::cancelled: {
            // Cleared so that a later dismissal by the close button runs without interaction.
            m_transitionHandler->dismissInteractively = false;
            // Adding the velocity lets a short flick dismiss and a drag flung back stay. At height
            // 800, 100 moved with velocity 150 gives 0.3125 and finishes; 300 moved with velocity
            // −200 gives 0.125 and cancels.
            const double q = std::abs(translation.y + velocity.y) / height;
            if (q > kDismissThreshold) {
                m_transitionHandler->dismissalInteractor()->finish();
            } else {
                m_transitionHandler->dismissalInteractor()->cancel();
            }
            break;
        }
        default:
            break;
    }
}
