// Reads the pixel size a PNG, GIF or JPEG file gives in its header, without decoding it: a PNG's
// header chunk, a GIF's canvas, a JPEG's frame header (found by walking its segments, passing
// over stray bytes between them as the JPEG decoder does). For
// callers that must know what a picture will cost before decoding it, or while its first bytes
// are still arriving (ImageHeaderSizeReader reads them piece by piece). Any thread; it allocates
// nothing.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/gfx/ImageDecodePlan.hpp"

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

// What the header says of how the picture is decoded (ImageLayout): `found` with the layout; a
// GIF's with its size, a PNG's with its header chunk's interlace method (byte 28), a JPEG's at its
// first scan's header (a progressive one at its frame header). `incomplete` while more bytes
// may tell; `broken` when its size is, or a header after its size is broken in a way its decoder
// refuses (a JPEG's image data or end before its frame header's components or its first scan, a
// second frame header, components or sampling factors that cannot be); `notAPicture` as its size.
struct ImageHeaderLayout {
    ImageHeaderSize::Status status = ImageHeaderSize::Status::incomplete;
    ImageLayout layout;

    bool found() const { return status == ImageHeaderSize::Status::found; }
};

// The layout of the picture `bytes` start with.
ImageHeaderLayout readImageHeaderLayout(std::string_view bytes);

// Reads a picture's size from its bytes as they arrive, piece by piece, with what
// readImageHeaderSize would say of all the bytes read so far. It keeps its place between the
// pieces (the segment of a JPEG it is in and how much of it is left) and none of the bytes but
// the file's first 29, so that each piece costs in proportion to its own length, however many
// pieces came before and however small they are. Once the answer is other than `incomplete`,
// later pieces change nothing. The reader goes on past the size to the picture's layout (a
// JPEG's frame header's components and its first scan's header), which later pieces may still
// tell; once that is other than `incomplete` too, later pieces are not read. One thread at a time.
class ImageHeaderSizeReader {
public:
    ImageHeaderSize read(std::string_view piece);
    const ImageHeaderSize& size() const { return m_size; }
    const ImageHeaderLayout& layout() const { return m_layout; }
    // The bytes read so far, those passed over included.
    std::uint64_t bytesRead() const { return m_read; }

private:
    // Where a JPEG's walk stands: between segments (passing over stray bytes), in a marker's
    // 0xFF fill, in a segment's length, in the frame header's fields, passing over a segment, in
    // the frame header's components, or in the first scan's header.
    enum class Jpeg { seek, fill, length, frame, skip, components, scan };
    void readJpeg(std::span<const std::uint8_t> bytes);
    void readStartLayout();
    void layoutBroken() { m_layout.status = ImageHeaderSize::Status::broken; }

    ImageHeaderSize m_size{ImageHeaderSize::Status::incomplete};
    ImageHeaderLayout m_layout;
    std::uint64_t m_read = 0;
    // The file's first bytes, which tell its kind and hold a PNG's or a GIF's size and layout.
    std::array<std::uint8_t, 29> m_start{};
    std::size_t m_started = 0;
    // Whether the bytes are a JPEG's, walked from its segments on.
    bool m_walking = false;
    Jpeg m_jpeg = Jpeg::seek;
    bool m_frameHeader = false;
    bool m_progressive = false;
    // The length and frame header fields read so far, and the bytes of a segment left to pass.
    std::array<std::uint8_t, 7> m_field{};
    std::size_t m_fieldRead = 0;
    std::uint32_t m_skipLeft = 0;
};

}  // namespace pf
