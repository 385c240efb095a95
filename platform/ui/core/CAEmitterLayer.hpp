// A layer that emits particles (the confetti shower): position, shape, size, birth rate, the
// cells, and what is needed to say where every particle is at a moment.
//
// Nothing runs while time passes: `particles(time)` works out, from the emission's begin time
// (the layer's making, unless set) to `time`, the particles born and still alive then, where
// they are, how far they turned and how large they are. Each cell's particles are born
// `birthRate` × the layer's birth rate a second, a particle's random parts (birth jitter,
// lifetime, speed, direction, spin, scale, place on the emitter) drawn from a source seeded
// with `seed`, the cell and the particle's number, so the same seed and time give the same
// particles. A particle flies from its place on the emitter's shape (point, line or rectangle
// centred on the position, or circle of half the width) along its emission direction (0 up,
// π down, π/2 to the right) at its speed and lives out its lifetime.
//
// Setting the birth rate to 0 stops the emission; whoever does so sets `emissionEndTime` to
// the media time of the stop, so that the particles already out fly on (born, until then, at
// the cells' own rates); without it, a layer of birth rate 0 shows none. At most
// `kMaximumParticlesPerCell` particles of a cell are alive at once, the youngest. Main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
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
    CAEmitterLayer();

    Point emitterPosition;
    std::string emitterShape = CAEmitterLayerShape::point;
    Size emitterSize;
    // Multiplies every cell's birth rate; 0 stops the emission.
    float birthRate = 1;
    float lifetime = 1;
    std::vector<CAEmitterCell> emitterCells;

    // The media time the emission began at: when the layer was made, unless set.
    double beginTime = 0;
    // The media time the emission stopped at, once its birth rate went to 0.
    std::optional<double> emissionEndTime;
    std::uint32_t seed = 0;

    static constexpr std::size_t kMaximumParticlesPerCell = 2000;

    // One particle as it is at a moment, in the layer's coordinates.
    struct Particle {
        std::size_t cell = 0;  // index into emitterCells
        Point position;
        double angle = 0;  // radians turned since birth
        double scale = 1;  // never below 0
        friend bool operator==(const Particle&, const Particle&) = default;
    };
    // The particles alive at `time`, cell by cell, oldest first.
    std::vector<Particle> particles(double time) const;
};

}  // namespace pf
