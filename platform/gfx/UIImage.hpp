// An immutable image: shared RGBA pixels with a scale, an orientation, a rendering mode and,
// for an image that stretches, cap insets.
//
// UIImage is a cheap handle; copies share the same image and compare equal, while two images
// made separately never do (equality is identity). `UIImage()` is the empty image (no pixels,
// size zero). Sizes are in points: pixel size divided by the scale, with width and height
// swapped for the orientations that turn by a quarter. Decoding takes PNG, JPEG and the first
// frame of a GIF (the GIF bytes are kept as animated data) and refuses images above a pixel
// limit, so outside data cannot exhaust memory. A resizable image keeps its corners (the cap
// insets, in points, of the upright image) and stretches the rest when drawn bigger or smaller
// than its size. Any thread may use an image.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/runtime/Result.hpp"
#include "platform/values/Data.hpp"

namespace pf {

class Bundle;

enum class UIImageOrientation {
    up = 0,
    down = 1,
    left = 2,
    right = 3,
    upMirrored = 4,
    downMirrored = 5,
    leftMirrored = 6,
    rightMirrored = 7,
};

enum class UIImageRenderingMode {
    automatic = 0,
    alwaysOriginal = 1,
    alwaysTemplate = 2,
};

// What decoding outside data may cost. An image above the pixels or the dimension is refused
// before its pixels are allocated. A GIF is refused when its canvas is above them; its frames
// are read while every frame's own pixels, and the canvas-sized frames they are composed into,
// each stay within `maxPixels` in all, up to `maxFrames` frames (the animation ends there). A
// JPEG with more than `maxJpegScans` scans (progressive files made by encoders have about ten;
// each scan walks the whole image) is refused.
struct ImageDecodeLimits {
    std::uint64_t maxPixels = 40'000'000;
    int maxDimension = 32'768;
    int maxFrames = 1'000;
    int maxJpegScans = 100;
    // When set and turned true (from any thread), the decode stops at its next row with an
    // error, so that a picture nobody waits for any more holds neither a thread nor its memory.
    std::shared_ptr<const std::atomic<bool>> stop;
};

// The size an image is decoded for. A decoder may shrink a larger image by a whole factor (a
// JPEG by eighths) as long as the result still covers the image fitted into `pixelSize` (or,
// with `fill`, filling it), so that the pixels held stay near what is shown; the caller's
// resize does the rest. PNG (not interlaced) and JPEG images shrink while they are read; an
// interlaced PNG is read whole and shrunk afterwards; a GIF is kept at its size.
// planImageDecode (ImageDecodePlan.hpp) tells the size a decoder comes out at and what it holds.
struct ImageDecodeTarget {
    Size pixelSize;
    bool fill = false;
};

inline constexpr const char* kImageErrorDomain = "pf.image";

class UIImage {
public:
    // The empty image.
    UIImage();
    UIImage(std::shared_ptr<const Bitmap> pixels, double scale = 1.0,
            UIImageOrientation orientation = UIImageOrientation::up);

    // The image `name` of `bundle` (the main bundle when null): an image registered for the
    // bundle in the resource registry (kind "image", stored as a UIImage), else the bundle's
    // file "<name>@<screen scale>x", "<name>", "<name>@2x" or "<name>@3x" with the extension
    // png, jpg, jpeg or gif, decoded at the scale its name gives and kept in the registry so
    // that later look-ups give the same image. The side file "<name>.json" beside the picture
    // (BundleImageMetadata) gives its cap insets and rendering mode; an invalid side file, or
    // cap insets that do not fit the image, are logged and left out. None when the bundle has
    // no such image.
    static std::optional<UIImage> named(std::string_view name,
                                        const std::shared_ptr<Bundle>& bundle = nullptr);

    // PNG, JPEG or the first GIF frame. Fails on unknown or broken data and above the limits.
    // With a target, a large image may come out smaller (see ImageDecodeTarget).
    static Result<UIImage> decode(std::span<const std::uint8_t> data, double scale = 1.0,
                                  const ImageDecodeLimits& limits = {},
                                  const std::optional<ImageDecodeTarget>& target = std::nullopt);
    static Result<UIImage> decode(std::string_view data, double scale = 1.0,
                                  const ImageDecodeLimits& limits = {},
                                  const std::optional<ImageDecodeTarget>& target = std::nullopt);
    static Result<UIImage> decode(const Data& data, double scale = 1.0, const ImageDecodeLimits& limits = {},
                                  const std::optional<ImageDecodeTarget>& target = std::nullopt);

    // JPEG of the upright pixels; `quality` from 0 to 1 (clamped). Alpha is dropped.
    Result<Data> jpegData(double quality) const;
    // PNG of the upright pixels, alpha kept.
    Result<Data> pngData() const;

    // The part of the stored pixels inside `pixelRect` (in pixels, before orientation), with the
    // same scale and orientation. The rectangle is cut to the bitmap; none when nothing is left.
    std::optional<UIImage> cropping(const Rect& pixelRect) const;

    // A copy (a new identity) with another rendering mode, name or animated data.
    UIImage withRenderingMode(UIImageRenderingMode mode) const;
    UIImage withName(std::string name) const;
    UIImage withAnimatedData(Data gifData) const;
    // A copy that stretches between `capInsets` (points; negative or non-finite sides count
    // as 0), keeping the rendering mode.
    UIImage resizableImage(const EdgeInsets& capInsets) const;

    bool isEmpty() const;
    Size size() const;
    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const;
    UIImageOrientation imageOrientation() const;
    UIImageRenderingMode renderingMode() const;
    // The cap insets of a resizable image; none for an image drawn scaled as a whole.
    const std::optional<EdgeInsets>& capInsets() const;
    // The stored pixels (not turned by the orientation); null for the empty image.
    const std::shared_ptr<const Bitmap>& pixels() const;
    // The pixels turned upright by the orientation.
    std::shared_ptr<const Bitmap> uprightPixels() const;
    // The name the image was looked up by, when it came from a bundle (tests read it).
    const std::optional<std::string>& name() const;
    // The GIF bytes of an animated image.
    const std::optional<Data>& animatedData() const;

    friend bool operator==(const UIImage& a, const UIImage& b) { return a.m_state == b.m_state; }

private:
    struct State;
    explicit UIImage(std::shared_ptr<const State> state);
    std::shared_ptr<const State> m_state;
};

}  // namespace pf
