/*
 * Checks what decoding a picture costs: the size it is decoded to for a given target, that a set
 * stop flag ends it, and that a JPEG with too many scans is refused. Crafted PNG, JPEG and GIF
 * bytes go through UIImage::decode with limits and an optional target, and the tests read back the
 * pixel size, a few pixels or the error's code. The error codes tell the two refusals apart: 6 for
 * a stopped decode, 3 for too many scans.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/gfx/UIImage.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace pf {
namespace {

// Widening the four bytes to int lets a failed comparison print numbers instead of characters.
std::vector<int> colourAt(const UIImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels()->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Goes through the PNG encoder, which is lossless, so a test can choose exact source pixels and
// know what the decoder averages.
std::string pngOf(const Bitmap& pixels) {
    auto png = UIImage(std::make_shared<Bitmap>(pixels)).pngData();
    return std::string(png->bytes().begin(), png->bytes().end());
}

TEST(ImageDecodeCost, aLargeImageIsDecodedNearItsTargetSize) {
    const std::string png = test::solidPng(800, 600);
    const std::string interlaced = test::solidPng(800, 600, {200, 40, 10, 255}, true);
    const std::string jpeg = test::progressiveJpeg(800, 600, 10);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        // A reference, not a copy: the loop tells the JPEG cases apart by the address of the
        // string they refer to.
        const std::string& bytes;
        std::optional<ImageDecodeTarget> target;
        int width;
        int height;
    };
    // A PNG shrinks by whole blocks of pixels. Fitting 800 × 600 in 100 × 100 takes blocks of 8,
    // giving 100 × 75; filling it takes blocks of 6, giving 134 × 100, as 800 / 6 is rounded up.
    // For 500 the ratio is only 1.6, so no block of 2 fits and the size stays. A JPEG shrinks by
    // eighths: to fill, 1/8 would be 75 high, so 2/8 is used, giving 200 × 150.
    const Case cases[] = {
        {"png, no target", png, std::nullopt, 800, 600},
        {"png fitted", png, ImageDecodeTarget{{100, 100}, false}, 100, 75},
        {"png filling", png, ImageDecodeTarget{{100, 100}, true}, 134, 100},
        {"png less than twice the target", png, ImageDecodeTarget{{500, 500}, false}, 800, 600},
        {"png, target not a size", png, ImageDecodeTarget{{nan, 100}, false}, 800, 600},
        {"png, empty target", png, ImageDecodeTarget{{0, 0}, false}, 800, 600},
        {"interlaced png fitted", interlaced, ImageDecodeTarget{{100, 100}, false}, 100, 75},
        {"jpeg, no target", jpeg, std::nullopt, 800, 600},
        {"jpeg fitted by an eighth", jpeg, ImageDecodeTarget{{100, 100}, false}, 100, 75},
        {"jpeg fitted by three eighths", jpeg, ImageDecodeTarget{{300, 300}, false}, 300, 225},
        {"jpeg filling", jpeg, ImageDecodeTarget{{100, 100}, true}, 200, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = UIImage::decode(std::string_view(c.bytes), 2, {}, c.target);
        ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
        EXPECT_EQ(decoded->pixelWidth(), c.width);
        EXPECT_EQ(decoded->pixelHeight(), c.height);
        // The scale passed in is kept and does not multiply the target, which counts pixels: 100
        // wide stays 100 at scale 2.
        EXPECT_EQ(decoded->scale(), 2);
        const auto centre = colourAt(*decoded, c.width / 2, c.height / 2);
        if (&c.bytes == &jpeg) {
            // JPEG is lossy, so its colour is matched within 8 levels, while the PNG's must be
            // exact.
            EXPECT_NEAR(centre[0], 30, 8);
            EXPECT_NEAR(centre[1], 120, 8);
            EXPECT_NEAR(centre[2], 220, 8);
        } else {
            EXPECT_EQ(centre, (std::vector<int>{200, 40, 10, 255}));
        }
    }
}

// A decode asked to stop ends at its next row with an error, whatever the format, so that a
// picture nobody waits for any more does not hold its thread: stopped before it starts, and
// while it runs on another thread.
TEST(ImageDecodeCost, aStoppedDecodeEndsAtItsNextRow) {
    const std::string png = test::uncompressedGreyPng(6000, 6000);
    const std::string files[] = {png, test::solidPng(400, 300, {}, true), test::progressiveJpeg(400, 300, 10),
                                 test::gifWithFrames(400, 300, 400, 300, 1)};
    for (const auto& file : files) {
        auto stop = std::make_shared<std::atomic<bool>>(true);
        ImageDecodeLimits limits;
        limits.stop = stop;
        // Both ways through the decoder must see the flag: at the full size and while shrinking.
        for (const auto& target :
             {std::optional<ImageDecodeTarget>(), std::optional(ImageDecodeTarget{{50, 50}})}) {
            auto decoded = UIImage::decode(std::string_view(file), 1, limits, target);
            ASSERT_FALSE(decoded.ok());
            EXPECT_EQ(decoded.error().domain, kImageErrorDomain);
            EXPECT_EQ(decoded.error().code, 6) << decoded.error().localizedDescription;
        }
    }
    // 36 million pixels take far longer to read than the other thread takes to stop them.
    for (const auto& target :
         {std::optional<ImageDecodeTarget>(), std::optional(ImageDecodeTarget{{50, 50}})}) {
        // A fresh flag for each target, since the one before is left set.
        auto stop = std::make_shared<std::atomic<bool>>(false);
        ImageDecodeLimits limits;
        limits.stop = stop;
        // Empty until the worker assigns it. It is declared before the thread, which writes to it
        // by reference, and may only be read after the join.
        std::optional<Result<UIImage>> decoded;
        std::thread worker([&] { decoded = UIImage::decode(std::string_view(png), 1, limits, target); });
        // The worker may not have begun yet or may be part way through the rows; either way the
        // result must be the stop error.
        stop->store(true);
        worker.join();
        ASSERT_TRUE(decoded);
        ASSERT_FALSE(decoded->ok());
        EXPECT_EQ(decoded->error().code, 6);
    }
}

TEST(ImageDecodeCost, shrinkingAveragesEachBlockWeighingColoursByAlpha) {
    Bitmap corner(2, 2);  // one opaque red pixel among transparent black ones
    corner.pixel(0, 0)[0] = 255;
    corner.pixel(0, 0)[3] = 255;
    auto one = UIImage::decode(pngOf(corner), 1, {}, ImageDecodeTarget{{1, 1}, false});
    ASSERT_TRUE(one.ok());
    EXPECT_EQ(one->pixelWidth(), 1);
    // Alpha is the plain mean, 255 / 4 = 63.75, rounded to 64. Red is weighed by alpha, so the
    // three transparent pixels add nothing and it stays 255; a plain mean would darken it to 64.
    EXPECT_EQ(colourAt(*one, 0, 0), (std::vector<int>{255, 0, 0, 64}));

    Bitmap row(3, 1);  // the last block is cut at the right edge
    const std::uint8_t colours[3][4] = {{10, 20, 30, 255}, {30, 40, 50, 255}, {100, 100, 100, 255}};
    for (int x = 0; x < 3; ++x) {
        std::copy(colours[x], colours[x] + 4, row.pixel(x, 0));
    }
    // 3 / 1.5 gives blocks of 2, so three pixels become two. The first is the mean of 10 and 30,
    // 20 and 40, 30 and 50; the second covers one pixel and must be divided by one, not two, to
    // stay 100.
    auto halved = UIImage::decode(pngOf(row), 1, {}, ImageDecodeTarget{{1.5, 1}, false});
    ASSERT_TRUE(halved.ok());
    ASSERT_EQ(halved->pixelWidth(), 2);
    EXPECT_EQ(colourAt(*halved, 0, 0), (std::vector<int>{20, 30, 40, 255}));
    EXPECT_EQ(colourAt(*halved, 1, 0), (std::vector<int>{100, 100, 100, 255}));
}

TEST(ImageDecodeCost, aJpegOfMoreScansThanTheLimitIsRefused) {
    struct Case {
        int scans;
        int limit;
        bool decodes;
    };
    // The limit is inclusive: 100 scans pass a limit of 100 and 101 do not. The picture stays 64 ×
    // 48 throughout, so only the scan count can decide.
    const Case cases[] = {
        {10, 100, true},      {100, 100, true}, {101, 100, false},
        {20'000, 100, false}, {12, 12, true},   {13, 12, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.scans) + " scans, limit " + std::to_string(c.limit));
        const std::string jpeg = test::progressiveJpeg(64, 48, c.scans);
        ImageDecodeLimits limits;
        limits.maxJpegScans = c.limit;
        auto decoded = UIImage::decode(std::string_view(jpeg), 1, limits);
        // The error is read only when there is one, as this check can also fail because a decode
        // succeeded unexpectedly.
        ASSERT_EQ(decoded.ok(), c.decodes) << (decoded ? "" : decoded.error().localizedDescription);
        if (!c.decodes) {
            EXPECT_EQ(decoded.error().domain, kImageErrorDomain);
            EXPECT_EQ(decoded.error().code, 3);
            EXPECT_NE(decoded.error().localizedDescription.find(std::to_string(c.limit) + " scans"),
                      std::string::npos)
                << decoded.error().localizedDescription;
        }
    }
}

}  // namespace
}  // namespace pf
