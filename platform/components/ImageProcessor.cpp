/*
 * Redraws the held image through new bitmap contexts, cut to an ellipse or scaled to a pixel size.
 * Each step reads m_image and puts its result back there, so a chained call works on the output of
 * the one before. Once a failed step has cleared m_image, later steps leave it empty, and image()
 * shows the failure at the end of the chain.
 */
#include "platform/components/ImageProcessor.hpp"

#include <algorithm>
#include <cmath>

#include "platform/render/DrawingContext.hpp"

namespace pf {

namespace {

// An ellipse inscribed in `r`, as four cubic curves.
UIBezierPath ellipsePath(const Rect& r) {
    // With k each curve stays close to a quarter of the ellipse: in a 100 by 100 rect at the
    // origin, the first one leaves (100, 50) with its control point at about (100, 77.6).
    constexpr CGFloat k = 0.5522847498307936;  // 4/3·(√2 − 1)
    const CGFloat cx = r.midX(), cy = r.midY(), rx = r.width() / 2, ry = r.height() / 2;
    UIBezierPath path;
    path.moveTo({cx + rx, cy});
    path.addCurveTo({cx, cy + ry}, {cx + rx, cy + k * ry}, {cx + k * rx, cy + ry});
    path.addCurveTo({cx - rx, cy}, {cx - k * rx, cy + ry}, {cx - rx, cy + k * ry});
    path.addCurveTo({cx, cy - ry}, {cx - rx, cy - k * ry}, {cx - k * rx, cy - ry});
    path.addCurveTo({cx + rx, cy}, {cx + k * rx, cy - ry}, {cx + rx, cy - k * ry});
    path.close();
    return path;
}

}  // namespace

ImageRequest::Processing ImageProcessor::circularAvatar() {
    return {kCircularAvatar, [](const UIImage& image) {
                // image() refers into the temporary processor; the lambda returns by value, so the
                // result is copied out before the temporary is destroyed.
                return ImageProcessor(image).maskWithEllipse(0, UIColor::white()).image();
            }};
}

ImageProcessor& ImageProcessor::maskWithEllipse(CGFloat borderWidth, const UIColor& borderColor) {
    if (!m_image || m_image->isEmpty()) {
        m_image.reset();
        return *this;
    }
    const Size size = m_image->size();
    auto context = DrawingContext::makeImageContext(size, false, m_image->scale());
    if (!context) {
        m_image.reset();
        return *this;
    }
    const Rect bounds({}, size);
    context->saveGState();
    context->clipToEllipse(bounds);
    context->drawImage(*m_image, bounds);
    // Ends the clip, so that it does not cut the border stroked below.
    context->restoreGState();
    if (borderWidth > 0) {
        context->setStrokeColor(borderColor);
        context->setLineWidth(borderWidth);
        // A stroke is centred on its path: a 4 point border is inset by 2 and so covers the
        // outermost 4 points.
        context->strokePath(ellipsePath(bounds.insetBy(borderWidth / 2, borderWidth / 2)));
    }
    m_image = context->makeImage();
    return *this;
}

ImageProcessor& ImageProcessor::resize(const ImageRequest::Resize& resize) {
    if (!m_image || m_image->isEmpty()) {
        return *this;
    }
    // Upright pixels: the orientation is applied when drawing.
    const double w = m_image->size().width * m_image->scale(), h = m_image->size().height * m_image->scale();
    const Size target = resize.pixelSize;
    if (w <= 0 || h <= 0 || target.width <= 0 || target.height <= 0) {
        return *this;
    }
    // For 400 by 200 pixels and a 100 by 100 target, fit is 0.25 (giving 100 by 50) and fill is
    // 0.5 (giving 200 by 100, which is not cropped).
    const double fit = std::min(target.width / w, target.height / h);
    const double fill = std::max(target.width / w, target.height / h);
    const double factor = resize.contentMode == UIViewContentMode::scaleAspectFill ? fill : fit;
    if (factor >= 1 && !resize.upscale) {
        return *this;
    }
    // A very thin image could round to zero on one side; at least one pixel is kept.
    const double pw = std::max(1.0, std::round(w * factor)), ph = std::max(1.0, std::round(h * factor));
    auto context = DrawingContext::makeImageContext({pw, ph}, false, 1);
    if (!context) {
        m_image.reset();
        return *this;
    }
    context->drawImage(*m_image, Rect(0, 0, pw, ph));
    auto drawn = context->makeImage();
    if (!drawn) {
        m_image.reset();
        return *this;
    }
    // The context had scale 1, so its points were pixels. With the source's scale put back, 100 by
    // 50 pixels at scale 2 measure 50 by 25 points.
    m_image = UIImage(drawn->pixels(), m_image->scale());
    return *this;
}

}  // namespace pf
