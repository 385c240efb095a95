// Image files made for tests and benchmarks, written with the same libraries that read them:
// plain pictures of one colour and the small files that cost a decoder much (a GIF whose
// frames are far larger than its canvas, a progressive JPEG of very many scans, a large PNG of
// few bytes). Any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pf::test {

struct SolidColour {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

// A width × height PNG of one colour, its rows interlaced or not, of 8 or 16 bits a sample.
// Made a row at a time, so a large picture costs one row of memory to write.
std::string solidPng(int width, int height, SolidColour colour = {200, 40, 10, 255}, bool interlaced = false,
                     int bitDepth = 8);

enum class PngColourType { grey, greyAlpha, rgb, rgba, palette };

// A picture to write as a PNG with no colour space chunk (no sRGB or iCCP, and gAMA only when
// given).
struct PngPicture {
    int width = 0;
    int height = 0;
    PngColourType colourType = PngColourType::rgba;
    int bitDepth = 8;  // 8 or 16; a palette is 8
    bool interlaced = false;
    // Row by row, each pixel's samples in the colour type's order (grey, alpha; red, green,
    // blue, alpha; or a palette index).
    std::vector<std::uint16_t> samples;
    // The palette's colours; their alphas are written as a transparency chunk unless all are 255.
    std::vector<SolidColour> palette;
    // The gamma of the samples as the gAMA chunk gives it (1 for linear light); none when 0.
    double gamma = 0;
};

std::string encodePng(const PngPicture& picture);

enum class PngChunkKind { zTXt, iTXt, iCCP };

// `png` with `count` chunks of `kind` put after its header chunk, each holding `inflatedBytes`
// bytes of one letter compressed with zlib (to a thousandth of their size): compressed text,
// or an embedded colour profile.
std::string pngWithCompressedChunks(const std::string& png, PngChunkKind kind, int count,
                                    std::size_t inflatedBytes);

// `bytes` followed by `zeros` zero bytes, as a gzip stream (what a server sends with
// "Content-Encoding: gzip"): zeros inflate from about a thousandth of their size, so a body of
// tens of megabytes travels in tens of kilobytes.
std::string gzipped(std::string_view bytes, std::size_t zeros = 0);

// A width × height grey PNG written without compression: about width × height bytes, as a
// picture of much detail makes, but cheap to write. Made a row at a time.
std::string uncompressedGreyPng(int width, int height);

// The start of a width × height RGBA PNG, 8 bits a sample: its signature and its header chunk
// alone, which give its size at once whatever follows, with no picture made.
std::string pngStart(int width, int height, bool interlaced = false);
// The height of a picture `width` pixels wide whose start (as pngStart writes it) and RGBA pixels
// take at most `bytes` in all.
int pngStartHeightFilling(std::size_t bytes, int width);

// A width × height RGBA PNG of one colour whose image data goes on after its last row: a
// stream of zeros that inflates to about a thousand times `idatBytes`, ending with a valid
// checksum, in IDAT chunks of at most a megabyte.
std::string pngWithDataAfterLastRow(int width, int height, bool interlaced, std::size_t idatBytes,
                                    SolidColour colour = {200, 40, 10, 255});

// A progressive JPEG of width × height in one colour with `scans` scans (at least the ten the
// encoder writes): its last scan repeated, as a crafted file does.
std::string progressiveJpeg(int width, int height, int scans);

// A width × height baseline JPEG as a camera's photo is laid out (4:2:0, one scan) of a colour
// gradient, at `quality` (1 to 100). Made a row at a time, so a large photo costs one row of
// memory to write, and fast at a low quality.
std::string baselineJpeg(int width, int height, int quality);
// A width × height sequential JPEG whose three components are each in a scan of their own, at
// 4:4:4: its decoder holds the coefficients of the whole picture, as for a progressive one.
std::string jpegOfAScanEachComponent(int width, int height);

// The inks of a pixel of a print picture, each from 0 (none) to 255 (full).
struct Inks {
    std::uint8_t c = 0, m = 0, y = 0, k = 0;
};

// How a JPEG of four inks stores them, as print and photo tools write such files.
enum class InkJpegForm {
    // CMYK with Adobe's APP14 marker (transform 0), each ink stored inverted (255: none), as
    // Adobe's tools write it; its components are not subsampled.
    adobeCmyk,
    // CMYK without that marker, each ink as it is (0: none).
    plainCmyk,
    // YCCK with Adobe's marker (transform 2): the inverted cyan, magenta and yellow turned into
    // luma and chroma, the chroma subsampled at 4:2:0, black inverted as it is.
    adobeYcck,
};

// A width × height JPEG of the inks `inksAt` gives each pixel, stored in `form`, at quality 95,
// one scan or progressive. Written with libjpeg's compressor, which turns the inks into YCCK
// itself.
std::string inkJpeg(int width, int height, InkJpegForm form, const std::function<Inks(int x, int y)>& inksAt,
                    bool progressive = false);

// A GIF with a canvas of canvasWidth × canvasHeight and `frames` frames of frameWidth ×
// frameHeight each (the same frame repeated), without delays.
std::string gifWithFrames(int canvasWidth, int canvasHeight, int frameWidth, int frameHeight, int frames);

}  // namespace pf::test
