// The current drawing context, as the platform's UIGraphics functions keep it: a stack per
// service context. Image contexts opened here are owned by the stack until they are ended;
// contexts pushed by their owner (the view renderer, a test) are only borrowed.
//
// A scale of 0 means the main screen's scale (PlatformInfo). Main thread only.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/render/DrawingContext.hpp"

namespace pf {

// Opens an image context of `size` points and makes it current. When no context can be made
// (an empty or oversized bitmap) nothing is pushed and the current context stays as it was.
void UIGraphicsBeginImageContextWithOptions(Size size, bool opaque, CGFloat scale);
// The current context, or null when there is none.
DrawingContext* UIGraphicsGetCurrentContext();
// The pixels of the current context when it is an image context opened above; none otherwise.
std::optional<UIImage> UIGraphicsGetImageFromCurrentImageContext();
// Closes the current image context (does nothing when the current context is not one).
void UIGraphicsEndImageContext();

// Makes a context the owner keeps current until the matching pop.
void UIGraphicsPushContext(DrawingContext& context);
void UIGraphicsPopContext();

}  // namespace pf
