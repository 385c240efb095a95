// Nine-slice stretching of resizable images (UIImage::capInsets): the four corners keep their
// size, the top and bottom edges stretch across, the left and right edges stretch up and down,
// and the centre stretches both ways. When the target is smaller than the two caps of an axis,
// those caps shrink in proportion. Stateless; main thread.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIImage.hpp"

namespace pf::render {

// The resizable `image` drawn nine-sliced at `size` points and `scale` pixels per point, as an
// upright image of that size with the same scale and rendering mode (and no cap insets). None
// when the image is not resizable or empty, or the size or scale is not positive and finite.
std::optional<UIImage> stretchedImage(const UIImage& image, Size size, CGFloat scale);

// A part of a stretched picture and where it lies in the picture's rectangle (points from its
// top-left corner).
struct StretchedPart {
    UIImage image;
    Rect placed;
};

// The part of the same picture that covers `shown` (points from the picture's top-left
// corner, already cut to the picture), for a picture too large for one bitmap: its pixels are
// those the whole picture has there. None when the image is not resizable or empty, the size
// or scale is not positive and finite, or `shown` is empty or too large for one bitmap.
std::optional<StretchedPart> stretchedImagePart(const UIImage& image, Size size, CGFloat scale, Rect shown);

// Whether the whole stretched picture of `size` points at `scale` fits in one bitmap.
bool stretchedImageFits(Size size, CGFloat scale);

}  // namespace pf::render
