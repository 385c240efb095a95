// Shrinking decoded pixels by a whole factor, as the decoders do for an ImageDecodeTarget: the
// first frame of a GIF is read whole and then shrunk this way, and so is every frame the GIF
// player keeps. Any thread.
#pragma once

#include <memory>
#include <optional>

#include "platform/gfx/Bitmap.hpp"
#include "platform/gfx/UIImage.hpp"

namespace pf {

// The whole factor a decoder shrinks a width × height picture by for `target`: the largest that
// still covers the target; 1 without a target.
int shrinkFactorFor(int width, int height, const std::optional<ImageDecodeTarget>& target);

// `source` shrunk by `factor` (2 or more; less copies it): each pixel the average of its
// factor × factor block (cut at the right and bottom edges), the colours weighted by alpha.
std::shared_ptr<Bitmap> shrinkBitmap(const Bitmap& source, int factor);

}  // namespace pf
