/*
 * Answers where every live particle is at a given time purely by calculation. The constructor
 * stamps the begin time from the media clock. After that, particles() is const and keeps nothing
 * between calls, so times may be asked in any order. For each cell it narrows the particle numbers
 * to those that could still be alive, then rebuilds each one from its own seeded source.
 */
#include "platform/ui/core/CAEmitterLayer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/runtime/RandomSource.hpp"

namespace pf {

namespace {

// A small source whose stream depends only on its seed (splitmix64).
class ParticleRandom final : public RandomSource {
public:
    explicit ParticleRandom(std::uint64_t seed) : m_state(seed) {}
    std::uint32_t next32() override {
        m_state += 0x9E3779B97F4A7C15ULL;
        std::uint64_t z = m_state;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return static_cast<std::uint32_t>((z ^ (z >> 31)) >> 32);
    }
    // Uniform in [-1, 1].
    double signedUnit() { return uniformDouble(-1, 1); }

private:
    std::uint64_t m_state;
};

// Mixes layer seed, cell index and particle number into one value, so each particle's draws can be
// remade without making those of the particles before it.
std::uint64_t particleSeed(std::uint32_t seed, std::size_t cell, std::int64_t number) {
    return (static_cast<std::uint64_t>(seed) << 32) ^ (static_cast<std::uint64_t>(cell) << 48) ^
           static_cast<std::uint64_t>(number) * 0x2545F4914F6CDD1DULL;
}

bool finite(double v) {
    return std::isfinite(v);
}

}  // namespace

CAEmitterLayer::CAEmitterLayer() : beginTime(CACurrentMediaTime()) {}

std::vector<CAEmitterLayer::Particle> CAEmitterLayer::particles(double time) const {
    std::vector<Particle> out;
    // With the layer's birth rate at 0 and no end time, this is beginTime: the only candidate is
    // number 0, and its birth is not before the end, so nothing is returned.
    const double emittingUntil = birthRate > 0 ? time : emissionEndTime.value_or(beginTime);
    const double end = std::min(time, emittingUntil);
    if (!finite(time) || !finite(beginTime) || !finite(end) || end < beginTime) {
        return out;
    }
    for (std::size_t c = 0; c < emitterCells.size(); ++c) {
        const CAEmitterCell& cell = emitterCells[c];
        const double rate =
            static_cast<double>(cell.birthRate) * static_cast<double>(birthRate > 0 ? birthRate : 1);
        // An upper bound on any life in this cell, since the signed draw adds at most the whole
        // range.
        const double longest =
            static_cast<double>(cell.lifetime) * lifetime + std::abs(static_cast<double>(cell.lifetimeRange));
        if (!(rate > 0) || !finite(rate) || !(longest > 0) || !finite(longest)) {
            continue;
        }
        // Particle n is born in [begin + n / rate, begin + (n + 1) / rate).
        const double last = std::floor((end - beginTime) * rate);
        // Skips numbers too old to be alive. At rate 10, begin 0, time 5 and longest life 2, last
        // is 50 and first is 30; the age test below sorts out the rest.
        const double first = std::max({0.0, std::floor((time - longest - beginTime) * rate),
                                       last - static_cast<double>(kMaximumParticlesPerCell) + 1});
        for (double n = first; n <= last; ++n) {
            // The order of the draws below is part of the result: moving, adding or dropping one
            // changes the later values for the same seed.
            ParticleRandom random(particleSeed(seed, c, static_cast<std::int64_t>(n)));
            const double born = beginTime + (n + random.uniformDouble(0, 1)) / rate;
            const double life = static_cast<double>(cell.lifetime) * lifetime +
                                static_cast<double>(cell.lifetimeRange) * random.signedUnit();
            const double age = time - born;
            if (born >= end || age < 0 || age >= life) {
                continue;
            }
            Point origin = emitterPosition;
            // Both are drawn even for a point, so changing the shape leaves speed, direction, spin
            // and scale as they were.
            const double u = random.signedUnit() / 2, v = random.signedUnit() / 2;
            if (emitterShape == CAEmitterLayerShape::line) {
                origin.x += u * emitterSize.width;
            } else if (emitterShape == CAEmitterLayerShape::rectangle) {
                origin.x += u * emitterSize.width;
                origin.y += v * emitterSize.height;
            } else if (emitterShape == CAEmitterLayerShape::circle) {
                // The square root spreads particles evenly over the disc's area instead of
                // crowding the centre. With width 100 and u 0.125 the radius is 25.
                const double radius = emitterSize.width / 2 * std::sqrt(std::abs(u) * 2);
                const double around = (v + 0.5) * 2 * M_PI;
                origin.x += radius * std::cos(around);
                origin.y += radius * std::sin(around);
            }
            const double speed = cell.velocity + cell.velocityRange * random.signedUnit();
            // The emission range is the whole width of the cone, hence the half; the other ranges
            // reach their full value to either side.
            const double direction = cell.emissionLongitude + cell.emissionRange / 2 * random.signedUnit();
            const double spin = cell.spin + cell.spinRange * random.signedUnit();
            const double scale = cell.scale + cell.scaleRange * random.signedUnit();
            Particle particle;
            particle.cell = c;
            particle.position = {origin.x + std::sin(direction) * speed * age,
                                 origin.y - std::cos(direction) * speed * age};
            particle.angle = spin * age;
            particle.scale = std::max(0.0, scale + cell.scaleSpeed * age);
            out.push_back(particle);
        }
    }
    return out;
}

}  // namespace pf
