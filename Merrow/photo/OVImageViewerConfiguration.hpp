// What the full-screen image viewer shows: the thumbnail it is opened from (whose image shows
// first, and which the zoom transitions start from and return to), an image for when the
// thumbnail shows none, and a block that may deliver a better image later, on any thread.
// Plain object, filled once by the closure given to the initialiser. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/gfx/UIImage.hpp"
#include "platform/ui/controls/UIImageView.hpp"

class OVImageViewerConfiguration {
public:
    using ImageCompletion = std::function<void(std::optional<pf::UIImage>)>;
    using ImageBlock = std::function<void(ImageCompletion)>;

    // Calls `configurationClosure` once, at once, with the new configuration.
    explicit OVImageViewerConfiguration(
        const std::function<void(OVImageViewerConfiguration&)>& configurationClosure);

    std::optional<pf::UIImage> image;
    std::shared_ptr<pf::UIImageView> imageView;
    ImageBlock imageBlock;
};
