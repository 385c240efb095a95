// What a DrawingContext draws with: a cairo bitmap (CairoBackend) or a list of recorded
// operations (RecordingBackend, for tests of custom drawing). Every call is in the context's
// current user space; the backend keeps the transform and the clip, and `saveGState` /
// `restoreGState` bracket both. Colours arrive with the context's global alpha already applied.
// Owned by its DrawingContext; main thread.
#pragma once

#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIBezierPath.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/render/CGGradient.hpp"
#include "platform/render/TextLayoutSpec.hpp"

namespace pf {

// How an image is placed in its rectangle: upright in the context's user space (what an
// image's own draw does), or with its first row at the rectangle's max-y edge (what a raw
// bitmap draw and a mask do, upright only in a y-up space).
enum class ImagePlacement { upright, bitmapRows };

class DrawingBackend {
public:
    virtual ~DrawingBackend() = default;

    virtual void saveGState() = 0;
    virtual void restoreGState() = 0;
    virtual void translate(CGFloat tx, CGFloat ty) = 0;
    virtual void scale(CGFloat sx, CGFloat sy) = 0;
    virtual void rotate(CGFloat radians) = 0;
    // Applies `transform` before the current transform (it acts in the current user space).
    virtual void concatenate(const AffineTransform& transform) = 0;

    virtual void clipToRect(const Rect& rect) = 0;
    virtual void clipToEllipse(const Rect& rect) = 0;
    virtual void clipToPath(const UIBezierPath& path) = 0;
    // Only where the mask is opaque may later drawing show; the mask's alpha weighs it.
    virtual void clipToMask(const Rect& rect, const UIImage& mask, ImagePlacement placement) = 0;

    virtual void fillRect(const Rect& rect, const UIColor& color) = 0;
    virtual void fillEllipse(const Rect& rect, const UIColor& color) = 0;
    virtual void fillPath(const UIBezierPath& path, const UIColor& color) = 0;
    virtual void strokePath(const UIBezierPath& path, const UIColor& color, CGFloat lineWidth) = 0;
    virtual void drawImage(const UIImage& image, const Rect& rect, ImagePlacement placement,
                           CGFloat alpha) = 0;
    virtual void drawLinearGradient(const CGGradient& gradient, Point start, Point end, CGFloat alpha) = 0;
    // Draws the laid-out text with its top-left corner at `origin`.
    virtual void drawText(const TextLayoutSpec& text, Point origin) = 0;

    // Blurs what is already drawn inside `rect` (within the clip), as frosted glass does, by
    // about `radius` points. A backend that keeps no pixels does nothing.
    virtual void blurBehind(const Rect& rect, CGFloat radius) {
        (void)rect;
        (void)radius;
    }

    // The bounding box of the current clip in user space; none when the backend has no
    // bounds (a recording).
    virtual std::optional<Rect> clipBounds() const { return std::nullopt; }

    // False when a backend that draws a part of a frame could not draw a part as the whole
    // frame would.
    virtual bool partDrawnExactly() const { return true; }

    // Drawing between the two calls is composited as one group with `alpha` at the end.
    virtual void beginTransparencyLayer() = 0;
    virtual void endTransparencyLayer(CGFloat alpha) = 0;

    // The pixels drawn so far; none for a backend that keeps no pixels.
    virtual std::optional<UIImage> makeImage() const = 0;
};

}  // namespace pf
