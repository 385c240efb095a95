// A drawing context in the platform's style: a graphics state (fill and stroke colours, line
// width, global alpha, transform and clip) saved and restored as a stack, and drawing calls
// that go to a backend: a cairo bitmap or, for tests, a recording.
//
// Three kinds of context:
// - an image context (`makeImageContext`): y-down user space in points, `scale` pixels per
//   point, with or without alpha; what UIGraphicsBeginImageContextWithOptions opens;
// - a grey bitmap (`makeGrayBitmap`): 8 bits of grey per pixel and no alpha, one unit per
//   pixel, y-up with the origin at the bottom left, as a raw bitmap context has it; it starts
//   black;
// - a recording (`makeRecording`): keeps a text line per operation (RecordingBackend).
//
// Image drawing comes in two placements: `drawImage` draws an image upright in user space, as
// an image draws itself; `draw` and `clip(to:mask:)` lay the bitmap's first row at the
// rectangle's max-y edge, as raw bitmap drawing does (upright only in a y-up space).
//
// Owned by whoever made it (often the UIGraphics context stack); main thread.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIBezierPath.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/render/CGGradient.hpp"
#include "platform/render/DrawingBackend.hpp"
#include "platform/render/TextLayoutSpec.hpp"

namespace pf {

class RecordingBackend;

// Pixels a caller keeps between frames (a window's texture, a frame buffer): `width` ×
// `height` pixels of four bytes, rows `stride` bytes apart (a multiple of 4), as cairo keeps
// them: one native-endian 32-bit word a pixel, alpha (or, opaque, an unused byte) in the top
// eight bits, then premultiplied red, green and blue (SDL's ARGB8888, or XRGB8888).
//
// A target may hold only a part of a larger frame (the region a frame redraws): its pixels are
// then the frame's from (`originX`, `originY`), in a frame of `frameWidth` × `frameHeight`
// pixels. Drawing is placed in the frame as a whole, and only what falls in the part is drawn.
struct PixelTarget {
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    int stride = 0;
    int originX = 0;
    int originY = 0;
    // 0: the frame is the target itself.
    int frameWidth = 0;
    int frameHeight = 0;

    bool isPart() const {
        return originX != 0 || originY != 0 || (frameWidth != 0 && frameWidth != width) ||
               (frameHeight != 0 && frameHeight != height);
    }
};

class DrawingContext {
public:
    // Largest bitmap side and pixel count a context is made for.
    static constexpr int kMaxPixelSide = 16384;
    static constexpr long long kMaxPixels = 64LL * 1024 * 1024;

    // None when the size is empty, not finite or too large, or the scale is not positive.
    // The bitmap is ceil(size × scale) pixels.
    static std::unique_ptr<DrawingContext> makeImageContext(Size size, bool opaque, CGFloat scale);
    // An image context that draws into the caller's pixels instead of a bitmap of its own, at
    // `scale` pixels per point (its size is the target's in points). The pixels are cleared
    // first, as a new context starts (transparent, or black when opaque), and must outlive the
    // context; they hold the whole drawing once the context is gone. None when the target is empty, too large
    // or its stride does not fit. A target that holds a part of a frame clears and draws only
    // that part; the context's size is then the frame's. Contexts made one after another over
    // the same pixels (a window's texture) draw with one kept cairo context, which keeps what
    // it has allocated between frames.
    static std::unique_ptr<DrawingContext> makeImageContext(const PixelTarget& target, bool opaque,
                                                            CGFloat scale);
    // None when a side is not positive or the bitmap would be too large.
    static std::unique_ptr<DrawingContext> makeGrayBitmap(int width, int height);
    static std::unique_ptr<DrawingContext> makeRecording(Size size);

    ~DrawingContext();

    // A context's memory (and its states' storage) is kept per thread for the next context, so
    // that one made every frame allocates nothing.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // Size in user-space units at creation (points, or pixels for a grey bitmap) and scale.
    Size size() const { return m_size; }
    CGFloat scale() const { return m_scale; }

    void saveGState();
    // Restoring without a matching save does nothing.
    void restoreGState();
    void translateBy(CGFloat tx, CGFloat ty);
    void scaleBy(CGFloat sx, CGFloat sy);
    void rotate(CGFloat radians);
    void concatenate(const AffineTransform& transform);

    void setFillColor(const UIColor& color);
    void setStrokeColor(const UIColor& color);
    void setLineWidth(CGFloat width);
    // Global alpha, multiplied into everything drawn afterwards (clamped to 0…1).
    void setAlpha(CGFloat alpha);
    const UIColor& fillColor() const { return m_states.back().fill; }
    const UIColor& strokeColor() const { return m_states.back().stroke; }
    CGFloat lineWidth() const { return m_states.back().lineWidth; }
    CGFloat alpha() const { return m_states.back().alpha; }

    void clip(const Rect& rect);
    void clipToEllipse(const Rect& rect);
    void clip(const UIBezierPath& path);
    // Later drawing shows only where `mask` is opaque, the mask laid out as by `draw`.
    void clip(const Rect& rect, const UIImage& mask);
    // The same with the mask upright in `rect`, laid out as by `drawImage`.
    void clipToImage(const Rect& rect, const UIImage& mask);

    // The bounding box, in user space, of what drawing can still reach: the clip within the
    // bitmap. None for a recording.
    std::optional<Rect> clipBoundingBox() const;

    void fill(const Rect& rect);
    void fillEllipse(const Rect& rect);
    void fillPath(const UIBezierPath& path);
    void strokePath(const UIBezierPath& path);

    // The image upright in `rect` (its orientation applied).
    void drawImage(const UIImage& image, const Rect& rect, CGFloat alpha = 1);
    // The image's stored pixels with their first row at rect's max-y edge.
    void draw(const UIImage& image, const Rect& rect);
    // Paints `gradient` along the line from `start` to `end`; nothing before or after it.
    void drawLinearGradient(const CGGradient& gradient, Point start, Point end);
    // Draws laid-out text with its top-left corner at `origin`.
    void drawText(const TextLayoutSpec& text, Point origin);

    // Blurs what is already drawn inside `rect` by about `radius` points (nothing in a
    // recording).
    void blurBehind(const Rect& rect, CGFloat radius);

    // Drawing up to the matching end is composited as one group with the alpha in effect at
    // the begin; inside, the alpha starts at 1.
    void beginTransparencyLayer();
    void endTransparencyLayer();

    // False when a context that draws a part of a frame could not draw it as the whole frame
    // would (a blur whose backdrop reaches outside the part and is not known as it was last
    // drawn whole): the part's pixels are then wrong, and the frame is to be drawn whole.
    bool partDrawnExactly() const;

    // The bitmap drawn so far, at the context's scale; none for a recording.
    std::optional<UIImage> makeImage() const;
    // The recording backend of a recording context, else null.
    const RecordingBackend* recording() const;

private:
    struct State {
        UIColor fill = UIColor::black();
        UIColor stroke = UIColor::black();
        CGFloat lineWidth = 1;
        CGFloat alpha = 1;
    };

    DrawingContext(std::unique_ptr<DrawingBackend> backend, Size size, CGFloat scale);
    UIColor withAlpha(const UIColor& color) const;

    std::unique_ptr<DrawingBackend> m_backend;
    Size m_size;
    CGFloat m_scale;
    std::vector<State> m_states;
    struct Layer {
        CGFloat alpha = 1;
        std::size_t stateDepth = 0;
    };
    std::vector<Layer> m_layers;
};

}  // namespace pf
