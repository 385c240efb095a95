// Pixel checks of rendered pictures in tests: the straight RGBA of one pixel, a colour as the
// RGBA it is drawn with, and a comparison within a tolerance that names both colours when it
// fails.
//
// Header-only, so that test executables use them with the renderer they test.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>

#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"

namespace pf::test {

using Rgba = std::array<int, 4>;

// The pixel (x, y) of the image's stored bitmap; the caller stays inside it.
inline Rgba pixelAt(const UIImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels()->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

inline Rgba rgba(const UIColor& color) {
    auto channel = [](double c) { return static_cast<int>(std::lround(c * 255)); };
    return {channel(color.r()), channel(color.g()), channel(color.b()), channel(color.a())};
}

inline ::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 3) {
    for (int i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << "," << actual[1] << "," << actual[2] << "," << actual[3]
                   << ") is not (" << expected[0] << "," << expected[1] << "," << expected[2] << ","
                   << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace pf::test
