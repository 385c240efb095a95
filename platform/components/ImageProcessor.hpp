// Image work the pipeline and its callers do on decoded images: an elliptical mask with an
// optional border, and resizing to a pixel size. Each step makes a new image; a step whose
// bitmap cannot be made leaves no image. Main thread (it draws through the platform's
// drawing contexts).
#pragma once

#include <optional>

#include "platform/components/ImageRequest.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"

namespace pf {

class ImageProcessor {
public:
    // The pipeline's processing step "circularAvatar": an ellipse over the whole image, no
    // border.
    static constexpr const char* kCircularAvatar = "circularAvatar";
    static ImageRequest::Processing circularAvatar();

    explicit ImageProcessor(std::optional<UIImage> image) : m_image(std::move(image)) {}

    // Keeps the inside of the ellipse over the image's bounds (outside becomes transparent)
    // and strokes a border of `borderWidth` points just inside it when the width is positive.
    ImageProcessor& maskWithEllipse(CGFloat borderWidth, const UIColor& borderColor);
    // Scales to fit (or fill) `resize.pixelSize`, keeping the aspect; without upscaling, an
    // image that already fits is kept. The result keeps the scale of the source.
    ImageProcessor& resize(const ImageRequest::Resize& resize);

    const std::optional<UIImage>& image() const { return m_image; }

private:
    std::optional<UIImage> m_image;
};

}  // namespace pf
