// Helpers on images that the framework's cells, avatars and backgrounds share: one-colour
// images, centred square crops, aspect-kept resizing, two images side by side, snapshots of
// views, tinting, grey scale and horizontal gradients. Free functions in `nk` standing for
// members added to UIImage; each draws into a fresh bitmap and returns a new image, so none
// keeps state. Main thread (they open the platform's drawing contexts).
//
// "The main screen's scale" is UIScreen::main().scale() where a size is worked out here, and a
// requested bitmap scale of 0 where a drawing context is opened (the platform reads 0 as the
// screen's scale). When a bitmap cannot be made (an empty or oversized size, an empty image)
// the operations give the empty image, and those with an optional result give none.
#pragma once

#include <optional>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/ui/core/UIView.hpp"

namespace nk {

// UIImage.init(color:size:): `size` filled with `color` in a bitmap at the screen's scale; the
// result has scale 1, so its point size is `size` × the screen's scale.
pf::UIImage initWithColor(const pf::UIColor& color, pf::Size size = {1, 1});

// The centred square of the image (the shorter side), cut from the stored bitmap with the
// point values taken as pixels, at the screen's scale and with the image's orientation.
pf::UIImage squareImage(const pf::UIImage& image);
// squareImageTo(_:size:): squareImage of `image`, then resizeImage to `size`. The image the
// member is called on plays no part, so it is not asked for.
pf::UIImage squareImageTo(const pf::UIImage& image, pf::Size size);

// The image scaled, aspect kept, to fit `target` with one side equal to it (enlarged as well
// as reduced); scale 1.
pf::UIImage resizeImage(const pf::UIImage& image, pf::Size target);
// The image scaled, aspect kept, so that its shorter side equals `minValue`; scale 1. When no
// bitmap of that size can be made (a side over pf::DrawingContext::kMaxPixelSide, or more
// than kMaxPixels), the image is scaled as large as a bitmap may be instead, never to nothing.
pf::UIImage resizeImageWithMinValue(const pf::UIImage& image, pf::CGFloat minValue);

// UIImage.combinePicture(_:right:size:): `left` and `right` each aspect-filled and clipped
// into one half of `size`, captured as by captureView.
pf::UIImage combinePicture(const pf::UIImage& left, const pf::UIImage& right, pf::Size size);

// A snapshot of the view's bounds at the screen's scale.
pf::UIImage captureView(pf::UIView& view);

// The image's shape (its alpha) painted in `color`, at the image's size and scale.
pf::UIImage coloredImage(const pf::UIImage& image, const pf::UIColor& color);

// A grey copy without alpha: whole pixels of the point size, scale 1; transparent parts come
// out black.
std::optional<pf::UIImage> grayScaleImage(const pf::UIImage& image);

// A horizontal linear gradient over an opaque bitmap of `size` at the screen's scale, from
// x = 0 to x = size.width + offset.x (the vertical offset is not used), one stop per colour
// taken from `locations`. None when the context cannot be opened or the gradient cannot be
// made (among others, fewer locations than colours).
std::optional<pf::UIImage> gradient(pf::Size size, const std::vector<pf::UIColor>& colors,
                                    const std::vector<pf::CGFloat>& locations = {0, 0.5, 1.0},
                                    pf::Point offset = {0, 0});

// The size the resize helpers fit to: `size` scaled by one ratio so that it fits `target` with
// one side equal to it.
pf::Size fittedSize(pf::Size size, pf::Size target);

}  // namespace nk
