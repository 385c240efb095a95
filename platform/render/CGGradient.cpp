/*
 * Turns parallel lists of colours and locations into gradient stops, and gives none at the first
 * colour or location it cannot use.
 */
#include "platform/render/CGGradient.hpp"

#include <cmath>

namespace pf {

std::optional<CGGradient> CGGradient::make(const std::vector<UIColor>& colors,
                                           const std::vector<CGFloat>& locations) {
    if (colors.empty() || (!locations.empty() && locations.size() < colors.size())) {
        return std::nullopt;
    }
    CGGradient gradient;
    for (std::size_t i = 0; i < colors.size(); ++i) {
        if (!colors[i].hasRGB()) {
            return std::nullopt;
        }
        CGFloat location = 0;
        if (locations.empty()) {
            // Three colours land at 0, 0.5 and 1. A lone colour is put at 0, because size - 1
            // would be a zero divisor.
            location =
                colors.size() == 1 ? 0 : static_cast<CGFloat>(i) / static_cast<CGFloat>(colors.size() - 1);
        } else {
            location = locations[i];
        }
        if (!std::isfinite(location)) {
            return std::nullopt;
        }
        gradient.m_stops.push_back({colors[i], location});
    }
    return gradient;
}

}  // namespace pf
