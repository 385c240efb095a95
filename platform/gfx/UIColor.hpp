// A colour: red, green, blue and alpha as doubles.
//
// Components are not clamped, so colours of the extended range (below 0 or above 1) keep
// their values. A colour made from a pattern image has no RGB form: getRGBA() reports false
// for it and leaves the caller's components alone. Colours are plain values with no thread
// affinity; `cgColor()` is the colour itself, since drawing takes the same type.
#pragma once

#include <cstdint>
#include <memory>

namespace pf {

class UIImage;

class UIColor {
public:
    // Opaque black.
    UIColor() = default;
    UIColor(double red, double green, double blue, double alpha = 1.0)
        : m_red(red), m_green(green), m_blue(blue), m_alpha(alpha) {}

    // A grey of the given brightness (0 black, 1 white).
    static UIColor withWhite(double white, double alpha = 1.0) { return {white, white, white, alpha}; }
    // A colour that paints with a tiled image; it has no RGB form.
    static UIColor withPatternImage(std::shared_ptr<const UIImage> image);

    static UIColor white() { return {1, 1, 1, 1}; }
    static UIColor black() { return {0, 0, 0, 1}; }
    static UIColor clear() { return {0, 0, 0, 0}; }
    static UIColor red() { return {1, 0, 0, 1}; }
    static UIColor green() { return {0, 1, 0, 1}; }
    static UIColor blue() { return {0, 0, 1, 1}; }
    static UIColor gray() { return withWhite(0.5); }
    static UIColor darkGray() { return withWhite(1.0 / 3.0); }
    static UIColor lightGray() { return withWhite(2.0 / 3.0); }
    // Background of grouped tables (light appearance).
    static UIColor systemGroupedBackground() { return {242.0 / 255.0, 242.0 / 255.0, 247.0 / 255.0, 1}; }
    // Thin separator lines (light appearance).
    static UIColor separator() { return {60.0 / 255.0, 60.0 / 255.0, 67.0 / 255.0, 0.29}; }

    // Components (the constants above take the plain names red(), blue()…).
    double r() const { return m_red; }
    double g() const { return m_green; }
    double b() const { return m_blue; }
    double a() const { return m_alpha; }

    UIColor withAlphaComponent(double alpha) const;

    // Writes the components and returns true; a colour without an RGB form returns false and
    // writes nothing.
    bool getRGBA(double* red, double* green, double* blue, double* alpha) const;
    bool hasRGB() const { return m_pattern == nullptr; }
    const std::shared_ptr<const UIImage>& patternImage() const { return m_pattern; }

    const UIColor& cgColor() const { return *this; }

    // True when every component differs by at most `tolerance` (and both are or are not patterns).
    bool isClose(const UIColor& other, double tolerance = 1e-9) const;

    // Component equality; pattern colours are equal when they share the image.
    friend bool operator==(const UIColor& a, const UIColor& b) {
        return a.m_red == b.m_red && a.m_green == b.m_green && a.m_blue == b.m_blue &&
               a.m_alpha == b.m_alpha && a.m_pattern == b.m_pattern;
    }

private:
    double m_red = 0;
    double m_green = 0;
    double m_blue = 0;
    double m_alpha = 1;
    std::shared_ptr<const UIImage> m_pattern;
};

}  // namespace pf
