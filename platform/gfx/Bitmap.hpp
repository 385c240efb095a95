// Decoded pixels: width × height RGBA, 8 bits per channel, straight (not premultiplied) alpha,
// rows top to bottom without padding. Images share one immutable bitmap; nobody writes to a
// bitmap once an image holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pf {

struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;

    Bitmap() = default;
    Bitmap(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}

    std::size_t byteCount() const { return rgba.size(); }
    // The four channels of the pixel at (x, y); the caller stays inside the bitmap.
    const std::uint8_t* pixel(int x, int y) const {
        return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4;
    }
    std::uint8_t* pixel(int x, int y) { return rgba.data() + (static_cast<std::size_t>(y) * width + x) * 4; }
};

}  // namespace pf
