#include "platform/render/StretchedImage.hpp"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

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

// Pixels of the stretched picture: `band` of a picture `width` × `height` pixels.
struct PixelBand {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

bool bitmapFits(long long width, long long height) {
    return width >= 1 && height >= 1 && width <= DrawingContext::kMaxPixelSide &&
           height <= DrawingContext::kMaxPixelSide && width * height <= DrawingContext::kMaxPixels;
}

// The band of the resizable image drawn nine-sliced at `width` × `height` pixels, into a new
// bitmap of the band's size: the pixels the whole picture has there.
std::optional<UIImage> drawStretched(const UIImage& image, const EdgeInsets& caps, int width, int height,
                                     CGFloat scale, const PixelBand& band) {
    // Pixel units throughout: the target context has one unit per pixel.
    auto context = DrawingContext::makeImageContext(
        Size{static_cast<CGFloat>(band.width), static_cast<CGFloat>(band.height)}, false, 1);
    if (!context) {
        return std::nullopt;
    }
    context->translateBy(-band.x, -band.y);
    const Rect shown{static_cast<CGFloat>(band.x), static_cast<CGFloat>(band.y),
                     static_cast<CGFloat>(band.width), static_cast<CGFloat>(band.height)};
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
                sourceY[row].size <= 0 || !target.intersects(shown)) {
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
// and orientation, the target's pixel size and scale, the rendering mode and the band drawn.
using StretchKey =
    std::tuple<CGFloat, CGFloat, CGFloat, CGFloat, double, int, int, int, CGFloat, int, int, int, int, int>;

// The stretched pictures drawn lately, at most this many bytes.
constexpr std::size_t kStretchCacheBytes = 32u << 20;

// A band of a picture too large for one bitmap starts and ends on multiples of this many
// pixels, so that scrolling over the picture draws a new band only now and then.
constexpr int kBandStep = 1024;

bool validRequest(const UIImage& image, Size size, CGFloat scale) {
    return image.capInsets() && !image.isEmpty() && std::isfinite(size.width) && std::isfinite(size.height) &&
           std::isfinite(scale) && size.width > 0 && size.height > 0 && scale > 0;
}

int pixelLength(CGFloat points, CGFloat scale) {
    return std::max(1, static_cast<int>(std::lround(points * scale)));
}

// The band of the stretched picture, drawn once and kept while it is drawn in every frame.
std::optional<UIImage> cachedStretch(const UIImage& image, int width, int height, CGFloat scale,
                                     const PixelBand& band) {
    const auto& caps = *image.capInsets();
    thread_local BitmapKeyedCache<StretchKey, UIImage> cache(kStretchCacheBytes);
    const StretchKey key{caps.top,      caps.left,
                         caps.bottom,   caps.right,
                         image.scale(), static_cast<int>(image.imageOrientation()),
                         width,         height,
                         scale,         static_cast<int>(image.renderingMode()),
                         band.x,        band.y,
                         band.width,    band.height};
    const UIImage* found = cache.find(image.pixels(), key, [&] {
        auto drawn = drawStretched(image, caps, width, height, scale, band);
        return drawn ? std::optional(std::make_pair(*drawn, static_cast<std::size_t>(band.width) *
                                                                static_cast<std::size_t>(band.height) * 4))
                     : std::nullopt;
    });
    return found ? std::optional<UIImage>(*found) : std::nullopt;
}

// The pixels [from, to) of an axis `length` long, widened to whole steps when `step` is given.
std::pair<int, int> bandSpan(double from, double to, int length, int step) {
    int low = std::clamp(static_cast<int>(std::floor(from)), 0, length);
    int high = std::clamp(static_cast<int>(std::ceil(to)), low, length);
    if (step > 0) {
        low = low / step * step;
        high = std::min(length, (high + step - 1) / step * step);
    }
    return {low, high};
}

}  // namespace

bool stretchedImageFits(Size size, CGFloat scale) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || !std::isfinite(scale) || scale <= 0) {
        return false;
    }
    return bitmapFits(pixelLength(size.width, scale), pixelLength(size.height, scale));
}

std::optional<UIImage> stretchedImage(const UIImage& image, Size size, CGFloat scale) {
    if (!validRequest(image, size, scale)) {
        return std::nullopt;
    }
    const int width = pixelLength(size.width, scale);
    const int height = pixelLength(size.height, scale);
    // A bubble or a field drawn at the same size in every frame is stretched once.
    return cachedStretch(image, width, height, scale, PixelBand{0, 0, width, height});
}

std::optional<StretchedPart> stretchedImagePart(const UIImage& image, Size size, CGFloat scale, Rect shown) {
    shown = shown.standardized();
    if (!validRequest(image, size, scale) || !std::isfinite(shown.minX()) || !std::isfinite(shown.minY()) ||
        !std::isfinite(shown.width()) || !std::isfinite(shown.height()) || shown.isEmpty()) {
        return std::nullopt;
    }
    const int width = pixelLength(size.width, scale);
    const int height = pixelLength(size.height, scale);
    // Points of the rectangle to pixels of the picture, two pixels wider on each side so that
    // the band's edges never show.
    const double toPixelsX = width / size.width;
    const double toPixelsY = height / size.height;
    const double x0 = shown.minX() * toPixelsX - 2;
    const double x1 = shown.maxX() * toPixelsX + 2;
    const double y0 = shown.minY() * toPixelsY - 2;
    const double y1 = shown.maxY() * toPixelsY + 2;
    auto [left, right] = bandSpan(x0, x1, width, kBandStep);
    auto [top, bottom] = bandSpan(y0, y1, height, kBandStep);
    if (!bitmapFits(right - left, bottom - top)) {
        std::tie(left, right) = bandSpan(x0, x1, width, 0);
        std::tie(top, bottom) = bandSpan(y0, y1, height, 0);
        if (!bitmapFits(right - left, bottom - top)) {
            return std::nullopt;
        }
    }
    const PixelBand band{left, top, right - left, bottom - top};
    auto drawn = cachedStretch(image, width, height, scale, band);
    if (!drawn) {
        return std::nullopt;
    }
    const Rect placed{left / toPixelsX, top / toPixelsY, band.width / toPixelsX, band.height / toPixelsY};
    return StretchedPart{*drawn, placed};
}

}  // namespace pf::render
