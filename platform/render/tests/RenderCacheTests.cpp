// What the renderer keeps from one frame to the next: values made from bitmaps, found by the
// bitmap's identity, and the stretched pictures and cairo surfaces made that way.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "platform/render/BitmapKeyedCache.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/render/StretchedImage.hpp"

namespace pf {
namespace {

using RenderCacheRgba = std::array<int, 4>;

// Checks that a value made from a bitmap is reused for the same request and made anew for another
// bitmap, key, size or mode. One-colour bitmaps built here are the sources. The cache tests use
// texts numbered as they are made, so a repeated number shows a hit and a new number a miss. The
// stretched pictures are compared by the address of their pixels, and the drawing test reads
// colours back, since a surface kept for the wrong bitmap would show as the wrong colour.
std::shared_ptr<const Bitmap> filled(int side, const RenderCacheRgba& colour) {
    auto bitmap = std::make_shared<Bitmap>(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            std::uint8_t* p = bitmap->pixel(x, y);
            for (int i = 0; i < 4; ++i) {
                p[i] = static_cast<std::uint8_t>(colour[i]);
            }
        }
    }
    return bitmap;
}

RenderCacheRgba renderCachePixelAt(const UIImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels()->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

constexpr RenderCacheRgba kRenderCacheRed{255, 0, 0, 255};
constexpr RenderCacheRgba kRenderCacheBlue{0, 0, 255, 255};

// A cache of texts, counting what it had to make.
struct TextCache {
    // The limit is in bytes: two values of the default 40 bytes fit, a third would make 120.
    render::BitmapKeyedCache<int, std::string> cache{100};
    int made = 0;

    // The maker runs only on a miss and hands back the text with its cost in bytes. The count goes
    // up before the text is composed, so the third value made reads "value 3".
    std::string find(const std::shared_ptr<const Bitmap>& bitmap, int key, std::size_t bytes = 40) {
        const std::string* value = cache.find(bitmap, key, [&] {
            ++made;
            return std::optional(std::make_pair("value " + std::to_string(made), bytes));
        });
        return value ? *value : std::string("none");
    }
};

TEST(BitmapKeyedCache, keepsAValuePerBitmapAndKeyWhileTheBitmapLives) {
    TextCache texts;
    auto first = filled(1, kRenderCacheRed);
    auto second = filled(1, kRenderCacheRed);
    EXPECT_EQ(texts.find(first, 0), "value 1");
    EXPECT_EQ(texts.find(first, 0), "value 1");
    EXPECT_EQ(texts.find(first, 1), "value 2");
    EXPECT_EQ(texts.find(second, 0), "value 3");  // equal pixels, another bitmap
    EXPECT_EQ(texts.made, 3);

    // A bitmap that is gone is never found again, even at the same address; its entry goes
    // when the cache makes room.
    const Bitmap* address = first.get();
    // The weak pointer shows that the cache does not keep the bitmap alive: once the test lets go,
    // no owner is left.
    std::weak_ptr<const Bitmap> gone = first;
    first.reset();
    ASSERT_TRUE(gone.expired());
    std::shared_ptr<const Bitmap> reused;
    // The allocator may or may not hand out the old address again, so this tries up to 64 times
    // and the check below runs only if it did. Each new bitmap is made while the previous one is
    // still held, so two tries in a row cannot get the same address.
    for (int i = 0; i < 64 && (!reused || reused.get() != address); ++i) {
        reused = filled(1, kRenderCacheBlue);
    }
    if (reused.get() == address) {
        EXPECT_EQ(texts.find(reused, 0), "value 4");
    }
    texts.find(filled(1, kRenderCacheBlue), 7, 1);
    EXPECT_LE(texts.cache.size(), 3u);
}

TEST(BitmapKeyedCache, dropsTheLeastRecentlyUsedToStayWithinItsBytesAndKeepsNothingTooLarge) {
    TextCache texts;  // 100 bytes
    auto a = filled(1, kRenderCacheRed);
    auto b = filled(1, kRenderCacheRed);
    auto c = filled(1, kRenderCacheRed);
    texts.find(a, 0);
    texts.find(b, 0);
    texts.find(a, 0);  // a is now used after b
    texts.find(c, 0);  // 120 bytes would not fit: b goes
    EXPECT_EQ(texts.cache.bytes(), 80u);
    EXPECT_EQ(texts.made, 3);
    // The lookup of a has to come before that of b: making b again needs room and pushes another
    // value out.
    texts.find(a, 0);
    EXPECT_EQ(texts.made, 3);
    texts.find(b, 0);
    EXPECT_EQ(texts.made, 4);

    // A value larger than the whole cache is given but not kept.
    const std::size_t before = texts.cache.size();
    // Two numbers for one bitmap and key show that the second call made the value again. The
    // unchanged size shows that nothing was pushed out for a value that could not fit anyway.
    EXPECT_EQ(texts.find(a, 9, 500), "value 5");
    EXPECT_EQ(texts.find(a, 9, 500), "value 6");
    EXPECT_EQ(texts.cache.size(), before);
}

TEST(RenderCache, aStretchedPictureIsMadeOncePerSizeAndModeAndFollowsItsSource) {
    // Six pixels at scale 2 are 3 points, so caps of 1 point leave a 1-point middle to stretch.
    // The 10 by 5 point result is 20 by 10 pixels.
    const UIImage red = UIImage(filled(6, kRenderCacheRed), 2).resizableImage({1, 1, 1, 1});
    auto once = render::stretchedImage(red, {10, 5}, 2);
    auto again = render::stretchedImage(red, {10, 5}, 2);
    ASSERT_TRUE(once && again);
    // This compares pointers, not contents: both calls must give the very same bitmap.
    EXPECT_EQ(once->pixels(), again->pixels());

    struct Case {
        const char* what;
        UIImage image;
        Size size;
        int width;
        UIImageRenderingMode mode;
        RenderCacheRgba centre;
    };
    // Each case changes one thing from the first request. Only the size changes the pixel width:
    // 12 points at scale 2 are 24 pixels.
    const Case cases[] = {
        {"another size", red, {12, 5}, 24, UIImageRenderingMode::automatic, kRenderCacheRed},
        {"another mode",
         red.withRenderingMode(UIImageRenderingMode::alwaysTemplate),
         {10, 5},
         20,
         UIImageRenderingMode::alwaysTemplate,
         kRenderCacheRed},
        {"other pixels",
         UIImage(filled(6, kRenderCacheBlue), 2).resizableImage({1, 1, 1, 1}),
         {10, 5},
         20,
         UIImageRenderingMode::automatic,
         kRenderCacheBlue},
    };
    for (const auto& c : cases) {
        auto stretched = render::stretchedImage(c.image, c.size, 2);
        ASSERT_TRUE(stretched) << c.what;
        EXPECT_NE(stretched->pixels(), once->pixels()) << c.what;
        EXPECT_EQ(stretched->pixelWidth(), c.width) << c.what;
        EXPECT_EQ(stretched->renderingMode(), c.mode) << c.what;
        EXPECT_EQ(renderCachePixelAt(*stretched, c.width / 2, 5), c.centre) << c.what;
    }
}

TEST(RenderCache, eachImageDrawsItsOwnPixelsFrameAfterFrame) {
    const UIImage red(filled(4, kRenderCacheRed));
    const UIImage blue(filled(4, kRenderCacheBlue));
    // The second red and blue come after both bitmaps have been drawn once, so they meet whatever
    // the first round left behind.
    for (const auto* image : {&red, &blue, &red, &blue}) {
        auto context = DrawingContext::makeImageContext({4, 4}, false, 1);
        ASSERT_TRUE(context);
        context->drawImage(*image, {0, 0, 4, 4});
        auto picture = context->makeImage();
        ASSERT_TRUE(picture);
        EXPECT_EQ(renderCachePixelAt(*picture, 2, 2), renderCachePixelAt(*image, 2, 2));
        // The same bitmap as a template mask: its shape, in the fill colour.
        auto masked = DrawingContext::makeImageContext({4, 4}, false, 1);
        // The clip must be set before the fill it limits. Both bitmaps are opaque throughout, so
        // red and blue alike must give solid green.
        masked->clipToImage({0, 0, 4, 4}, *image);
        masked->setFillColor(UIColor{0, 1, 0, 1});
        masked->fill({0, 0, 4, 4});
        EXPECT_EQ(renderCachePixelAt(*masked->makeImage(), 1, 1), (RenderCacheRgba{0, 255, 0, 255}));
    }
}

}  // namespace
}  // namespace pf
