// The image view of the chat screens. It shows an OVImage: an image in memory at once, an
// image by URL through the image loading pipeline (with a placeholder, the same image on
// failure, and the loading indicator its owner chose). A loaded animated GIF plays through
// the GIF player, in place of the view's image (the loaded picture shows at once and its frames,
// kept near its size, follow once decoded); any other loaded image becomes the view's image. The view can
// draw itself as a circle.
//
// Loaded from a nib (awakeFromNib) with `clicToHandleError` set, a tap reloads the last image
// after a failed load, or opens the full-screen image viewer on it from `fromController`; a
// view made in code has no tap handling. The pipeline's callbacks hold the view weakly. The
// indicators and the GIF animator are made once and kept. Made with UIView::make. Main
// thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Merrow/content/OVImage.hpp"
#include "Merrow/photo/OVImageLoadingType.hpp"
#include "platform/components/GIFAnimator.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UIProgressView.hpp"
#include "platform/ui/core/UITapGestureRecognizer.hpp"

class OVAnimatedImageView : public pf::UIImageView, public pf::GIFAnimatable {
public:
    explicit OVAnimatedImageView(const pf::Rect& frame = pf::Rect::zero());
    explicit OVAnimatedImageView(std::optional<pf::UIImage> image);
    OVAnimatedImageView(std::optional<pf::UIImage> image, std::optional<pf::UIImage> highlightedImage);

    // Shows `image` (see the class comment); `placeholderImage` is shown while a URL loads
    // and again when it fails. No image, or one in memory, cancels the load under way. With
    // `shownSize` (points, known before layout, as an avatar's), a URL image is loaded at the
    // pixels that fill that size rather than at its own size; a shown size without area loads
    // nothing and shows no image.
    void setNKImage(const std::optional<OVImage>& image, const std::optional<pf::UIImage>& placeholderImage,
                    std::optional<pf::Size> shownSize = std::nullopt);

    OVImageLoadingType loadingType = OVImageLoadingType::none();
    // Read once, by awakeFromNib.
    bool clicToHandleError = true;
    std::weak_ptr<pf::UIViewController> fromController;
    bool isCircle = false;
    // Kept for the owner; the tap behaviour does not depend on it.
    std::vector<OVImageViewAction> possibleAction{OVImageViewAction::openFullScreen(),
                                                  OVImageViewAction::reloadWhenTapInError()};

    // The indicators, once made.
    const std::shared_ptr<pf::UIActivityIndicatorView>& loadingView() const { return m_loadingView; }
    const std::shared_ptr<pf::UIProgressView>& progressIndicator() const { return m_progressIndicator; }
    const std::shared_ptr<pf::UITapGestureRecognizer>& tapRecogniser() const { return m_tapRecogniser; }

    // True from the start of a URL load to its completion.
    bool isLoading() const { return m_isLoading; }

    void showProgressIndicator(bool visible, const pf::UIColor& color);
    void showActivityIndicator(bool visible, const pf::UIColor& color);

    // The tap action.
    void handleTap();
    // Presents the viewer from `fromController`. It shows this view's picture at once and, for
    // a picture loaded by URL, the same address loaded again for the viewer's largest zoom (the
    // screen's pixels times that zoom, fitted, never above the picture's own size).
    void openImageFullScreen();

    void awakeFromNib() override;
    void layoutSubviews() override;
    void display(pf::CALayer& layer) override;
    void displayLoadedImage(std::optional<pf::UIImage> image) override;

    // GIFAnimatable
    const std::shared_ptr<pf::GIFAnimator>& animator() override;
    void displayGifFrame(const std::optional<pf::UIImage>& frame) override;
    // The GIF frame on show, in place of the view's image; none when no GIF plays.
    const std::optional<pf::UIImage>& gifFrame() const { return m_gifFrame; }
    // The GIF's frame due on the clock while one is loaded, else the view's image.
    std::optional<pf::UIImage> drawnImage() const override;

private:
    void setIsLoading(bool loading);

    std::shared_ptr<pf::UITapGestureRecognizer> m_tapRecogniser;
    std::optional<pf::Error> m_currentError;
    std::optional<OVImage> m_lastImage;
    std::shared_ptr<pf::UIActivityIndicatorView> m_loadingView;
    std::shared_ptr<pf::UIProgressView> m_progressIndicator;
    bool m_isLoading = false;
    std::shared_ptr<pf::GIFAnimator> m_animator;
    std::optional<pf::UIImage> m_gifFrame;
};
