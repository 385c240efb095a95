// The value of an animatable property, as animations and the animation recorder keep it:
// nothing (an unset optional colour), a number, a point, a size, a rectangle, insets, a
// transform, a colour or a path. Plain value.
#pragma once

#include <variant>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIBezierPath.hpp"
#include "platform/gfx/UIColor.hpp"

namespace pf {

using AnimatableValue = std::variant<std::monostate, double, Point, Size, Rect, EdgeInsets, AffineTransform,
                                     UIColor, UIBezierPath>;

}  // namespace pf
