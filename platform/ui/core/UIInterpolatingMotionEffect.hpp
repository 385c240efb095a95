// A tilt effect on a view property (parallax), kept as data: key path, axis, and the
// relative values at the two ends of the tilt. Nothing applies it. Plain value.
#pragma once

#include <string>

#include "platform/geom/UIEnums.hpp"

namespace pf {

struct UIInterpolatingMotionEffect {
    std::string keyPath;
    UIInterpolatingMotionEffectType type = UIInterpolatingMotionEffectType::tiltAlongHorizontalAxis;
    double minimumRelativeValue = 0;
    double maximumRelativeValue = 0;

    friend bool operator==(const UIInterpolatingMotionEffect&, const UIInterpolatingMotionEffect&) = default;
};

}  // namespace pf
