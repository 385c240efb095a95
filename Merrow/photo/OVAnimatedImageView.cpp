/*
 * Shows a local or downloaded picture, plays animated ones frame by frame, and opens the picture
 * full screen on a tap. setNKImage() is the entry: it either shows a picture at once or starts a
 * pipeline load, whose callbacks update the progress, the stored error and the loading state. That
 * state drives the indicator and, with the error, decides what a tap does: nothing, a retry or the
 * viewer. A picture with animation data goes to the GIF animator, whose active frame then takes
 * precedence in drawnImage().
 */
#include "Merrow/photo/OVAnimatedImageView.hpp"

#include <algorithm>
#include <cmath>

#include "Merrow/photo/OVImageViewerConfiguration.hpp"
#include "Merrow/photo/OVImageViewerController.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/ui/core/CALayer.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/ui/core/UIScreen.hpp"

OVAnimatedImageView::OVAnimatedImageView(const pf::Rect& frame) : pf::UIImageView(frame) {}

OVAnimatedImageView::OVAnimatedImageView(std::optional<pf::UIImage> image)
    : pf::UIImageView(std::move(image)) {}

OVAnimatedImageView::OVAnimatedImageView(std::optional<pf::UIImage> image,
                                         std::optional<pf::UIImage> highlightedImage)
    : pf::UIImageView(std::move(image), std::move(highlightedImage)) {}

void OVAnimatedImageView::setNKImage(const std::optional<OVImage>& image,
                                     const std::optional<pf::UIImage>& placeholderImage,
                                     std::optional<pf::Size> shownSize) {
    // Remembered before any early return, because a retry and the full screen viewer both start
    // from it.
    m_lastImage = image;
    // A view of no size (an avatar the layout hides) shows nothing, so it loads nothing.
    const bool nothingShown = shownSize && !(shownSize->width > 0 && shownSize->height > 0);
    if (!image || !image->isUrlBased() || nothingShown) {
        // A load started for what the view showed before (a reused cell's previous row) must
        // not replace this image when it ends.
        pf::ImagePipeline::shared()->cancelRequest(*this);
        // The load was cancelled just above, so the indicator is taken down here instead of
        // waiting for its completion.
        if (m_isLoading) {
            setIsLoading(false);
        }
        setImage(image ? image->uiImage() : std::nullopt);
        return;
    }
    pf::ImageLoadingOptions options;
    // The placeholder also serves as the failure image, so a failed load leaves the same picture
    // in place.
    options.placeholder = placeholderImage;
    options.failureImage = placeholderImage;
    // The old error goes before the new load starts; otherwise it would outlast a retry.
    m_currentError.reset();
    setIsLoading(true);
    // The callbacks hold the view weakly, so they do not keep a discarded view alive, and they do
    // nothing once it is gone.
    std::weak_ptr<OVAnimatedImageView> weak =
        std::static_pointer_cast<OVAnimatedImageView>(shared_from_this());
    auto request = pf::ImageRequest::fromUrl(image->url()->absoluteString());
    // An infinite side passes the earlier test for an empty view but not this one, and the request
    // then carries no target size. The target is in pixels: 40x40 points on a screen of scale 3
    // ask for 120x120.
    if (shownSize && std::isfinite(shownSize->width) && std::isfinite(shownSize->height) &&
        shownSize->width > 0 && shownSize->height > 0) {
        const double scale = pf::UIScreen::main().scale();
        request =
            pf::ImageRequest(request.urlRequest(), {shownSize->width * scale, shownSize->height * scale},
                             pf::UIViewContentMode::scaleAspectFill, false);
    }
    pf::ImagePipeline::shared()->load(
        request, options, std::static_pointer_cast<pf::UIImageView>(shared_from_this()),
        [weak](std::int64_t completed, std::int64_t total) {
            auto self = weak.lock();
            if (self && self->m_progressIndicator) {
                self->m_progressIndicator->setProgress(static_cast<float>(completed) /
                                                       static_cast<float>(total));
            }
        },
        [weak](pf::Result<pf::ImageResponse> result) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            // The error is stored before loading ends, so by the time taps are accepted again
            // handleTap() can tell failure from success.
            self->m_currentError = result ? std::nullopt : std::optional<pf::Error>(result.error());
            self->setIsLoading(false);
        });
}

void OVAnimatedImageView::setIsLoading(bool loading) {
    m_isLoading = loading;
    switch (loadingType.kind()) {
        case OVImageLoadingType::Kind::progressIndicator:
            // The colour is dereferenced without a test, so a loading type of either indicator
            // kind must carry one.
            showProgressIndicator(m_isLoading, *loadingType.color());
            break;
        case OVImageLoadingType::Kind::activityIndicator:
            showActivityIndicator(m_isLoading, *loadingType.color());
            break;
        case OVImageLoadingType::Kind::none:
            break;
    }
}

void OVAnimatedImageView::showProgressIndicator(bool visible, const pf::UIColor& color) {
    if (!visible) {
        // The bar is only taken out of the view and is kept for the next load.
        if (m_progressIndicator) {
            m_progressIndicator->removeFromSuperview();
        }
        return;
    }
    if (!m_progressIndicator) {
        m_progressIndicator = pf::UIView::make<pf::UIProgressView>(pf::UIProgressView::Style::default_);
    }
    m_progressIndicator->setTrackTintColor(pf::UIColor::clear());
    m_progressIndicator->setProgressTintColor(color);
    // Constraints are added only when the bar joins the view, so repeated calls do not pile up
    // duplicates. It is pinned to the left, right and bottom edges and keeps its own height.
    if (!m_progressIndicator->superview()) {
        addSubview(m_progressIndicator);
        m_progressIndicator->setTranslatesAutoresizingMaskIntoConstraints(false);
        pf::NSLayoutConstraint::activate({
            m_progressIndicator->leftAnchor().constraint(leftAnchor()),
            m_progressIndicator->rightAnchor().constraint(rightAnchor()),
            m_progressIndicator->bottomAnchor().constraint(bottomAnchor()),
        });
    }
    // A reused bar still has the progress of its previous load, so it starts again from zero.
    m_progressIndicator->setProgress(0);
}

void OVAnimatedImageView::showActivityIndicator(bool visible, const pf::UIColor& color) {
    if (!visible) {
        if (m_loadingView) {
            // The spinner stops before it leaves the view; the object itself is kept for reuse.
            if (m_loadingView->isAnimating()) {
                m_loadingView->stopAnimating();
            }
            m_loadingView->removeFromSuperview();
        }
        return;
    }
    if (!m_loadingView) {
        m_loadingView =
            pf::UIView::make<pf::UIActivityIndicatorView>(pf::UIActivityIndicatorView::Style::white);
    }
    m_loadingView->setColor(color);
    if (!m_loadingView->superview()) {
        nk::addViewCenter(*this, m_loadingView);
    }
    if (!m_loadingView->isAnimating()) {
        m_loadingView->startAnimating();
    }
}

// The order of the tests matters: a tap during a load is ignored, so it can neither start a second
// load nor open the viewer. After a failure the tap loads again, and only otherwise does it open
// the viewer.
void OVAnimatedImageView::handleTap() {
    if (m_isLoading) {
        return;
    }
    if (m_currentError) {
        setNKImage(m_lastImage, std::nullopt);
        return;
    }
    openImageFullScreen();
}

void OVAnimatedImageView::openImageFullScreen() {
    auto self = std::static_pointer_cast<pf::UIImageView>(shared_from_this());
    auto configuration = std::make_shared<OVImageViewerConfiguration>(
        [&self](OVImageViewerConfiguration& c) { c.imageView = self; });
    auto viewer = std::make_shared<OVImageViewerController>(configuration);
    // This view holds the picture near its own size; the viewer gets it again, decoded for the
    // viewer's largest zoom, and shows this view's picture until then.
    const auto url = m_lastImage && m_lastImage->isUrlBased() ? m_lastImage->url() : std::nullopt;
    // A picture without a URL has no larger version to fetch, so no image block is set.
    if (url) {
        // The block is stored in the configuration that the viewer was given, so it refers to the
        // viewer weakly to avoid a cycle of owners.
        std::weak_ptr<OVImageViewerController> weakViewer = viewer;
        std::weak_ptr<pf::UIImageView> weakSelf = self;
        configuration->imageBlock = [weakViewer, weakSelf, address = url->absoluteString()](
                                        OVImageViewerConfiguration::ImageCompletion done) {
            auto viewer = weakViewer.lock();
            if (!viewer || !viewer->scrollView) {
                return;
            }
            const pf::Size screen = pf::UIScreen::main().bounds().size;
            // Pixels per point at the largest zoom. With scale 3 and zoom 2 this is 6, so a
            // 390x844 screen asks for 2340x5064. The lower bound of 1 keeps a smaller zoom limit
            // from asking for less than the screen shows.
            const double pixels =
                pf::UIScreen::main().scale() * std::max<double>(viewer->scrollView->maximumZoomScale, 1);
            auto request = pf::ImageRequest::fromUrl(address);
            request = pf::ImageRequest(request.urlRequest(), {screen.width * pixels, screen.height * pixels},
                                       pf::UIViewContentMode::scaleAspectFit, false);
            pf::ImagePipeline::shared()->loadImage(request, nullptr,
                                                   [weakSelf, done](pf::Result<pf::ImageResponse> result) {
                                                       if (result) {
                                                           done(result->image);
                                                       } else if (auto thumbnail = weakSelf.lock()) {
                                                           // Nothing better comes: the viewer keeps the
                                                           // picture it shows.
                                                           done(thumbnail->image());
                                                       }
                                                   });
        };
    }
    // The presenting controller is held weakly; when it is unset or gone, nothing is presented.
    if (auto controller = fromController.lock()) {
        controller->present(viewer, true);
    }
}

void OVAnimatedImageView::awakeFromNib() {
    pf::UIImageView::awakeFromNib();
    // The flag is read once, when the view wakes from its nib, so setting it later adds no tap
    // handling.
    if (!clicToHandleError) {
        return;
    }
    // Image views ignore touches by default, so without this the recogniser would never fire.
    setUserInteractionEnabled(true);
    m_tapRecogniser = std::make_shared<pf::UITapGestureRecognizer>(
        std::static_pointer_cast<OVAnimatedImageView>(shared_from_this()),
        pf::Selector("handleTap", &OVAnimatedImageView::handleTap));
    addGestureRecognizer(m_tapRecogniser);
}

void OVAnimatedImageView::layoutSubviews() {
    pf::UIImageView::layoutSubviews();
    // A layer mask does not follow its view's size by itself, so it is fitted again at each
    // layout.
    if (const auto& mask = layer()->mask()) {
        mask->setFrame(bounds());
    }
    // The platform keeps a mask view apart from the layer's mask; it covers the view the same
    // way (a bubble picture masked by the stretched bubble image).
    if (const auto& maskView = mask()) {
        maskView->setFrame(bounds());
    }
    layer()->setMasksToBounds(true);
    // Half the height makes a circle only of a square view: 40x40 gets radius 20. The zero branch
    // restores square corners when isCircle has been turned off.
    layer()->setCornerRadius(isCircle ? frame().size.height / 2 : 0);
}

void OVAnimatedImageView::display(pf::CALayer&) {
    animator()->updateImageIfNeeded();
}

void OVAnimatedImageView::displayLoadedImage(std::optional<pf::UIImage> image) {
    // Ends the previous animation first; otherwise its active frame would still win in
    // drawnImage() over the new picture.
    animator()->reset();
    if (image && image->animatedData()) {
        // The loaded picture shows at once, until its frames are decoded.
        animator()->animate(*image, 0);
        return;
    }
    // The load's own picture: shown without ending the load it belongs to.
    pf::UIImageView::displayLoadedImage(std::move(image));
}

// Made on first use and not in the constructors, because shared_from_this() works only once a
// shared pointer owns the view.
const std::shared_ptr<pf::GIFAnimator>& OVAnimatedImageView::animator() {
    if (!m_animator) {
        m_animator =
            std::make_shared<pf::GIFAnimator>(std::static_pointer_cast<pf::UIView>(shared_from_this()));
    }
    return m_animator;
}

void OVAnimatedImageView::displayGifFrame(const std::optional<pf::UIImage>& frame) {
    m_gifFrame = frame;
}

std::optional<pf::UIImage> OVAnimatedImageView::drawnImage() const {
    // Reads the field rather than calling animator(), so drawing a still picture creates no
    // animator. Without an active frame the base picture is drawn.
    if (m_animator) {
        if (auto frame = m_animator->activeFrame()) {
            return frame;
        }
    }
    return pf::UIImageView::drawnImage();
}
