/*
 * Checks the image helpers pixel by pixel and the image-view loaders against a fake network. The
 * first group paints small bitmaps, passes them to a helper and reads single pixels back with
 * `at`. The second group puts a pipeline with a fake fetcher into the service context before each
 * test. There a test starts a load, answers it by the request's index and runs the virtual clock
 * before it looks at the view, because the picture arrives through the main loop. The screen's
 * scale is shared state, so tests that depend on it set it first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "NKExtensions/ui/UIImageHelpers.hpp"
#include "NKExtensions/ui/UIImageViewHelpers.hpp"
#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/QueueExecutor.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIStackView.hpp"

namespace {

using pf::Rect;
using pf::Size;
using pf::UIImage;
using pf::UIView;

// The channels are ints because a stream prints a byte as a character; a failed check then reads
// (255,0,0,255).
struct Rgba {
    int r, g, b, a;
    friend bool operator==(const Rgba&, const Rgba&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Rgba& c) {
        return out << "(" << c.r << "," << c.g << "," << c.b << "," << c.a << ")";
    }
};

// Reads the stored bitmap in pixels, not points, and takes no account of the image's orientation.
// It checks no range, so x and y must lie inside the bitmap, and the image must have one.
Rgba at(const UIImage& image, int x, int y) {
    const auto* p = image.pixels()->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// A w × h bitmap whose pixels `paint` chooses.
UIImage bitmap(int w, int h, const std::function<Rgba(int, int)>& paint, double scale = 1.0) {
    auto pixels = std::make_shared<pf::Bitmap>(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const Rgba c = paint(x, y);
            auto* p = pixels->pixel(x, y);
            // The casts keep the low eight bits, so a channel outside 0 to 255 wraps around: 299
            // is stored as 43.
            p[0] = static_cast<std::uint8_t>(c.r);
            p[1] = static_cast<std::uint8_t>(c.g);
            p[2] = static_cast<std::uint8_t>(c.b);
            p[3] = static_cast<std::uint8_t>(c.a);
        }
    }
    // The scale changes only how many points the pixels stand for: 400 pixels at scale 2 are 200
    // points.
    return UIImage(pixels, scale);
}

UIImage solid(int w, int h, Rgba colour, double scale = 1.0) {
    return bitmap(
        w, h, [colour](int, int) { return colour; }, scale);
}

// Encodes a picture as the body of a fake answer, so the pipeline has real PNG data to decode. The
// encoded data is kept in a local because both iterators must point into the same live buffer.
std::string pngBytes(const UIImage& image) {
    auto png = image.pngData();
    return std::string(png.value().bytes().begin(), png.value().bytes().end());
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

class ImageHelpersTest : public pf::test::VirtualClockTest {
protected:
    // The scale is held in two places. Setting both keeps code that asks the screen and code that
    // asks the platform info in agreement.
    void setScreenScale(double scale) {
        pf::UIScreen::main().setScale(scale);
        pf::PlatformInfo::current().scale = scale;
    }
};

// The bitmap has the asked points times the screen's scale, but the image itself is given scale 1,
// so its size in points equals its pixel count. Without a size one point is drawn, 2 x 2 pixels at
// scale 2; 4 x 1 points at scale 3 give 12 x 3.
TEST_F(ImageHelpersTest, aColourImageHasOnePointPerPixelOfTheScreen) {
    setScreenScale(2);
    const UIImage one = nk::initWithColor(pf::UIColor::red());
    EXPECT_EQ(one.pixelWidth(), 2);
    EXPECT_EQ(one.pixelHeight(), 2);
    EXPECT_EQ(one.scale(), 1.0);
    EXPECT_EQ(one.size(), (Size{2, 2}));
    EXPECT_EQ(at(one, 1, 1), kRed);

    setScreenScale(3);
    const UIImage wide = nk::initWithColor(pf::UIColor::blue(), {4, 1});
    EXPECT_EQ(wide.size(), (Size{12, 3}));
    // The last pixel, at 12 - 1 and 3 - 1: the colour must reach the far corner.
    EXPECT_EQ(at(wide, 11, 2), kBlue);
    EXPECT_TRUE(nk::initWithColor(pf::UIColor::red(), {0, 0}).isEmpty());
}

TEST_F(ImageHelpersTest, resizingFitsTheTargetAndMayEnlarge) {
    struct Case {
        Size source;
        Size target;
        Size fitted;
    };
    // The smaller of the two ratios wins. For 400 x 200 into 100 x 100 they are 0.25 and 0.5,
    // giving 100 x 50; into 1000 x 1000 they are 2.5 and 5, giving 1000 x 500. In the last row
    // both are a third, and the fractional width must come back without rounding to whole points.
    const std::vector<Case> fits = {
        {{400, 200}, {100, 100}, {100, 50}},
        {{400, 200}, {1000, 1000}, {1000, 500}},
        {{200, 400}, {100, 100}, {50, 100}},
        {{4000, 3000}, {4000.0 / 3, 1000}, {4000.0 / 3, 1000}},
    };
    for (const auto& c : fits) {
        EXPECT_EQ(nk::fittedSize(c.source, c.target), c.fitted) << c.source.width << "x" << c.source.height;
    }

    const UIImage source = solid(400, 200, kRed, 2.0);  // 200 × 100 points
    // The source's scale of 2 is not carried over: the result has one pixel per point.
    const UIImage smaller = nk::resizeImage(source, {100, 100});
    EXPECT_EQ(smaller.size(), (Size{100, 50}));
    EXPECT_EQ(smaller.scale(), 1.0);
    const UIImage larger = nk::resizeImage(solid(40, 20, kRed), {1000, 1000});
    EXPECT_EQ(larger.size(), (Size{1000, 500}));
    EXPECT_EQ(at(larger, 999, 499), kRed);
}

// The factor is the minimum divided by the shorter side: 10/30 for the first two rows and 10/5 = 2
// for the square. The shorter side comes out exact, and a broken longer side is rounded up so that
// no part of the picture is cut off.
TEST_F(ImageHelpersTest, resizingToAMinimumSideGivesTheShorterSideThatValue) {
    struct Case {
        int w, h;
        pf::CGFloat min;
        int outW, outH;
    };
    const std::vector<Case> cases = {
        {40, 30, 10, 14, 10},  // 13.33… points wide, a whole pixel more in the bitmap
        {30, 40, 10, 10, 14},
        {5, 5, 10, 10, 10},  // enlarged
    };
    for (const auto& c : cases) {
        const UIImage out = nk::resizeImageWithMinValue(solid(c.w, c.h, kBlue), c.min);
        EXPECT_EQ(out.pixelWidth(), c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(out.pixelHeight(), c.outH) << c.w << "x" << c.h;
        EXPECT_EQ(out.scale(), 1.0);
    }
}

// Bringing the shorter side of a long strip up to the minimum asks for a bitmap taller than
// any that can be made: the picture is scaled as large as one may be, never to nothing.
TEST_F(ImageHelpersTest, resizingALongPictureStaysWithinTheBitmapLimits) {
    struct Case {
        int w, h;
        pf::CGFloat min;
        int outW, outH;
    };
    // The longest side allowed here is 16384 pixels. The first row asks for ten times the size,
    // 100 x 20000, and is cut by 16384/20000 to 81.92, kept as 81. The third asks for 100 x
    // 400000, which leaves 4.096, kept as 4. The last comes to about 0.55 and is raised to 1,
    // because a side of 0 would leave no picture.
    const std::vector<Case> cases = {
        {10, 2000, 100, 81, 16384},  // 100 x 20000 asked: 0.8192 of it
        {2000, 10, 100, 16384, 81},
        {1, 4000, 100, 4, 16384},
        {1, 30000, 10, 1, 16384},  // one point wide at least
    };
    for (const auto& c : cases) {
        const UIImage out = nk::resizeImageWithMinValue(solid(c.w, c.h, kBlue), c.min);
        EXPECT_EQ(out.pixelWidth(), c.outW) << c.w << "x" << c.h;
        EXPECT_EQ(out.pixelHeight(), c.outH) << c.w << "x" << c.h;
        // Matching sides alone would also fit a blank bitmap, so the middle pixel shows that the
        // picture was drawn.
        EXPECT_EQ(at(out, c.outW / 2, c.outH / 2), kBlue) << c.w << "x" << c.h;
    }
}

TEST_F(ImageHelpersTest, squareImageCropsTheCentreAtTheScreensScale) {
    setScreenScale(3);
    // Each pixel records its own coordinates, so the crop's origin can be read back.
    auto coordinates = [](int x, int y) { return Rgba{x, y, 0, 255}; };
    struct Case {
        int w, h;
        int x0, y0;
    };
    // The side is the shorter one, 200, and the crop starts at (300 - 200) / 2 = 50 on the longer
    // axis.
    for (const Case& c : {Case{300, 200, 50, 0}, Case{200, 300, 0, 50}}) {
        const UIImage square = nk::squareImage(bitmap(c.w, c.h, coordinates));
        ASSERT_EQ(square.pixelWidth(), 200);
        ASSERT_EQ(square.pixelHeight(), 200);
        // Columns from 256 on wrap in the red channel, yet 50 is still unambiguous: the next
        // column stored as 50 would be 306, beyond the 300 there are.
        EXPECT_EQ(at(square, 0, 0), (Rgba{c.x0, c.y0, 0, 255}));
        EXPECT_EQ(square.scale(), 3.0);
    }
    // The crop must pass the orientation on, or the square would be displayed turned compared with
    // its source.
    const UIImage turned =
        nk::squareImage(UIImage(solid(30, 20, kRed).pixels(), 1.0, pf::UIImageOrientation::right));
    EXPECT_EQ(turned.imageOrientation(), pf::UIImageOrientation::right);

    // The result has to be square as well as fit, so the smaller target side decides: 50 x 50
    // inside 50 x 80.
    const UIImage fitted = nk::squareImageTo(solid(300, 200, kRed), {50, 80});
    EXPECT_EQ(fitted.size(), (Size{50, 50}));
}

TEST_F(ImageHelpersTest, combinedPicturesFillTheirOwnHalves) {
    setScreenScale(1);
    // Each half is 100 x 100 while the sources are 10 x 40 and 40 x 10. Fitting them whole would
    // leave bars, the first being only 25 wide, so filling a half needs a larger factor or a
    // stretch.
    const UIImage both = nk::combinePicture(solid(10, 40, kRed), solid(40, 10, kBlue), {200, 100});
    EXPECT_EQ(both.size(), (Size{200, 100}));
    // The rows include the top and bottom edges. The columns keep one pixel away from the outer
    // edges and from the seam between 99 and 100, where neighbouring colours may blend.
    for (int y : {0, 50, 99}) {
        EXPECT_EQ(at(both, 1, y), kRed) << y;
        EXPECT_EQ(at(both, 98, y), kRed) << y;
        EXPECT_EQ(at(both, 101, y), kBlue) << y;
        EXPECT_EQ(at(both, 198, y), kBlue) << y;
    }
}

TEST_F(ImageHelpersTest, aCaptureIsAtTheScreensScale) {
    setScreenScale(3);
    auto view = UIView::make(Rect(0, 0, 10, 5));
    view->setBackgroundColor(pf::UIColor::blue());
    const UIImage picture = nk::captureView(*view);
    // 10 x 5 points at scale 3 are 30 x 15 pixels, and the image keeps scale 3, so its size in
    // points still matches the view.
    EXPECT_EQ(picture.pixelWidth(), 30);
    EXPECT_EQ(picture.pixelHeight(), 15);
    EXPECT_EQ(picture.scale(), 3.0);
    EXPECT_EQ(at(picture, 29, 14), kBlue);
}

TEST_F(ImageHelpersTest, colouringKeepsTheShapeUprightAndTheScale) {
    // The top half opaque green, the bottom half transparent.
    const UIImage shape = bitmap(
        8, 8,
        [](int, int y) {
            return y < 4 ? Rgba{0, 255, 0, 255} : Rgba{0, 0, 0, 0};
        },
        2.0);
    // The source's alpha works as a mask and its green is replaced. A drawing turned upside down
    // would put the red into the lower half, and both pixel checks below would fail.
    const UIImage red = nk::coloredImage(shape, pf::UIColor::red());
    EXPECT_EQ(red.scale(), 2.0);
    EXPECT_EQ(red.size(), shape.size());
    EXPECT_EQ(at(red, 3, 1), kRed);
    // Only alpha is compared, since the colour of a fully transparent pixel cannot be seen.
    EXPECT_EQ(at(red, 3, 6).a, 0);
}

TEST_F(ImageHelpersTest, greyScaleTakesWholePointsAndDropsAlpha) {
    // 10.7 × 5.2 points.
    const UIImage image = bitmap(
        107, 52,
        [](int x, int) {
            return x < 50 ? kRed : Rgba{0, 0, 0, 0};
        },
        10.0);
    auto grey = nk::grayScaleImage(image);
    ASSERT_TRUE(grey);
    // The size in points is cut, not rounded: 10.7 becomes 10 and 5.2 becomes 5, drawn at one
    // pixel per point.
    EXPECT_EQ(grey->pixelWidth(), 10);
    EXPECT_EQ(grey->pixelHeight(), 5);
    EXPECT_EQ(grey->scale(), 1.0);
    // The red covers 50 of 107 pixels, about the first five of the ten points, so column 1 lies
    // well inside it and column 9 well outside.
    const Rgba left = at(*grey, 1, 2);
    EXPECT_EQ(left.r, left.g);
    EXPECT_EQ(left.g, left.b);
    // A range leaves the weights open: the two common ones for red, 0.2126 and 0.299, give about
    // 54 and 76 of 255.
    EXPECT_GT(left.r, 40);  // red's luma
    EXPECT_LT(left.r, 110);
    EXPECT_EQ(at(*grey, 9, 2), (Rgba{0, 0, 0, 255}));          // transparent comes out black
    EXPECT_FALSE(nk::grayScaleImage(solid(4, 4, kRed, 8.0)));  // half a point: no whole pixel
}

TEST_F(ImageHelpersTest, aGradientEndsAtTheWidthPlusTheHorizontalOffset) {
    setScreenScale(1);
    // The gradient runs from 0 to 200 - 50 = 150. Two colours use the first two locations, so blue
    // is reached at 0.5 x 150 = 75 and the third location has no colour to go with it.
    auto made = nk::gradient({200, 10}, {pf::UIColor::red(), pf::UIColor::blue()}, {0, 0.5, 1.0}, {-50, 30});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->pixelWidth(), 200);
    const Rgba start = at(*made, 0, 5);
    // Not exactly 255, because the middle of the first pixel already lies a little way towards
    // blue.
    EXPECT_GT(start.r, 240);
    EXPECT_EQ(at(*made, 120, 5), kBlue);  // past the second stop, at 75
    EXPECT_NE(at(*made, 190, 5), kBlue);  // past the end, at 150: nothing painted
    auto level = nk::gradient({200, 10}, {pf::UIColor::red(), pf::UIColor::blue()}, {0, 0.5, 1.0}, {-50, 0});
    ASSERT_TRUE(level);
    EXPECT_EQ(made->pixels()->rgba, level->pixels()->rgba) << "the vertical offset changes nothing";

    // A location too many is accepted above, but one too few is not: two colours with one location
    // give no image. Neither does a width of zero or an empty list of colours.
    EXPECT_FALSE(nk::gradient({200, 10}, {pf::UIColor::red(), pf::UIColor::blue()}, {0}));
    EXPECT_FALSE(nk::gradient({0, 10}, {pf::UIColor::red()}));
    EXPECT_FALSE(nk::gradient({10, 10}, {}));
}

// --- image views ----------------------------------------------------------------------------

class ImageViewHelpersTest : public ImageHelpersTest {
protected:
    std::shared_ptr<pf::FakeImageFetcher> fetcher = std::make_shared<pf::FakeImageFetcher>();
    std::shared_ptr<pf::UIImageView> view = UIView::make<pf::UIImageView>();

    // The helpers take no pipeline as an argument, so the test's own has to be in the service
    // context before the first load.
    void SetUp() override {
        pf::ServiceContext::current().set(
            std::make_shared<pf::ImagePipeline>(pf::ImagePipeline::Configuration{fetcher, {}, 1u << 20}));
    }
    // Dereferences the parse result without a check, so the text must be a valid address.
    static pf::Url url(const std::string& text) { return *pf::Url::parse(text); }
};

// In a stack view the hidden flag follows the image: none hides the view and one shows it. Outside
// a stack view the flag stays as it was, which the last row shows with a view that remains hidden
// although it gets an image.
TEST_F(ImageViewHelpersTest, nkImageHidesAnEmptyViewOnlyInsideAStackView) {
    struct Case {
        bool inStack;
        bool startsHidden;
        bool withImage;
        bool hiddenAfter;
    };
    for (const Case& c : {Case{true, false, false, true}, Case{true, true, true, false},
                          Case{false, false, false, false}, Case{false, true, true, true}}) {
        // The view begins with a picture, so passing nullopt has something to clear.
        auto image = UIView::make<pf::UIImageView>(std::optional<UIImage>(solid(1, 1, kRed)));
        auto parent = c.inStack ? UIView::make<pf::UIStackView>() : UIView::make();
        parent->addSubview(image);
        image->setHidden(c.startsHidden);
        const UIImage given = solid(2, 2, kBlue);
        nk::setNkImage(*image, c.withImage ? std::optional<UIImage>(given) : std::nullopt);
        EXPECT_EQ(image->isHidden(), c.hiddenAfter) << c.inStack << c.withImage;
        EXPECT_EQ(nk::nkImage(*image), c.withImage ? std::optional<UIImage>(given) : std::nullopt);
    }
}

TEST_F(ImageViewHelpersTest, nkLoadShowsAStackedViewAtOnceAndFillsItLater) {
    auto stack = UIView::make<pf::UIStackView>();
    stack->addSubview(view);
    view->setHidden(true);
    nk::nkLoad(*view, url("https://img.example/a.png?size=2"));
    // The view is shown as soon as the load starts, while it still has no image; waiting for the
    // answer would make the stack change its layout later.
    EXPECT_FALSE(view->isHidden());
    EXPECT_FALSE(view->image());
    // Stops the test here if no request was made, since the next lines read the one at index 0.
    ASSERT_EQ(fetcher->count(), 1u);
    EXPECT_EQ(fetcher->request(0).url, "https://img.example/a.png?size=2");
    EXPECT_EQ(fetcher->request(0).cachePolicy, pf::CachePolicy::useProtocolCachePolicy);
    fetcher->succeed(0, pngBytes(solid(3, 2, kRed)));
    // The answer alone does not change the view: the picture is set on a later turn of the main
    // loop, so the clock has to run first.
    clock.runUntilIdle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 3);

    // No address clears the picture and hides the stacked view, and the unchanged count shows that
    // nothing was requested.
    nk::nkLoad(*view, std::nullopt);
    EXPECT_TRUE(view->isHidden());
    EXPECT_FALSE(view->image());
    EXPECT_EQ(fetcher->count(), 1u);

    // Outside a stack view the picture is cleared too, but the view stays visible.
    auto loose = UIView::make<pf::UIImageView>(std::optional<UIImage>(solid(1, 1, kRed)));
    nk::nkLoad(*loose, std::nullopt);
    EXPECT_FALSE(loose->image());
    EXPECT_FALSE(loose->isHidden());
}

TEST_F(ImageViewHelpersTest, setUrlImageWithoutAUrlShowsTheDefaultAndLoadsNothing) {
    // An old picture is in place first, so both calls have to replace it: the first with the
    // default, the second with nothing.
    view->setImage(solid(1, 1, kRed));
    const UIImage fallback = solid(2, 2, kBlue);
    nk::setUrlImage(*view, std::nullopt, false, fallback);
    EXPECT_EQ(view->image(), fallback);
    nk::setUrlImage(*view, std::nullopt);
    EXPECT_FALSE(view->image());
    EXPECT_EQ(fetcher->count(), 0u);
}

TEST_F(ImageViewHelpersTest, setUrlImageAsksForTargetPixelsAndKeepsTheDefaultOnFailure) {
    setScreenScale(3);
    const UIImage fallback = solid(2, 2, kBlue);
    nk::setUrlImage(*view, url("https://img.example/big.png"), false, fallback, Size{40, 40});
    // The default is shown while the request is still open.
    EXPECT_EQ(view->image(), fallback);
    ASSERT_EQ(fetcher->count(), 1u);
    // Checked twice: the request must use the helper's constant, and the constant must keep this
    // value.
    EXPECT_EQ(fetcher->request(0).cachePolicy, nk::kUrlImageCachePolicy);
    EXPECT_EQ(fetcher->request(0).cachePolicy, pf::CachePolicy::returnCacheDataElseLoad);
    EXPECT_EQ(fetcher->request(0).timeout, 5.0);
    // The target is 40 x 3 = 120 pixels a side. 600 x 300 needs the factor 0.2, which gives 120 x
    // 60.
    fetcher->succeed(0, pngBytes(solid(600, 300, kRed)));
    clock.runUntilIdle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 120);  // 40 points × 3, aspect fit
    EXPECT_EQ(view->image()->pixelHeight(), 60);

    // Smaller than the target: not enlarged.
    nk::setUrlImage(*view, url("https://img.example/small.png"), false, std::nullopt, Size{40, 40});
    // Requests are numbered in the order they were made throughout the test, so the second load is
    // answered at index 1 and the third at 2.
    fetcher->succeed(1, pngBytes(solid(30, 30, kRed)));
    clock.runUntilIdle();
    EXPECT_EQ(view->image()->pixelWidth(), 30);

    nk::setUrlImage(*view, url("https://img.example/gone.png"), false, fallback);
    fetcher->fail(2, pf::Error{"test", 1, "offline"});
    clock.runUntilIdle();
    EXPECT_EQ(view->image(), fallback);
}

TEST_F(ImageViewHelpersTest, aCircularUrlImageIsMaskedByAnEllipse) {
    nk::setUrlImage(*view, url("https://img.example/face.png"), true);
    fetcher->succeed(0, pngBytes(solid(20, 20, kRed)));
    clock.runUntilIdle();
    ASSERT_TRUE(view->image());
    auto upright = view->image()->uprightPixels();
    // The corner pixel lies about 13.4 pixels from the centre and the ellipse reaches 10, so it
    // must be transparent while the middle stays opaque.
    EXPECT_EQ(upright->pixel(0, 0)[3], 0);
    EXPECT_EQ(upright->pixel(10, 10)[3], 255);
}

TEST_F(ImageViewHelpersTest, aNewerLoadIntoTheSameViewWins) {
    // The two loads start through different helpers, so the second can only replace the first if
    // both keep to the same one-load-per-view rule. The widths, 2 and 5, tell which picture
    // landed.
    nk::setUrlImage(*view, url("https://img.example/old.png"));
    nk::nkLoad(*view, url("https://img.example/new.png"));
    fetcher->succeed(1, pngBytes(solid(2, 2, kBlue)));
    fetcher->succeed(0, pngBytes(solid(5, 5, kRed)));  // late answer of the superseded load
    clock.runUntilIdle();
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 2);
}

// Runs the pipeline's decodings when the test says so: each posts its picture to the main loop,
// which shows it on a later turn.
class HeldDecodings : public pf::QueueExecutor {
public:
    // Only stores the job; it runs when the test calls `runAll`.
    void enqueue(Closure fn) override { m_jobs.push_back(std::move(fn)); }
    // The decodings run; none when none was asked for.
    std::size_t runAll() {
        // The list is taken out before the jobs run, so a job that queues another cannot disturb
        // the loop. The new one waits for the next call and is not counted in this one.
        auto jobs = std::exchange(m_jobs, {});
        for (auto& job : jobs) {
            job();
        }
        return jobs.size();
    }

private:
    std::vector<Closure> m_jobs;
};

// Giving a view a picture, or asking it for no address, ends the load started into it: the earlier
// picture never lands, whether its answer comes afterwards or was already decoded and on its way
// to the main loop.
TEST_F(ImageViewHelpersTest, aPictureGivenOrNoAddressEndsTheLoadStartedIntoTheView) {
    auto decodings = std::make_shared<HeldDecodings>();
    pf::ImagePipeline::Configuration configuration;
    configuration.fetcher = fetcher;
    configuration.decodeExecutor = decodings;
    pf::ServiceContext::current().set(std::make_shared<pf::ImagePipeline>(configuration));
    const UIImage given = solid(2, 2, kBlue);
    const std::string earlier = pngBytes(solid(5, 5, kRed));
    struct Case {
        const char* what;
        std::function<void(pf::UIImageView&)> set;
        std::optional<UIImage> shown;
    };
    // Each row is one way to end a load, with what the view must show afterwards. Every row runs
    // twice, once with the answer still to come and once with the picture already decoded.
    const std::vector<Case> cases = {
        {"setNkImage", [&](pf::UIImageView& v) { nk::setNkImage(v, given); }, given},
        {"setNkImage without an image", [](pf::UIImageView& v) { nk::setNkImage(v, std::nullopt); },
         std::nullopt},
        {"nkLoad without a URL", [](pf::UIImageView& v) { nk::nkLoad(v, std::nullopt); }, std::nullopt},
        {"setUrlImage without a URL",
         [&](pf::UIImageView& v) { nk::setUrlImage(v, std::nullopt, false, given); }, given},
        {"setImage", [&](pf::UIImageView& v) { v.setImage(given); }, given},
    };
    int loads = 0;
    for (const bool decodedFirst : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (decodedFirst ? ", the picture decoded" : ", before the answer"));
            auto row = UIView::make<pf::UIImageView>();
            // A new address for each run: no run can be served with a picture loaded in an earlier
            // one, so the newest request belongs to this view.
            nk::nkLoad(*row, url("https://img.example/earlier-" + std::to_string(++loads) + ".png"));
            const std::size_t fetch = fetcher->count() - 1;
            // Running the loop hands the answer to the decoder, and `runAll` decodes it. The clock
            // is not run again before `set`, so the finished picture is still waiting in the main
            // loop at that moment. The count of 1 proves that this state was really reached.
            if (decodedFirst) {
                fetcher->succeed(fetch, earlier);
                clock.runUntilIdle();
                ASSERT_EQ(decodings->runAll(), 1u);
            }
            c.set(*row);
            if (!decodedFirst) {
                fetcher->succeed(fetch, earlier);
            }
            // Drains the stages in their order: the answer, then a decoding if one was asked for,
            // then a picture posted to the main loop. Without the last step the check could pass
            // merely because the earlier picture had not arrived yet.
            clock.runUntilIdle();
            decodings->runAll();
            clock.runAll();
            const auto& shown = row->image();
            // Compares the optionals as a whole, so the rows that expect no picture go through the
            // same check; the message says which picture was found instead.
            EXPECT_TRUE(shown == c.shown) << "shows "
                                          << (!shown           ? "nothing"
                                              : shown == given ? "the given picture"
                                                               : "the earlier picture");
        }
    }
}

TEST_F(ImageViewHelpersTest, otherSchemesAreNotFetchedByTheRealPipeline) {
    // Takes the place of the pipeline with the fake fetcher, which would accept a request without
    // regard to its scheme. The default picture must still be there once the loop is idle.
    pf::ServiceContext::current().set(std::make_shared<pf::ImagePipeline>());
    const UIImage fallback = solid(2, 2, kBlue);
    nk::setUrlImage(*view, url("file:///etc/passwd"), false, fallback);
    clock.runUntilIdle();
    EXPECT_EQ(view->image(), fallback);
}

}  // namespace
