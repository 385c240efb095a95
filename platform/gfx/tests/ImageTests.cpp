/*
 * Checks UIImage against small bitmaps whose pixels are known: size and orientation, PNG, JPEG and
 * GIF data, decode limits, cropping, and copies with other settings. The gradient stores each
 * pixel's coordinates in its red and green bytes, so a test can tell which stored pixel ended up
 * where. GIF input is written by giflib into a byte vector. Several tests run a table of cases
 * through one loop, where a failed ASSERT ends the whole test and a failed EXPECT lets it go on.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "platform/gfx/UIImage.hpp"

namespace pf {
namespace {

// A w×h bitmap whose pixel (x, y) is (x, y, 100, 255 - x).
std::shared_ptr<Bitmap> gradient(int w, int h) {
    auto b = std::make_shared<Bitmap>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = b->pixel(x, y);
            // The casts wrap above 255, so coordinates stay distinct up to 256 pixels a side; the
            // largest gradient here is 100 × 50.
            p[0] = static_cast<std::uint8_t>(x);
            p[1] = static_cast<std::uint8_t>(y);
            p[2] = 100;
            p[3] = static_cast<std::uint8_t>(255 - x);
        }
    }
    return b;
}

std::vector<std::uint8_t> pixelAt(const Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Reached through the encoder's UserData, which EGifOpen sets from its first argument, so a sink
// must outlive its encoder.
struct GifSink {
    std::vector<std::uint8_t> bytes;
};

// giflib's output callback. giflib takes a count other than n as a failed write, so all the bytes
// are appended and n is returned.
int gifWrite(GifFileType* gif, const GifByteType* data, int n) {
    auto* sink = static_cast<GifSink*>(gif->UserData);
    sink->bytes.insert(sink->bytes.end(), data, data + n);
    return n;
}

// A GIF with a 4×3 screen and one frame at (1, 1) of 2×2: red, green / blue, transparent.
std::vector<std::uint8_t> smallGif(bool interlaced) {
    GifSink sink;
    int error = 0;
    GifFileType* gif = EGifOpen(&sink, gifWrite, &error);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {0, 0, 0}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Comes before the screen descriptor, because that call writes the file signature. True
    // selects GIF89a, the version that has graphics control extensions.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, 4, 3, 2, 0, map);
    // The last field makes colour index 3 transparent, so the map's black does not show.
    GraphicsControlBlock gcb{0, false, 0, 3};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
    EGifPutImageDesc(gif, 1, 1, 2, 2, interlaced, nullptr);
    GifPixelType row0[2] = {0, 1};
    GifPixelType row1[2] = {2, 3};
    // The rows go in the same order when interlaced: the passes take rows 0, 8, … then 4, … then
    // 2, … then 1, 3, …, which for two rows is still 0, then 1.
    EGifPutLine(gif, row0, 2);
    EGifPutLine(gif, row1, 2);
    // Closing writes the trailer and frees the encoder, so the bytes are complete only after this.
    // The map is freed separately, since giflib made its own copy for the screen.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return sink.bytes;
}

TEST(UIImage, emptyImageHasNoSizeAndEqualityIsIdentity) {
    UIImage empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.size(), (Size{0, 0}));
    // Two images built apart differ even when both are empty; only a copy keeps the identity.
    EXPECT_NE(empty, UIImage());
    UIImage copy = empty;
    EXPECT_EQ(copy, empty);
    EXPECT_FALSE(empty.pngData().ok());
    EXPECT_FALSE(empty.jpegData(0.8).ok());
}

TEST(UIImage, sizeIsInPointsAndTurnsWithTheOrientation) {
    struct Case {
        double scale;
        UIImageOrientation orientation;
        Size expected;
    };
    // The 40 × 20 bitmap at scale 2 is 20 × 10 points, and a left turn swaps the sides to 10 × 20.
    // A half turn or a plain mirror leaves them as they are.
    const Case cases[] = {
        {1, UIImageOrientation::up, {40, 20}},           {2, UIImageOrientation::up, {20, 10}},
        {2, UIImageOrientation::left, {10, 20}},         {1, UIImageOrientation::leftMirrored, {20, 40}},
        {1, UIImageOrientation::downMirrored, {40, 20}},
    };
    auto pixels = gradient(40, 20);
    for (const auto& c : cases) {
        UIImage image(pixels, c.scale, c.orientation);
        EXPECT_EQ(image.size(), c.expected) << static_cast<int>(c.orientation);
        // The stored bitmap is not turned: its width stays 40 whatever the orientation.
        EXPECT_EQ(image.pixelWidth(), 40);
    }
    // Pins the raw value, which follows UIKit's order, so reordering the enum fails here.
    EXPECT_EQ(static_cast<int>(UIImageOrientation::leftMirrored), 6);
}

TEST(UIImage, uprightPixelsFollowTheOrientation) {
    auto pixels = gradient(3, 2);
    struct Case {
        UIImageOrientation orientation;
        int width, height;
        int u, v;  // an upright pixel
        int x, y;  // the stored pixel it shows
    };
    // One corner is enough to tell the cases apart, as the gradient has no two equal pixels. The
    // leftMirrored case looks at (1, 2) because its (0, 0) shows stored (0, 0), which an unturned
    // copy would show too.
    const Case cases[] = {
        {UIImageOrientation::down, 3, 2, 0, 0, 2, 1},
        {UIImageOrientation::left, 2, 3, 0, 0, 2, 0},
        {UIImageOrientation::right, 2, 3, 0, 0, 0, 1},
        {UIImageOrientation::upMirrored, 3, 2, 0, 0, 2, 0},
        {UIImageOrientation::leftMirrored, 2, 3, 1, 2, 2, 1},
        {UIImageOrientation::rightMirrored, 2, 3, 0, 0, 2, 1},
    };
    for (const auto& c : cases) {
        auto upright = UIImage(pixels, 1, c.orientation).uprightPixels();
        ASSERT_EQ(upright->width, c.width);
        ASSERT_EQ(upright->height, c.height);
        EXPECT_EQ(pixelAt(*upright, c.u, c.v), pixelAt(*pixels, c.x, c.y)) << static_cast<int>(c.orientation);
    }
}

TEST(UIImage, pngRoundTripKeepsEveryPixelScaleAside) {
    auto pixels = gradient(17, 9);
    UIImage image(pixels, 2);
    auto png = image.pngData();
    ASSERT_TRUE(png.ok()) << png.error().localizedDescription;
    auto decoded = UIImage::decode(*png, 3);
    ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
    // The scale is not carried by the PNG: it was 2 when encoding, and the result has the 3 passed
    // to decode. Every byte must match, alpha included.
    EXPECT_EQ(decoded->pixels()->rgba, pixels->rgba);
    EXPECT_EQ(decoded->scale(), 3);
    EXPECT_FALSE(decoded->animatedData().has_value());
}

TEST(UIImage, jpegRoundTripIsCloseAndDropsAlpha) {
    auto flat = std::make_shared<Bitmap>(16, 16);
    for (int i = 0; i < 16 * 16; ++i) {
        // The four bytes are 200, 64, 32 and alpha 128. Dropping alpha must leave the colour
        // alone; blending it onto black would give about 100, 32, 16.
        std::memcpy(flat->rgba.data() + i * 4, "\xC8\x40\x20\x80", 4);
    }
    auto jpeg = UIImage(flat).jpegData(0.9);
    ASSERT_TRUE(jpeg.ok());
    auto decoded = UIImage::decode(*jpeg);
    ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
    auto p = pixelAt(*decoded->pixels(), 8, 8);
    EXPECT_NEAR(p[0], 200, 3);
    EXPECT_NEAR(p[1], 64, 3);
    EXPECT_NEAR(p[2], 32, 3);
    EXPECT_EQ(p[3], 255);
    // The + 1 turns "less than" into "no larger than", so equal sizes pass.
    EXPECT_LT(UIImage(flat).jpegData(0.0)->size(), jpeg->size() + 1);
}

TEST(UIImage, gifGivesItsFirstFrameOnTheScreenAndKeepsTheBytes) {
    for (bool interlaced : {false, true}) {
        auto bytes = smallGif(interlaced);
        auto decoded = UIImage::decode(std::span<const std::uint8_t>(bytes));
        ASSERT_TRUE(decoded.ok()) << decoded.error().localizedDescription;
        const Bitmap& b = *decoded->pixels();
        EXPECT_EQ(b.width, 4);
        EXPECT_EQ(b.height, 3);
        // Outside the frame the screen is clear, although the file's background index 0 is red.
        // (2, 2) is clear for another reason: its index is the transparent one.
        EXPECT_EQ(pixelAt(b, 0, 0), (std::vector<std::uint8_t>{0, 0, 0, 0}));
        EXPECT_EQ(pixelAt(b, 1, 1), (std::vector<std::uint8_t>{255, 0, 0, 255}));
        EXPECT_EQ(pixelAt(b, 2, 1), (std::vector<std::uint8_t>{0, 255, 0, 255}));
        EXPECT_EQ(pixelAt(b, 1, 2), (std::vector<std::uint8_t>{0, 0, 255, 255}));
        EXPECT_EQ(pixelAt(b, 2, 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));
        EXPECT_EQ(decoded->animatedData(), Data(bytes));
    }
}

TEST(UIImage, decodeRefusesBadDataAndImagesAboveTheLimit) {
    auto png = UIImage(gradient(100, 50)).pngData()->bytes();
    auto jpeg = UIImage(gradient(100, 50)).jpegData(0.5)->bytes();
    auto gif = smallGif(false);
    // The first limit counts pixels and the second the longer side. 100 × 50 is 5,000 pixels, one
    // above 4,999, and its width of 100 is one above 99.
    const ImageDecodeLimits small{4'999, 1'000};
    const ImageDecodeLimits narrow{1'000'000, 99};
    struct Case {
        std::vector<std::uint8_t> data;
        ImageDecodeLimits limits;
        std::int64_t code;
    };
    // Code 3 means over a limit, 2 a known format with broken data, 1 no known format. The GIF
    // counts by its screen, 4 × 3 = 12 pixels against 11, not by its 2 × 2 frame. The cuts fall at
    // different depths: 40 bytes of PNG end just after the signature (8) and header chunk (25), 20
    // bytes of GIF end inside the colour map, and dropping the GIF's last 6 bytes cuts into its
    // compressed pixels.
    const Case cases[] = {
        {png, small, 3},
        {png, narrow, 3},
        {jpeg, small, 3},
        {gif, ImageDecodeLimits{11, 100}, 3},
        {std::vector<std::uint8_t>(png.begin(), png.begin() + 40), {}, 2},
        {std::vector<std::uint8_t>(jpeg.begin(), jpeg.begin() + 10), {}, 2},
        {std::vector<std::uint8_t>(gif.begin(), gif.begin() + 20), {}, 2},
        {std::vector<std::uint8_t>(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(png.size() / 2)),
         {},
         2},
        {std::vector<std::uint8_t>(gif.begin(), gif.end() - 6), {}, 2},
        {{'h', 'e', 'l', 'l', 'o'}, {}, 1},
        {{}, {}, 1},
    };
    for (const auto& c : cases) {
        auto decoded = UIImage::decode(std::span<const std::uint8_t>(c.data), 1, c.limits);
        ASSERT_FALSE(decoded.ok());
        EXPECT_EQ(decoded.error().domain, kImageErrorDomain);
        EXPECT_EQ(decoded.error().code, c.code) << decoded.error().localizedDescription;
    }
    // Both limits are inclusive: exactly 5,000 pixels and a side of exactly 100 pass.
    EXPECT_TRUE(UIImage::decode(std::span<const std::uint8_t>(png), 1, ImageDecodeLimits{5'000, 100}).ok());
}

TEST(UIImage, croppingCutsToTheBitmapAndKeepsScaleAndOrientation) {
    UIImage image(gradient(10, 8), 2, UIImageOrientation::right);
    struct Case {
        Rect rect;
        std::optional<std::pair<int, int>> size;
        std::pair<int, int> firstPixel;
    };
    // Rects are in stored pixels, whatever the scale and orientation. Edges are clipped and
    // fractions round outwards: x from -5 to 2 keeps columns 0 and 1, and x from 1.5 to 2.5 takes
    // columns 1 and 2. A rect outside the bitmap or without area gives no image.
    const Case cases[] = {
        {{2, 3, 4, 2}, std::pair{4, 2}, {2, 3}},   {{8, 6, 10, 10}, std::pair{2, 2}, {8, 6}},
        {{-5, -5, 7, 6}, std::pair{2, 1}, {0, 0}}, {{1.5, 0.2, 1, 1}, std::pair{2, 2}, {1, 0}},
        {{20, 0, 4, 4}, std::nullopt, {0, 0}},     {{2, 2, 0, 3}, std::nullopt, {0, 0}},
    };
    for (const auto& c : cases) {
        auto cropped = image.cropping(c.rect);
        // Having both or neither is what makes reading c.size safe after the check below.
        ASSERT_EQ(cropped.has_value(), c.size.has_value()) << c.rect.origin.x;
        if (!cropped) {
            continue;
        }
        EXPECT_EQ(cropped->pixelWidth(), c.size->first);
        EXPECT_EQ(cropped->pixelHeight(), c.size->second);
        EXPECT_EQ(cropped->scale(), 2);
        EXPECT_EQ(cropped->imageOrientation(), UIImageOrientation::right);
        EXPECT_EQ(pixelAt(*cropped->pixels(), 0, 0),
                  pixelAt(*image.pixels(), c.firstPixel.first, c.firstPixel.second));
    }
    EXPECT_FALSE(UIImage().cropping({0, 0, 1, 1}).has_value());
}

TEST(UIImage, variantsAreNewImagesWithTheirOwnSettings) {
    UIImage image(gradient(2, 2));
    UIImage templ = image.withRenderingMode(UIImageRenderingMode::alwaysTemplate);
    EXPECT_NE(templ, image);
    EXPECT_EQ(templ.renderingMode(), UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(image.renderingMode(), UIImageRenderingMode::automatic);
    // The variant shares the bitmap of its original; only the settings differ.
    EXPECT_EQ(templ.pixels(), image.pixels());
    EXPECT_EQ(image.withName("x").name(), "x");
    EXPECT_FALSE(image.name().has_value());
}

TEST(UIImage, resizableImagesKeepTheirCapsThroughVariantsButNotThroughCropping) {
    UIImage image(gradient(8, 8), 2);
    EXPECT_FALSE(image.capInsets().has_value());
    // A negative or NaN inset becomes 0, so the last two caps are expected as 0.
    UIImage resizable = image.resizableImage({1, 2, -1, std::nan("")})
                            .withRenderingMode(UIImageRenderingMode::alwaysTemplate);
    EXPECT_NE(resizable, image);
    EXPECT_EQ(resizable.capInsets(), (EdgeInsets{1, 2, 0, 0}));
    EXPECT_EQ(resizable.renderingMode(), UIImageRenderingMode::alwaysTemplate);
    EXPECT_EQ(resizable.withName("bubble").capInsets(), resizable.capInsets());
    EXPECT_EQ(resizable.size(), image.size());
    auto cropped = resizable.cropping({0, 0, 4, 4});
    ASSERT_TRUE(cropped.has_value());
    EXPECT_FALSE(cropped->capInsets().has_value());
}

}  // namespace
}  // namespace pf
