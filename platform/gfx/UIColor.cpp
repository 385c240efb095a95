/*
 * Builds pattern and alpha variants of a colour, and reads or compares its components.
 */
#include "platform/gfx/UIColor.hpp"

#include <cmath>

#include "platform/runtime/Error.hpp"

namespace pf {

UIColor UIColor::withPatternImage(std::shared_ptr<const UIImage> image) {
    precondition(image != nullptr, "UIColor: a pattern colour needs an image");
    // Pattern colours all start from the same components, so two made from one image compare
    // equal.
    UIColor colour(0, 0, 0, 1);
    colour.m_pattern = std::move(image);
    return colour;
}

UIColor UIColor::withAlphaComponent(double alpha) const {
    UIColor copy = *this;
    copy.m_alpha = alpha;
    return copy;
}

bool UIColor::getRGBA(double* red, double* green, double* blue, double* alpha) const {
    if (!hasRGB()) {
        return false;
    }
    // A null pointer skips its component, so callers can ask for just some of them.
    if (red != nullptr) {
        *red = m_red;
    }
    if (green != nullptr) {
        *green = m_green;
    }
    if (blue != nullptr) {
        *blue = m_blue;
    }
    if (alpha != nullptr) {
        *alpha = m_alpha;
    }
    return true;
}

bool UIColor::isClose(const UIColor& other, double tolerance) const {
    // Patterns are compared by pointer: equal images held separately are not close.
    return m_pattern == other.m_pattern && std::abs(m_red - other.m_red) <= tolerance &&
           std::abs(m_green - other.m_green) <= tolerance && std::abs(m_blue - other.m_blue) <= tolerance &&
           std::abs(m_alpha - other.m_alpha) <= tolerance;
}

}  // namespace pf
