// The device screen: bounds in points and the pixel scale. Settable so that tests and hosts
// can pick a device. One instance per service context; main thread.
#pragma once

#include "platform/geom/Geometry.hpp"

namespace pf {

class UIScreen {
public:
    // A phone-sized screen: 375 × 667 points at scale 2.
    static UIScreen& main();

    const Rect& bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds) { m_bounds = bounds; }
    double scale() const { return m_scale; }
    void setScale(double scale) { m_scale = scale; }

private:
    Rect m_bounds{0, 0, 375, 667};
    double m_scale = 2;
};

}  // namespace pf
