#include "NKExtensions/ui/UIImageHelpers.hpp"

#include <algorithm>
#include <cmath>

#include "platform/render/CGGradient.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/render/UIGraphics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace nk {

namespace {

using pf::CGFloat;
using pf::Rect;
using pf::Size;
using pf::UIImage;

// An image context opened through the platform's context stack and closed again when this
// goes out of scope. When the platform cannot open one, `context` is null (the stack's
// current context, if any, belongs to someone else and is left alone).
class ScopedImageContext {
public:
    ScopedImageContext(Size size, bool opaque, CGFloat scale) {
        pf::DrawingContext* before = pf::UIGraphicsGetCurrentContext();
        pf::UIGraphicsBeginImageContextWithOptions(size, opaque, scale);
        pf::DrawingContext* now = pf::UIGraphicsGetCurrentContext();
        if (now && now != before) {
            context = now;
        }
    }
    ~ScopedImageContext() {
        if (context) {
            pf::UIGraphicsEndImageContext();
        }
    }
    ScopedImageContext(const ScopedImageContext&) = delete;
    ScopedImageContext& operator=(const ScopedImageContext&) = delete;

    std::optional<UIImage> image() const {
        return context ? pf::UIGraphicsGetImageFromCurrentImageContext() : std::nullopt;
    }

    pf::DrawingContext* context = nullptr;
};

// Draws `image` upright into a fresh bitmap of `size` points at scale 1.
UIImage drawnAtScaleOne(const UIImage& image, Size size) {
    ScopedImageContext scope(size, false, 1.0);
    if (!scope.context || image.isEmpty()) {
        return UIImage();
    }
    scope.context->drawImage(image, Rect(0, 0, size.width, size.height));
    auto drawn = scope.image();
    return drawn ? UIImage(drawn->pixels(), 1.0) : UIImage();
}

// `size`, or when no bitmap that large can be made (a picture far longer than wide, whose
// shorter side was brought up to a minimum), the largest size of the same shape that can be,
// in whole points and never below one point a side.
Size withinBitmapLimits(Size size) {
    const double side = pf::DrawingContext::kMaxPixelSide;
    const double pixels = static_cast<double>(pf::DrawingContext::kMaxPixels);
    const double width = std::ceil(size.width);
    const double height = std::ceil(size.height);
    if (!std::isfinite(width) || !std::isfinite(height) ||
        (width <= side && height <= side && width * height <= pixels)) {
        return size;
    }
    const double ratio =
        std::min({side / size.width, side / size.height, std::sqrt(pixels / (size.width * size.height))});
    return {std::max(1.0, std::floor(size.width * ratio)), std::max(1.0, std::floor(size.height * ratio))};
}

}  // namespace

Size fittedSize(Size size, Size target) {
    const CGFloat widthRatio = target.width / size.width;
    const CGFloat heightRatio = target.height / size.height;
    const CGFloat ratio = widthRatio > heightRatio ? heightRatio : widthRatio;
    return {size.width * ratio, size.height * ratio};
}

UIImage initWithColor(const pf::UIColor& color, Size size) {
    ScopedImageContext scope(size, false, 0);
    if (!scope.context) {
        return UIImage();
    }
    scope.context->setFillColor(color);
    scope.context->fill(Rect(0, 0, size.width, size.height));
    auto drawn = scope.image();
    // Made from the bitmap's pixels alone: one point per pixel.
    return drawn ? UIImage(drawn->pixels(), 1.0) : UIImage();
}

UIImage squareImage(const UIImage& image) {
    const Size size = image.size();
    const CGFloat side = size.width > size.height ? size.height : size.width;
    const Rect crop((size.width - side) / 2, (size.height - side) / 2, side, side);
    auto cropped = image.cropping(crop);
    if (!cropped) {
        return UIImage();
    }
    return UIImage(cropped->pixels(), pf::UIScreen::main().scale(), image.imageOrientation());
}

UIImage squareImageTo(const UIImage& image, Size size) {
    return resizeImage(squareImage(image), size);
}

UIImage resizeImage(const UIImage& image, Size target) {
    if (image.isEmpty()) {
        return UIImage();
    }
    return drawnAtScaleOne(image, fittedSize(image.size(), target));
}

UIImage resizeImageWithMinValue(const UIImage& image, CGFloat minValue) {
    if (image.isEmpty()) {
        return UIImage();
    }
    const Size size = image.size();
    const Size target = size.height > size.width ? Size{minValue, minValue * size.height / size.width}
                                                 : Size{minValue * size.width / size.height, minValue};
    return drawnAtScaleOne(image, withinBitmapLimits(fittedSize(size, target)));
}

UIImage combinePicture(const UIImage& left, const UIImage& right, Size size) {
    auto container = pf::UIView::make(Rect(0, 0, size.width, size.height));
    auto leftView = pf::UIView::make<pf::UIImageView>(std::optional<UIImage>(left));
    leftView->setContentMode(pf::UIViewContentMode::scaleAspectFill);
    leftView->setClipsToBounds(true);
    leftView->setFrame(Rect(0, 0, size.width / 2, size.height));
    container->addSubview(leftView);
    auto rightView = pf::UIView::make<pf::UIImageView>(std::optional<UIImage>(right));
    rightView->setClipsToBounds(true);
    rightView->setContentMode(pf::UIViewContentMode::scaleAspectFill);
    rightView->setFrame(Rect(size.width / 2, 0, size.width / 2, size.height));
    container->addSubview(rightView);
    return captureView(*container);
}

UIImage captureView(pf::UIView& view) {
    auto picture = pf::ViewRenderer::image(view, 0, false);
    return picture ? *picture : UIImage();
}

UIImage coloredImage(const UIImage& image, const pf::UIColor& color) {
    if (image.isEmpty()) {
        return UIImage();
    }
    const Size size = image.size();
    ScopedImageContext scope(size, false, image.scale());
    if (!scope.context) {
        return UIImage();
    }
    auto& context = *scope.context;
    // The bitmap's origin at the bottom left, so that the mask lies upright.
    context.translateBy(0, size.height);
    context.scaleBy(1.0, -1.0);
    const Rect bounds(0, 0, size.width, size.height);
    context.clip(bounds, image);
    context.setFillColor(color);
    context.fill(bounds);
    auto drawn = scope.image();
    return drawn ? UIImage(drawn->pixels(), image.scale(), pf::UIImageOrientation::up) : UIImage();
}

std::optional<UIImage> grayScaleImage(const UIImage& image) {
    if (image.isEmpty()) {
        return std::nullopt;
    }
    const Size size = image.size();
    const CGFloat wholeWidth = std::floor(size.width);
    const CGFloat wholeHeight = std::floor(size.height);
    if (wholeWidth < 1 || wholeHeight < 1 || wholeWidth > pf::DrawingContext::kMaxPixelSide ||
        wholeHeight > pf::DrawingContext::kMaxPixelSide) {
        return std::nullopt;
    }
    auto context =
        pf::DrawingContext::makeGrayBitmap(static_cast<int>(wholeWidth), static_cast<int>(wholeHeight));
    if (!context) {
        return std::nullopt;
    }
    context->draw(image, Rect(0, 0, size.width, size.height));
    auto drawn = context->makeImage();
    if (!drawn) {
        return std::nullopt;
    }
    return UIImage(drawn->pixels(), 1.0);
}

std::optional<UIImage> gradient(Size size, const std::vector<pf::UIColor>& colors,
                                const std::vector<CGFloat>& locations, pf::Point offset) {
    ScopedImageContext scope(size, true, 0);
    if (!scope.context) {
        return std::nullopt;
    }
    auto made = pf::CGGradient::make(colors, locations);
    if (!made) {
        return std::nullopt;
    }
    // Between the start point and the first stop, and between the last stop and the end point,
    // a gradient shows its end colours; the drawing backend paints only between the stops, so
    // the end colours are repeated at 0 and 1.
    std::vector<pf::UIColor> stopColors;
    std::vector<CGFloat> stopLocations;
    const auto& stops = made->stops();
    if (stops.front().location > 0) {
        stopColors.push_back(stops.front().color);
        stopLocations.push_back(0);
    }
    for (const auto& stop : stops) {
        stopColors.push_back(stop.color);
        stopLocations.push_back(stop.location);
    }
    if (stops.back().location < 1) {
        stopColors.push_back(stops.back().color);
        stopLocations.push_back(1);
    }
    auto padded = pf::CGGradient::make(stopColors, stopLocations);
    if (!padded) {
        return std::nullopt;
    }
    scope.context->drawLinearGradient(*padded, {0, 0}, {size.width + offset.x, 0});
    return scope.image();
}

}  // namespace nk
