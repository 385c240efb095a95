// A colour gradient in the device RGB space: colours with their stop locations, as a drawing
// context draws it linearly. Made through `make`, which refuses what cannot be drawn.
// Plain value; any thread.
#pragma once

#include <optional>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/gfx/UIColor.hpp"

namespace pf {

class CGGradient {
public:
    struct Stop {
        UIColor color;
        CGFloat location = 0;
    };

    // One stop per colour. With no locations the colours are spread evenly from 0 to 1;
    // otherwise the i-th colour stands at locations[i] (locations past the colours are unused).
    // None for no colours, for fewer locations than colours, for a non-finite location and
    // for a colour without an RGB form (a pattern).
    static std::optional<CGGradient> make(const std::vector<UIColor>& colors,
                                          const std::vector<CGFloat>& locations);

    const std::vector<Stop>& stops() const { return m_stops; }

private:
    std::vector<Stop> m_stops;
};

}  // namespace pf
