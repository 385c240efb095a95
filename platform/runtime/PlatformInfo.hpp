// What the framework may ask about the device it runs on: the system's major version (every
// OS-version branch reads `osMajor`), the screen's scale and bounds in points, and the
// status bar's orientation. One mutable instance per service context; tests and hosts set
// its fields directly. Main thread.
#pragma once

#include <memory>

#include "platform/geom/Geometry.hpp"

namespace pf {

enum class InterfaceOrientation { Unknown, Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight };

class PlatformInfo {
public:
    int osMajor = 13;
    CGFloat scale = 2;
    Rect screenBounds{0, 0, 375, 667};
    InterfaceOrientation statusBarOrientation = InterfaceOrientation::Portrait;

    bool isLandscape() const {
        return statusBarOrientation == InterfaceOrientation::LandscapeLeft ||
               statusBarOrientation == InterfaceOrientation::LandscapeRight;
    }

    // The instance of the current service context.
    static PlatformInfo& current();
};

}  // namespace pf
