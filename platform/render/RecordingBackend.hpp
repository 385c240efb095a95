// A drawing backend that keeps a line of text per operation instead of pixels, so that tests
// of custom drawing (a view's draw(rect)) can compare what was drawn. Numbers are written
// with up to six significant digits, colours as rgba(r,g,b,a), paths as their segments
// ("M x y", "L x y", "C c1x c1y c2x c2y x y", "Z"). Owned by its DrawingContext; main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/render/DrawingBackend.hpp"

namespace pf {

class RecordingBackend final : public DrawingBackend {
public:
    const std::vector<std::string>& operations() const { return m_operations; }
    void clear() { m_operations.clear(); }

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

    void beginTransparencyLayer() override;
    void endTransparencyLayer(CGFloat alpha) override;

    std::optional<UIImage> makeImage() const override { return std::nullopt; }

    // The texts the operations are written with (also useful for building expectations).
    static std::string number(double value);
    static std::string rect(const Rect& rect);
    static std::string color(const UIColor& color);
    static std::string path(const UIBezierPath& path);
    static std::string image(const UIImage& image);

private:
    std::vector<std::string> m_operations;
};

}  // namespace pf
