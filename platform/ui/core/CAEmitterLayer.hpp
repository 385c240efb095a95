// A layer that would emit particles (the confetti shower): position, shape, size, birth rate
// and the cells. Data only: nothing simulates particles. Main thread.
#pragma once

#include <string>
#include <vector>

#include "platform/ui/core/CAEmitterCell.hpp"
#include "platform/ui/core/CALayer.hpp"

namespace pf {

namespace CAEmitterLayerShape {
inline constexpr const char* point = "point";
inline constexpr const char* line = "line";
inline constexpr const char* rectangle = "rectangle";
inline constexpr const char* circle = "circle";
}  // namespace CAEmitterLayerShape

class CAEmitterLayer : public CALayer {
public:
    Point emitterPosition;
    std::string emitterShape = CAEmitterLayerShape::point;
    Size emitterSize;
    // Multiplies every cell's birth rate; 0 stops the emission.
    float birthRate = 1;
    float lifetime = 1;
    std::vector<CAEmitterCell> emitterCells;
};

}  // namespace pf
