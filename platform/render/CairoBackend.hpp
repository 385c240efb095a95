// Draws into a cairo image surface and turns it into a UIImage.
//
// Three kinds of bitmap: RGBA with alpha, opaque RGB (starts black, alpha is always 1), and
// 8-bit grey without alpha (drawn in RGB, then turned into grey; starts black). The base
// transform is either y-down in points (scaled by the bitmap's scale) or y-up in pixels with
// the origin at the bottom left, as a raw bitmap context has it.
//
// Alpha masks are kept per graphics state and applied to every later drawing operation, since
// cairo clips only to shapes. A scale by zero (or any transform that cannot be inverted) makes
// drawing a no-op until the state is restored, as on the platform.
// Owned by its DrawingContext; main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/render/DrawingBackend.hpp"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

namespace pf {

class CairoBackend final : public DrawingBackend {
public:
    enum class Format { rgba, opaqueRgb, gray };
    enum class Origin { topLeftPoints, bottomLeftPixels };

    // Null when cairo cannot make the surface (the caller has checked the size already).
    static std::unique_ptr<CairoBackend> make(int pixelWidth, int pixelHeight, Format format, CGFloat scale,
                                              Origin origin);
    // The same over the caller's pixels (rgba or opaqueRgb, y-down in points), which are
    // cleared first and must outlive the backend. With `part`, the pixels are that part of a
    // larger frame (PixelTarget), and drawing is placed in the frame. The cairo context of the
    // last backend over pixels is kept when it is destroyed, and the next backend over the same
    // pixels (address, size, stride, format and part) draws with it again, its state as new.
    struct FramePart {
        int originX = 0;
        int originY = 0;
        int frameWidth = 0;
        int frameHeight = 0;
    };
    static std::unique_ptr<CairoBackend> makeOver(unsigned char* pixels, int pixelWidth, int pixelHeight,
                                                  int stride, Format format, CGFloat scale,
                                                  std::optional<FramePart> part = std::nullopt);
    ~CairoBackend() override;

    // A backend's memory (and its states' and masks' storage) is kept per thread for the next
    // backend, so that one made every frame allocates nothing.
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // How many backends over pixels have drawn with a kept cairo context (on this thread).
    static std::uint64_t keptContextReuses();

    void saveGState() override;
    void restoreGState() override;
    void translate(CGFloat tx, CGFloat ty) override;
    void scale(CGFloat sx, CGFloat sy) override;
    void rotate(CGFloat radians) override;
    void concatenate(const AffineTransform& transform) override;

    void clipToRect(const Rect& rect) override;
    void clipToEllipse(const Rect& rect) override;
    void clipToPath(const UIBezierPath& path) override;
    void clipToMask(const Rect& rect, const UIImage& mask, ImagePlacement placement) override;

    void fillRect(const Rect& rect, const UIColor& color) override;
    void fillEllipse(const Rect& rect, const UIColor& color) override;
    void fillPath(const UIBezierPath& path, const UIColor& color) override;
    void strokePath(const UIBezierPath& path, const UIColor& color, CGFloat lineWidth) override;
    void drawImage(const UIImage& image, const Rect& rect, ImagePlacement placement, CGFloat alpha) override;
    void drawLinearGradient(const CGGradient& gradient, Point start, Point end, CGFloat alpha) override;
    void drawText(const TextLayoutSpec& text, Point origin) override;

    void blurBehind(const Rect& rect, CGFloat radius) override;

    bool partDrawnExactly() const override { return !m_partInexact; }
    std::optional<Rect> clipBounds() const override;

    void beginTransparencyLayer() override;
    void endTransparencyLayer(CGFloat alpha) override;

    std::optional<UIImage> makeImage() const override;

private:
    struct State {
        std::size_t maskCount = 0;
        bool degenerate = false;
        // The clip is whole device pixels (boxes on the pixel grid, or none), so that it
        // covers a pixel wholly or not at all.
        bool clipOnPixels = true;
    };
    struct Layer {
        std::vector<cairo_pattern_t*> masks;
    };

    CairoBackend(cairo_surface_t* surface, cairo_t* cr, Format format, CGFloat scale);

    // Runs `draw` (which paints into m_cr) through the current masks.
    template <class F>
    void paintMasked(F&& draw);
    void setSource(const UIColor& color);
    void addRectPath(const Rect& rect);
    void addEllipsePath(const Rect& rect);
    void addBezierPath(const UIBezierPath& path);
    bool checkTransform();
    // Whether `rect` lies on whole device pixels under the current transform.
    bool onDevicePixels(const Rect& rect) const;
    // Fills `rect` in a plain colour through the one current mask without a group; false
    // when that would not give the pixels the group gives.
    bool fillRectThroughMask(const Rect& rect, const UIColor& color);

    cairo_surface_t* m_surface;
    cairo_t* m_cr;
    Format m_format;
    CGFloat m_scale;
    std::vector<State> m_states;
    std::vector<cairo_pattern_t*> m_masks;  // in device space
    std::vector<Layer> m_layers;
    std::optional<FramePart> m_part;
    bool m_partInexact = false;
    // The caller's pixels, for a backend made over them (its context is kept when it ends).
    unsigned char* m_keptOver = nullptr;
};

}  // namespace pf
