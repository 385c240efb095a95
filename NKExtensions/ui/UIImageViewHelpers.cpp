/*
 * Puts local or remote pictures into image views and, for views directly inside a stack view, ties
 * visibility to whether there is something to show. Both remote setters end in the shared
 * pipeline, which receives an owning pointer to the view. The superview is examined at the moment
 * of the call, so setNkImage and nkLoad need the view to be in its stack already; setUrlImage
 * leaves visibility alone.
 */
#include "NKExtensions/ui/UIImageViewHelpers.hpp"

#include "platform/components/ImagePipeline.hpp"
#include "platform/components/ImageProcessor.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace nk {

namespace {

bool inStackView(const pf::UIImageView& view) {
    auto superview = view.superview();
    return superview && dynamic_cast<pf::UIStackView*>(superview.get()) != nullptr;
}

// Recovers the owning pointer passed to the pipeline's load. A view that no shared pointer owns
// yields an empty lock, which ends in pf::fatal.
std::shared_ptr<pf::UIImageView> shared(pf::UIImageView& view) {
    auto owned = std::static_pointer_cast<pf::UIImageView>(view.weak_from_this().lock());
    if (!owned) {
        pf::fatal("nk: a remote image is loaded only into an image view owned by a shared pointer");
    }
    return owned;
}

}  // namespace

const std::optional<pf::UIImage>& nkImage(const pf::UIImageView& view) {
    return view.image();
}

void setNkImage(pf::UIImageView& view, std::optional<pf::UIImage> image) {
    if (!inStackView(view)) {
        view.setImage(std::move(image));
    } else if (image) {
        view.setImage(std::move(image));
        view.setHidden(false);
    } else {
        view.setHidden(true);
        view.setImage(std::nullopt);
    }
}

void setUrlImage(pf::UIImageView& view, const std::optional<pf::Url>& url, bool circular,
                 std::optional<pf::UIImage> defaultImage, std::optional<pf::Size> targetSize) {
    // Comes before the URL check, so a call without a URL still replaces the picture a reused view
    // was showing.
    view.setImage(std::move(defaultImage));
    if (!url) {
        return;
    }
    pf::HttpRequest urlRequest;
    urlRequest.url = url->absoluteString();
    urlRequest.cachePolicy = kUrlImageCachePolicy;
    urlRequest.timeout = kUrlImageTimeout;

    std::optional<pf::ImageRequest> request;
    if (targetSize) {
        // Converts points to pixels: a 40 × 40 target on a screen of scale 3 asks for 120 × 120.
        const double scale = pf::UIScreen::main().scale();
        request.emplace(std::move(urlRequest),
                        pf::Size{targetSize->width * scale, targetSize->height * scale},
                        pf::UIViewContentMode::scaleAspectFit, false);
    } else {
        request.emplace(std::move(urlRequest));
    }
    if (circular) {
        request->addProcessor(
            pf::ImageProcessor::kCircularAvatar, [](const pf::UIImage& image) -> std::optional<pf::UIImage> {
                return pf::ImageProcessor(image).maskWithEllipse(0, pf::UIColor::white()).image();
            });
    }
    auto pipeline = pf::ImagePipeline::shared();
    pipeline->load(*request, pipeline->defaultOptions(), shared(view));
}

void nkLoad(pf::UIImageView& view, const std::optional<pf::Url>& url) {
    const bool stacked = inStackView(view);
    if (!url) {
        if (stacked) {
            view.setHidden(true);
        }
        view.setImage(std::nullopt);
        return;
    }
    auto pipeline = pf::ImagePipeline::shared();
    pipeline->load(url->absoluteString(), pipeline->defaultOptions(), shared(view));
    // The URL alone decides this: nothing here hides the view again if the load brings no image.
    if (stacked) {
        view.setHidden(false);
    }
}

}  // namespace nk
