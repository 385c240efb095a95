/*
 * Checks how OVAnimatedImageView loads, shows and animates pictures, and how it reacts to taps,
 * layout and masks. The fixture puts one view on a window and routes the shared image pipeline to
 * a loopback server; tests that must control progress, failure or a late answer swap in a pipeline
 * with a fake fetcher. Time comes from a virtual clock, so loads and GIF frames move on when a
 * test runs or advances it. A derived fixture prepares the view for taps, which retry a failed
 * load or open the full-screen viewer.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "Merrow/photo/OVAnimatedImageView.hpp"
#include "Merrow/photo/OVImageViewerController.hpp"
#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using pf::Rect;

// A 2 × 1 GIF of two frames: red for 0.1 s, then blue for 0.2 s.
constexpr char kTwoFramesBytes[] =
    "GIF89a\x02\x00\x01\x00\x80\x00\x00"
    "\xff\x00\x00\x00\x00\xff"
    "!\xf9\x04\x00\x0a\x00\x00\x00"
    ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x04\x0a\x00"
    "!\xf9\x04\x00\x14\x00\x00\x00"
    ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x4c\x0a\x00"
    ";";
// The explicit length is needed because the bytes contain zeros, at which a plain C-string
// constructor would stop. The minus one drops the terminator that the literal adds.
const std::string kGif(kTwoFramesBytes, sizeof(kTwoFramesBytes) - 1);

std::string pngBytes(int w, int h) {
    auto png = pf::UIImage(std::make_shared<pf::Bitmap>(w, h)).pngData();
    return png.value().toString();
}

// Looks at the first channel of one pixel, which is enough to tell the red frame from the blue
// one. A missing frame also counts as not red.
bool isRed(const std::optional<pf::UIImage>& frame) {
    return frame && frame->pixels()->pixel(0, 0)[0] == 255;
}

// An image view on screen with the shared pipeline fetching from a loopback server that
// serves "/photo.png" (8 × 4), "/anim.gif" and a 404 at "/missing.png".
class AnimatedImageViewTest : public pf::test::VirtualClockTest {
protected:
    // The view is placed in a key window before any test runs, so that taps and presentations have
    // a real hierarchy to go through. The routes are registered before the server starts, and the
    // pipeline is replaced before the first load.
    AnimatedImageViewTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        window->setRootViewController(screen);
        screen->view()->addSubview(view);

        // The handler reads `png` when a request arrives, so a test can serve another picture by
        // assigning the member before it loads.
        server.server().Get("/photo.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(png, "image/png");
        });
        server.server().Get("/anim.gif", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(kGif, "image/gif");
        });
        server.server().Get("/missing.png", [this](const httplib::Request&, httplib::Response& res) {
            // Counted on the server's thread and read by the tests, hence the atomic.
            ++missingRequests;
            res.status = 404;
        });
        server.start();
        auto client = std::make_shared<pf::HttpClient>();
        client->setPolicy(pf::HttpPolicy{true});
        pf::ServiceContext::current().set<pf::ImagePipeline>(std::make_shared<pf::ImagePipeline>(
            pf::ImagePipeline::Configuration{std::make_shared<pf::HttpImageFetcher>(client), {}, 1u << 20}));
        // Lets a decoded GIF carry its animated data, which the in-memory test asserts before it
        // shows that such an image still does not play.
        pf::ImagePipeline::setKeepsAnimatedData(true);
    }

    OVImage url(const std::string& path) {
        return OVImage::urlBased(*pf::Url::parse(server.baseUrl() + path));
    }

    // Loads `path` and waits for the load to end.
    void load(const std::string& path, const std::optional<pf::UIImage>& placeholder = std::nullopt) {
        view->setNKImage(url(path), placeholder);
        waitForLoad();
    }
    // The end of loading is not the end of the work: the second run drains what is still queued,
    // such as the decoding of GIF frames. A failed ASSERT here leaves this helper but not the test
    // that called it.
    void waitForLoad() {
        ASSERT_TRUE(clock.runUntil([this] { return !view->isLoading(); }));
        clock.runUntilIdle();
    }

    // Declared before the server, which answers from them on its own thread until it stops.
    std::string png = pngBytes(8, 4);
    std::atomic<int> missingRequests{0};
    pf::test::LoopbackServer server;
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(Rect{0, 0, 375, 667});
    std::shared_ptr<pf::UIViewController> screen = std::make_shared<pf::UIViewController>();
    // The 120 × 80 size is the source of the numbers in the tests: a centre at (60, 40) and a
    // bottom edge at 80.
    std::shared_ptr<OVAnimatedImageView> view = pf::UIView::make<OVAnimatedImageView>(Rect{10, 10, 120, 80});
    pf::UIImage placeholder = pf::UIImage(std::make_shared<pf::Bitmap>(1, 1)).withName("placeholder");
};

TEST_F(AnimatedImageViewTest, aProgressBarRunsAlongTheBottomWhileAUrlLoads) {
    view->loadingType = OVImageLoadingType::progressIndicator(pf::UIColor::red());
    view->setNKImage(url("/photo.png"), placeholder);
    // The bar exists as soon as setNKImage returns, before the clock has run. Keeping the pointer
    // lets the test check later that the same bar left the view and came back.
    auto bar = view->progressIndicator();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), view);
    EXPECT_EQ(bar->trackTintColor(), pf::UIColor::clear());
    EXPECT_EQ(bar->progressTintColor(), pf::UIColor::red());
    EXPECT_EQ(bar->progress(), 0);
    EXPECT_EQ(view->image(), placeholder);
    // The frame is settled by layout, so it must not be read before this call.
    view->layoutIfNeeded();
    EXPECT_EQ(bar->frame().origin.x, 0);
    EXPECT_EQ(bar->frame().size.width, 120);
    // Origin plus height equals the view's height of 80, so the bar touches the bottom edge
    // whatever its own height is.
    EXPECT_EQ(bar->frame().origin.y + bar->frame().size.height, 80);

    waitForLoad();
    EXPECT_EQ(bar->superview(), nullptr);
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 8);
    EXPECT_EQ(view->progressIndicator(), bar);  // kept for the next load
    view->setNKImage(url("/photo.png"), placeholder);
    EXPECT_EQ(view->progressIndicator(), bar);
    EXPECT_EQ(bar->superview(), view);
}

TEST_F(AnimatedImageViewTest, theProgressBarFollowsTheBytesReceived) {
    // With the fake fetcher the test decides when bytes arrive and how the request ends, which a
    // real server could not make exact.
    auto fetcher = std::make_shared<pf::FakeImageFetcher>();
    pf::ServiceContext::current().set<pf::ImagePipeline>(
        std::make_shared<pf::ImagePipeline>(pf::ImagePipeline::Configuration{fetcher, {}, 1u << 20}));
    view->loadingType = OVImageLoadingType::progressIndicator(pf::UIColor::red());
    view->setNKImage(OVImage::urlBased(*pf::Url::parse("https://img.example/a.png")), placeholder);
    // Request 0 has received 1 of 4 bytes, so the bar should stand at 0.25; 3 of 4 below gives
    // 0.75. The loop must run in between for the view to see the report.
    fetcher->progress(0, 1, 4);
    clock.runUntilIdle();
    EXPECT_FLOAT_EQ(view->progressIndicator()->progress(), 0.25f);
    fetcher->progress(0, 3, 4);
    clock.runUntilIdle();
    EXPECT_FLOAT_EQ(view->progressIndicator()->progress(), 0.75f);
    EXPECT_TRUE(view->isLoading());
    // A failure must clean up like a success: loading ends, the bar leaves the view and the
    // placeholder stays.
    fetcher->fail(0, pf::Error{"test", 1, "offline"});
    clock.runUntilIdle();
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(view->progressIndicator()->superview(), nullptr);
    EXPECT_EQ(view->image(), placeholder);
}

// A reused view must not show the picture of the row it showed before when that load ends late.
TEST_F(AnimatedImageViewTest, settingNoImageOrAnImageInMemoryCancelsThePendingLoad) {
    const pf::UIImage own = pf::UIImage(std::make_shared<pf::Bitmap>(3, 3)).withName("own");
    // Both replacements need no fetch, so each must end the earlier load by itself. Every round
    // gets a new fetcher, which is why request 0 and a count of 1 hold in both.
    for (const std::optional<OVImage>& next :
         {std::optional<OVImage>(), std::optional(OVImage::image(own))}) {
        SCOPED_TRACE(next ? "image in memory" : "no image");
        auto fetcher = std::make_shared<pf::FakeImageFetcher>();
        pf::ServiceContext::current().set<pf::ImagePipeline>(
            std::make_shared<pf::ImagePipeline>(pf::ImagePipeline::Configuration{fetcher, {}, 1u << 20}));
        view->loadingType = OVImageLoadingType::activityIndicator(pf::UIColor::blue());
        view->setNKImage(OVImage::urlBased(*pf::Url::parse("https://img.example/previous-row.png")),
                         placeholder);
        ASSERT_EQ(fetcher->count(), 1U);
        view->setNKImage(next, placeholder);
        // Loading and spinner stop at once for the view, although the fetch itself is cancelled
        // later.
        EXPECT_FALSE(view->isLoading());
        EXPECT_FALSE(view->loadingView()->isAnimating());
        // The pipeline keeps the load a moment for another view that asks for the picture.
        clock.advance(pf::ImagePipeline::kKeptWithoutViews);
        EXPECT_TRUE(fetcher->isCancelled(0));
        // The cancelled request answers anyway. The view must keep what it was given last: the
        // image in memory, or nothing.
        fetcher->succeed(0, pngBytes(8, 4));
        clock.runUntilIdle();
        EXPECT_EQ(view->image(), next ? std::optional(own) : std::nullopt);
    }
}

TEST_F(AnimatedImageViewTest, anActivityIndicatorSpinsInTheCentreWhileAUrlLoads) {
    view->loadingType = OVImageLoadingType::activityIndicator(pf::UIColor::blue());
    view->setNKImage(url("/photo.png"), std::nullopt);
    auto spinner = view->loadingView();
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->style(), pf::UIActivityIndicatorView::Style::white);
    // The tint is checked apart from the style: the spinner keeps the white style while its colour
    // is the one from the loading type.
    EXPECT_EQ(spinner->color(), pf::UIColor::blue());
    EXPECT_TRUE(spinner->isAnimating());
    view->layoutIfNeeded();
    EXPECT_EQ(spinner->center(), (pf::Point{60, 40}));
    waitForLoad();
    EXPECT_FALSE(spinner->isAnimating());
    EXPECT_EQ(spinner->superview(), nullptr);
}

TEST_F(AnimatedImageViewTest, aLoadedGifPlaysOnTheClockInsteadOfBecomingTheImage) {
    load("/anim.gif", placeholder);
    // The placeholder was shown through the pipeline; the GIF replaces what is drawn, not the image.
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_TRUE(view->animator()->isAnimating());
    EXPECT_TRUE(isRed(view->gifFrame()));
    // At 0.1 s the red frame's time is over and blue is due. Blue lasts until 0.3 s, so the next
    // step of 0.2 s lands exactly on the start of the second round.
    clock.advance(0.1);
    EXPECT_FALSE(isRed(view->gifFrame()));
    clock.advance(0.2);
    EXPECT_TRUE(isRed(view->gifFrame()));

    // The next display (a still image) stops the GIF first.
    load("/photo.png");
    EXPECT_FALSE(view->animator()->isAnimating());
    EXPECT_FALSE(view->gifFrame());
    EXPECT_EQ(view->image()->pixelWidth(), 8);
}

TEST_F(AnimatedImageViewTest, theRendererDrawsTheGifFrameDueAtTheClocksTime) {
    // As the pipeline hands over a loaded GIF.
    view->setImage(placeholder);
    // Called directly, without a fetch, so the first drawing can be checked before the loop has
    // run.
    view->displayLoadedImage(pf::UIImage::decode(kGif).value());
    ASSERT_TRUE(view->animator()->isAnimating());
    // At scale 1 pixel (60, 40) is the middle of the 120 × 80 view. A failed rendering returns an
    // empty colour, so the test reports a mismatch instead of reading a missing picture.
    auto centre = [&] {
        auto picture = pf::ViewRenderer::image(*view, 1);
        EXPECT_TRUE(picture);
        return picture ? pf::test::pixelAt(*picture, 60, 40) : pf::test::Rgba{};
    };
    const auto red = pf::test::rgba(pf::UIColor::red());
    const auto blue = pf::test::rgba(pf::UIColor::blue());
    EXPECT_TRUE(pf::test::near(centre(), red)) << "the loaded picture at once, before its frames decode";
    // Runs the work that is due without moving time, so the animation is still at 0 s.
    clock.advance(0);
    EXPECT_TRUE(pf::test::near(centre(), red));
    // Two drawings at the same instant must match: drawing does not advance the animation.
    EXPECT_EQ(centre(), centre());
    // 0.15 s lies in blue's span from 0.1 to 0.3 s. Another 0.2 s makes 0.35 s, which is 0.05 s
    // into the second round and so red.
    clock.advance(0.15);
    EXPECT_TRUE(pf::test::near(centre(), blue));
    clock.advance(0.2);  // round again
    EXPECT_TRUE(pf::test::near(centre(), red));

    view->animator()->reset();
    EXPECT_EQ(centre()[3], 0) << "the placeholder image again: a clear pixel";
}

TEST_F(AnimatedImageViewTest, aCachedGifShowsItsFirstFrameAtOnceNotThePreviousPicture) {
    // The first load puts the GIF in the cache; the second leaves a different picture on the view,
    // so a stale drawing would be noticed below.
    load("/anim.gif", placeholder);
    load("/photo.png", placeholder);  // black
    ASSERT_FALSE(view->animator()->isAnimating());
    auto centre = [&] {
        auto picture = pf::ViewRenderer::image(*view, 1);
        EXPECT_TRUE(picture);
        return picture ? pf::test::pixelAt(*picture, 60, 40) : pf::test::Rgba{};
    };
    const auto red = pf::test::rgba(pf::UIColor::red());
    // The GIF is in the memory cache: it is handed over at once, and its first frame shows
    // before the loop turns to decode its frames.
    view->setNKImage(url("/anim.gif"), placeholder);
    EXPECT_TRUE(pf::test::near(centre(), red));
    // No frame has been decoded yet, which shows that the red pixel came from the picture handed
    // over and not from the animator.
    EXPECT_EQ(view->animator()->frameCount(), 0u);
    waitForLoad();
    EXPECT_EQ(view->animator()->frameCount(), 2u);
    EXPECT_TRUE(pf::test::near(centre(), red));
}

TEST_F(AnimatedImageViewTest, aLargeGifAvatarPlaysWithFramesKeptNearItsShownSize) {
    // 50 frames of 5,000 × 5,000 shown as a 36 × 40 avatar.
    const std::string large = pf::test::gifWithFrames(5'000, 5'000, 5'000, 5'000, 50);
    pf::test::LoopbackServer gifServer;
    gifServer.server().Get("/large.gif", [&large](const httplib::Request&, httplib::Response& res) {
        res.set_content(large, "image/gif");
    });
    gifServer.start();
    const double scale = pf::UIScreen::main().scale();
    // The size argument is what the view passes on as the shown size; its own frame of 120 × 80
    // would lead to larger frames.
    view->setNKImage(OVImage::urlBased(*pf::Url::parse(gifServer.baseUrl() + "/large.gif")), placeholder,
                     pf::Size{36, 40});
    waitForLoad();
    ASSERT_TRUE(view->animator()->isAnimating());
    // At least one frame is enough here; the test does not depend on how many of the 50 are held.
    ASSERT_GE(view->animator()->frameCount(), 1u);
    const auto frame = view->animator()->activeFrame();
    ASSERT_TRUE(frame);
    // Filling 36 × 40 points: at least 40 points a side, and far from 5,000 pixels.
    EXPECT_GE(frame->pixelWidth(), 40 * scale);
    // At a scale of 2 the accepted widths run from 80 up to, but not including, 160 pixels. The
    // range leaves room for a decoder that cannot hit the wanted size exactly.
    EXPECT_LT(frame->pixelWidth(), 2 * 40 * scale);
    EXPECT_EQ(frame->pixelWidth(), frame->pixelHeight());
}

TEST_F(AnimatedImageViewTest, inMemoryImagesAndNilAreShownAtOnceWithoutIndicatorOrGif) {
    // A loading type is set on purpose: the missing bar below then shows that an image in memory
    // skips the indicator, not that none was asked for.
    view->loadingType = OVImageLoadingType::progressIndicator(pf::UIColor::red());
    auto gifImage = pf::UIImage::decode(kGif).value();
    ASSERT_TRUE(gifImage.animatedData());
    view->setNKImage(OVImage::image(gifImage), placeholder);
    EXPECT_EQ(view->image(), gifImage);
    EXPECT_EQ(view->progressIndicator(), nullptr);
    // One second is longer than the GIF's whole round of 0.3 s, so playback that had started would
    // be visible by now.
    clock.advance(1);
    EXPECT_FALSE(view->animator()->isAnimating());
    view->setNKImage(std::nullopt, placeholder);
    EXPECT_FALSE(view->image());
}

class TappableImageViewTest : public AnimatedImageViewTest {
protected:
    // The view is made in code, so awakeFromNib() is called by hand to give it its tap recogniser.
    // `fromController` is the screen that the viewer is presented from.
    TappableImageViewTest() {
        view->awakeFromNib();
        view->fromController = screen;
    }
};

TEST_F(TappableImageViewTest, aTapAfterAFailedLoadRetriesWithoutPlaceholder) {
    load("/missing.png", placeholder);
    EXPECT_EQ(missingRequests, 1);
    EXPECT_EQ(view->image(), placeholder);  // the failure image
    // The tap finds the error of the failed load and starts a new one. The second request at the
    // server proves that the failure was not answered from a cache.
    pf::test::tap(view);
    EXPECT_TRUE(view->isLoading());
    waitForLoad();
    EXPECT_EQ(missingRequests, 2);
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // An in-memory image leaves the error in place: the next tap shows that image again
    // instead of opening the viewer.
    const auto still = pf::UIImage(std::make_shared<pf::Bitmap>(3, 3));
    view->setNKImage(OVImage::image(still), std::nullopt);
    clock.advance(1);
    pf::test::tap(view);
    clock.advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(view->image(), still);
    // Still 2: the last tap showed the image in memory and did not ask the server again.
    EXPECT_EQ(missingRequests, 2);
}

TEST_F(TappableImageViewTest, aTapAfterASuccessfulLoadOpensTheViewerOnTheView) {
    load("/photo.png");
    pf::test::tap(view);
    auto viewer = std::dynamic_pointer_cast<OVImageViewerController>(screen->presentedViewController());
    ASSERT_TRUE(viewer);
    ASSERT_TRUE(viewer->transitionHandler());
    // The view's picture at once; the viewer's own decoding of it may replace it as soon as a
    // worker thread has it, so it is looked at before the clock moves.
    EXPECT_EQ(viewer->imageView->image(), view->image());
    // Gives the presentation time to finish; the tapped view is transparent while the viewer shows
    // its picture.
    clock.advance(0.5);
    EXPECT_EQ(view->alpha(), 0);
}

TEST_F(TappableImageViewTest, theViewerShowsThePictureDecodedForItsLargestZoom) {
    // Bounds and scale are fixed before the load because the decoded sizes checked below depend on
    // them: 375 × 667 points at scale 2 are 750 × 1334 pixels.
    pf::UIScreen::main().setBounds(Rect{0, 0, 375, 667});
    pf::UIScreen::main().setScale(2);
    // A 4,000 × 3,000 photo: the thumbnail holds it near the screen's size.
    png = pf::test::solidPng(4'000, 3'000);
    load("/photo.png");
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 2'000);
    pf::test::tap(view);
    auto viewer = std::dynamic_pointer_cast<OVImageViewerController>(screen->presentedViewController());
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->imageView->image(), view->image());  // the thumbnail's picture first
    // The larger decoding ends at no fixed time, so the test waits for the image to change instead
    // of advancing by a set amount.
    ASSERT_TRUE(clock.runUntil([&] { return viewer->imageView->image() != view->image(); }));
    const auto shown = viewer->imageView->image();
    ASSERT_TRUE(shown);
    // The screen's 750 × 1334 pixels at the largest zoom (3): the photo fitted into 2250 × 4002.
    EXPECT_EQ(viewer->scrollView->maximumZoomScale, 3);
    // The width is the limit: min(2250 / 4000, 4002 / 3000) is 0.5625, which gives 2250 × 1687.5,
    // and the height is rounded up to 1688.
    EXPECT_EQ(shown->pixelWidth(), 2'250);
    EXPECT_EQ(shown->pixelHeight(), 1'688);
    EXPECT_FALSE(viewer->activityIndicator->isAnimating());
}

TEST_F(TappableImageViewTest, tapsWhileLoadingOrWithoutControllerDoNothing) {
    view->setNKImage(url("/photo.png"), std::nullopt);
    // The load has neither failed nor finished, so the tap has nothing to retry and nothing to
    // open.
    pf::test::tap(view);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    waitForLoad();
    // The picture is loaded by now, so the missing controller is the one thing that keeps the
    // viewer closed.
    view->fromController.reset();
    pf::test::tap(view);
    clock.advance(1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(AnimatedImageViewTest, onlyANibLoadedViewWithTapHandlingGetsARecogniser) {
    // The plain fixture does not call awakeFromNib(), so its view has no recogniser.
    EXPECT_EQ(view->tapRecogniser(), nullptr);
    EXPECT_TRUE(view->gestureRecognizers().empty());

    auto quiet = pf::UIView::make<OVAnimatedImageView>(Rect{0, 0, 10, 10});
    // With error handling by tap switched off, waking from the nib must leave the view's
    // interaction setting as it was.
    quiet->clicToHandleError = false;
    quiet->setUserInteractionEnabled(false);
    quiet->awakeFromNib();
    EXPECT_EQ(quiet->tapRecogniser(), nullptr);
    EXPECT_FALSE(quiet->isUserInteractionEnabled());

    auto tappable = pf::UIView::make<OVAnimatedImageView>(Rect{0, 0, 10, 10});
    tappable->awakeFromNib();
    ASSERT_TRUE(tappable->tapRecogniser());
    // Interaction must be on as well, or the recogniser would receive no touches.
    EXPECT_TRUE(tappable->isUserInteractionEnabled());
    EXPECT_EQ(tappable->gestureRecognizers().size(), 1u);
}

TEST_F(AnimatedImageViewTest, aCircleTakesHalfItsHeightAsCornerRadius) {
    struct Case {
        bool circle;
        double height;
        double radius;
    };
    // The width stays 40 in every case, so the last one tells the two sides apart: a height of 90
    // gives 45, not 20.
    for (const Case& c : {Case{true, 40, 20}, Case{false, 40, 0}, Case{true, 90, 45}}) {
        auto avatar = pf::UIView::make<OVAnimatedImageView>(Rect{0, 0, 40, c.height});
        avatar->isCircle = c.circle;
        avatar->layoutSubviews();
        EXPECT_EQ(avatar->layer()->cornerRadius(), c.radius);
        // Holds for the square case too: clipping does not depend on isCircle.
        EXPECT_TRUE(avatar->layer()->masksToBounds());
    }
}

TEST_F(AnimatedImageViewTest, aMaskTakesTheViewsBoundsAtEveryLayout) {
    // A bubble picture masked by the bubble image: the mask view and a mask layer both cover
    // the whole picture, whatever size the image they were made with.
    auto picture = pf::UIView::make<OVAnimatedImageView>(Rect{10, 20, 220, 150});
    // Made at 40 × 36, a size that must no longer show once the picture has been laid out.
    auto maskView = pf::UIView::make<pf::UIImageView>(pf::UIImage(std::make_shared<pf::Bitmap>(40, 36)));
    auto maskLayer = std::make_shared<pf::CALayer>();
    picture->setMask(maskView);
    picture->layer()->setMask(maskLayer);
    picture->layoutSubviews();
    // The mask lies in the picture's own coordinates, so its origin is (0, 0) although the picture
    // sits at (10, 20).
    EXPECT_EQ(maskView->frame(), (Rect{0, 0, 220, 150}));
    EXPECT_EQ(maskLayer->frame(), (Rect{0, 0, 220, 150}));
    // A second size shows that the mask is fitted again at a later layout and not just once.
    picture->setFrame(Rect{0, 0, 100, 60});
    picture->layoutSubviews();
    EXPECT_EQ(maskView->frame(), (Rect{0, 0, 100, 60}));
}

}  // namespace
