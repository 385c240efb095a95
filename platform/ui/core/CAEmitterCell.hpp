// The description of one kind of particle of an emitter (confetti): rates, lifetime, motion,
// spin, scale, colour and image. Data only: nothing simulates particles. Plain value.
#pragma once

#include <optional>

#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"

namespace pf {

class CAEmitterCell {
public:
    float birthRate = 0;
    float lifetime = 0;
    float lifetimeRange = 0;
    std::optional<UIColor> color;
    double velocity = 0;
    double velocityRange = 0;
    double emissionLongitude = 0;
    double emissionRange = 0;
    double spin = 0;
    double spinRange = 0;
    double scale = 1;
    double scaleRange = 0;
    double scaleSpeed = 0;
    std::optional<UIImage> contents;
};

}  // namespace pf
