/*
 * Checks what drawing calls leave behind, mostly by reading back single pixels. Each test makes
 * its own context, sets state, draws, takes the image with makeImage() and compares pixels through
 * contextPixelAt and expectNear, so no test depends on another. The two-row image, red over blue,
 * makes a vertical flip visible. The gradient checks cover which inputs are refused, and the last
 * test uses a recording context, which gives a list of text lines in place of an image.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "platform/render/DrawingContext.hpp"
#include "platform/render/RecordingBackend.hpp"

namespace pf {
namespace {

using Rgba = std::array<int, 4>;

// Coordinates are pixels, not points, with row 0 at the top. The four bytes are copied out, so the
// result doesn't depend on the image living on.
Rgba contextPixelAt(const UIImage& image, int x, int y) {
    const std::uint8_t* p = image.pixels()->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// The default tolerance of 2 absorbs rounding, such as 127.5 stored as 127 or 128. Channel 3 in a
// failure message is alpha.
void expectNear(const Rgba& actual, const Rgba& expected, int tolerance = 2) {
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
    }
}

// A 2×2 image: top row red, bottom row blue.
UIImage twoRowImage(UIImageOrientation orientation = UIImageOrientation::up) {
    // Only the bytes that must be 255 are written below; the others rely on a new bitmap being
    // zeroed.
    auto bitmap = std::make_shared<Bitmap>(2, 2);
    for (int x = 0; x < 2; ++x) {
        std::uint8_t* top = bitmap->pixel(x, 0);
        top[0] = 255;
        top[3] = 255;
        std::uint8_t* bottom = bitmap->pixel(x, 1);
        bottom[2] = 255;
        bottom[3] = 255;
    }
    // At scale 1 the image measures 2 by 2 points, so it fills a 2-point square pixel for pixel.
    return UIImage(bitmap, 1, orientation);
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};
constexpr Rgba kBlack{0, 0, 0, 255};

TEST(DrawingContext, imageContextHasCeiledPixelsAtItsScale) {
    auto ctx = DrawingContext::makeImageContext({10.5, 4}, false, 2);
    ASSERT_TRUE(ctx);
    ctx->setFillColor(UIColor::red());
    ctx->fill({0, 0, 1, 1});
    auto image = ctx->makeImage();
    ASSERT_TRUE(image);
    // 10.5 points times 2 is 21 pixels, and 4 times 2 is 8.
    EXPECT_EQ(image->pixelWidth(), 21);
    EXPECT_EQ(image->pixelHeight(), 8);
    EXPECT_EQ(image->scale(), 2);
    // One point is two pixels: (1,1) is red, (2,2) is untouched.
    expectNear(contextPixelAt(*image, 1, 1), kRed);
    expectNear(contextPixelAt(*image, 2, 2), kClear);
}

TEST(DrawingContext, refusesSizesThatMakeNoBitmap) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Size size;
        double scale;
    };
    // The last two cases are finite and positive and are refused for size alone: 100000 by 10 is
    // just a million pixels but has one very long side, while 10000 by 10000 is a hundred million.
    for (const Case& c :
         {Case{{0, 10}, 1}, Case{{10, -1}, 1}, Case{{nan, 10}, 1}, Case{{inf, 10}, 1}, Case{{10, 10}, 0},
          Case{{10, 10}, -2}, Case{{100000, 10}, 1}, Case{{10000, 10000}, 1}}) {
        EXPECT_FALSE(DrawingContext::makeImageContext(c.size, false, c.scale))
            << c.size.width << "x" << c.size.height << "@" << c.scale;
    }
    EXPECT_FALSE(DrawingContext::makeGrayBitmap(0, 5));
    EXPECT_FALSE(DrawingContext::makeGrayBitmap(5, -1));
}

TEST(DrawingContext, opaqueContextStartsBlackAndKeepsFullAlpha) {
    auto ctx = DrawingContext::makeImageContext({2, 2}, true, 1);
    ASSERT_TRUE(ctx);
    ctx->setFillColor(UIColor(1, 0, 0, 0.5));
    // Covers the left column alone, so the right one still shows what the context started with.
    ctx->fill({0, 0, 1, 2});
    auto image = ctx->makeImage();
    // Half red over black is 255 × 0.5 = 127.5, about 128, and the alpha stays 255.
    expectNear(contextPixelAt(*image, 0, 0), {128, 0, 0, 255});
    expectNear(contextPixelAt(*image, 1, 0), kBlack);
}

TEST(DrawingContext, imagesDrawUprightButBitmapsLandRowsFromTheBottom) {
    auto ctx = DrawingContext::makeImageContext({2, 4}, false, 1);
    ctx->drawImage(twoRowImage(), {0, 0, 2, 2});
    // The same image goes below the first one through the other call, so one picture shows both
    // row orders.
    ctx->draw(twoRowImage(), {0, 2, 2, 2});
    auto image = ctx->makeImage();
    expectNear(contextPixelAt(*image, 0, 0), kRed);
    expectNear(contextPixelAt(*image, 0, 1), kBlue);
    // draw() puts the bitmap's first row at the rectangle's max-y edge.
    expectNear(contextPixelAt(*image, 0, 2), kBlue);
    expectNear(contextPixelAt(*image, 0, 3), kRed);
}

TEST(DrawingContext, drawImageAppliesTheImageOrientation) {
    auto ctx = DrawingContext::makeImageContext({2, 2}, false, 1);
    // `down` is a half turn. Both columns are alike, so it shows here as the two rows changing
    // places.
    ctx->drawImage(twoRowImage(UIImageOrientation::down), {0, 0, 2, 2});
    auto image = ctx->makeImage();
    expectNear(contextPixelAt(*image, 0, 0), kBlue);
    expectNear(contextPixelAt(*image, 0, 1), kRed);
}

TEST(DrawingContext, grayBitmapIsUprightForBitmapDrawsAndBlackWhereTransparent) {
    auto ctx = DrawingContext::makeGrayBitmap(2, 3);
    ASSERT_TRUE(ctx);
    // In the y-up space draw() lands upright: red at the top of the result.
    ctx->draw(twoRowImage(), {0, 1, 2, 2});
    auto image = ctx->makeImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 2);
    EXPECT_EQ(image->pixelHeight(), 3);
    EXPECT_EQ(image->scale(), 1);
    // Red and blue by their luma; the row not drawn stays black; alpha is always full.
    expectNear(contextPixelAt(*image, 0, 0), {76, 76, 76, 255});
    // The usual luma weights give 0.299 × 255 ≈ 76 for red and 0.114 × 255 ≈ 29 for blue.
    expectNear(contextPixelAt(*image, 1, 1), {29, 29, 29, 255});
    expectNear(contextPixelAt(*image, 0, 2), kBlack);
}

TEST(DrawingContext, clipsToRectsAndEllipsesUntilRestored) {
    auto ctx = DrawingContext::makeImageContext({10, 10}, false, 1);
    ctx->saveGState();
    // The circle touches the square's sides but leaves the corners out, so pixel (0,0) must stay
    // clear while the centre turns red.
    ctx->clipToEllipse({0, 0, 10, 10});
    ctx->setFillColor(UIColor::red());
    ctx->fill({0, 0, 10, 10});
    ctx->restoreGState();
    // The fill colour was part of the saved state.
    EXPECT_EQ(ctx->fillColor(), UIColor::black());
    ctx->saveGState();
    ctx->clip(Rect{8, 8, 2, 2});
    ctx->setFillColor(UIColor::blue());
    // The same full-size fill as before; the clip alone holds it to the 2 by 2 corner. Blue there
    // also shows that the ellipse, which leaves out that corner, ended with the restore.
    ctx->fill({0, 0, 10, 10});
    ctx->restoreGState();
    ctx->restoreGState();  // unbalanced: ignored
    auto image = ctx->makeImage();
    expectNear(contextPixelAt(*image, 5, 5), kRed);
    expectNear(contextPixelAt(*image, 0, 0), kClear);
    expectNear(contextPixelAt(*image, 9, 9), kBlue);
    // This corner lies outside both clips.
    expectNear(contextPixelAt(*image, 9, 0), kClear);
}

TEST(DrawingContext, maskLetsDrawingThroughWhereItIsOpaque) {
    // A mask whose bitmap rows land from the bottom: its red (opaque) row covers the lower
    // half of the rectangle, its blue row too; make the top row transparent instead.
    auto bitmap = std::make_shared<Bitmap>(1, 2);
    bitmap->pixel(0, 0)[3] = 255;  // first row opaque
    bitmap->pixel(0, 1)[3] = 0;    // second row transparent
    UIImage mask(bitmap);
    auto ctx = DrawingContext::makeImageContext({4, 4}, false, 1);
    ctx->saveGState();
    // The 1 by 2 mask is stretched over the rectangle, so each of its rows governs two pixel rows.
    // Its colour bytes are never set; alpha alone differs between the rows.
    ctx->clip(Rect{0, 0, 4, 4}, mask);
    ctx->setFillColor(UIColor::red());
    ctx->fill({0, 0, 4, 4});
    ctx->restoreGState();
    ctx->setFillColor(UIColor::blue());
    // Aimed at a pixel the mask had blocked, so blue there shows that the restore lifted it.
    ctx->fill({0, 0, 1, 1});
    auto image = ctx->makeImage();
    // The first mask row lands at the bottom.
    expectNear(contextPixelAt(*image, 2, 3), kRed);
    expectNear(contextPixelAt(*image, 2, 0), kClear);
    // After the restore the mask is gone.
    expectNear(contextPixelAt(*image, 0, 0), kBlue);
}

TEST(DrawingContext, linearGradientPaintsNothingPastItsEnd) {
    auto gradient = CGGradient::make({UIColor::red(), UIColor::blue()}, {0, 1});
    ASSERT_TRUE(gradient);
    auto ctx = DrawingContext::makeImageContext({200, 2}, false, 1);
    // The line stops at x 150 in a context 200 wide, which leaves a strip past the end to check.
    ctx->drawLinearGradient(*gradient, {0, 0}, {150, 0});
    auto image = ctx->makeImage();
    expectNear(contextPixelAt(*image, 0, 0), kRed, 4);
    expectNear(contextPixelAt(*image, 149, 1), kBlue, 4);
    // The centre of pixel 75 lies at 75.5 / 150 ≈ 0.503, so red and blue are nearly equal.
    expectNear(contextPixelAt(*image, 75, 0), {127, 0, 128, 255}, 4);
    expectNear(contextPixelAt(*image, 160, 0), kClear);
}

TEST(CGGradient, refusesWhatCannotBeDrawn) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A pattern colour is an image, with no single value to blend towards another colour.
    auto pattern = UIColor::withPatternImage(std::make_shared<UIImage>(twoRowImage()));
    EXPECT_FALSE(CGGradient::make({}, {}));
    // Three colours with two locations leave one colour without a place.
    EXPECT_FALSE(CGGradient::make({UIColor::red(), UIColor::blue(), UIColor::white()}, {0, 1}));
    EXPECT_FALSE(CGGradient::make({UIColor::red(), UIColor::blue()}, {0, nan}));
    EXPECT_FALSE(CGGradient::make({UIColor::red(), pattern}, {0, 1}));
    // Empty locations are accepted and the colours are spread evenly: the middle one of three
    // falls at 0.5.
    auto even = CGGradient::make({UIColor::red(), UIColor::blue(), UIColor::white()}, {});
    ASSERT_TRUE(even);
    EXPECT_EQ(even->stops()[1].location, 0.5);
    // Extra locations are unused.
    EXPECT_TRUE(CGGradient::make({UIColor::red(), UIColor::blue()}, {0, 0.5, 1}));
}

TEST(DrawingContext, transparencyLayerCompositesOnceWithTheOuterAlpha) {
    auto ctx = DrawingContext::makeImageContext({4, 1}, false, 1);
    ctx->setAlpha(0.5);
    ctx->beginTransparencyLayer();
    // Inside the layer alpha starts again at 1, so the fills are opaque there and the outer 0.5 is
    // applied once, when the layer ends.
    EXPECT_EQ(ctx->alpha(), 1);
    ctx->setFillColor(UIColor::red());
    ctx->fill({0, 0, 3, 1});
    // Overlaps the first fill on pixels 1 and 2. Without the layer, two half-clear fills would add
    // up to 0.75 there, an alpha of about 191 instead of 128.
    ctx->fill({1, 0, 3, 1});
    ctx->saveGState();  // left open: dropped with the layer
    ctx->endTransparencyLayer();
    // The outer alpha must come back even though the save inside the layer was never matched.
    EXPECT_EQ(ctx->alpha(), 0.5);
    auto image = ctx->makeImage();
    // Where the two fills overlap the result is no darker than where one lies.
    expectNear(contextPixelAt(*image, 0, 0), {255, 0, 0, 128});
    expectNear(contextPixelAt(*image, 2, 0), {255, 0, 0, 128});
}

TEST(DrawingContext, aScaleByZeroDrawsNothingUntilRestored) {
    auto ctx = DrawingContext::makeImageContext({2, 2}, false, 1);
    ctx->saveGState();
    // Squeezes x to nothing and leaves a transform with no inverse; the restore must bring back a
    // usable one for the blue fill.
    ctx->scaleBy(0, 1);
    ctx->setFillColor(UIColor::red());
    ctx->fill({0, 0, 2, 2});
    ctx->restoreGState();
    ctx->setFillColor(UIColor::blue());
    ctx->fill({1, 1, 1, 1});
    auto image = ctx->makeImage();
    expectNear(contextPixelAt(*image, 0, 0), kClear);
    expectNear(contextPixelAt(*image, 1, 1), kBlue);
}

TEST(DrawingContext, concatenatedTransformsAndUprightMasksApply) {
    auto ctx = DrawingContext::makeImageContext({4, 4}, false, 1);
    ctx->saveGState();
    // An upright mask: its first row (opaque) covers the top half.
    auto bitmap = std::make_shared<Bitmap>(1, 2);
    // The second row is left as created and counts as transparent, so it blocks drawing.
    bitmap->pixel(0, 0)[3] = 255;
    // Unlike clip() with a mask, this puts the mask's first row at the top, so red lands in rows 0
    // and 1.
    ctx->clipToImage({0, 0, 4, 4}, UIImage(bitmap));
    ctx->setFillColor(UIColor::red());
    ctx->fill({0, 0, 4, 4});
    ctx->restoreGState();
    // Scaling by 1 changes nothing, so the unit square at the origin moves to (2,2).
    ctx->concatenate(AffineTransform::translation(2, 2).concatenating(AffineTransform::scale(1, 1)));
    ctx->setFillColor(UIColor::blue());
    ctx->fill({0, 0, 1, 1});
    auto image = ctx->makeImage();
    expectNear(contextPixelAt(*image, 0, 0), kRed);
    expectNear(contextPixelAt(*image, 0, 3), kClear);
    expectNear(contextPixelAt(*image, 2, 2), kBlue);
}

TEST(DrawingContext, strokesPathsWithTheLineWidth) {
    UIBezierPath path;
    path.moveTo({5, 0});
    path.addLineTo({5, 10});
    auto ctx = DrawingContext::makeImageContext({10, 10}, false, 1);
    ctx->setStrokeColor(UIColor::red());
    // A width of 2 centred on x 5 covers 4 to 6: pixels 4 and 5 are filled whole and pixel 3 is
    // untouched, with no half-covered edge.
    ctx->setLineWidth(2);
    ctx->strokePath(path);
    auto image = ctx->makeImage();
    expectNear(contextPixelAt(*image, 4, 5), kRed);
    expectNear(contextPixelAt(*image, 5, 5), kRed);
    expectNear(contextPixelAt(*image, 3, 5), kClear);
}

TEST(DrawingContext, recordingKeepsOneLinePerOperation) {
    auto ctx = DrawingContext::makeRecording({100, 40});
    UIBezierPath path;
    path.moveTo({0, 8});
    path.addLineTo({0, 32});
    // Set before the save, so the restore keeps it for the stroke at the end.
    ctx->setStrokeColor(UIColor::lightGray());
    ctx->saveGState();
    ctx->translateBy(10, 0);
    // Setting alpha or a colour records no line of its own. It shows in the next drawing line,
    // where red at alpha 0.5 becomes rgba(1,0,0,0.5); after the restore the stroke is back at
    // alpha 1.
    ctx->setAlpha(0.5);
    ctx->setFillColor(UIColor::red());
    ctx->fill({0, 0, 4, 4});
    ctx->restoreGState();
    ctx->strokePath(path);
    // A recording has no pixels, so there is no image to give.
    EXPECT_FALSE(ctx->makeImage());
    ASSERT_TRUE(ctx->recording());
    EXPECT_EQ(
        ctx->recording()->operations(),
        (std::vector<std::string>{"save", "translate 10 0", "fillRect 0 0 4 4 rgba(1,0,0,0.5)", "restore",
                                  "strokePath M 0 8 L 0 32 rgba(0.666667,0.666667,0.666667,1) width 1"}));
}

}  // namespace
}  // namespace pf
