#include "platform/render/StretchedImage.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>

#include "platform/render/BitmapKeyedCache.hpp"
#include "platform/render/DrawingContext.hpp"

namespace pf::render {

namespace {

// One axis cut in three: [0, low), [low, high), [high, length) in pixels.
struct Cuts {
    int low = 0;
    int high = 0;
    int length = 0;
};

// The cuts of the source image along an axis, from its caps in points.
Cuts sourceCuts(int length, CGFloat capLow, CGFloat capHigh, CGFloat scale) {
    const int low = std::clamp(static_cast<int>(std::lround(capLow * scale)), 0, length);
    const int high = std::clamp(length - static_cast<int>(std::lround(capHigh * scale)), low, length);
    return {low, high, length};
}

// The cuts of the target along the same axis: the caps at the target's scale, shrunk in
// proportion when they do not fit.
Cuts targetCuts(int length, CGFloat capLow, CGFloat capHigh, CGFloat scale) {
    double low = capLow * scale;
    double high = capHigh * scale;
    if (low + high > length) {
        const double shrink = length / (low + high);
        low *= shrink;
        high *= shrink;
    }
    const int lowPixels = std::clamp(static_cast<int>(std::lround(low)), 0, length);
    const int highPixels = std::clamp(static_cast<int>(std::lround(high)), 0, length - lowPixels);
    return {lowPixels, length - highPixels, length};
}

// The three source spans of an axis; an empty middle span borrows the pixel next to it so the
// stretched middle of the target still has something to show.
struct Span {
    int from = 0;
    int size = 0;
};

void spans(const Cuts& cuts, Span out[3]) {
    out[0] = {0, cuts.low};
    out[1] = {cuts.low, cuts.high - cuts.low};
    out[2] = {cuts.high, cuts.length - cuts.high};
    if (out[1].size == 0 && cuts.length > 0) {
        out[1] = {std::min(cuts.low, cuts.length - 1), 1};
    }
}

// The resizable image drawn nine-sliced into a new bitmap of `width` × `height` pixels.
std::optional<UIImage> drawStretched(const UIImage& image, const EdgeInsets& caps, int width, int height,
                                     CGFloat scale) {
    // Pixel units throughout: the target context has one unit per pixel.
    auto context = DrawingContext::makeImageContext(
        Size{static_cast<CGFloat>(width), static_cast<CGFloat>(height)}, false, 1);
    if (!context) {
        return std::nullopt;
    }
    const UIImage upright(image.uprightPixels(), 1);
    const CGFloat sourceScale = image.scale();
    Span sourceX[3], sourceY[3];
    spans(sourceCuts(upright.pixelWidth(), caps.left, caps.right, sourceScale), sourceX);
    spans(sourceCuts(upright.pixelHeight(), caps.top, caps.bottom, sourceScale), sourceY);
    const Cuts targetX = targetCuts(width, caps.left, caps.right, scale);
    const Cuts targetY = targetCuts(height, caps.top, caps.bottom, scale);
    const int targetXs[4] = {0, targetX.low, targetX.high, width};
    const int targetYs[4] = {0, targetY.low, targetY.high, height};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            const Rect target{static_cast<CGFloat>(targetXs[column]), static_cast<CGFloat>(targetYs[row]),
                              static_cast<CGFloat>(targetXs[column + 1] - targetXs[column]),
                              static_cast<CGFloat>(targetYs[row + 1] - targetYs[row])};
            if (target.size.width <= 0 || target.size.height <= 0 || sourceX[column].size <= 0 ||
                sourceY[row].size <= 0) {
                continue;
            }
            const Rect source{
                static_cast<CGFloat>(sourceX[column].from), static_cast<CGFloat>(sourceY[row].from),
                static_cast<CGFloat>(sourceX[column].size), static_cast<CGFloat>(sourceY[row].size)};
            if (auto piece = upright.cropping(source)) {
                context->drawImage(*piece, target);
            }
        }
    }
    auto drawn = context->makeImage();
    if (!drawn) {
        return std::nullopt;
    }
    return UIImage(drawn->pixels(), scale).withRenderingMode(image.renderingMode());
}

// What a stretched picture depends on besides the source pixels: the caps, the source's scale
// and orientation, the target's pixel size and scale, and the rendering mode.
using StretchKey = std::tuple<CGFloat, CGFloat, CGFloat, CGFloat, double, int, int, int, CGFloat, int>;

// The stretched pictures drawn lately, at most this many bytes.
constexpr std::size_t kStretchCacheBytes = 32u << 20;

}  // namespace

std::optional<UIImage> stretchedImage(const UIImage& image, Size size, CGFloat scale) {
    const auto& caps = image.capInsets();
    if (!caps || image.isEmpty() || !std::isfinite(size.width) || !std::isfinite(size.height) ||
        !std::isfinite(scale) || size.width <= 0 || size.height <= 0 || scale <= 0) {
        return std::nullopt;
    }
    const int width = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    const int height = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    // A bubble or a field drawn at the same size in every frame is stretched once.
    thread_local BitmapKeyedCache<StretchKey, UIImage> cache(kStretchCacheBytes);
    const StretchKey key{caps->top,     caps->left,
                         caps->bottom,  caps->right,
                         image.scale(), static_cast<int>(image.imageOrientation()),
                         width,         height,
                         scale,         static_cast<int>(image.renderingMode())};
    const UIImage* found = cache.find(image.pixels(), key, [&] {
        auto drawn = drawStretched(image, *caps, width, height, scale);
        return drawn ? std::optional(std::make_pair(*drawn, static_cast<std::size_t>(width) * height * 4))
                     : std::nullopt;
    });
    return found ? std::optional<UIImage>(*found) : std::nullopt;
}

}  // namespace pf::render
