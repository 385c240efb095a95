// Pictures the gallery's stand-in host supplies: what a host's own bundle and servers would
// hold (an illustration, a rating star, bot avatars, a photo). Drawn in code so that they are
// the same on every machine. Main thread.
#pragma once

#include <string>

#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIImage.hpp"

namespace gallery::art {

// A landscape: sky, sun and two hills, `width` × `height` points at scale 2.
pf::UIImage landscape(double width, double height);
// A five-pointed black star on clear, `side` points square, for tinting.
pf::UIImage star(double side);
// A disc of `colour` with a lighter ring, `side` points square.
pf::UIImage avatar(double side, const pf::UIColor& colour);
// A GIF of two frames, `width` × `height` pixels: a sunrise over a hill, then the sun higher.
std::string gif(int width, int height);
// The image as PNG bytes.
std::string png(const pf::UIImage& image);

// Registers the images of the stand-in host's bundle: "onboarding_welcome", "onboarding_chat"
// and "rating".
void registerHostImages();

}  // namespace gallery::art
