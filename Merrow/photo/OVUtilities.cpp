/*
 * Computes image rectangles and centre points from plain sizes. The aspect functions compare the
 * two boxes' proportions; the placement functions put half of the inner size `s` against the edges
 * or the middle of the outer size `S`.
 */
#include "Merrow/photo/OVUtilities.hpp"

#include <cmath>

namespace {

// Tests for exact zero, which guards the divisions below; a negative side still counts as area.
bool hasArea(pf::Size s) {
    return s.width != 0 && s.height != 0;
}

}  // namespace

pf::Rect OVUtilities::rect(pf::Size forSize) {
    return {0, 0, forSize.width, forSize.height};
}

pf::Rect OVUtilities::aspectFitRect(pf::Size forSize, const pf::Rect& insideRect) {
    const pf::Rect r = insideRect.standardized();
    if (!hasArea(forSize)) {
        return {r.midX(), r.midY(), 0, 0};
    }
    // The smaller ratio wins, so neither side overflows. For 400 × 300 inside (10, 20, 100, 100):
    // min(0.25, 0.33) gives 100 × 75 at (10, 32.5).
    const double scale = std::min(r.width() / std::abs(forSize.width), r.height() / std::abs(forSize.height));
    const double w = std::abs(forSize.width) * scale;
    const double h = std::abs(forSize.height) * scale;
    return {r.midX() - w / 2, r.midY() - h / 2, w, h};
}

pf::Rect OVUtilities::aspectFillRect(pf::Size forSize, const pf::Rect& insideRect) {
    if (!hasArea(forSize) || insideRect.size.height == 0) {
        return pf::Rect::zero();
    }
    const double q = forSize.width / forSize.height;
    const double p = insideRect.size.width / insideRect.size.height;
    // A relatively wider image keeps the box's height and overflows sideways. For 400 × 300 over
    // 100 × 100, q is 1.33 and p is 1, giving 133 × 100.
    if (q > p) {
        return {0, 0, std::floor(insideRect.size.height * q), insideRect.size.height};
    }
    return {0, 0, insideRect.size.width, std::floor(insideRect.size.width / q)};
}

pf::Point OVUtilities::center(pf::Size s) {
    return {s.width / 2, s.height / 2};
}

pf::Point OVUtilities::centerTop(pf::Size s, pf::Size S) {
    return {S.width / 2, s.height / 2};
}

// For a 20 × 10 box in 100 × 50 the centre is (50, 45), half the box's height above the bottom
// edge.
pf::Point OVUtilities::centerBottom(pf::Size s, pf::Size S) {
    return {S.width / 2, S.height - s.height / 2};
}

pf::Point OVUtilities::centerLeft(pf::Size s, pf::Size S) {
    return {s.width / 2, S.height / 2};
}

pf::Point OVUtilities::centerRight(pf::Size s, pf::Size S) {
    return {S.width - s.width / 2, S.height / 2};
}

// The outer size does not matter here, so the result equals center(s).
pf::Point OVUtilities::topLeft(pf::Size s, pf::Size) {
    return {s.width / 2, s.height / 2};
}

pf::Point OVUtilities::topRight(pf::Size s, pf::Size S) {
    return {S.width - s.width / 2, s.height / 2};
}

pf::Point OVUtilities::bottomLeft(pf::Size s, pf::Size S) {
    return {s.width / 2, S.height - s.height / 2};
}

pf::Point OVUtilities::bottomRight(pf::Size s, pf::Size S) {
    return {S.width - s.width / 2, S.height - s.height / 2};
}
