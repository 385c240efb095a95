// How a load into an image view looks: the placeholder shown at the start, the failure image
// shown when the load fails, the content mode of each, and the transition for the loaded
// image. Plain value; the pipeline keeps shared defaults.
#pragma once

#include <optional>

#include "platform/geom/UIEnums.hpp"
#include "platform/gfx/UIImage.hpp"

namespace pf {

struct ImageLoadingOptions {
    struct Transition {
        enum class Kind { none, fadeIn };
        Kind kind = Kind::none;
        double duration = 0;
        static Transition fadeIn(double duration) { return {Kind::fadeIn, duration}; }
    };
    struct ContentModes {
        UIViewContentMode success = UIViewContentMode::scaleToFill;
        UIViewContentMode failure = UIViewContentMode::scaleToFill;
        UIViewContentMode placeholder = UIViewContentMode::scaleToFill;
    };

    std::optional<UIImage> placeholder;
    std::optional<UIImage> failureImage;
    Transition transition;
    // None leaves the view's content mode alone.
    std::optional<ContentModes> contentModes;
};

}  // namespace pf
