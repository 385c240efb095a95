// How a form cell or a section header draws its image: an optional size for the image view's
// width and height constraints, a content mode, a tint, a background colour and a corner
// radius. Plain data; one instance may be handed to many rows and sections (shared by
// std::shared_ptr), so changing it changes every one of them. Main thread.
#pragma once

#include <optional>

#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/runtime/NSObject.hpp"

class NFBImageAttribute : public pf::NSObject {
public:
    // No size (the image constraints are left as the cell's nib set them), aspect fit, the
    // library-wide main colour as tint (read now), a clear background and square corners.
    NFBImageAttribute();
    // The given size and look; `tintColor` none stands for the library-wide main colour, read now.
    explicit NFBImageAttribute(pf::Size size,
                               pf::UIViewContentMode mode = pf::UIViewContentMode::scaleAspectFit,
                               std::optional<pf::UIColor> tintColor = std::nullopt,
                               pf::UIColor imageBackgroundColor = pf::UIColor::clear(),
                               pf::CGFloat cornerRadius = 0);

    std::optional<pf::Size> imageSize;
    pf::UIViewContentMode imageContentMode = pf::UIViewContentMode::scaleAspectFit;
    pf::UIColor tintColor;
    pf::UIColor imageBackgroundColor = pf::UIColor::clear();
    pf::CGFloat cornerRadius = 0;
};
