// Frames drawn into the same pixels one after another draw with one kept cairo context: each
// frame is byte for byte the frame a new context draws, whatever the frame before left open,
// and after a resize. A plain fill through one mask, laid down without a group when the
// rectangle and the clip are on whole pixels, gives the pixels the group gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/render/CairoBackend.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/render/TextLayoutSpec.hpp"

namespace pf {
namespace {

// A mask with every alpha from clear to opaque, and some grey in its colour.
UIImage keptContextMask(int width, int height) {
    auto bitmap = std::make_shared<Bitmap>(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = bitmap->pixel(x, y);
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>((x * 37 + y * 11) % 256);
            p[3] = static_cast<std::uint8_t>((x * 53 + y * 29 + (x * y) % 7) % 256);
        }
    }
    return UIImage(bitmap, 2);
}

// A frame that uses every kind of state: transforms, clips, masks, a transparency layer,
// text, a blur. `leaveOpen` ends it with saves (and, for 2, a transparency layer) not
// restored.
void drawKeptContextFrame(const PixelTarget& target, int variant, int leaveOpen) {
    auto ctx = DrawingContext::makeImageContext(target, true, 2);
    ASSERT_TRUE(ctx);
    const Size size = ctx->size();
    ctx->setFillColor(UIColor(0.95, 0.93, 0.9, 1));
    ctx->fill(Rect{0, 0, size.width, size.height});
    ctx->saveGState();
    ctx->translateBy(3.25 + variant, 2.5);
    ctx->clip(Rect{0.3, 0.7, size.width - 8, size.height - 6});
    ctx->setFillColor(UIColor(0.1, 0.5, 0.8, 0.7));
    ctx->fillEllipse(Rect{2, 3, 20, 14});
    ctx->saveGState();
    ctx->clipToImage(Rect{5, 4, 16.5, 12}, keptContextMask(33, 24));
    ctx->setFillColor(UIColor(0.9, 0.2, 0.1, 0.85));
    ctx->fill(Rect{5, 4, 16.5, 12});
    TextLayoutSpec text;
    text.text = u"Kept frames";
    text.font.pointSize = 9;
    text.color = {0.1, 0.1, 0.3, 1};
    ctx->drawText(text, {4.5, 5.25});
    ctx->restoreGState();
    ctx->setAlpha(0.6);
    ctx->beginTransparencyLayer();
    ctx->setLineWidth(1.5);
    ctx->setStrokeColor(UIColor(0.2, 0.7, 0.2, 1));
    UIBezierPath path;
    path.moveTo({1, 1});
    path.addCurveTo({size.width - 12, size.height - 9}, {10, 30}, {30, -4});
    ctx->strokePath(path);
    ctx->endTransparencyLayer();
    ctx->blurBehind(Rect{6, 6, 14, 9}, 3);
    ctx->restoreGState();
    // The next frames start from a fresh state whatever this one leaves.
    if (leaveOpen >= 1) {
        ctx->saveGState();
        ctx->clip(Rect{0, 0, 4, 4});
        ctx->scaleBy(3, 3);
        ctx->saveGState();
        ctx->setFillColor(UIColor::green());
        ctx->clipToImage(Rect{0, 0, 2, 2}, keptContextMask(4, 4));
    }
    if (leaveOpen >= 2) {
        ctx->beginTransparencyLayer();
        ctx->fill(Rect{0, 0, 1, 1});
    }
}

struct KeptContextFrame {
    std::vector<std::uint32_t> words;
    int width;
    int height;
    int stride;

    KeptContextFrame(int w, int h, int capacityWords = 0)
        : words(static_cast<std::size_t>(std::max(capacityWords, (w + 2) * h)), 0x5A5A5A5Au),
          width(w),
          height(h),
          stride((w + 2) * 4) {}
    PixelTarget target() { return PixelTarget{words.data(), width, height, stride}; }
    // The drawn pixels, without the padding past each row.
    std::vector<std::uint32_t> drawn() const {
        std::vector<std::uint32_t> out;
        for (int y = 0; y < height; ++y) {
            const auto row = words.begin() + static_cast<std::ptrdiff_t>(y) * (stride / 4);
            out.insert(out.end(), row, row + width);
        }
        return out;
    }
};

// The frame a new context draws: into pixels no kept context is over.
std::vector<std::uint32_t> freshKeptContextFrame(int width, int height, int variant) {
    static std::vector<std::unique_ptr<KeptContextFrame>> held;  // never at an address reused
    held.push_back(std::make_unique<KeptContextFrame>(width, height));
    const auto reusesBefore = CairoBackend::keptContextReuses();
    drawKeptContextFrame(held.back()->target(), variant, 0);
    EXPECT_EQ(CairoBackend::keptContextReuses(), reusesBefore);
    return held.back()->drawn();
}

TEST(KeptPixelContextTest, framesThroughTheKeptContextEqualFramesThroughNewOnes) {
    const std::vector<std::uint32_t> expected[] = {
        freshKeptContextFrame(60, 40, 0), freshKeptContextFrame(60, 40, 1), freshKeptContextFrame(60, 40, 2)};
    const std::vector<std::uint32_t> expectedResized[] = {freshKeptContextFrame(72, 50, 0),
                                                          freshKeptContextFrame(72, 50, 1)};
    struct Case {
        const char* name;
        int leaveOpen;
        bool keptAfter;  // whether the next frame draws with the kept context
    };
    const Case cases[] = {
        {"balanced frames", 0, true},
        {"frames that leave saves open", 1, true},
        {"frames that leave a transparency layer open", 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeptContextFrame frame(60, 40, 80 * 60);
        drawKeptContextFrame(frame.target(), 0, c.leaveOpen);
        EXPECT_EQ(frame.drawn(), expected[0]);
        for (int variant = 1; variant <= 2; ++variant) {
            const auto before = CairoBackend::keptContextReuses();
            drawKeptContextFrame(frame.target(), variant, c.leaveOpen);
            EXPECT_EQ(CairoBackend::keptContextReuses() - before, c.keptAfter ? 1u : 0u);
            EXPECT_EQ(frame.drawn(), expected[variant]) << "frame " << variant;
        }
        // A balanced frame after them.
        const auto before = CairoBackend::keptContextReuses();
        drawKeptContextFrame(frame.target(), 1, 0);
        EXPECT_EQ(CairoBackend::keptContextReuses() - before, c.keptAfter ? 1u : 0u);
        EXPECT_EQ(frame.drawn(), expected[1]);

        // Resized: the same pixels hold a frame of another size, drawn with a new context
        // and then with that one kept.
        frame.width = 72;
        frame.height = 50;
        frame.stride = 74 * 4;
        for (int variant = 0; variant <= 1; ++variant) {
            const auto resizedBefore = CairoBackend::keptContextReuses();
            drawKeptContextFrame(frame.target(), variant, 0);
            EXPECT_EQ(CairoBackend::keptContextReuses() - resizedBefore, variant == 0 ? 0u : 1u);
            EXPECT_EQ(frame.drawn(), expectedResized[variant]) << "resized frame " << variant;
        }
    }
}

// A context made over the window's pixels every frame reuses the storage of the one before
// (the same object memory, its states' and masks' storage), and still starts and draws as a
// new context: whatever the context before left (saves, a layer, another alpha, colours), and
// with other contexts made and dropped while it is open.
TEST(KeptPixelContextTest, contextsMadeFrameAfterFrameKeepTheirStorageAndDrawAsNewOnes) {
    const std::vector<std::uint32_t> expected[] = {
        freshKeptContextFrame(60, 40, 0), freshKeptContextFrame(60, 40, 1), freshKeptContextFrame(60, 40, 2)};
    KeptContextFrame frame(60, 40);
    const DrawingContext* kept = nullptr;
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        const int variant = i % 3;
        {
            auto ctx = DrawingContext::makeImageContext(frame.target(), true, 2);
            ASSERT_TRUE(ctx);
            if (kept) {
                EXPECT_EQ(ctx.get(), kept);
            }
            kept = ctx.get();
            EXPECT_EQ(ctx->fillColor(), UIColor::black());
            EXPECT_EQ(ctx->strokeColor(), UIColor::black());
            EXPECT_EQ(ctx->lineWidth(), 1);
            EXPECT_EQ(ctx->alpha(), 1);
            EXPECT_EQ(ctx->size(), (Size{30, 20}));
            // Other contexts made and dropped meanwhile.
            auto image = DrawingContext::makeImageContext(Size{6, 5}, false, 2);
            ASSERT_TRUE(image);
            image->setFillColor(UIColor::red());
            image->fill(Rect{0, 0, 6, 5});
            EXPECT_TRUE(image->makeImage());
            auto recording = DrawingContext::makeRecording(Size{8, 8});
            recording->saveGState();
            recording.reset();
            image.reset();
            // State left open for the next context over these pixels.
            ctx->setAlpha(0.3);
            ctx->setFillColor(UIColor(0.2, 0.9, 0.1, 1));
            ctx->setStrokeColor(UIColor::red());
            ctx->setLineWidth(4);
            ctx->saveGState();
            ctx->clipToImage(Rect{1, 1, 10, 8}, keptContextMask(12, 10));
            ctx->translateBy(5, 5);
            if (variant == 2) {
                ctx->beginTransparencyLayer();
            }
            ctx->fill(Rect{0, 0, 4, 4});
        }
        drawKeptContextFrame(frame.target(), variant, variant);
        EXPECT_EQ(frame.drawn(), expected[variant]);
    }
}

// Fills `rect` through a mask laid on `maskRect`, the clip first cut to `clip`; with
// `reference`, a second, opaque mask makes the fill go through a group (which gives the same
// pixels when the clip is on whole pixels: each pass through it then keeps or drops a pixel
// whole).
std::vector<std::uint32_t> maskedFillFrame(const Rect& clip, const Rect& maskRect, const Rect& rect,
                                           const UIColor& color, int maskPixels, bool reference) {
    KeptContextFrame frame(64, 48);
    auto ctx = DrawingContext::makeImageContext(frame.target(), true, 2);
    EXPECT_TRUE(ctx);
    if (!ctx) {
        return {};
    }
    ctx->setFillColor(UIColor(0.3, 0.6, 0.9, 1));
    ctx->fill(Rect{0, 0, 32, 24});
    ctx->clip(clip);
    if (reference) {
        auto opaque = std::make_shared<Bitmap>(1, 1);
        std::uint8_t* p = opaque->pixel(0, 0);
        p[0] = p[1] = p[2] = p[3] = 255;
        ctx->clipToImage(Rect{0, 0, 32, 24}, UIImage(opaque, 1));
    }
    ctx->clipToImage(maskRect, keptContextMask(maskPixels, maskPixels));
    ctx->setFillColor(color);
    ctx->fill(rect);
    ctx.reset();
    return frame.drawn();
}

TEST(KeptPixelContextTest, aPlainFillThroughOneMaskGivesThePixelsOfTheGroup) {
    struct Case {
        const char* name;
        Rect clip;
        Rect maskRect;
        Rect rect;
        UIColor color;
        int maskPixels;
    };
    const Case cases[] = {
        {"on whole pixels, the mask pixel for pixel",
         {1, 1, 30, 22},
         {4, 3, 10, 10},
         {4, 3, 10, 10},
         UIColor(0.8, 0.1, 0.2, 1),
         20},
        {"half points are whole pixels",
         {0.5, 1.5, 29, 20},
         {4.5, 3.5, 10, 10},
         {4.5, 3.5, 10, 10},
         UIColor(0.8, 0.1, 0.2, 0.45),
         20},
        {"a scaled mask", {1, 1, 30, 22}, {4, 3, 11.5, 9}, {4, 3, 11.5, 9}, UIColor(0.1, 0.9, 0.4, 0.7), 13},
        {"a rectangle wider than the mask",
         {1, 1, 30, 22},
         {6, 5, 8, 8},
         {2, 2, 20, 15},
         UIColor(0.2, 0.2, 0.9, 0.9),
         16},
        {"a rectangle inside the mask",
         {1, 1, 30, 22},
         {4, 3, 10, 10},
         {6, 5, 4.5, 3.5},
         UIColor(0.9, 0.6, 0.1, 0.8),
         20},
        // Off the pixel grid: through the group.
        {"a rectangle between pixels",
         {1, 1, 30, 22},
         {4, 3, 10, 10},
         {5.3, 4.1, 6.2, 5.45},
         UIColor(0.9, 0.6, 0.1, 0.8),
         20},
        {"a rectangle cut by the clip",
         {8, 6, 6, 5},
         {4, 3, 10, 10},
         {4, 3, 10, 10},
         UIColor(0.5, 0.5, 0, 1),
         20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto reference = maskedFillFrame(c.clip, c.maskRect, c.rect, c.color, c.maskPixels, true);
        const auto drawn = maskedFillFrame(c.clip, c.maskRect, c.rect, c.color, c.maskPixels, false);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn, reference);
        // Something was drawn through the mask.
        const auto background =
            maskedFillFrame(c.clip, c.maskRect, Rect{0, 0, 0, 0}, c.color, c.maskPixels, false);
        EXPECT_NE(drawn, background);
    }
}

}  // namespace
}  // namespace pf
