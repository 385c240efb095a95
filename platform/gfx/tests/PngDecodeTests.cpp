/*
 * Checks that PNG files decode to the right colours at full and reduced size, and that compressed
 * data the picture does not need is left alone. The colour tests build a PngPicture, encode it
 * with the test kit and compare the decoded pixels with colours worked out from the same source.
 * The tests on surplus data use files that are small on disk but huge once inflated. They assert
 * only sizes and colours, so a decoder that did inflate the surplus would show up as a very long
 * run or exhausted memory.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace pf {
namespace {

using test::PngChunkKind;
using test::PngColourType;
using test::PngPicture;

// Widened to int so that it compares directly with the expected colours.
std::vector<int> rgbaAt(const UIImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels()->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// A 16-bit sample read as 8 bits: the nearest of the 256 levels.
int eightBits(std::uint16_t sample, int bitDepth) {
    // 257 is 65535 / 255, so full range maps to full range: 0x8000 gives 127.502 and rounds to
    // 128, while 0x7ff0 gives 127.44 and rounds to 127.
    return bitDepth == 16 ? static_cast<int>(std::lround(sample / 257.0)) : sample;
}

constexpr int kPictureWidth = 8;
constexpr int kPictureHeight = 6;

// The RGBA colour of block (bx, by) and its samples in the picture's colour type. Each 2 × 2
// block is of one colour, so a picture halved shows exactly the colours of the whole one.
struct ColourBlock {
    std::vector<int> rgba;
    std::vector<std::uint16_t> samples;
};

// Both the writer and the checks go through this function: blockPicture takes the samples, the
// test takes the rgba, so the two cannot drift apart. Coordinates are in blocks, not pixels.
ColourBlock blockColour(const PngPicture& picture, int bx, int by) {
    const int n = by * (kPictureWidth / 2) + bx;  // 0 .. 11
    if (picture.colourType == PngColourType::palette) {
        // A palette pixel has a single sample, its index. Twelve blocks over five entries use each
        // entry at least twice.
        const int index = n % static_cast<int>(picture.palette.size());
        const auto& c = picture.palette[static_cast<std::size_t>(index)];
        return {{c.r, c.g, c.b, c.a}, {static_cast<std::uint16_t>(index)}};
    }
    // Levels spread over the range, grey 0x8000 among them.
    const int depth = picture.bitDepth;
    // The 8-bit levels are the high bytes of the 16-bit ones, and each 16-bit level also rounds to
    // that byte, so both depths expect the same colours. The index wraps at 8.
    const auto level = [&](int k) {
        const std::uint16_t levels16[] = {0x8000, 0x0000, 0xffff, 0x1234, 0x4000, 0xc0de, 0x3a00, 0x7ff0};
        const std::uint16_t levels8[] = {0x80, 0x00, 0xff, 0x12, 0x40, 0xc0, 0x3a, 0x7f};
        return depth == 16 ? levels16[k % 8] : levels8[k % 8];
    };
    const std::uint16_t grey = level(n);
    // The offsets 1, 3 and 5 keep the channels of a block different, so swapped channels are
    // caught: block 0 at 8 bits is 0x00, 0x12, 0xc0.
    const std::uint16_t red = level(n + 1);
    const std::uint16_t green = level(n + 3);
    const std::uint16_t blue = level(n + 5);
    // Runs from 40 to 238, so no block is fully clear or opaque. Multiplying by 0x0101 repeats the
    // byte in both halves, so the 16-bit value comes back to it exactly: 40 becomes 10280, and
    // 10280 / 257 is 40.
    const auto alpha = static_cast<std::uint16_t>(depth == 16 ? 0x0101 * (40 + n * 18) : 40 + n * 18);
    const int g8 = eightBits(grey, depth);
    const int a8 = eightBits(alpha, depth);
    switch (picture.colourType) {
        case PngColourType::grey:
            return {{g8, g8, g8, 255}, {grey}};
        case PngColourType::greyAlpha:
            return {{g8, g8, g8, a8}, {grey, alpha}};
        case PngColourType::rgb:
            return {{eightBits(red, depth), eightBits(green, depth), eightBits(blue, depth), 255},
                    {red, green, blue}};
        case PngColourType::rgba:
        case PngColourType::palette:
            break;
    }
    // Only rgba gets here, as a palette picture returned at the top.
    return {{eightBits(red, depth), eightBits(green, depth), eightBits(blue, depth), a8},
            {red, green, blue, alpha}};
}

PngPicture blockPicture(PngColourType type, int bitDepth, bool interlaced) {
    PngPicture p;
    p.width = kPictureWidth;
    p.height = kPictureHeight;
    p.colourType = type;
    p.bitDepth = bitDepth;
    p.interlaced = interlaced;
    // Must be filled before the loop, since blockColour takes the index modulo the palette's size.
    // The entry with alpha 1 catches a decoder that multiplies colour by alpha and divides it
    // back: 250, 250, 5 would return as 255, 255, 0.
    if (type == PngColourType::palette) {
        p.palette = {
            {200, 40, 10, 255}, {0, 128, 255, 90}, {17, 17, 17, 255}, {250, 250, 5, 1}, {128, 128, 128, 200}};
    }
    for (int y = 0; y < kPictureHeight; ++y) {
        for (int x = 0; x < kPictureWidth; ++x) {
            // Integer halves map pixels 0 and 1 to block 0, 2 and 3 to block 1. Samples go in row
            // by row, one to four per pixel by colour type.
            const auto samples = blockColour(p, x / 2, y / 2).samples;
            p.samples.insert(p.samples.end(), samples.begin(), samples.end());
        }
    }
    return p;
}

TEST(PngDecode, anUntaggedFileShowsTheSameColoursWholeAndReduced) {
    struct Case {
        const char* name;
        PngColourType type;
        int bitDepth;
        bool interlaced;
    };
    const Case cases[] = {
        {"16-bit grey", PngColourType::grey, 16, false},
        {"16-bit grey, interlaced", PngColourType::grey, 16, true},
        {"8-bit grey", PngColourType::grey, 8, false},
        {"16-bit grey and alpha", PngColourType::greyAlpha, 16, false},
        {"16-bit rgb", PngColourType::rgb, 16, false},
        {"16-bit rgb, interlaced", PngColourType::rgb, 16, true},
        {"16-bit rgba", PngColourType::rgba, 16, false},
        {"8-bit rgba", PngColourType::rgba, 8, false},
        {"palette with transparency", PngColourType::palette, 8, false},
        {"palette, interlaced", PngColourType::palette, 8, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PngPicture source = blockPicture(c.type, c.bitDepth, c.interlaced);
        const std::string png = test::encodePng(source);
        auto whole = UIImage::decode(std::string_view(png));
        ASSERT_TRUE(whole.ok()) << whole.error().localizedDescription;
        ASSERT_EQ(whole->pixelWidth(), kPictureWidth);
        auto reduced = UIImage::decode(std::string_view(png), 1, {},
                                       ImageDecodeTarget{{kPictureWidth / 2, kPictureHeight / 2}, false});
        ASSERT_TRUE(reduced.ok()) << reduced.error().localizedDescription;
        ASSERT_EQ(reduced->pixelWidth(), kPictureWidth / 2);
        ASSERT_EQ(reduced->pixelHeight(), kPictureHeight / 2);
        for (int by = 0; by < kPictureHeight / 2; ++by) {
            for (int bx = 0; bx < kPictureWidth / 2; ++bx) {
                SCOPED_TRACE("block " + std::to_string(bx) + "," + std::to_string(by));
                const auto expected = blockColour(source, bx, by).rgba;
                // Reads the lower right pixel of the 2 × 2 block; the reduced picture has one
                // pixel for the whole block. Both must match exactly, because averaging four equal
                // pixels changes nothing.
                EXPECT_EQ(rgbaAt(*whole, bx * 2 + 1, by * 2 + 1), expected);
                EXPECT_EQ(rgbaAt(*reduced, bx, by), expected);
            }
        }
    }
}

// Grey halfway between black and white, untagged or tagged as linear light (whose half is
// lighter in sRGB), at 8 and 16 bits, whole and reduced.
TEST(PngDecode, halfwayGreyFollowsTheFilesGammaAtEverySize) {
    struct Case {
        int bitDepth;
        double gamma;
        int expected;
    };
    // Gamma 0 stands for an untagged file, whose samples are shown as they are. For linear light
    // the half is raised to the power 1 / 2.2: 0.5 becomes about 0.73, and 0.73 × 255 is about
    // 186.
    const Case cases[] = {{16, 0, 128}, {8, 0, 128}, {16, 1.0, 186}, {8, 1.0, 186}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitDepth) + " bits, gamma " + std::to_string(c.gamma));
        PngPicture grey;
        grey.width = 64;
        grey.height = 64;
        grey.colourType = PngColourType::grey;
        grey.bitDepth = c.bitDepth;
        grey.gamma = c.gamma;
        grey.samples.assign(64 * 64, c.bitDepth == 16 ? 0x8000 : 0x80);
        const std::string png = test::encodePng(grey);
        const std::optional<ImageDecodeTarget> targets[] = {std::nullopt, ImageDecodeTarget{{32, 32}, false},
                                                            ImageDecodeTarget{{5, 5}, true}};
        for (const auto& target : targets) {
            auto decoded = UIImage::decode(std::string_view(png), 1, {}, target);
            ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
            // The picture is one flat grey, so any pixel will do, at any of the sizes.
            const auto colour = rgbaAt(*decoded, 0, 0);
            EXPECT_NEAR(colour[0], c.expected, 1);
            // The level may be off by one from rounding, but the channels must agree exactly or
            // the grey would be tinted.
            EXPECT_EQ(colour[1], colour[0]);
            EXPECT_EQ(colour[2], colour[0]);
            EXPECT_EQ(colour[3], 255);
        }
    }
}

// Chunks that inflate to almost libpng's most for one chunk each, as many as it would keep: read
// in full, they would take minutes and gigabytes (more than the machine has for the text).
TEST(PngDecode, compressedTextAndProfilesAreNotInflated) {
    // Just under the 8,000,000 bytes libpng allows a chunk by default; a larger one could be
    // refused for its size and would not show whether it gets inflated.
    constexpr std::size_t kInflated = 7'999'000;
    struct Case {
        PngChunkKind kind;
        int count;
        bool interlaced;
        const char* name;
    };
    const Case cases[] = {
        {PngChunkKind::zTXt, 999, false, "999 compressed texts"},
        {PngChunkKind::iTXt, 999, false, "999 international texts"},
        {PngChunkKind::zTXt, 999, true, "999 compressed texts in an interlaced file"},
        {PngChunkKind::iCCP, 1, false, "a colour profile"},
        {PngChunkKind::iCCP, 50, false, "50 colour profiles"},
    };
    const test::SolidColour colour{200, 40, 10, 255};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = test::pngWithCompressedChunks(test::solidPng(64, 48, colour, c.interlaced),
                                                              c.kind, c.count, kInflated);
        // Makes sure the file itself is small: 999 chunks of this size would inflate to about 7.99
        // GB from less than 8 MB.
        EXPECT_LT(png.size(), std::size_t{8'000'000});
        const std::optional<ImageDecodeTarget> targets[] = {std::nullopt, ImageDecodeTarget{{16, 16}, false}};
        for (const auto& target : targets) {
            auto decoded = UIImage::decode(std::string_view(png), 1, {}, target);
            ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
            EXPECT_EQ(decoded->pixelWidth(), target ? 16 : 64);
            // (3, 3) lies inside both the 64 and the 16 pixel wide result. The exact match also
            // means that a profile in the file must not shift the colour.
            EXPECT_EQ(rgbaAt(*decoded, 3, 3), (std::vector<int>{200, 40, 10, 255}));
        }
    }
}

// Image data that goes on after the last row (a few megabytes of it inflate to gigabytes) is
// not inflated: nothing in it is shown. Read to its end it would hold the decode for minutes.
TEST(PngDecode, nothingAfterTheLastRowIsInflated) {
    struct Case {
        int width;
        int height;
        bool interlaced;
        std::size_t idatBytes;
        std::optional<ImageDecodeTarget> target;
        const char* name;
    };
    // Deflate shrinks by up to about 1,000 to 1, so 2 MB can hold some 2 GB. The interlaced sizes
    // end differently: the seventh pass holds only odd rows, so with height 3 the last row, 2, has
    // no data in it, while height 4 ends on row 3, which has. A 1 × 1 picture has its only pixel
    // in the first pass.
    const Case cases[] = {
        {1, 1, false, 16u << 20, std::nullopt, "1 x 1, 16 MB of data after its row"},
        {5, 3, true, 2u << 20, std::nullopt, "interlaced, odd height: the last call reads no row"},
        {4, 4, true, 2u << 20, std::nullopt, "interlaced, even height"},
        {1, 1, true, 2u << 20, std::nullopt, "interlaced 1 x 1: one pass only"},
        {64, 48, false, 2u << 20, ImageDecodeTarget{{16, 16}, false}, "shrunk while read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = test::pngWithDataAfterLastRow(c.width, c.height, c.interlaced, c.idatBytes);
        // Confirms that the surplus is really in the file, since the rows alone would take only a
        // few bytes; a tenth is left as leeway.
        EXPECT_GT(png.size(), c.idatBytes * 9 / 10);
        auto decoded = UIImage::decode(std::string_view(png), 1, {}, c.target);
        ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
        EXPECT_EQ(decoded->pixelWidth(), c.target ? 16 : c.width);
        for (int y = 0; y < decoded->pixelHeight(); ++y) {
            for (int x = 0; x < decoded->pixelWidth(); ++x) {
                // Checks every pixel, as stopping too early would leave the last rows or the last
                // pass unfilled.
                ASSERT_EQ(rgbaAt(*decoded, x, y), (std::vector<int>{200, 40, 10, 255})) << x << "," << y;
            }
        }
    }
}

}  // namespace
}  // namespace pf
