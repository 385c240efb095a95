/*
 * Renders small view trees to bitmaps and compares chosen pixels with the colours that the layout
 * arithmetic predicts. A typical test builds a root with box(), adds what it examines, calls
 * ViewRenderer::image with a scale and reads the result through pixelAt and near. Probes are in
 * pixels while frames are in points, so at scale 2 a point coordinate doubles before it is looked
 * up. redBlue() and ninePatch() make the source images, coloured so that a pixel tells which part
 * of the image it came from. The wheel tests look for the darkest pixel in an area instead, since
 * the exact shape of text is not fixed here.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/gfx/UIImage.hpp"
#include "platform/render/DrawingContext.hpp"
#include "platform/render/StretchedImage.hpp"
#include "platform/render/UIGraphics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/CAShapeLayer.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {
namespace {

using test::near;
using test::pixelAt;
using test::Rgba;
using test::rgba;

// Channels run from 0 to 255 in the order red, green, blue, alpha. The clear colour has alpha 0
// and stands for pixels that nothing has painted.
constexpr Rgba kViewRendererWhite{255, 255, 255, 255};
constexpr Rgba kViewRendererRed{255, 0, 0, 255};
constexpr Rgba kViewRendererBlue{0, 0, 255, 255};
constexpr Rgba kViewRendererGreen{0, 255, 0, 255};
constexpr Rgba kViewRendererClear{0, 0, 0, 0};

std::shared_ptr<UIView> box(Rect frame, const UIColor& color) {
    auto view = UIView::make(frame);
    view->setBackgroundColor(color);
    return view;
}

// A 4×2 image: left half red, right half blue.
UIImage redBlue() {
    // Two channels of each pixel are written below, so the colours hold only if a new bitmap
    // starts with zeroes.
    auto bitmap = std::make_shared<Bitmap>(4, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            std::uint8_t* p = bitmap->pixel(x, y);
            // Columns 0 and 1 set the red byte, columns 2 and 3 the blue one; the byte after them
            // is alpha, made opaque for both halves.
            p[x < 2 ? 0 : 2] = 255;
            p[3] = 255;
        }
    }
    return UIImage(bitmap);
}

// A square image of `side` pixels at `scale` whose `cap`-pixel corners are `corner`, whose
// edges between them are `edge` and whose centre is `centre`.
UIImage ninePatch(int side, int cap, double scale, const Rgba& corner, const Rgba& edge, const Rgba& centre) {
    auto bitmap = std::make_shared<Bitmap>(side, side);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // With side 6 and cap 2, columns 0, 1, 4 and 5 belong to a cap and columns 2 and 3 to
            // the middle. Rows are split the same way.
            const bool capX = x < cap || x >= side - cap;
            const bool capY = y < cap || y >= side - cap;
            // In both caps means a corner, in one of them an edge, in neither the centre.
            const Rgba& c = capX && capY ? corner : (capX || capY ? edge : centre);
            std::uint8_t* p = bitmap->pixel(x, y);
            for (int i = 0; i < 4; ++i) {
                // Rgba holds ints and the bitmap holds bytes, so values must lie within 0 to 255
                // to survive the cast.
                p[i] = static_cast<std::uint8_t>(c[i]);
            }
        }
    }
    return UIImage(bitmap, scale);
}

// Adds nothing of its own; the tests below take their set-up from the virtual clock fixture.
class ViewRendererTest : public test::VirtualClockTest {};

// Checks the nine-slice arithmetic directly, without a view. Because corner, edge and centre have
// different colours, a probe on either side of a boundary shows whether the boundary fell on the
// right pixel.
TEST_F(ViewRendererTest, resizableImagesKeepTheirCornersAndStretchTheirEdgesAndCentre) {
    // 3×3 points at @2x with caps of one point: 2-pixel corners.
    const UIImage image = ninePatch(6, 2, 2, kViewRendererRed, kViewRendererGreen, kViewRendererBlue)
                              .resizableImage({1, 1, 1, 1});
    auto stretched = render::stretchedImage(image, {10, 5}, 2);
    ASSERT_TRUE(stretched);
    // The size is asked for in points and made in pixels: 10 × 5 points at scale 2 give 20 × 10
    // pixels.
    EXPECT_EQ(stretched->pixelWidth(), 20);
    EXPECT_EQ(stretched->pixelHeight(), 10);
    EXPECT_EQ(stretched->scale(), 2);
    // The result is already stretched, so it must not carry caps that would have it sliced a
    // second time.
    EXPECT_FALSE(stretched->capInsets().has_value());
    struct Probe {
        int x, y;
        Rgba expected;
    };
    // The corners keep their 2 pixels, so they take columns 0 to 1 and 18 to 19 and rows 0 to 1
    // and 8 to 9. Columns 2 and 17 are therefore the first and last of the middle, and rows 2 and
    // 7 likewise, which is why the probes sit there.
    const Probe probes[] = {
        {0, 0, kViewRendererRed},    {1, 1, kViewRendererRed},   {18, 8, kViewRendererRed},
        {19, 0, kViewRendererRed},   {0, 9, kViewRendererRed},   {2, 0, kViewRendererGreen},
        {17, 1, kViewRendererGreen}, {0, 5, kViewRendererGreen}, {19, 2, kViewRendererGreen},
        {10, 9, kViewRendererGreen}, {2, 2, kViewRendererBlue},  {10, 5, kViewRendererBlue},
        {17, 7, kViewRendererBlue},
    };
    for (const auto& p : probes) {
        EXPECT_TRUE(near(pixelAt(*stretched, p.x, p.y), p.expected)) << p.x << "," << p.y;
    }

    // Smaller than its two caps: the caps shrink in proportion and leave no middle.
    auto shrunk = render::stretchedImage(image, {1.5, 1.5}, 2);
    ASSERT_TRUE(shrunk);
    ASSERT_EQ(shrunk->pixelWidth(), 3);
    // 1.5 points at scale 2 are 3 pixels, while the two caps want 2 + 2. With no room for a
    // middle, all nine pixels must show corner red, and no green or blue may slip in.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_TRUE(near(pixelAt(*shrunk, x, y), kViewRendererRed)) << x << "," << y;
        }
    }

    // There is no stretched image to be had from an image without cap insets, nor for a target of
    // zero width.
    EXPECT_FALSE(render::stretchedImage(
        ninePatch(6, 2, 2, kViewRendererRed, kViewRendererGreen, kViewRendererBlue), {10, 5}, 2));
    EXPECT_FALSE(render::stretchedImage(image, {0, 5}, 2));
}

// Combines slicing with tinting. The source is red but the picture must come out green, as a
// template gives its opacity and the tint gives the colour. The caps of 2 pixels contain the clear
// corner pixel, so slicing has to keep that pixel at its own size.
TEST_F(ViewRendererTest, resizableTemplateImagesAreNineSlicedAndPaintedInTheTint) {
    // 6×6 pixels, opaque but for the four corner pixels: a tiny rounded rectangle.
    UIImage rounded = ninePatch(6, 1, 1, kViewRendererClear, kViewRendererRed, kViewRendererRed)
                          .resizableImage({2, 2, 2, 2})
                          .withRenderingMode(UIImageRenderingMode::alwaysTemplate);
    auto root = box({0, 0, 40, 30}, UIColor::white());
    auto view = UIView::make<UIImageView>(Rect{5, 5, 30, 20});
    view->setImage(rounded);
    view->setTintColor(UIColor::green());
    root->addSubview(view);
    auto image = ViewRenderer::image(*root, 1);
    ASSERT_TRUE(image);
    // The corners stay one pixel wide: scaled as a whole they would grow to five by three.
    for (auto [x, y] : {std::pair{5, 5}, {34, 5}, {5, 24}, {34, 24}}) {
        EXPECT_TRUE(near(pixelAt(*image, x, y), kViewRendererWhite)) << x << "," << y;
    }
    // The first four probes are direct neighbours of the corners, which proves that the clear part
    // is no wider than one pixel. The others lie in the centre and on the top and left edges.
    for (auto [x, y] : {std::pair{6, 5}, {5, 6}, {33, 24}, {34, 23}, {20, 15}, {20, 5}, {5, 15}}) {
        EXPECT_TRUE(near(pixelAt(*image, x, y), kViewRendererGreen)) << x << "," << y;
    }
    // Columns 4 and 35 are the first ones outside the view, so the tint must not reach them.
    EXPECT_TRUE(near(pixelAt(*image, 4, 15), kViewRendererWhite));
    EXPECT_TRUE(near(pixelAt(*image, 35, 15), kViewRendererWhite));
}

// A picture taller than one bitmap can be (a bubble around a very long text) shows, wherever
// it is cut by what holds it, the pixels a shorter one shows there: its rounded ends, its
// straight sides and its middle, all in the tint.
TEST_F(ViewRendererTest, resizableImagesTooTallForOneBitmapDrawTheirShownPartAsAShorterOneDoes) {
    const UIImage rounded = ninePatch(6, 1, 1, kViewRendererClear, kViewRendererRed, kViewRendererRed)
                                .resizableImage({2, 2, 2, 2})
                                .withRenderingMode(UIImageRenderingMode::alwaysTemplate);
    // The window onto the picture: 40 × 60 points, the picture 30 points wide at x 5.
    auto draw = [&](CGFloat scale, CGFloat top, CGFloat height) {
        auto root = box({0, 0, 40, 60}, UIColor::white());
        auto view = UIView::make<UIImageView>(Rect{5, top, 30, height});
        view->setImage(rounded);
        view->setTintColor(UIColor::green());
        root->addSubview(view);
        return ViewRenderer::image(*root, scale);
    };
    struct Case {
        const char* name;
        // Where the picture starts, from its height: its top, its bottom or its middle shows.
        CGFloat (*top)(CGFloat height);
    };
    // For the height of 200 the picture spans y 5 to 205, −145 to 55 and −70 to 130. The first
    // shows the upper end, the second the lower end, and the third the straight sides alone. A
    // taller picture keeps the same end or midpoint at the same place in the window.
    const Case cases[] = {
        {"top", [](CGFloat) -> CGFloat { return 5; }},
        {"bottom", [](CGFloat height) -> CGFloat { return 55 - height; }},
        {"middle", [](CGFloat height) -> CGFloat { return 30 - height / 2; }},
    };
    for (const CGFloat scale : {1.0, 2.0}) {
        // More pixels high than one bitmap holds, and a height that fits.
        const CGFloat tall = std::ceil((DrawingContext::kMaxPixelSide + 4000) / scale);
        // Guards the test itself: if this height fitted into one bitmap, the comparison below
        // would no longer exercise the case it is meant for.
        ASSERT_FALSE(render::stretchedImageFits({30, tall}, scale));
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at scale " + std::to_string(scale));
            auto expected = draw(scale, c.top(200), 200);
            auto drawn = draw(scale, c.top(tall), tall);
            ASSERT_TRUE(expected && drawn);
            int differing = 0;
            for (int y = 0; y < drawn->pixelHeight(); ++y) {
                for (int x = 0; x < drawn->pixelWidth(); ++x) {
                    // The counter goes up for a differing pixel only, because the && skips it when
                    // the pixels match. The first five are reported in detail and the rest just
                    // counted, so that a wholly wrong picture does not flood the log.
                    if (!near(pixelAt(*drawn, x, y), pixelAt(*expected, x, y)) && differing++ < 5) {
                        ADD_FAILURE() << "pixel " << x << "," << y << ": "
                                      << near(pixelAt(*drawn, x, y), pixelAt(*expected, x, y)).message();
                    }
                }
            }
            EXPECT_EQ(differing, 0);
            // The sides are those of the picture, painted in the tint down the whole window.
            for (const CGFloat y : {15.0, 30.0, 45.0}) {
                const int py = static_cast<int>(y * scale);
                // At scale 2 the picture covers columns 10 to 69. Columns 10 and 69 must be
                // tinted, and 9 and 70 must still be white.
                EXPECT_TRUE(near(pixelAt(*drawn, static_cast<int>(5 * scale), py), rgba(UIColor::green())));
                EXPECT_TRUE(
                    near(pixelAt(*drawn, static_cast<int>(35 * scale) - 1, py), rgba(UIColor::green())));
                EXPECT_TRUE(near(pixelAt(*drawn, static_cast<int>(5 * scale) - 1, py), kViewRendererWhite));
                EXPECT_TRUE(near(pixelAt(*drawn, static_cast<int>(35 * scale), py), kViewRendererWhite));
            }
        }
    }
}

// Both blue views cover the whole root and are added after the red one, so either of them painted
// at full strength would turn both probes blue.
TEST_F(ViewRendererTest, drawsBackgroundsInOrderAndSkipsHiddenViews) {
    auto root = box({0, 0, 10, 10}, UIColor::white());
    auto red = box({0, 0, 5, 10}, UIColor::red());
    auto hidden = box({0, 0, 10, 10}, UIColor::blue());
    hidden->setHidden(true);
    auto faint = box({0, 0, 10, 10}, UIColor::blue());
    faint->setAlpha(0.005);
    root->addSubview(red);
    root->addSubview(hidden);
    root->addSubview(faint);
    auto image = ViewRenderer::image(*root, 1);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 10);
    EXPECT_TRUE(near(pixelAt(*image, 2, 5), kViewRendererRed));
    EXPECT_TRUE(near(pixelAt(*image, 7, 5), kViewRendererWhite));
}

// The group has to be drawn as a unit first and then blended once. Fading its views one by one
// would put half-transparent red over half-transparent red, and the left half would come out
// darker in green and blue than the right.
TEST_F(ViewRendererTest, alphaCompositesTheWholeSubtreeOnce) {
    auto root = box({0, 0, 10, 10}, UIColor::white());
    auto group = box({0, 0, 10, 10}, UIColor::red());
    group->setAlpha(0.5);
    group->addSubview(box({0, 0, 5, 10}, UIColor::red()));
    root->addSubview(group);
    auto image = ViewRenderer::image(*root, 1);
    // Red over red inside the group is still one layer of 50 % red over white.
    EXPECT_TRUE(near(pixelAt(*image, 2, 5), {255, 127, 127, 255}));
    EXPECT_TRUE(near(pixelAt(*image, 7, 5), {255, 127, 127, 255}));
}

// Compares stripes outside the effect, which must stay pure, with stripes under it, which must run
// into each other.
TEST_F(ViewRendererTest, aBlurEffectFrostsWhatLiesBehindItAndNothingElse) {
    // Red and blue stripes 4 points wide; the blur effect covers the right half.
    auto root = box({0, 0, 80, 40}, UIColor::white());
    // Ten pairs of stripes fill the width of 80 points, so there are stripes both beneath the
    // effect and beside it.
    for (int x = 0; x < 80; x += 8) {
        root->addSubview(box({static_cast<CGFloat>(x), 0, 4, 40}, UIColor::red()));
        root->addSubview(box({static_cast<CGFloat>(x + 4), 0, 4, 40}, UIColor::blue()));
    }
    auto frosted = std::make_shared<UIVisualEffectView>(UIBlurEffect{UIBlurEffect::Style::light});
    frosted->setFrame({40, 0, 40, 40});
    // Added last, so that the stripes are behind the effect when it is drawn.
    root->addSubview(frosted);
    auto image = ViewRenderer::image(*root, 2);
    ASSERT_TRUE(image);
    // Left of the effect the stripes stay sharp.
    EXPECT_TRUE(near(pixelAt(*image, 4, 40), kViewRendererRed));
    // Pixels 4 and 12 are points 2 and 6, in the middle of the first red and the first blue
    // stripe.
    EXPECT_TRUE(near(pixelAt(*image, 12, 40), kViewRendererBlue));
    // Under it, a red and a blue stripe come out nearly alike: both purple, under the veil.
    const Rgba overRed = pixelAt(*image, 2 * 60 + 4, 40);
    const Rgba overBlue = pixelAt(*image, 2 * 60 + 12, 40);
    // Unblurred, the two would differ by about 255 in red and in blue; the tolerance of 40 asks
    // for a strong blur without demanding a perfectly even one.
    EXPECT_TRUE(near(overRed, overBlue, 40));
    EXPECT_GT(overRed[0], 100);
    EXPECT_GT(overRed[2], 100);
    // The same tree drawn again gives the same pixels.
    EXPECT_EQ(pixelAt(*ViewRenderer::image(*root, 2), 2 * 60 + 4, 40), overRed);
}

// A radius of 10 on a view of 20 × 20 makes a circle, so pixel 0,0 is far outside it and the
// centre inside. The red subview fills the whole square, so the corner tells whether it was cut.
TEST_F(ViewRendererTest, roundedClippingCutsTheCornersOfSubviews) {
    auto root = box({0, 0, 20, 20}, UIColor::white());
    auto rounded = box({0, 0, 20, 20}, UIColor::blue());
    rounded->layer()->setCornerRadius(10);
    rounded->setClipsToBounds(true);
    rounded->addSubview(box({0, 0, 20, 20}, UIColor::red()));
    root->addSubview(rounded);
    auto image = ViewRenderer::image(*root, 1);
    EXPECT_TRUE(near(pixelAt(*image, 0, 0), kViewRendererWhite));
    EXPECT_TRUE(near(pixelAt(*image, 10, 10), kViewRendererRed));
    // Without clipping, the subview covers the corner.
    rounded->setClipsToBounds(false);
    // The picture is a snapshot, so the tree has to be rendered again for the changed property to
    // show.
    image = ViewRenderer::image(*root, 1);
    EXPECT_TRUE(near(pixelAt(*image, 0, 0), kViewRendererRed));
}

// The subview covers its parent completely and would hide a border that was painted before it. The
// border takes the outer 2 points, so column 0 is green and column 5 still shows the red.
TEST_F(ViewRendererTest, borderLiesAboveTheSubviews) {
    auto root = box({0, 0, 10, 10}, UIColor::white());
    root->layer()->setBorderWidth(2);
    root->layer()->setBorderColor(UIColor::green());
    root->addSubview(box({0, 0, 10, 10}, UIColor::red()));
    auto image = ViewRenderer::image(*root, 1);
    EXPECT_TRUE(near(pixelAt(*image, 0, 5), kViewRendererGreen));
    EXPECT_TRUE(near(pixelAt(*image, 5, 5), kViewRendererRed));
}

// Each case puts the same image into a fresh view and probes one pixel. The view has no
// background, so a pixel the image does not reach stays clear.
TEST_F(ViewRendererTest, imageViewsPlaceTheirImageByContentMode) {
    // To fill, the image is scaled by 5 across and 10 down, so x 3 falls into source column 0 and
    // x 16 into column 3. Centred at its own size it spans x 8 to 12 and y 9 to 11, which makes 8
    // red, 11 blue and 12 empty. At the bottom right it starts at 16,18, so 19,19 is its last,
    // blue pixel.
    struct Case {
        UIViewContentMode mode;
        Point probe;
        Rgba expected;
    };
    // The 4×2 image in a 20×20 view.
    for (const Case& c :
         {Case{UIViewContentMode::scaleToFill, {3, 1}, kViewRendererRed},
          Case{UIViewContentMode::scaleToFill, {16, 19}, kViewRendererBlue},
          Case{UIViewContentMode::scaleAspectFit, {5, 2}, kViewRendererClear},  // 20×10 in the middle
          Case{UIViewContentMode::scaleAspectFit, {3, 10}, kViewRendererRed},
          // 40×20 from x −10: the middle half of the image fills the view.
          Case{UIViewContentMode::scaleAspectFill, {0, 0}, kViewRendererRed},
          Case{UIViewContentMode::scaleAspectFill, {19, 19}, kViewRendererBlue},
          Case{UIViewContentMode::center, {8, 9}, kViewRendererRed},
          Case{UIViewContentMode::center, {11, 10}, kViewRendererBlue},
          Case{UIViewContentMode::center, {12, 10}, kViewRendererClear},
          Case{UIViewContentMode::topLeft, {3, 1}, kViewRendererBlue},
          Case{UIViewContentMode::bottomRight, {19, 19}, kViewRendererBlue}}) {
        auto view = UIView::make<UIImageView>(Rect{0, 0, 20, 20});
        view->setImage(redBlue());
        view->setContentMode(c.mode);
        auto image = ViewRenderer::image(*view, 1);
        EXPECT_TRUE(
            near(pixelAt(*image, static_cast<int>(c.probe.x), static_cast<int>(c.probe.y)), c.expected))
            << "mode " << static_cast<int>(c.mode) << " at " << c.probe.x << "," << c.probe.y;
    }
}

// The source halves differ in colour but are equally opaque, so as a template both must come out
// in the same tint.
TEST_F(ViewRendererTest, templateImagesArePaintedInTheTint) {
    auto view = UIView::make<UIImageView>(Rect{0, 0, 4, 2});
    view->setImage(redBlue().withRenderingMode(UIImageRenderingMode::alwaysTemplate));
    view->setTintColor(UIColor::green());
    auto image = ViewRenderer::image(*view, 1);
    EXPECT_TRUE(near(pixelAt(*image, 0, 0), kViewRendererGreen));
    EXPECT_TRUE(near(pixelAt(*image, 3, 1), kViewRendererGreen));
}

// The tinted image has to be placed by the offsets of its parents as well as its own. At its own
// offset alone it would cover pixels 4 to 12 across and leave the probes at 24 and 31 clear.
TEST_F(ViewRendererTest, templateImagesInOffsetSubviewsArePaintedWhereTheyStand) {
    auto root = UIView::make(Rect{0, 0, 30, 20});
    auto holder = UIView::make(Rect{10, 6, 10, 10});
    root->addSubview(holder);
    auto view = UIView::make<UIImageView>(Rect{2, 2, 4, 2});
    view->setImage(redBlue().withRenderingMode(UIImageRenderingMode::alwaysTemplate));
    view->setTintColor(UIColor::green());
    holder->addSubview(view);
    auto image = ViewRenderer::image(*root, 2);
    // The image view covers 12…16 × 8…10 in points: 24…32 × 16…20 in pixels.
    EXPECT_TRUE(near(pixelAt(*image, 24, 16), kViewRendererGreen));
    EXPECT_TRUE(near(pixelAt(*image, 31, 19), kViewRendererGreen));
    EXPECT_TRUE(near(pixelAt(*image, 33, 19), kViewRendererClear));
    // Pixels 33 and 23 lie just outside the right and left edges, so a shift by a couple of pixels
    // is noticed too.
    EXPECT_TRUE(near(pixelAt(*image, 23, 16), kViewRendererClear));
}

TEST_F(ViewRendererTest, transformsBoundsOffsetsAndDepthApply) {
    auto root = box({0, 0, 40, 20}, UIColor::white());
    // Scaled by 2 about its centre (10, 10): covers 5…15 → 0…20.
    auto scaled = box({5, 5, 10, 10}, UIColor::red());
    // Without the transform the view would start at 5,5 and the probe at 1,1 would find white.
    scaled->setTransform(AffineTransform::scale(2, 2));
    root->addSubview(scaled);
    // A scrolled container: its bounds origin moves its content.
    auto scroller = UIView::make(Rect{20, 0, 20, 20});
    // The content at x 10 lands at 20 + 10 − 10 = 20 in the root and covers 20 to 25. Hence 22 is
    // blue, and 26 shows the white root through the container, which has no background.
    scroller->setBounds({10, 0, 20, 20});
    scroller->addSubview(box({10, 0, 5, 20}, UIColor::blue()));
    // In front by depth although added first.
    auto front = box({30, 0, 10, 20}, UIColor::green());
    front->layer()->setZPosition(1);
    root->addSubview(front);
    root->addSubview(scroller);
    auto image = ViewRenderer::image(*root, 1);
    EXPECT_TRUE(near(pixelAt(*image, 1, 1), kViewRendererRed));
    EXPECT_TRUE(near(pixelAt(*image, 22, 10), kViewRendererBlue));
    EXPECT_TRUE(near(pixelAt(*image, 26, 10), kViewRendererWhite));
    EXPECT_TRUE(near(pixelAt(*image, 35, 10), kViewRendererGreen));
}

// A mask lets its owner through where the mask is opaque, and the colour of the mask does not
// appear in the picture. Both kinds are placed in the coordinates of what they mask.
TEST_F(ViewRendererTest, maskViewsAndShapeMasksShowOnlyTheirOpaqueParts) {
    auto root = box({0, 0, 20, 10}, UIColor::white());
    auto masked = box({0, 0, 10, 10}, UIColor::red());
    // Covers the left half, so x 2 keeps its red and x 7 falls back to the white root.
    masked->setMask(box({0, 0, 5, 10}, UIColor::black()));
    root->addSubview(masked);
    auto shaped = box({10, 0, 10, 10}, UIColor::blue());
    auto shape = std::make_shared<CAShapeLayer>();
    shape->setFrame({0, 0, 10, 10});
    // A rectangle over the upper half, y 0 to 5. No fill colour is set on the shape, so the mask
    // relies on its default fill being opaque.
    UIBezierPath top;
    top.moveTo({0, 0});
    top.addLineTo({10, 0});
    top.addLineTo({10, 5});
    top.addLineTo({0, 5});
    top.close();
    shape->setPath(top);
    shaped->layer()->setMask(shape);
    root->addSubview(shaped);
    auto image = ViewRenderer::image(*root, 1);
    EXPECT_TRUE(near(pixelAt(*image, 2, 5), kViewRendererRed));
    EXPECT_TRUE(near(pixelAt(*image, 7, 5), kViewRendererWhite));
    // The shaped view starts at x 10, so this is its own point 5,2, inside the path; 15,7 is below
    // the path.
    EXPECT_TRUE(near(pixelAt(*image, 15, 2), kViewRendererBlue));
    EXPECT_TRUE(near(pixelAt(*image, 15, 7), kViewRendererWhite));
}

// A shape layer added straight to the layer tree, with no view of its own, must be painted over
// the root's background. The path covers x 0 to 4, and what lies beyond it stays white.
TEST_F(ViewRendererTest, shapeSublayersAreFilled) {
    auto root = box({0, 0, 10, 10}, UIColor::white());
    auto arrow = std::make_shared<CAShapeLayer>();
    arrow->setFrame({0, 0, 10, 10});
    UIBezierPath left;
    left.moveTo({0, 0});
    left.addLineTo({4, 0});
    left.addLineTo({4, 10});
    left.addLineTo({0, 10});
    left.close();
    arrow->setPath(left);
    arrow->setFillColor(UIColor::red());
    root->layer()->addSublayer(arrow);
    auto image = ViewRenderer::image(*root, 1);
    EXPECT_TRUE(near(pixelAt(*image, 1, 5), kViewRendererRed));
    EXPECT_TRUE(near(pixelAt(*image, 8, 5), kViewRendererWhite));
}

// A view that draws a separator line on its left edge, as custom views do.
class SeparatorView : public UIView {
public:
    using UIView::UIView;
    void draw(const Rect& rect) override {
        UIView::draw(rect);
        // The context is current only while drawing is under way; the test below checks that none
        // is left afterwards.
        DrawingContext* ctx = UIGraphicsGetCurrentContext();
        // A failed ASSERT returns from the function, so the null context is not used below. That
        // works here because draw() returns void.
        ASSERT_NE(ctx, nullptr);
        UIBezierPath line;
        // A line of width 1 centred on x 0.5 covers exactly the first column of pixels at scale 1;
        // at x 0 it would be split between two columns.
        line.moveTo({0.5, 2});
        line.addLineTo({0.5, bounds().size.height - 2});
        ctx->setStrokeColor(UIColor::red());
        ctx->strokePath(line);
    }
};

// Runs the same draw() in two ways: recorded as text commands, then painted into a picture.
TEST_F(ViewRendererTest, customDrawingIsRecordedAndRendered) {
    auto view = UIView::make<SeparatorView>(Rect{0, 0, 10, 20});
    // With a height of 20 the line runs from y 2 to 18. The record shows the path, the colour and
    // the width of 1 that draw() left unset.
    EXPECT_EQ(ViewRenderer::recordDraw(*view),
              (std::vector<std::string>{"strokePath M 0.5 2 L 0.5 18 rgba(1,0,0,1) width 1"}));
    auto root = box({0, 0, 20, 20}, UIColor::white());
    view->setFrame({10, 0, 10, 20});
    root->addSubview(view);
    auto image = ViewRenderer::image(*root, 1);
    EXPECT_TRUE(near(pixelAt(*image, 10, 10), kViewRendererRed));
    // Row 1 lies above the start of the line at y 2, so the column is still white there.
    EXPECT_TRUE(near(pixelAt(*image, 10, 1), kViewRendererWhite));
    // One call came from recordDraw and one from image, so neither may draw the view twice.
    EXPECT_EQ(view->layoutCounters().draw, 2);
    EXPECT_EQ(UIGraphicsGetCurrentContext(), nullptr);
}

// Counts pixels instead of probing fixed ones, because where a stroke falls depends on the font.
// The thresholds leave out the paler pixels at the edges of the glyphs, where red mixes with the
// white background.
TEST_F(ViewRendererTest, labelsDrawTheirTextInTheirColour) {
    auto label = UIView::make<UILabel>(Rect{0, 0, 60, 30});
    label->setBackgroundColor(UIColor::white());
    label->setTextColor(UIColor::red());
    label->setFont(UIFont::boldSystem(20));
    label->setText("WWW");
    auto image = ViewRenderer::image(*label, 1);
    int reddish = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 60; ++x) {
            Rgba p = pixelAt(*image, x, y);
            if (p[0] > 200 && p[1] < 60 && p[2] < 60) {
                ++reddish;
            }
        }
    }
    EXPECT_GT(reddish, 50);
}

// Takes a picture through the file system and back, then tries two writes that must report
// failure: into a directory that does not exist, and of a view that has no size.
TEST_F(ViewRendererTest, writesPngFilesAndReportsWhatItCannotWrite) {
    auto root = box({0, 0, 3, 2}, UIColor::blue());
    const auto path = std::filesystem::temp_directory_path() / "merrow_render_test.png";
    ASSERT_TRUE(ViewRenderer::writePNG(*root, path.string(), 2).ok());
    // Binary mode keeps the bytes as they are; a text mode that converts line ends would spoil the
    // PNG.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto decoded = UIImage::decode(bytes.str());
    ASSERT_TRUE(decoded.ok());
    // 3 points at scale 2 are 6 pixels, so the scale has reached the file.
    EXPECT_EQ(decoded->pixelWidth(), 6);
    std::filesystem::remove(path);
    EXPECT_FALSE(ViewRenderer::writePNG(*root, "/nonexistent-dir/x.png", 1).ok());
    auto empty = UIView::make();
    EXPECT_FALSE(ViewRenderer::writePNG(*empty, path.string(), 1).ok());
}

}  // namespace
// A wheel of 100 rows titled with their numbers.
struct NumberWheel : UIPickerViewDataSource, UIPickerViewDelegate {
    long numberOfComponents(UIPickerView&) override { return 1; }
    long numberOfRowsInComponent(UIPickerView&, long) override { return 100; }
    std::optional<std::string> titleForRow(UIPickerView&, long row, long) override {
        return std::to_string(row);
    }
};

// A wheel held half a row from its place shows its rows there: the middle of the band falls
// between two rows' texts instead of through one.
TEST_F(ViewRendererTest, aWheelIsDrawnWhereItHasTurnedToWhileItTurns) {
    auto window = UIView::make<UIWindow>(Rect{0, 0, 320, 216});
    window->makeKeyAndVisible();
    auto picker = UIView::make<UIPickerView>(Rect{0, 0, 320, UIPickerView::kHeight});
    picker->setBackgroundColor(UIColor::white());
    auto wheel = std::make_shared<NumberWheel>();
    picker->setDataSource(wheel);
    picker->setDelegate(wheel);
    // Selected without animation, so the wheel rests at row 50 before the first picture is taken.
    picker->selectRow(50, 0, false);
    window->addSubview(picker);
    // The darkest red channel along the pixel row `y`.
    auto darkestAt = [&](int y) {
        picker->layoutIfNeeded();
        auto picture = ViewRenderer::image(*picker, 1, true);
        int least = 255;
        for (int x = 0; x < 320; ++x) {
            least = std::min(least, pixelAt(*picture, x, y)[0]);
        }
        return least;
    };
    EXPECT_LT(darkestAt(108), 100) << "at rest the band's row is written across its middle";
    window->sendTouch(UITouch::Phase::began, {160, 108});
    window->sendTouch(UITouch::Phase::moved, {160, 97});  // past the touch slop: the wheel takes it
    // The first move of 11 points only hands the touch to the wheel. These 16 points are half of a
    // row's 32 and take the position from 50 to 50.5.
    window->sendTouch(UITouch::Phase::moved, {160, 81});  // half a row up
    EXPECT_EQ(picker->columnView(0)->position(), 50.5);
    EXPECT_GT(darkestAt(108), 240) << "the middle now lies between two rows";
    // Rows 50 and 51 now have their middles 16 points above and below the centre, at y 92 and 124,
    // where their text must show.
    EXPECT_LT(darkestAt(108 - 16), 100);
    EXPECT_LT(darkestAt(108 + 16), 100);
    // Ends the touch, so that the window is not left with a finger down when the test is over.
    window->sendTouch(UITouch::Phase::cancelled, {160, 81});
}

// A date picker shows its wheels once laid out: the selected row darkest in the light band
// across the middle, each row further out fainter, in every mode.
TEST_F(ViewRendererTest, datePickersDrawTheirWheelsWithTheSelectedRowInTheBand) {
    for (auto mode : {UIDatePicker::Mode::date, UIDatePicker::Mode::time, UIDatePicker::Mode::dateAndTime,
                      UIDatePicker::Mode::countDownTimer}) {
        SCOPED_TRACE(static_cast<int>(mode));
        auto picker = UIView::make<UIDatePicker>(Rect{0, 0, 600, UIDatePicker::kHeight});
        picker->setBackgroundColor(UIColor::white());
        picker->setDatePickerMode(mode);
        // A fixed date keeps the rows shown independent of the day on which the test runs.
        picker->setDate(Date(1750000000));
        picker->layoutIfNeeded();
        auto picture = ViewRenderer::image(*picker, 1, true);
        ASSERT_TRUE(picture);
        // The darkest red channel in the row `offset` rows from the middle one.
        auto darkest = [&](int offset) {
            // Rows are 32 points high and the middle one is centred in the picker, so it begins 16
            // points above the centre. An offset of −1 is the row above it.
            const int top = static_cast<int>(UIDatePicker::kHeight / 2 - 16 + offset * 32);
            int least = 255;
            // Two pixels are left out at either end of the row, so that a neighbour's text or the
            // border of the band does not count.
            for (int y = top + 2; y < top + 30; ++y) {
                for (int x = 0; x < 600; ++x) {
                    least = std::min(least, pixelAt(*picture, x, y)[0]);
                }
            }
            return least;
        };
        EXPECT_LT(darkest(0), 60);
        EXPECT_LT(darkest(0), darkest(-1));
        EXPECT_LT(darkest(-1), darkest(-2));
        // The row two places up is faint but still there: an empty row would give the white of the
        // background, 255.
        EXPECT_LT(darkest(-2), 240);
        EXPECT_TRUE(near(pixelAt(*picture, 4, 108), kViewRendererWhite));
        // The band does not reach the edge of the picker: x 4 is still background while x 12 is
        // already grey.
        EXPECT_TRUE(near(pixelAt(*picture, 12, 108), Rgba{230, 230, 230, 255}));
    }
}

}  // namespace pf
