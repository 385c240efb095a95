// The device screen: bounds in points and the pixel scale. A view over the context's
// PlatformInfo, so that drawing code (which reads PlatformInfo) and views always agree on one
// screen. Settable so that tests and hosts can pick a device; main thread.
#pragma once

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/PlatformInfo.hpp"

namespace pf {

class UIScreen {
public:
    // A phone-sized screen: 375 × 667 points at scale 2.
    static UIScreen& main();

    const Rect& bounds() const { return PlatformInfo::current().screenBounds; }
    void setBounds(const Rect& bounds) { PlatformInfo::current().screenBounds = bounds; }
    double scale() const { return PlatformInfo::current().scale; }
    void setScale(double scale) { PlatformInfo::current().scale = scale; }
};

}  // namespace pf
