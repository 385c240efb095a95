// What decoding a picture holds, told from its header before it is decoded. The decoders take
// the size they decode to from planImageDecode, and callers that must make room for a decoding
// (the image pipeline's byte budget) count what it says, from the header read by
// ImageHeaderSizeReader, so that what is counted is what the decoder holds. Any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "platform/gfx/UIImage.hpp"

namespace pf {

// The most components a JPEG decoder takes in one picture.
inline constexpr int kMostJpegComponents = 10;

// What a decoder needs to know of a picture's header to tell what it holds.
struct ImageLayout {
    enum class Kind { png, jpeg, gif };
    Kind kind = Kind::png;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // PNG: its rows are stored in seven interlaced passes, so no row is whole before the last.
    bool interlaced = false;
    // JPEG: its scans are several (a progressive file, or a first scan that does not carry
    // every component), so the coefficients of the whole picture are held while they are read;
    // and each component's sampling factors (1 to 4).
    bool multiScan = false;
    int components = 0;
    std::array<std::uint8_t, kMostJpegComponents> horizontalSampling{};
    std::array<std::uint8_t, kMostJpegComponents> verticalSampling{};
};

struct ImageDecodePlan {
    // The decoded image's pixels.
    int width = 0;
    int height = 0;
    // PNG and GIF: the whole factor the picture is shrunk by (1: not shrunk).
    int shrink = 1;
    // JPEG: the scale it is decoded at, in eighths (8: its own size).
    int jpegEighths = 8;
    // The most bytes the decoding holds at once: the decoded image's pixels (4 bytes each); the
    // whole picture's pixels beside them where it is read whole and then shrunk (an interlaced
    // PNG, a GIF's first frame); the rows of the source read through while a picture shrinks as
    // it is read (a PNG row by row, a JPEG at a reduced scale); and a JPEG of several scans, the
    // coefficients of its whole picture (2 bytes a sample); a GIF's image carries a copy of its
    // file (`fileBytes`), which its player decodes the further frames from. A JPEG of print
    // inks (CMYK or YCCK, four components) holds what any JPEG of its components does: libjpeg
    // writes its CMYK rows, four bytes a pixel, straight into the decoded image's, where they
    // are turned into RGBA, so no row of inks is held beside them. A decoder's fixed state
    // (tables, the inflater's window: some hundred kilobytes) is not counted.
    std::uint64_t heldBytes = 0;
};

// The plan of decoding a picture of `layout`, `fileBytes` long, for `target`, for a picture
// within the decoding limits.
ImageDecodePlan planImageDecode(const ImageLayout& layout, const std::optional<ImageDecodeTarget>& target,
                                std::uint64_t fileBytes = 0);

}  // namespace pf
