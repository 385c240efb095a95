// Reads the pixel size a PNG, GIF or JPEG file gives in its header, without decoding it: a PNG's
// header chunk, a GIF's canvas, a JPEG's frame header (found by walking its segments, passing
// over stray bytes between them as the JPEG decoder does). For
// callers that must know what a picture will cost before decoding it, or while its first bytes
// are still arriving. Any thread; it allocates nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace pf {

struct ImageHeaderSize {
    enum class Status {
        // `width` and `height` hold the size the header gives.
        found,
        // The bytes are the start of a PNG, GIF or JPEG cut before its size: more may tell.
        incomplete,
        // A PNG, GIF or JPEG whose header is broken before its size or gives a size no file of
        // its kind can have (a side of 0, a PNG side above 2^31 - 1, a JPEG segment that cannot
        // be, the image data before the frame header).
        broken,
        // Neither a PNG, a GIF nor a JPEG.
        notAPicture,
    };
    Status status = Status::notAPicture;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    bool found() const { return status == Status::found; }
    // width × height; 0 unless found.
    std::uint64_t pixels() const { return found() ? std::uint64_t{width} * height : 0; }
};

ImageHeaderSize readImageHeaderSize(std::span<const std::uint8_t> bytes);
ImageHeaderSize readImageHeaderSize(std::string_view bytes);

}  // namespace pf
