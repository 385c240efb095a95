/*
 * Sits between callers and a DrawingBackend and splits the graphics state in two: colours, line
 * width and global alpha live in m_states, while transform and clip are kept by the backend. The
 * bitmap factories check the size, make a backend and pass it to the private constructor,
 * returning null if either step fails. Setters change only the top state; fills, strokes and
 * images read it and send the resulting colour or alpha with the call. Saves and restores go to
 * both stacks, which must stay in step.
 */
#include "platform/render/DrawingContext.hpp"

#include <algorithm>
#include <cmath>

#include "platform/render/CairoBackend.hpp"
#include "platform/render/RecordingBackend.hpp"
#include "platform/render/ThreadSpares.hpp"

namespace pf {

namespace {

// Takes doubles so that a size is tested before it is narrowed to int; a NaN or infinite side
// fails the comparisons. kMaxPixels is 67,108,864, so 16384 × 4096 just fits, while 16384 × 16384
// passes the side checks and is refused for its area.
bool bitmapFits(double width, double height) {
    return width >= 1 && height >= 1 && width <= DrawingContext::kMaxPixelSide &&
           height <= DrawingContext::kMaxPixelSide &&
           width * height <= static_cast<double>(DrawingContext::kMaxPixels);
}

}  // namespace

std::unique_ptr<DrawingContext> DrawingContext::makeImageContext(Size size, bool opaque, CGFloat scale) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height) || !std::isfinite(scale) ||
        size.width <= 0 || size.height <= 0 || scale <= 0) {
        return nullptr;
    }
    // Rounding up keeps a partly covered last pixel: 100.3 points at scale 2 give 200.6, so 201
    // pixels. Two finite factors can still multiply to infinity, which bitmapFits refuses before
    // the casts to int.
    const double width = std::ceil(size.width * scale);
    const double height = std::ceil(size.height * scale);
    if (!bitmapFits(width, height)) {
        return nullptr;
    }
    auto backend = CairoBackend::make(static_cast<int>(width), static_cast<int>(height),
                                      opaque ? CairoBackend::Format::opaqueRgb : CairoBackend::Format::rgba,
                                      scale, CairoBackend::Origin::topLeftPoints);
    if (!backend) {
        return nullptr;
    }
    return std::unique_ptr<DrawingContext>(new DrawingContext(std::move(backend), size, scale));
}

std::unique_ptr<DrawingContext> DrawingContext::makeImageContext(const PixelTarget& target, bool opaque,
                                                                 CGFloat scale) {
    // The stride is compared in pixels: a width of 100 needs at least 400 bytes. A negative stride
    // fails too, as the width is known to be at least 1 by then.
    if (!target.pixels || !std::isfinite(scale) || scale <= 0 || !bitmapFits(target.width, target.height) ||
        target.stride % 4 != 0 || target.stride / 4 < target.width) {
        return nullptr;
    }
    std::optional<CairoBackend::FramePart> part;
    int frameWidth = target.width;
    int frameHeight = target.height;
    if (target.isPart()) {
        // A nonzero origin alone makes isPart true, so a part must give both frame sides: one left
        // at 0 fails bitmapFits.
        frameWidth = target.frameWidth;
        frameHeight = target.frameHeight;
        if (!bitmapFits(frameWidth, frameHeight) || target.originX < 0 || target.originY < 0 ||
            target.originX + target.width > frameWidth || target.originY + target.height > frameHeight) {
            return nullptr;
        }
        part = CairoBackend::FramePart{target.originX, target.originY, frameWidth, frameHeight};
    }
    auto backend = CairoBackend::makeOver(
        static_cast<unsigned char*>(target.pixels), target.width, target.height, target.stride,
        opaque ? CairoBackend::Format::opaqueRgb : CairoBackend::Format::rgba, scale, part);
    if (!backend) {
        return nullptr;
    }
    // Measured from the frame, not the part: a part 200 pixels wide in an 800-pixel frame at scale
    // 2 gives a context 400 points wide.
    const Size size{frameWidth / scale, frameHeight / scale};
    return std::unique_ptr<DrawingContext>(new DrawingContext(std::move(backend), size, scale));
}

std::unique_ptr<DrawingContext> DrawingContext::makeGrayBitmap(int width, int height) {
    if (!bitmapFits(width, height)) {
        return nullptr;
    }
    auto backend = CairoBackend::make(width, height, CairoBackend::Format::gray, 1,
                                      CairoBackend::Origin::bottomLeftPixels);
    if (!backend) {
        return nullptr;
    }
    return std::unique_ptr<DrawingContext>(new DrawingContext(
        std::move(backend), Size{static_cast<double>(width), static_cast<double>(height)}, 1));
}

std::unique_ptr<DrawingContext> DrawingContext::makeRecording(Size size) {
    return std::unique_ptr<DrawingContext>(new DrawingContext(std::make_unique<RecordingBackend>(), size, 1));
}

namespace {
constexpr std::size_t kExpectedStateDepth = 32;
// Serves only as a template argument, so it needs no definition; take and give must name the same
// tag to share one set of blocks.
struct DrawingContextBlocksTag;
}  // namespace

void* DrawingContext::operator new(std::size_t size) {
    return render::SpareBlocks<DrawingContextBlocksTag>::take(size);
}

void DrawingContext::operator delete(void* block, std::size_t size) noexcept {
    render::SpareBlocks<DrawingContextBlocksTag>::give(block, size);
}

DrawingContext::DrawingContext(std::unique_ptr<DrawingBackend> backend, Size size, CGFloat scale)
    : m_backend(std::move(backend)),
      m_size(size),
      m_scale(scale),
      // Deep enough for a view tree's nested saves, so that a frame does not grow it step by
      // step.
      m_states(render::SpareVectors<std::vector<State>>::take(kExpectedStateDepth)),
      m_layers(render::SpareVectors<std::vector<Layer>>::take(0)) {
    // The base state, which is never popped, so m_states.back() is valid in every method. This
    // relies on take returning an empty vector.
    m_states.push_back({});
}

DrawingContext::~DrawingContext() {
    // Declared first, the backend would otherwise be destroyed last; the reset ends it before the
    // vectors are given away.
    m_backend.reset();
    render::SpareVectors<std::vector<State>>::give(std::move(m_states));
    render::SpareVectors<std::vector<Layer>>::give(std::move(m_layers));
}

// Applied when drawing, not when the colour is set, so a later setAlpha still counts: a colour of
// alpha 0.8 under a global 0.5 is drawn at 0.4.
UIColor DrawingContext::withAlpha(const UIColor& color) const {
    const CGFloat alpha = m_states.back().alpha;
    if (alpha == 1 || !color.hasRGB()) {
        return color;
    }
    return color.withAlphaComponent(color.a() * alpha);
}

void DrawingContext::saveGState() {
    m_states.push_back(m_states.back());
    m_backend->saveGState();
}

void DrawingContext::restoreGState() {
    // A restore never pops past the state a transparency layer began with.
    const std::size_t floor = m_layers.empty() ? 1 : m_layers.back().stateDepth;
    // A layer begun on the base state has depth and floor 2, so an unmatched restore inside it
    // stops here, before either stack is touched.
    if (m_states.size() <= floor) {
        return;
    }
    m_states.pop_back();
    m_backend->restoreGState();
}

void DrawingContext::translateBy(CGFloat tx, CGFloat ty) {
    m_backend->translate(tx, ty);
}

void DrawingContext::scaleBy(CGFloat sx, CGFloat sy) {
    m_backend->scale(sx, sy);
}

void DrawingContext::rotate(CGFloat radians) {
    m_backend->rotate(radians);
}

void DrawingContext::concatenate(const AffineTransform& transform) {
    m_backend->concatenate(transform);
}

void DrawingContext::setFillColor(const UIColor& color) {
    m_states.back().fill = color;
}

void DrawingContext::setStrokeColor(const UIColor& color) {
    m_states.back().stroke = color;
}

void DrawingContext::setLineWidth(CGFloat width) {
    m_states.back().lineWidth = width;
}

void DrawingContext::setAlpha(CGFloat alpha) {
    // Replaces the state's alpha rather than multiplying it. The finite check comes first because
    // clamp would let a NaN through.
    m_states.back().alpha = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
}

void DrawingContext::clip(const Rect& rect) {
    m_backend->clipToRect(rect);
}

void DrawingContext::clipToEllipse(const Rect& rect) {
    m_backend->clipToEllipse(rect);
}

void DrawingContext::clip(const UIBezierPath& path) {
    m_backend->clipToPath(path);
}

void DrawingContext::clip(const Rect& rect, const UIImage& mask) {
    m_backend->clipToMask(rect, mask, ImagePlacement::bitmapRows);
}

void DrawingContext::clipToImage(const Rect& rect, const UIImage& mask) {
    m_backend->clipToMask(rect, mask, ImagePlacement::upright);
}

void DrawingContext::fill(const Rect& rect) {
    m_backend->fillRect(rect, withAlpha(fillColor()));
}

void DrawingContext::fillEllipse(const Rect& rect) {
    m_backend->fillEllipse(rect, withAlpha(fillColor()));
}

void DrawingContext::fillPath(const UIBezierPath& path) {
    m_backend->fillPath(path, withAlpha(fillColor()));
}

void DrawingContext::strokePath(const UIBezierPath& path) {
    m_backend->strokePath(path, withAlpha(strokeColor()), lineWidth());
}

void DrawingContext::drawImage(const UIImage& image, const Rect& rect, CGFloat alpha) {
    const CGFloat a = std::isfinite(alpha) ? std::clamp(alpha, 0.0, 1.0) : 1.0;
    m_backend->drawImage(image, rect, ImagePlacement::upright, a * this->alpha());
}

void DrawingContext::draw(const UIImage& image, const Rect& rect) {
    m_backend->drawImage(image, rect, ImagePlacement::bitmapRows, alpha());
}

void DrawingContext::drawLinearGradient(const CGGradient& gradient, Point start, Point end) {
    m_backend->drawLinearGradient(gradient, start, end, alpha());
}

void DrawingContext::drawText(const TextLayoutSpec& text, Point origin) {
    const CGFloat a = alpha();
    if (a == 1) {
        m_backend->drawText(text, origin);
        return;
    }
    TextLayoutSpec faded = text;
    // Runs without a colour of their own need no change, as the text's base colour, faded here,
    // covers them.
    faded.color.a *= a;
    for (auto& run : faded.runs) {
        if (run.color) {
            run.color->a *= a;
        }
    }
    m_backend->drawText(faded, origin);
}

void DrawingContext::blurBehind(const Rect& rect, CGFloat radius) {
    m_backend->blurBehind(rect, radius);
}

std::optional<Rect> DrawingContext::clipBoundingBox() const {
    return m_backend->clipBounds();
}

bool DrawingContext::partDrawnExactly() const {
    return m_backend->partDrawnExactly();
}

void DrawingContext::beginTransparencyLayer() {
    const CGFloat outer = alpha();
    // The backend brackets the layer with its own save; the context only keeps its state.
    m_states.push_back(m_states.back());
    m_states.back().alpha = 1;
    // The depth is taken after the push, so it counts the layer's own state. The outer alpha is
    // kept for the end; left in the state as well, 0.5 would be applied twice and give 0.25.
    m_layers.push_back({outer, m_states.size()});
    m_backend->beginTransparencyLayer();
}

void DrawingContext::endTransparencyLayer() {
    if (m_layers.empty()) {
        return;
    }
    const Layer layer = m_layers.back();
    m_layers.pop_back();
    // States saved inside the layer and not restored are dropped with it.
    while (m_states.size() > layer.stateDepth) {
        // A layer begun at depth 1 records 2; with two saves left open the depth is 4, so this
        // runs twice, undoing each save in the backend too.
        m_states.pop_back();
        m_backend->restoreGState();
    }
    // The layer's own state goes without a backend restore, since no saveGState was sent for it;
    // the alpha from before the layer is current again.
    m_states.pop_back();
    m_backend->endTransparencyLayer(layer.alpha);
}

std::optional<UIImage> DrawingContext::makeImage() const {
    return m_backend->makeImage();
}

const RecordingBackend* DrawingContext::recording() const {
    // Null for any other backend. The context keeps ownership, so the pointer must not outlive it.
    return dynamic_cast<const RecordingBackend*>(m_backend.get());
}

}  // namespace pf
