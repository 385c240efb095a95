#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/components/ImageProcessor.hpp"
#include "platform/components/tests/DownloadPlacesTest.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/CaptureLogSink.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ManualQueue.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/ui/core/UIScreen.hpp"

namespace pf {
namespace {

// A w × h PNG of one opaque colour.
std::string pngBytes(int w, int h) {
    auto bitmap = std::make_shared<Bitmap>(w, h);
    for (std::size_t i = 0; i < bitmap->rgba.size(); i += 4) {
        bitmap->rgba[i] = 200;
        bitmap->rgba[i + 3] = 255;
    }
    auto png = UIImage(bitmap).pngData();
    return std::string(png.value().bytes().begin(), png.value().bytes().end());
}

// The smallest GIF: one transparent pixel.
const std::string kGif(
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x00\x00\x00\x00,"
    "\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02"
    "D\x01\x00;",
    43);

// Records what the pipeline shows, in order.
class RecordingImageView : public UIImageView {
public:
    std::vector<std::string> shown;
    void displayLoadedImage(std::optional<UIImage> image) override {
        shown.push_back(!image ? "none" : image->name() ? *image->name() : "loaded");
        UIImageView::displayLoadedImage(std::move(image));
    }
};

class ImagePipelineTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<FakeImageFetcher> fetcher = std::make_shared<FakeImageFetcher>();
    std::shared_ptr<ImagePipeline> pipeline =
        std::make_shared<ImagePipeline>(ImagePipeline::Configuration{fetcher, {}, 64u << 20});
    std::shared_ptr<RecordingImageView> view = UIView::make<RecordingImageView>();
    UIImage placeholder = UIImage(std::make_shared<Bitmap>(1, 1)).withName("placeholder");
    UIImage failure = UIImage(std::make_shared<Bitmap>(1, 1)).withName("failure");
    ImageLoadingOptions options{placeholder, failure, {}, std::nullopt};
    std::vector<std::string> results;

    ImagePipeline::Completion record() {
        return [this](Result<ImageResponse> r) { results.push_back(r ? "ok" : "error"); };
    }
};

TEST_F(ImagePipelineTest, aLoadShowsThePlaceholderThenTheImage) {
    pipeline->load("https://img.example/a.png", options, view, nullptr, record());
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder"}));
    EXPECT_EQ(fetcher->request(0).url, "https://img.example/a.png");
    fetcher->succeed(0, pngBytes(4, 2));
    EXPECT_EQ(view->shown.size(), 1u);  // delivered on the main loop, not inline
    clock.runUntilIdle();
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "loaded"}));
    ASSERT_TRUE(view->image());
    EXPECT_EQ(view->image()->pixelWidth(), 4);
    EXPECT_EQ(results, (std::vector<std::string>{"ok"}));
}

TEST_F(ImagePipelineTest, aFailedOrUndecodableLoadShowsTheFailureImage) {
    struct Case {
        const char* name;
        std::function<void(FakeImageFetcher&)> complete;
    };
    const std::vector<Case> cases = {
        {"network error",
         [](FakeImageFetcher& f) {
             f.fail(f.count() - 1, Error{"test", 1, "offline"});
         }},
        {"not an image", [](FakeImageFetcher& f) { f.succeed(f.count() - 1, "<html>"); }},
    };
    for (const auto& c : cases) {
        view->shown.clear();
        results.clear();
        pipeline->load("https://img.example/" + std::string(c.name), options, view, nullptr, record());
        c.complete(*fetcher);
        clock.runUntilIdle();
        EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "failure"})) << c.name;
        EXPECT_EQ(results, (std::vector<std::string>{"error"})) << c.name;
    }
}

TEST_F(ImagePipelineTest, aSupersededLoadsLateResultIsDropped) {
    pipeline->load("https://img.example/old.png", options, view, nullptr, record());
    pipeline->load("https://img.example/new.png", ImageLoadingOptions{}, view, nullptr, record());
    clock.advance(ImagePipeline::kKeptWithoutViews);  // kept a while for a view that asks for it
    EXPECT_TRUE(fetcher->isCancelled(0));
    fetcher->succeed(0, pngBytes(8, 8));  // the old fetch answers anyway
    clock.runUntilIdle();
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder"}));
    EXPECT_TRUE(results.empty());
    fetcher->succeed(1, pngBytes(2, 2));
    clock.runUntilIdle();
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "loaded"}));
    EXPECT_EQ(view->image()->pixelWidth(), 2);
    EXPECT_EQ(results, (std::vector<std::string>{"ok"}));
}

TEST_F(ImagePipelineTest, progressIgnoresUnknownTotalsAndIsClamped) {
    std::vector<std::pair<std::int64_t, std::int64_t>> seen;
    auto task = pipeline->load("https://img.example/p.png", {}, view,
                               [&](std::int64_t c, std::int64_t t) { seen.emplace_back(c, t); });
    fetcher->progress(0, 10, 0);
    fetcher->progress(0, 10, -1);
    fetcher->progress(0, 50, 100);
    fetcher->progress(0, 150, 100);
    fetcher->progress(0, -5, 100);
    clock.runUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::pair<std::int64_t, std::int64_t>>{{50, 100}, {100, 100}, {0, 100}}));
    EXPECT_EQ(task->fractionCompleted(), 0);
}

TEST_F(ImagePipelineTest, theMemoryCacheAnswersARepeatedRequestAtOnce) {
    pipeline->load("https://img.example/c.png", options, view);
    fetcher->succeed(0, pngBytes(3, 3));
    clock.runUntilIdle();
    auto other = UIView::make<RecordingImageView>();
    pipeline->load("https://img.example/c.png", options, other, nullptr, record());
    EXPECT_EQ(other->shown, (std::vector<std::string>{"loaded"}));  // no placeholder
    EXPECT_EQ(other->image(), view->image());
    EXPECT_EQ(fetcher->count(), 1u);
    clock.runUntilIdle();
    EXPECT_EQ(results, (std::vector<std::string>{"ok"}));
}

TEST_F(ImagePipelineTest, aRequestThatIgnoresLocalDataSkipsTheMemoryCache) {
    pipeline->load("https://img.example/fresh.png", options, view);
    fetcher->succeed(0, pngBytes(3, 3));
    clock.runUntilIdle();
    HttpRequest again;
    again.url = "https://img.example/fresh.png";
    again.cachePolicy = CachePolicy::reloadIgnoringLocalCacheData;
    view->shown.clear();
    pipeline->load(ImageRequest(again), options, view, nullptr, record());
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder"}));
    ASSERT_EQ(fetcher->count(), 2u);
    EXPECT_EQ(fetcher->request(1).cachePolicy, CachePolicy::reloadIgnoringLocalCacheData);
    fetcher->succeed(1, pngBytes(5, 5));
    clock.runUntilIdle();
    EXPECT_EQ(view->image()->pixelWidth(), 5);
}

// A view released before its image arrives (a closed screen's, with no cancel) ends its load:
// nothing more is shown or told for it, and its download ends once it is no longer kept.
TEST_F(ImagePipelineTest, aViewReleasedBeforeTheImageArrivesEndsItsLoad) {
    auto doomed = UIView::make<RecordingImageView>();
    pipeline->load("https://img.example/late.png", options, doomed, nullptr, record());
    doomed.reset();
    clock.advance(ImagePipeline::kKeptWithoutViews);
    EXPECT_TRUE(fetcher->isCancelled(0));
    EXPECT_EQ(pipeline->downloadsUnderWay(), 0u);
    fetcher->succeed(0, pngBytes(2, 2));
    clock.runUntilIdle();
    EXPECT_TRUE(results.empty());
}

TEST_F(ImagePipelineTest, aResizeFitsPixelsWithoutUpscaling) {
    struct Case {
        int w, h;
        Size target;
        int outW, outH;
    };
    const std::vector<Case> cases = {
        {400, 200, {100, 100}, 100, 50},
        {200, 400, {100, 100}, 50, 100},
        {50, 20, {100, 100}, 50, 20},  // already fits: kept
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        HttpRequest url;
        url.url = "https://img.example/r" + std::to_string(i);
        ImageRequest request(url, c.target, UIViewContentMode::scaleAspectFit, false);
        std::optional<UIImage> got;
        pipeline->loadImage(request, nullptr, [&](Result<ImageResponse> r) { got = r->image; });
        fetcher->succeed(i, pngBytes(c.w, c.h));
        clock.runUntilIdle();
        ASSERT_TRUE(got);
        EXPECT_EQ(got->pixelWidth(), c.outW) << i;
        EXPECT_EQ(got->pixelHeight(), c.outH) << i;
        EXPECT_EQ(got->scale(), UIScreen::main().scale());
    }
}

TEST_F(ImagePipelineTest, theCircularAvatarStepMasksAnEllipse) {
    ImageRequest request = ImageRequest::fromUrl("https://img.example/face.png");
    auto step = ImageProcessor::circularAvatar();
    request.addProcessor(step.key, step.process);
    EXPECT_NE(request.cacheKey(), ImageRequest::fromUrl("https://img.example/face.png").cacheKey());
    std::optional<UIImage> got;
    pipeline->loadImage(request, nullptr, [&](Result<ImageResponse> r) { got = r->image; });
    fetcher->succeed(0, pngBytes(20, 20));
    clock.runUntilIdle();
    ASSERT_TRUE(got);
    auto pixels = got->uprightPixels();
    EXPECT_EQ(pixels->pixel(0, 0)[3], 0);      // corner outside the ellipse
    EXPECT_EQ(pixels->pixel(10, 10)[3], 255);  // centre inside
}

TEST_F(ImagePipelineTest, animatedDataIsKeptOnlyWithTheSwitch) {
    std::vector<bool> kept;
    for (bool keep : {false, true}) {
        ImagePipeline::setKeepsAnimatedData(keep);
        pipeline->cache().removeAll();
        pipeline->loadImage(
            ImageRequest::fromUrl("https://img.example/a.gif"), nullptr,
            [&](Result<ImageResponse> r) { kept.push_back(r->image.animatedData().has_value()); });
        fetcher->succeed(fetcher->count() - 1, kGif);
        clock.runUntilIdle();
    }
    EXPECT_EQ(kept, (std::vector<bool>{false, true}));
}

TEST_F(ImagePipelineTest, imagesOverThePixelLimitAreRefused) {
    ImageDecodeLimits limits;
    limits.maxPixels = 100;
    auto strict = std::make_shared<ImagePipeline>(ImagePipeline::Configuration{fetcher, limits, 1u << 20});
    std::optional<Error> error;
    strict->loadImage(
        ImageRequest::fromUrl("https://img.example/big.png"), nullptr,
        [&](Result<ImageResponse> r) { error = r ? std::nullopt : std::optional<Error>(r.error()); });
    fetcher->succeed(0, pngBytes(11, 10));
    clock.runUntilIdle();
    EXPECT_TRUE(error);
}

TEST_F(ImagePipelineTest, theRealFetcherRefusesOtherSchemesWithoutARequest) {
    HttpImageFetcher real;
    std::optional<Error> error;
    HttpRequest request;
    request.url = "file:///etc/passwd";
    real.fetch(request, nullptr,
               [&](Result<std::string> r) { error = r ? std::nullopt : std::optional(r.error()); });
    clock.runUntilIdle();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain, kImagePipelineErrorDomain);
}

TEST_F(ImagePipelineTest, aLoadFromARealServerReachesTheView) {
    test::LoopbackServer server;
    const std::string png = pngBytes(6, 3);
    server.server().Get("/avatar.png", [&png](const httplib::Request&, httplib::Response& res) {
        res.set_content(png, "image/png");
    });
    server.server().Get("/missing.png",
                        [](const httplib::Request&, httplib::Response& res) { res.status = 404; });
    server.start();
    auto client = std::make_shared<HttpClient>();
    client->setPolicy(HttpPolicy{true});
    auto real = std::make_shared<ImagePipeline>(
        ImagePipeline::Configuration{std::make_shared<HttpImageFetcher>(client), {}, 1u << 20});

    real->load(server.baseUrl() + "/avatar.png", options, view, nullptr, record());
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder"}));
    ASSERT_TRUE(clock.runUntil([&] { return !results.empty(); }));
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "loaded"}));
    EXPECT_EQ(view->image()->pixelWidth(), 6);

    real->load(server.baseUrl() + "/missing.png", options, view, nullptr, record());
    ASSERT_TRUE(clock.runUntil([&] { return results.size() == 2; }));
    EXPECT_EQ(view->shown.back(), "failure");
    EXPECT_EQ(results.back(), "error");
}

TEST_F(ImagePipelineTest, loadsOfOneImageShareOneFetchAndOneDecoding) {
    auto second = UIView::make<RecordingImageView>();
    auto third = UIView::make<RecordingImageView>();
    pipeline->load("https://img.example/shared.png", options, view, nullptr, record());
    pipeline->load("https://img.example/shared.png", options, second, nullptr, record());
    pipeline->load("https://img.example/other.png", options, third, nullptr, record());
    ASSERT_EQ(fetcher->count(), 2u);
    EXPECT_EQ(fetcher->request(1).url, "https://img.example/other.png");
    fetcher->succeed(0, pngBytes(6, 4));
    clock.runUntilIdle();
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "loaded"}));
    EXPECT_EQ(second->shown, (std::vector<std::string>{"placeholder", "loaded"}));
    EXPECT_EQ(view->image(), second->image());  // one decoded image, not two
    EXPECT_EQ(results, (std::vector<std::string>{"ok", "ok"}));
    EXPECT_EQ(third->shown, (std::vector<std::string>{"placeholder"}));
}

TEST_F(ImagePipelineTest, aSharedFetchIsCancelledOnlyWhenEveryLoadIsGone) {
    auto second = UIView::make<RecordingImageView>();
    pipeline->load("https://img.example/s.png", options, view, nullptr, record());
    pipeline->load("https://img.example/s.png", options, second, nullptr, record());
    pipeline->cancelRequest(*view);
    EXPECT_FALSE(fetcher->isCancelled(0));
    fetcher->succeed(0, pngBytes(2, 2));
    clock.runUntilIdle();
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder"}));
    EXPECT_EQ(second->shown, (std::vector<std::string>{"placeholder", "loaded"}));
    EXPECT_EQ(results, (std::vector<std::string>{"ok"}));

    pipeline->load("https://img.example/t.png", options, view, nullptr, record());
    pipeline->load("https://img.example/t.png", options, second, nullptr, record());
    ASSERT_EQ(fetcher->count(), 2u);
    pipeline->cancelRequest(*view);
    pipeline->cancelRequest(*second);
    // Kept a while for a view that asks again, then cancelled.
    clock.advance(ImagePipeline::kKeptWithoutViews / 2);
    EXPECT_FALSE(fetcher->isCancelled(1));
    clock.advance(ImagePipeline::kKeptWithoutViews / 2);
    EXPECT_TRUE(fetcher->isCancelled(1));
    // A load after every other left starts a fetch of its own.
    pipeline->load("https://img.example/t.png", options, view, nullptr, record());
    EXPECT_EQ(fetcher->count(), 3u);
}

// A row set up anew (a list reloaded) asks its view again for the picture it is loading: the
// new load takes over the download under way instead of starting another.
TEST_F(ImagePipelineTest, aViewAskedAgainForThePictureItLoadsKeepsItsDownload) {
    pipeline->load("https://img.example/again.png", options, view, nullptr, record());
    pipeline->load("https://img.example/again.png", options, view, nullptr, record());
    clock.advance(ImagePipeline::kKeptWithoutViews * 2);
    ASSERT_EQ(fetcher->count(), 1u);
    EXPECT_FALSE(fetcher->isCancelled(0));
    fetcher->succeed(0, pngBytes(3, 3));
    clock.runUntilIdle();
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "placeholder", "loaded"}));
    EXPECT_EQ(results, (std::vector<std::string>{"ok"}));
}

TEST_F(ImagePipelineTest, theMainLoopKeepsTurningWhileAnImageDecodes) {
    auto decoding = std::make_shared<ManualQueue>("decoding");
    auto offLoop =
        std::make_shared<ImagePipeline>(ImagePipeline::Configuration{fetcher, {}, 64u << 20, decoding});
    offLoop->load("https://img.example/big.png", options, view, nullptr, record());
    fetcher->succeed(0, test::solidPng(2'000, 1'500));
    int ticks = 0;
    std::function<void()> tick = [&] {
        ++ticks;
        postAfter(0.1, tick);
    };
    postAfter(0.1, tick);
    clock.advance(1);
    // The frames went on while the decoding waits for its worker.
    EXPECT_EQ(ticks, 10);
    EXPECT_EQ(decoding->pending(), 1u);
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder"}));
    std::thread worker([&] { decoding->drain(); });
    EXPECT_TRUE(clock.runUntil([&] { return !results.empty(); }));
    worker.join();
    EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "loaded"}));
    EXPECT_EQ(results, (std::vector<std::string>{"ok"}));
    clock.advance(0.1);
    EXPECT_EQ(ticks, 11);
}

TEST_F(ImagePipelineTest, aPictureLargerThanTheScreenIsDecodedNearTheScreensSize) {
    UIScreen::main().setBounds(Rect(0, 0, 375, 667));
    UIScreen::main().setScale(2);  // at most 1334 pixels on a side are ever shown
    pipeline->load("https://img.example/wide.png", options, view, nullptr, record());
    fetcher->succeed(0, test::solidPng(4'000, 100));
    clock.runUntilIdle();
    ASSERT_EQ(results, (std::vector<std::string>{"ok"}));
    // Halved: the largest whole factor that still leaves the screen's width.
    EXPECT_EQ(view->image()->pixelWidth(), 2'000);
    EXPECT_EQ(view->image()->pixelHeight(), 50);
}

// A real server on 127.0.0.1 serving the pictures of `files` by path, and a pipeline that
// fetches from it through the real fetcher and HTTP client.
class ServedImagesTest : public ImagePipelineTest {
protected:
    void serve(std::vector<std::pair<std::string, std::string>> files) {
        m_files = std::move(files);
        for (const auto& [path, bytes] : m_files) {
            server.server().Get(path, [&body = bytes](const httplib::Request&, httplib::Response& res) {
                res.set_content(body, "application/octet-stream");
            });
        }
        server.start();
    }
    std::shared_ptr<ImagePipeline> pipelineWith(ImageDecodeLimits limits = {}) {
        auto client = std::make_shared<HttpClient>();
        client->setPolicy(HttpPolicy{true});
        return std::make_shared<ImagePipeline>(
            ImagePipeline::Configuration{std::make_shared<HttpImageFetcher>(client), limits, 64u << 20});
    }
    // Loads `path` into the view, as an avatar of `shown` pixels when given, and waits for the end.
    void loadInto(ImagePipeline& into, const std::string& path, std::optional<Size> shown = std::nullopt) {
        HttpRequest get;
        get.url = server.baseUrl() + path;
        const ImageRequest request =
            shown ? ImageRequest(get, *shown, UIViewContentMode::scaleAspectFill, false) : ImageRequest(get);
        results.clear();
        view->shown.clear();
        into.load(request, options, view, nullptr, record());
        ASSERT_TRUE(clock.runUntil([&] { return !results.empty(); })) << path;
        clock.runUntilIdle();
    }

private:
    // Before the server, which answers from it on its own thread until it stops.
    std::vector<std::pair<std::string, std::string>> m_files;

protected:
    test::LoopbackServer server;
};

TEST_F(ServedImagesTest, everyPictureWithinTheLimitsShowsNearTheSizeShown) {
    UIScreen::main().setBounds(Rect(0, 0, 375, 667));
    UIScreen::main().setScale(2);
    // 36 × 40 points at scale 2, as the bubbles' avatars are.
    const Size avatar{72, 80};
    serve({{"/square.png", test::solidPng(6'000, 6'000)},
           {"/deep.png", test::solidPng(6'000, 6'000, {200, 40, 10, 255}, false, 16)},
           // 17.6 MB: above the HTTP client's general bound of 16 MB, within the pixel limit.
           {"/detailed.png", test::uncompressedGreyPng(4'200, 4'200)},
           {"/frames.gif", test::gifWithFrames(5'000, 5'000, 5'000, 5'000, 50)},
           {"/small-frames.gif", test::gifWithFrames(3'000, 3'000, 3'000, 3'000, 2)}});
    auto real = pipelineWith();
    struct Case {
        const char* path;
        std::optional<Size> shown;
        int width, height;
    };
    const std::vector<Case> cases = {
        {"/square.png", avatar, 80, 80},
        {"/deep.png", avatar, 80, 80},
        {"/detailed.png", avatar, 80, 80},
        {"/frames.gif", avatar, 80, 80},
        // Without a size shown: by a whole factor to no less than the screen's 1334 pixels.
        {"/square.png", std::nullopt, 1'500, 1'500},
        {"/small-frames.gif", std::nullopt, 1'500, 1'500},
    };
    for (const auto& c : cases) {
        loadInto(*real, c.path, c.shown);
        EXPECT_EQ(results, (std::vector<std::string>{"ok"})) << c.path;
        EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "loaded"})) << c.path;
        ASSERT_TRUE(view->image()) << c.path;
        EXPECT_EQ(view->image()->pixelWidth(), c.width) << c.path;
        EXPECT_EQ(view->image()->pixelHeight(), c.height) << c.path;
    }
}

// A JPEG of print inks, in each form print and photo tools write, comes from its server and
// shows in the colours its inks make, at its size and as an avatar.
TEST_F(ServedImagesTest, aJpegOfPrintInksShowsInItsColours) {
    UIScreen::main().setBounds(Rect(0, 0, 375, 667));
    UIScreen::main().setScale(2);
    // Cyan on the left half, magenta and yellow (red) on the right.
    const auto inks = [](int x, int) {
        return x < 64 ? test::Inks{255, 0, 0, 0} : test::Inks{0, 255, 255, 0};
    };
    serve({{"/adobe-cmyk.jpg", test::inkJpeg(128, 64, test::InkJpegForm::adobeCmyk, inks)},
           {"/plain-cmyk.jpg", test::inkJpeg(128, 64, test::InkJpegForm::plainCmyk, inks)},
           {"/adobe-ycck.jpg", test::inkJpeg(128, 64, test::InkJpegForm::adobeYcck, inks, true)}});
    auto real = pipelineWith();
    for (const char* path : {"/adobe-cmyk.jpg", "/plain-cmyk.jpg", "/adobe-ycck.jpg"}) {
        for (const std::optional<Size> shown : {std::optional<Size>(), std::optional<Size>(Size{32, 16})}) {
            SCOPED_TRACE(std::string(path) + (shown ? " as an avatar" : ""));
            loadInto(*real, path, shown);
            EXPECT_EQ(results, (std::vector<std::string>{"ok"}));
            EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "loaded"}));
            ASSERT_TRUE(view->image());
            const int width = view->image()->pixelWidth();
            const int height = view->image()->pixelHeight();
            EXPECT_EQ(width, shown ? 32 : 128);
            EXPECT_EQ(height, shown ? 16 : 64);
            const std::uint8_t* cyan = view->image()->pixels()->pixel(width / 4, height / 2);
            const std::uint8_t* red = view->image()->pixels()->pixel(width * 3 / 4, height / 2);
            EXPECT_EQ((std::vector<int>{cyan[0] / 8, cyan[1] / 8, cyan[2] / 8, cyan[3]}),
                      (std::vector<int>{0, 31, 31, 255}));
            EXPECT_EQ((std::vector<int>{red[0] / 8, red[1] / 8, red[2] / 8, red[3]}),
                      (std::vector<int>{31, 0, 0, 255}));
        }
    }
}

TEST_F(ServedImagesTest, aPictureThatFailsShowsTheFailureImageAndLogsOneLineWithItsAddressAndWhy) {
    auto sink = std::make_shared<CaptureLogSink>();
    Logger::shared().setSinks({sink});
    Logger::shared().setGate([] { return true; });
    ImageDecodeLimits limits;
    limits.maxPixels = 250'000;  // downloads up to 2 MB
    serve({{"/wide.png", test::solidPng(1'000, 251)},
           {"/bulky.png", test::uncompressedGreyPng(1'500, 1'500)},
           {"/page.png", "<html>not a picture</html>"}});
    auto strict = pipelineWith(limits);
    struct Case {
        const char* path;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"/wide.png", "above the decoding limit"},
        {"/bulky.png", "larger than allowed"},
        {"/page.png", "not a PNG, JPEG or GIF"},
        {"/missing.png", "404"},
    };
    for (const auto& c : cases) {
        sink->clear();
        loadInto(*strict, c.path);
        EXPECT_EQ(results, (std::vector<std::string>{"error"})) << c.path;
        EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "failure"})) << c.path;
        const auto entries = sink->entries();
        ASSERT_EQ(entries.size(), 1u) << c.path;
        EXPECT_EQ(entries[0].level, LogLevel::Warning);
        const std::string line = entries[0].message + " " + entries[0].error->localizedDescription;
        EXPECT_NE(line.find(server.baseUrl() + c.path), std::string::npos) << line;
        EXPECT_NE(line.find(c.reason), std::string::npos) << line;
        // Loaded again (a list sets its rows up anew), it fails the same way without a new line.
        loadInto(*strict, c.path);
        EXPECT_EQ(view->shown, (std::vector<std::string>{"placeholder", "failure"})) << c.path;
        EXPECT_EQ(sink->entries().size(), 1u) << c.path;
    }
    // Under the default pixel limit the same download shows, and nothing is logged.
    sink->clear();
    loadInto(*pipelineWith(), "/bulky.png");
    EXPECT_EQ(results, (std::vector<std::string>{"ok"}));
    EXPECT_TRUE(sink->entries().empty());
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// Pictures of up to 1024 × 1024 pixels download up to 5 MB each (4 bytes a pixel and a
// megabyte more): a budget of 16 MB lets three downloads run at once.
ImageDecodeLimits megapixelLimits() {
    ImageDecodeLimits limits;
    limits.maxPixels = 1u << 20;
    return limits;
}
constexpr std::size_t kDownloadBound = (4u << 20) + (1u << 20);
constexpr std::size_t kBudget = 16u << 20;

class ImageBudgetTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<FakeImageFetcher> fetcher = std::make_shared<FakeImageFetcher>();
    std::shared_ptr<ImagePipeline> pipeline = std::make_shared<ImagePipeline>(
        ImagePipeline::Configuration{fetcher, megapixelLimits(), 64u << 20, nullptr, kBudget});
    std::vector<std::shared_ptr<RecordingImageView>> views;
    ImageLoadingOptions options;

    // The pipeline over the fake fetcher, decoding on a queue the test runs by hand.
    std::shared_ptr<ManualQueue> decodeByHand() {
        auto decoding = std::make_shared<ManualQueue>("decoding");
        pipeline = std::make_shared<ImagePipeline>(
            ImagePipeline::Configuration{fetcher, megapixelLimits(), 64u << 20, decoding, kBudget});
        return decoding;
    }

    void loadInto(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            views.push_back(UIView::make<RecordingImageView>());
            // Each from a host of its own: the downloads to one host are bounded apart.
            const std::string n = std::to_string(views.size());
            pipeline->load("https://img" + n + ".example/" + n + ".png", options, views.back());
        }
    }

    // The pipeline over a real HTTP client that may reach servers on 127.0.0.1, under `budget`,
    // decoding on `decoding` when given.
    std::shared_ptr<HttpClient> pipelineOverLoopback(std::size_t budget,
                                                     std::shared_ptr<QueueExecutor> decoding = nullptr) {
        auto client = std::make_shared<HttpClient>();
        client->setPolicy(HttpPolicy{true});
        pipeline = std::make_shared<ImagePipeline>(
            ImagePipeline::Configuration{std::make_shared<HttpImageFetcher>(client), megapixelLimits(),
                                         64u << 20, std::move(decoding), budget});
        return client;
    }

    // `done`, noting on the way the most bytes the pipeline held (in mostHeld).
    std::function<bool()> watched(std::function<bool()> done) {
        return [this, done = std::move(done)] {
            mostHeld = std::max(mostHeld, pipeline->bytesHeld());
            return done();
        };
    }
    std::size_t mostHeld = 0;
};

// A download counts nothing until its answer comes. It then counts the length its answer
// announced, or the bytes that arrived when it announced none, and, once its first bytes give
// the picture's size, the pixels its decoding will hold; once in, its bytes and those pixels
// until the decoding ends.
TEST_F(ImageBudgetTest, aDownloadCountsWhatArrivedThenItsPixelsWhileItDecodes) {
    const auto decoding = decodeByHand();
    loadInto(2);
    ASSERT_EQ(fetcher->count(), 2u);
    EXPECT_EQ(pipeline->bytesHeld(), 0u);

    const std::string png = test::solidPng(300, 200);
    const std::size_t pngPixels = 300 * 200 * 4;
    ASSERT_TRUE(fetcher->arrive(0, png.substr(0, 8), png.size()));
    EXPECT_EQ(pipeline->bytesHeld(), png.size());
    ASSERT_TRUE(fetcher->arrive(0, png.substr(8), png.size()));
    EXPECT_EQ(pipeline->bytesHeld(), png.size() + pngPixels);

    const std::string gif = test::gifWithFrames(100, 50, 10, 10, 1);
    const std::size_t gifPixels = 100 * 50 * 4;
    ASSERT_TRUE(fetcher->arrive(1, gif.substr(0, 5)));
    EXPECT_EQ(pipeline->bytesHeld(), png.size() + pngPixels + 5);
    ASSERT_TRUE(fetcher->arrive(1, gif.substr(5, 20)));
    EXPECT_EQ(pipeline->bytesHeld(), png.size() + pngPixels + 25 + gifPixels);

    fetcher->succeed(0, png);
    clock.runUntilIdle();
    EXPECT_EQ(pipeline->bytesHeld(), png.size() + pngPixels + 25 + gifPixels);
    decoding->drain();
    clock.runUntilIdle();
    ASSERT_TRUE(views[0]->image());
    EXPECT_EQ(pipeline->bytesHeld(), 25 + gifPixels);

    fetcher->succeed(1, gif);
    clock.runUntilIdle();
    // The GIF's image carries a copy of its bytes.
    EXPECT_EQ(pipeline->bytesHeld(), 2 * gif.size() + gifPixels);
    decoding->drain();
    clock.runUntilIdle();
    ASSERT_TRUE(views[1]->image());
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
}

// A JPEG of print inks counts its pixels once its header is in, as any JPEG does, and shows.
TEST_F(ImageBudgetTest, aJpegOfPrintInksCountsItsPixelsWhileItDecodes) {
    const auto decoding = decodeByHand();
    loadInto(1);
    ASSERT_EQ(fetcher->count(), 1u);
    const std::string jpeg = test::inkJpeg(300, 200, test::InkJpegForm::adobeYcck, [](int, int) {
        return test::Inks{0, 200, 200, 0};
    });
    ASSERT_TRUE(fetcher->arrive(0, jpeg, jpeg.size()));
    EXPECT_EQ(pipeline->bytesHeld(), jpeg.size() + 300 * 200 * 4);
    fetcher->succeed(0, jpeg);
    clock.runUntilIdle();
    decoding->drain();
    clock.runUntilIdle();
    ASSERT_TRUE(views[0]->image());
    EXPECT_EQ(views[0]->image()->pixelWidth(), 300);
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
}

// Every load starts at once. A download whose bytes would pass the budget is held, a small one
// goes past it, and the held go on as room is made: a load given up, a failure, a decoding that
// ends.
TEST_F(ImageBudgetTest, downloadsThatWouldPassTheBudgetAreHeldUntilRoomIsMade) {
    loadInto(5);
    ASSERT_EQ(fetcher->count(), 5u);
    const std::string large = test::uncompressedGreyPng(1000, 1000);  // about 1 MB
    const std::string first = large.substr(0, 16u << 10);
    const std::size_t share = large.size() + 1000 * 1000 * 4;
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(fetcher->arrive(i, first, large.size()), i < 3) << i;
    }
    EXPECT_EQ(pipeline->loadsWaiting(), 1u);
    EXPECT_EQ(pipeline->bytesHeld(), 3 * share);

    // An avatar is not held up by the large pictures.
    const std::string avatar = test::solidPng(72, 80);
    ASSERT_TRUE(fetcher->arrive(4, avatar, avatar.size()));
    fetcher->succeed(4, avatar);
    clock.runUntilIdle();
    ASSERT_TRUE(views[4]->image());
    EXPECT_EQ(pipeline->loadsWaiting(), 1u);
    EXPECT_EQ(pipeline->bytesHeld(), 3 * share);

    // A load given up counts while it is kept for a view that asks again, then hands its share
    // back: its download is cancelled, and the one held goes on with the same bytes.
    pipeline->cancelRequest(*views[1]);
    clock.advance(ImagePipeline::kKeptWithoutViews / 2);
    EXPECT_FALSE(fetcher->isCancelled(1));
    EXPECT_EQ(fetcher->resumes(3), 0);
    clock.advance(ImagePipeline::kKeptWithoutViews / 2);
    EXPECT_TRUE(fetcher->isCancelled(1));
    EXPECT_EQ(fetcher->resumes(3), 1);
    EXPECT_EQ(pipeline->loadsWaiting(), 0u);
    ASSERT_TRUE(fetcher->arrive(3, first, large.size()));
    EXPECT_EQ(pipeline->bytesHeld(), 3 * share);

    // A failure and the decodings that end hand their shares back; at the end nothing is held.
    fetcher->fail(0, Error{"test", 1, "gone"});
    fetcher->succeed(2, large);
    fetcher->succeed(3, large);
    clock.runUntilIdle();
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    EXPECT_TRUE(views[2]->image());
    EXPECT_TRUE(views[3]->image());
}

// Eight pictures of 150 MB under the default limits and budget: those whose bytes and pixels
// would pass the budget are held, the others go on as rows are given up, and the bytes held
// never pass the budget; once every row is given up, nothing is held.
TEST_F(ImageBudgetTest, eightPicturesOf150MBStayWithinTheDefaultBudget) {
    pipeline = std::make_shared<ImagePipeline>(ImagePipeline::Configuration{fetcher});
    const std::size_t budget = ImagePipeline::Configuration{}.byteBudget;
    constexpr std::uint64_t kLength = 150'000'000;
    const std::string header = test::solidPng(2'000, 2'000).substr(0, 64);
    const std::size_t share = kLength + 2'000 * 2'000 * 4;
    loadInto(8);
    ASSERT_EQ(fetcher->count(), 8u);
    std::vector<bool> taken(8);
    for (std::size_t i = 0; i < 8; ++i) {
        taken[i] = fetcher->arrive(i, header, kLength);
    }
    const auto running = static_cast<std::size_t>(std::count(taken.begin(), taken.end(), true));
    EXPECT_EQ(running, budget / share);
    EXPECT_EQ(pipeline->bytesHeld(), running * share);
    EXPECT_EQ(pipeline->loadsWaiting(), 8 - running);

    // Rows given up one by one, the running first: each held download goes on in its turn.
    for (std::size_t i = 0; i < 8; ++i) {
        pipeline->cancelRequest(*views[i]);
        clock.advance(ImagePipeline::kKeptWithoutViews);
        EXPECT_TRUE(fetcher->isCancelled(i)) << i;
        for (std::size_t next = i + 1; next < 8; ++next) {
            if (!taken[next] && fetcher->resumes(next) > 0) {
                taken[next] = fetcher->arrive(next, header, kLength);
                EXPECT_TRUE(taken[next]) << next;
            }
        }
        EXPECT_LE(pipeline->bytesHeld(), budget) << i;
        EXPECT_EQ(pipeline->bytesHeld(), std::min<std::size_t>(running, 7 - i) * share) << i;
    }
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    EXPECT_EQ(pipeline->loadsWaiting(), 0u);
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// A server of large pictures that come slowly: each answer sends its first 64 KB, then holds
// the rest until the test lets it go on. It counts the answers under way, the most at once, and
// the answers whose connection the client closed while they were held.
class SlowPictureServer {
public:
    explicit SlowPictureServer(std::string picture) : m_picture(std::move(picture)) {
        // A write to a connection the client closed fails instead of ending the process.
        m_previousPipeHandler = ::signal(SIGPIPE, SIG_IGN);
        server.server().Get(R"(/slow/(\d+)\.png)", [this](const httplib::Request& request,
                                                          httplib::Response& res) {
            const std::string path = request.path;
            {
                std::lock_guard lock(m_mutex);
                m_requested.push_back(path);
                m_underWay.insert(path);
                countAtOnce();
            }
            wakeMainLoop();
            res.set_content_provider(
                m_picture.size(), "image/png",
                [this](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                    std::size_t n = std::min(length, kFirst - std::min(offset, kFirst));
                    if (n == 0) {
                        // Held: a byte at a time, until let go. A write fails once the client
                        // has closed the connection.
                        std::unique_lock lock(m_mutex);
                        m_changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_letGo; });
                        n = m_letGo ? length : 1;
                    }
                    if (!sink.write(m_picture.data() + offset, n)) {
                        {
                            std::lock_guard lock(m_mutex);
                            ++m_closedByClient;
                        }
                        wakeMainLoop();
                        return false;
                    }
                    return true;
                },
                [this, path](bool) {
                    {
                        std::lock_guard lock(m_mutex);
                        m_underWay.erase(path);
                    }
                    wakeMainLoop();
                });
        });
        server.start();
    }
    ~SlowPictureServer() {
        letGo();
        server.stop();
        ::signal(SIGPIPE, m_previousPipeHandler);
    }

    void letGo() {
        {
            std::lock_guard lock(m_mutex);
            m_letGo = true;
        }
        m_changed.notify_all();
    }
    // The paths asked for, in order: recorded as each request arrives, before the main loop is
    // woken, where the loopback server records a request only once its handler has returned.
    std::vector<std::string> requested() const {
        std::lock_guard lock(m_mutex);
        return m_requested;
    }
    int underWay() const {
        std::lock_guard lock(m_mutex);
        return static_cast<int>(m_underWay.size());
    }
    // The client gave up picture `n`: its answer no longer counts among those under way at once,
    // though the server finds its connection closed only at its next write.
    void givenUp(int n) {
        std::lock_guard lock(m_mutex);
        m_givenUp.insert("/slow/" + std::to_string(n) + ".png");
    }
    int mostAtOnce() const {
        std::lock_guard lock(m_mutex);
        return m_mostAtOnce;
    }
    int closedByClient() const {
        std::lock_guard lock(m_mutex);
        return m_closedByClient;
    }
    std::string url(int n) const { return server.baseUrl() + "/slow/" + std::to_string(n) + ".png"; }

private:
    // The test waits on the main loop, which looks at what it waits for after each turn.
    static void wakeMainLoop() {
        MainLoop::shared().post([] {});
    }

    void countAtOnce() {
        const auto counted =
            std::count_if(m_underWay.begin(), m_underWay.end(),
                          [this](const std::string& path) { return !m_givenUp.contains(path); });
        m_mostAtOnce = std::max(m_mostAtOnce, static_cast<int>(counted));
    }

    static constexpr std::size_t kFirst = 64u << 10;
    // Before the server, which answers from them on its own threads until it stops.
    std::string m_picture;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_letGo = false;
    std::vector<std::string> m_requested;
    std::set<std::string> m_underWay;
    std::set<std::string> m_givenUp;
    int m_mostAtOnce = 0;
    int m_closedByClient = 0;
    void (*m_previousPipeHandler)(int) = nullptr;

public:
    test::LoopbackServer server;
};

// Many large pictures from a slow server: six transfers to the one host start once a look has
// seen the link carry their first bytes, those whose pictures would pass the budget are held, the rows given
// up while their pictures come close their connections at once and let the next ones go on, the bytes held
// never pass the budget, and every picture still wanted shows.
TEST_F(ImageBudgetTest, manyLargeSlowPicturesDownloadWithinTheBudget) {
    SlowPictureServer slow(test::uncompressedGreyPng(1000, 1000));  // about 1 MB, 4 MB of pixels
    auto client = pipelineOverLoopback(kBudget);
    std::vector<std::string> results(8);
    for (int i = 0; i < 8; ++i) {
        views.push_back(UIView::make<RecordingImageView>());
        pipeline->load(slow.url(i), options, views.back(), nullptr, [&results, i](Result<ImageResponse> r) {
            results[i] = r ? "ok" : r.error().localizedDescription;
        });
    }
    ASSERT_TRUE(test::looksUntil(clock, watched([&] { return pipeline->loadsWaiting() == 3; }), 2));
    EXPECT_EQ(slow.requested().size(), HttpClient::kMostTransfersToAHost);

    // Two rows scrolled away: their transfers end, and the two still queued start.
    pipeline->cancelRequest(*views[0]);
    pipeline->cancelRequest(*views[2]);
    clock.advance(ImagePipeline::kKeptWithoutViews);
    ASSERT_TRUE(clock.runUntil(watched([&] { return slow.closedByClient() == 2; })));
    ASSERT_TRUE(clock.runUntil(watched([&] { return slow.requested().size() == 8; })));
    ASSERT_TRUE(clock.runUntil(watched([&] { return pipeline->loadsWaiting() == 3; })));

    slow.letGo();
    ASSERT_TRUE(
        clock.runUntil(watched([&] { return std::count(results.begin(), results.end(), "ok") == 6; }), 30));
    clock.runUntilIdle();
    EXPECT_EQ(results[0], "");
    EXPECT_EQ(results[2], "");
    EXPECT_LE(mostHeld, kBudget);
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    for (int i : {1, 3, 4, 5, 6, 7}) {
        ASSERT_TRUE(views[static_cast<std::size_t>(i)]->image()) << i;
        EXPECT_EQ(views[static_cast<std::size_t>(i)]->image()->pixelWidth(), 1000) << i;
    }
    // The client closes the connections it keeps open before the server stops, which would
    // otherwise wait for them.
    pipeline.reset();
    client.reset();
}

// Ten avatars from ten hosts, of which the first three never answer: the seven others show as
// soon as their own servers answer, once the looks that see the first ones silent let them take
// the link, under the pipeline's default limits and budget.
TEST_F(ImageBudgetTest, picturesShowAsSoonAsTheirOwnHostAnswersWhileOtherHostsNeverDo) {
    const std::string avatar = test::solidPng(72, 80);
    // Servers that never answer: the system takes their connections in, and nobody reads them.
    std::vector<std::unique_ptr<test::LoopbackListener>> silent;
    std::vector<std::unique_ptr<test::LoopbackServer>> answering;
    std::vector<std::string> urls;
    for (int i = 0; i < 3; ++i) {
        silent.push_back(std::make_unique<test::LoopbackListener>());
        urls.push_back(silent.back()->url("/avatar.png"));
    }
    for (int i = 0; i < 7; ++i) {
        answering.push_back(std::make_unique<test::LoopbackServer>());
        answering.back()->server().Get("/avatar.png",
                                       [&avatar](const httplib::Request&, httplib::Response& res) {
                                           res.set_content(avatar, "image/png");
                                       });
        answering.back()->start();
        urls.push_back(answering.back()->baseUrl() + "/avatar.png");
    }
    auto client = std::make_shared<HttpClient>();
    client->setPolicy(HttpPolicy{true});
    ImagePipeline::Configuration configuration;
    configuration.fetcher = std::make_shared<HttpImageFetcher>(client);
    pipeline = std::make_shared<ImagePipeline>(configuration);
    std::vector<std::string> results(urls.size());
    for (std::size_t i = 0; i < urls.size(); ++i) {
        views.push_back(UIView::make<RecordingImageView>());
        pipeline->load(urls[i], options, views.back(), nullptr,
                       [&results, i](Result<ImageResponse> r) { results[i] = r ? "ok" : "error"; });
    }
    ASSERT_TRUE(test::looksUntil(
        clock, [&] { return std::count(results.begin(), results.end(), "ok") == 7; }, 2));
    for (std::size_t i = 0; i < urls.size(); ++i) {
        EXPECT_EQ(results[i], i < 3 ? "" : "ok") << urls[i];
        EXPECT_EQ(views[i]->image().has_value(), i >= 3) << urls[i];
    }
    // The silent hosts' transfers hold nothing of the budget.
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    EXPECT_EQ(pipeline->loadsWaiting(), 0u);
    pipeline.reset();
    client.reset();
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// A picture that fails says why in a default run, where the framework's logs are off: it shows
// no picture, or only the failure image, and nothing else would say.
TEST_F(ImagePipelineTest, aFailureIsLoggedWhileTheFrameworksLogsAreOff) {
    auto sink = std::make_shared<CaptureLogSink>();
    Logger::shared().setSinks({sink});
    Logger::shared().setGate({});
    ASSERT_FALSE(Logger::shared().gateOpen());
    pipeline->load("https://img.example/broken.png", options, view, nullptr, record());
    fetcher->succeed(0, "not a picture");
    clock.runUntilIdle();
    ASSERT_EQ(results, (std::vector<std::string>{"error"}));
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Warning);
    EXPECT_EQ(entries[0].message, "The image at https://img.example/broken.png did not load");
    ASSERT_TRUE(entries[0].error);
    EXPECT_NE(entries[0].error->localizedDescription.find("not a PNG, JPEG or GIF"), std::string::npos);
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// Loads from a slow server of large pictures through the real fetcher, decoded on a queue the
// test drains, so that it sees each decoding.
class KeptLoadTest : public test::VirtualClockTest {
protected:
    SlowPictureServer slow{test::uncompressedGreyPng(1000, 1000)};  // about 1 MB
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
    std::shared_ptr<ManualQueue> decoding = std::make_shared<ManualQueue>("decoding");
    std::shared_ptr<ImagePipeline> pipeline;
    ImageLoadingOptions options;

    void makePipeline(std::size_t budget = 512u << 20) {
        client->setPolicy(HttpPolicy{true});
        pipeline = std::make_shared<ImagePipeline>(ImagePipeline::Configuration{
            std::make_shared<HttpImageFetcher>(client), megapixelLimits(), 64u << 20, decoding, budget});
    }
    // Lets the held answers go on and waits for their decoding to be queued.
    void arrive() {
        slow.letGo();
        ASSERT_TRUE(clock.runUntil([&] { return decoding->pending() == 1; }));
    }
    // The client closes the connections it keeps open before the server stops, which would
    // otherwise wait for them.
    void TearDown() override {
        pipeline.reset();
        client.reset();
    }
};

// A picture that moves from one view to another (a typing bubble's avatar to its message's) is
// downloaded and decoded once, whenever its first view goes away: the next view, asking while
// the load is kept, joins its download or its decoding, or finds its picture in the memory cache.
TEST_F(KeptLoadTest, aViewThatAsksWhileTheLoadIsKeptJoinsItsDownloadAndDecoding) {
    // The server holds its answers until the first case lets them go.
    enum class Left { whileDownloading, whileDecoding, andTheDecodingEndedMeanwhile };
    for (const Left left :
         {Left::whileDownloading, Left::whileDecoding, Left::andTheDecodingEndedMeanwhile}) {
        SCOPED_TRACE(static_cast<int>(left));
        makePipeline();
        const std::string url = slow.url(static_cast<int>(left));
        const std::size_t requestsBefore = slow.requested().size();
        auto first = UIView::make<RecordingImageView>();
        auto second = UIView::make<RecordingImageView>();
        pipeline->load(url, options, first);
        ASSERT_TRUE(clock.runUntil([&] { return slow.requested().size() == requestsBefore + 1; }));
        std::size_t decoded = 0;
        if (left != Left::whileDownloading) {
            arrive();
        }
        pipeline->cancelRequest(*first);
        if (left == Left::andTheDecodingEndedMeanwhile) {
            decoded += decoding->drain();
            clock.runUntilIdle();
        }
        clock.advance(ImagePipeline::kKeptWithoutViews * 0.9);
        pipeline->load(url, options, second);
        if (left == Left::whileDownloading) {
            arrive();
        }
        decoded += decoding->drain();
        ASSERT_TRUE(clock.runUntil([&] { return second->image().has_value(); }));
        clock.advance(ImagePipeline::kKeptWithoutViews * 2);

        EXPECT_EQ(decoded, 1u);
        EXPECT_EQ(slow.requested().size(), requestsBefore + 1);
        EXPECT_EQ(slow.closedByClient(), 0);
        EXPECT_TRUE(first->shown.empty());
        EXPECT_EQ(second->shown, (std::vector<std::string>{"loaded"}));
        EXPECT_EQ(second->image()->pixelWidth(), 1000);
        EXPECT_EQ(pipeline->bytesHeld(), 0u);

        // The view after it finds the picture in the memory cache and shows it at once.
        auto third = UIView::make<RecordingImageView>();
        pipeline->load(url, options, third);
        EXPECT_EQ(third->shown, (std::vector<std::string>{"loaded"}));
        EXPECT_EQ(third->image(), second->image());
        clock.runUntilIdle();
        EXPECT_EQ(slow.requested().size(), requestsBefore + 1);
        EXPECT_EQ(decoding->pending(), 0u);
    }
}

// A load nobody asks for again counts against the budget while it is kept, then ends its
// transfer (the server sees the connection closed) and hands its share to the download held.
TEST_F(KeptLoadTest, aLoadNobodyAsksForAgainEndsItsTransferAndHandsItsShareBack) {
    makePipeline(kDownloadBound);
    auto gone = UIView::make<RecordingImageView>();
    auto waiting = UIView::make<RecordingImageView>();
    pipeline->load(slow.url(0), options, gone);
    ASSERT_TRUE(clock.runUntil([&] { return pipeline->bytesHeld() > 0; }));
    const std::size_t share = pipeline->bytesHeld();
    pipeline->load(slow.url(1), options, waiting);
    ASSERT_TRUE(clock.runUntil([&] { return pipeline->loadsWaiting() == 1; }));
    EXPECT_EQ(slow.requested().size(), 2u);

    pipeline->cancelRequest(*gone);
    clock.advance(ImagePipeline::kKeptWithoutViews * 0.9);
    EXPECT_EQ(pipeline->bytesHeld(), share);
    EXPECT_EQ(pipeline->loadsWaiting(), 1u);

    clock.advance(ImagePipeline::kKeptWithoutViews * 0.1);
    ASSERT_TRUE(clock.runUntil([&] { return slow.closedByClient() == 1; }));
    EXPECT_EQ(pipeline->loadsWaiting(), 0u);
    EXPECT_EQ(pipeline->bytesHeld(), share);

    arrive();
    decoding->drain();
    ASSERT_TRUE(clock.runUntil([&] { return waiting->image().has_value(); }));
    EXPECT_TRUE(gone->shown.empty());
    EXPECT_EQ(slow.requested().size(), 2u);
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// A picture is asked for as the server keeps it: a server that encodes it anyway (64 MB of
// zeros in 64 KB of gzip) has its transfer held with the bytes that came, counted as they are,
// and its body arrives as it was sent, which is no picture.
TEST_F(KeptLoadTest, aHeldPictureWhoseServerEncodesItHoldsTheBytesThatCameAsTheyCame) {
    const std::string body = test::gzipped(test::solidPng(8, 8), 64u << 20);
    ASSERT_LT(body.size(), 128u << 10);
    test::LoopbackServer encoding;
    encoding.server().Get("/zeros.png", [&body](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(body, "image/png");
    });
    encoding.start();
    // The slow picture fills the budget: its length announced and its pixels.
    makePipeline(test::uncompressedGreyPng(1000, 1000).size() + 1000 * 1000 * 4);
    auto filling = UIView::make<RecordingImageView>();
    auto encoded = UIView::make<RecordingImageView>();
    pipeline->load(slow.url(0), options, filling);
    ASSERT_TRUE(clock.runUntil([&] { return pipeline->bytesHeld() > 0; }));
    const std::size_t share = pipeline->bytesHeld();
    std::optional<Result<ImageResponse>> result;
    pipeline->load(encoding.baseUrl() + "/zeros.png", options, encoded, nullptr,
                   [&](Result<ImageResponse> r) { result = std::move(r); });
    ASSERT_TRUE(clock.runUntil([&] { return pipeline->loadsWaiting() == 1; }));
    EXPECT_EQ(pipeline->bytesHeld(), share);
    const auto received = encoding.received();
    ASSERT_EQ(received.size(), 1u);
    const auto accepted = received[0].headers.find("Accept-Encoding");
    ASSERT_NE(accepted, received[0].headers.end());
    EXPECT_EQ(accepted->second, "identity");

    // Room made: the held download takes the rest of its bytes, as they came.
    pipeline->cancelRequest(*filling);
    clock.advance(ImagePipeline::kKeptWithoutViews);
    ASSERT_TRUE(clock.runUntil([&] { return decoding->pending() == 1; }));
    EXPECT_EQ(pipeline->bytesHeld(), body.size());
    decoding->drain();
    ASSERT_TRUE(clock.runUntil([&] { return result.has_value(); }));
    ASSERT_FALSE(result->ok());
    EXPECT_NE(result->error().localizedDescription.find("not a PNG, JPEG or GIF"), std::string::npos)
        << result->error().localizedDescription;
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    // The client closes the connection it keeps open before the server stops.
    pipeline.reset();
    client.reset();
}

// Three pairs of downloads whose servers announce large pictures and send a byte now and then
// fill the budget with room they do not fill: an avatar from a server that answers at once
// shows once the first pair's turn ends, a few seconds later, before the large pictures held
// ahead of it, while the bytes held stay within the budget.
TEST_F(ImageBudgetTest, anAvatarShowsWithinATurnWhileServersThatFillTheBudgetTrickle) {
    const std::string large = test::uncompressedGreyPng(1000, 1000);
    const std::size_t share = large.size() + 1000 * 1000 * 4;
    SlowPictureServer trickling(large);
    // Its pixels alone are more than the budget leaves beside the first pair; once their room is
    // taken back, two large ones would fit ahead of it, with their first 64 KB each.
    const std::string avatar = test::solidPng(200, 200);
    const std::size_t budget = 2 * share + (150u << 10);
    test::LoopbackServer good;
    good.server().Get("/avatar.png", [&avatar](const httplib::Request&, httplib::Response& res) {
        res.set_content(avatar, "image/png");
    });
    good.start();
    auto client = pipelineOverLoopback(budget);
    for (int i = 0; i < 6; ++i) {
        views.push_back(UIView::make<RecordingImageView>());
        pipeline->load(trickling.url(i), options, views.back());
    }
    ASSERT_TRUE(test::looksUntil(clock, watched([&] { return pipeline->loadsWaiting() == 4; }), 2));
    EXPECT_EQ(pipeline->bytesHeld(), 2 * share);

    auto shown = UIView::make<RecordingImageView>();
    pipeline->load(good.baseUrl() + "/avatar.png", options, shown);
    ASSERT_TRUE(clock.runUntil(watched([&] { return pipeline->loadsWaiting() == 5; })));
    clock.advance(ImagePipeline::kTurn + ImagePipeline::kWatchEvery);
    ASSERT_TRUE(clock.runUntil(watched([&] { return shown->image().has_value(); })));
    EXPECT_EQ(shown->image()->pixelWidth(), 200);
    EXPECT_LE(mostHeld, budget);
    pipeline.reset();
    client.reset();
}

// One picture whose pixels take more than a quarter of the budget, asked for by views at several
// sizes, some while the others decode: the bytes held never pass the budget at any turn of the
// main loop, and every view shows the picture at its own size.
TEST_F(ImageBudgetTest, onePictureShownAtSeveralSizesCountsItsPixelsWithinTheBudget) {
    const std::string picture = test::solidPng(1000, 1000);
    const std::size_t pixels = 1000 * 1000 * 4;
    const std::size_t budget = 10u << 20;
    ASSERT_GT(pixels, budget / 4);
    std::atomic<int> requests{0};
    test::LoopbackServer server;
    server.server().Get("/photo.png", [&](const httplib::Request&, httplib::Response& res) {
        ++requests;
        res.set_content(picture, "image/png");
    });
    server.start();
    auto decoding = std::make_shared<ManualQueue>("decoding");
    auto client = pipelineOverLoopback(budget, decoding);
    HttpRequest get;
    get.url = server.baseUrl() + "/photo.png";
    // The sides the views ask for: the first ones before the picture is in, the others (one of
    // them a size asked for already) while it decodes.
    const std::vector<int> before{100, 250, 400, 600};
    const std::vector<int> meanwhile{50, 250, 800};
    std::vector<int> sides;
    const auto ask = [&](const std::vector<int>& wave) {
        for (const int side : wave) {
            sides.push_back(side);
            views.push_back(UIView::make<RecordingImageView>());
            pipeline->load(ImageRequest(get, Size(side, side), UIViewContentMode::scaleAspectFit, false),
                           options, views.back());
        }
    };
    ask(before);
    ASSERT_TRUE(clock.runUntil(watched([&] { return pipeline->bytesHeld() > pixels; })));
    ASSERT_TRUE(clock.runUntil(watched([&] { return pipeline->downloadsUnderWay() == 0; })));
    ask(meanwhile);
    const auto everyViewShows = [&] {
        return std::all_of(views.begin(), views.end(),
                           [](const auto& view) { return view->image().has_value(); });
    };
    for (std::size_t step = 0; step < 20 && !everyViewShows(); ++step) {
        decoding->drain();
        ASSERT_TRUE(clock.runUntil(watched([] { return true; })));
    }
    EXPECT_GT(mostHeld, pixels);
    EXPECT_LE(mostHeld, budget);
    ASSERT_TRUE(everyViewShows());
    for (std::size_t i = 0; i < views.size(); ++i) {
        EXPECT_EQ(views[i]->image()->pixelWidth(), sides[i]) << i;
    }
    // One download, shared by every view.
    EXPECT_EQ(requests.load(), 1);
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    pipeline.reset();
    client.reset();
}

// Accepts the connections made to `listeners` within `seconds` (without answering them), and
// returns how many it accepted; their sockets go into `accepted`.
int acceptConnections(const std::vector<std::unique_ptr<test::LoopbackListener>>& listeners,
                      std::vector<int>& accepted, int wanted, double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int count = 0;
    while (count < wanted) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        std::vector<pollfd> fds;
        for (const auto& listener : listeners) {
            fds.push_back({listener->fd(), POLLIN, 0});
        }
        if (::poll(fds.data(), fds.size(), static_cast<int>(left.count())) <= 0) {
            break;
        }
        for (const auto& fd : fds) {
            if (fd.revents & POLLIN) {
                const int connection = ::accept(fd.fd, nullptr, nullptr);
                if (connection >= 0) {
                    accepted.push_back(connection);
                    ++count;
                }
            }
        }
    }
    return count;
}

// Thirty pictures from thirty hosts that take the connection in and never answer, then an avatar
// from one that answers: as the looks see them silent, the link's window opens to the pipeline's
// downloads at once and no more connect, the others wait their turn without a connection, and
// once the silent ones have sent nothing for a few seconds they give their places up and the
// avatar shows.
TEST_F(ImageBudgetTest, atMostTheDownloadsAtOnceConnectAndSilentHostsGiveTheirPlacesUp) {
    constexpr int kSilent = 30;
    const std::size_t most = ImagePipeline::Configuration{}.mostDownloads;
    std::vector<std::unique_ptr<test::LoopbackListener>> silent;
    for (int i = 0; i < kSilent; ++i) {
        silent.push_back(std::make_unique<test::LoopbackListener>());
    }
    const std::string avatar = test::solidPng(72, 80);
    test::LoopbackServer good;
    good.server().Get("/avatar.png", [&avatar](const httplib::Request&, httplib::Response& res) {
        res.set_content(avatar, "image/png");
    });
    good.start();
    auto client = std::make_shared<HttpClient>();
    client->setPolicy(HttpPolicy{true});
    ImagePipeline::Configuration configuration;
    configuration.fetcher = std::make_shared<HttpImageFetcher>(client);
    pipeline = std::make_shared<ImagePipeline>(configuration);
    std::vector<std::string> results(kSilent);
    for (int i = 0; i < kSilent; ++i) {
        views.push_back(UIView::make<RecordingImageView>());
        pipeline->load(silent[static_cast<std::size_t>(i)]->url("/p.png"), options, views.back(), nullptr,
                       [&results, i](Result<ImageResponse> r) {
                           results[static_cast<std::size_t>(i)] = r ? "ok" : r.error().localizedDescription;
                       });
    }
    auto shown = UIView::make<RecordingImageView>();
    pipeline->load(good.baseUrl() + "/avatar.png", options, shown);
    ASSERT_TRUE(test::looksUntil(
        clock, [&] { return pipeline->downloadsUnderWay() == most; }, 4));
    EXPECT_EQ(pipeline->loadsQueued(), kSilent + 1 - most);

    std::vector<int> accepted;
    EXPECT_EQ(acceptConnections(silent, accepted, static_cast<int>(most), 10), static_cast<int>(most));
    // No other connects meanwhile.
    EXPECT_EQ(acceptConnections(silent, accepted, kSilent, 0.2), 0);
    EXPECT_TRUE(good.received().empty());

    // Once they have sent nothing for kStalled seconds, as many as wait give their places up.
    clock.advance(ImagePipeline::kStalled + ImagePipeline::kWatchEvery);
    ASSERT_TRUE(clock.runUntil([&] { return shown->image().has_value(); }));
    const auto failed = std::count_if(results.begin(), results.end(), [](const std::string& r) {
        return r.find("while other pictures waited for their turn") != std::string::npos;
    });
    EXPECT_EQ(static_cast<std::size_t>(failed), kSilent + 1 - most);
    EXPECT_LE(pipeline->downloadsUnderWay(), most);
    EXPECT_EQ(pipeline->loadsQueued(), 0u);
    pipeline.reset();
    client.reset();
    for (const int fd : accepted) {
        ::close(fd);
    }
}

// A picture whose bytes and pixels need more than the whole budget is held, and fails at the
// next look at the downloads with a message that says so, while one that fits goes on.
TEST_F(ImageBudgetTest, aPictureLargerThanTheWholeBudgetFailsSayingSo) {
    pipeline = std::make_shared<ImagePipeline>(
        ImagePipeline::Configuration{fetcher, megapixelLimits(), 64u << 20, nullptr, 1u << 20});
    std::vector<std::string> results(2);
    for (std::size_t i = 0; i < 2; ++i) {
        views.push_back(UIView::make<RecordingImageView>());
        pipeline->load("https://img" + std::to_string(i) + ".example/p.png", options, views.back(), nullptr,
                       [&results, i](Result<ImageResponse> r) {
                           results[i] = r ? "ok" : r.error().localizedDescription;
                       });
    }
    const std::string piece(16u << 10, 'x');
    ASSERT_FALSE(fetcher->arrive(0, piece, 2u << 20));
    const std::string small = test::solidPng(20, 20);
    ASSERT_TRUE(fetcher->arrive(1, small, small.size()));
    EXPECT_EQ(pipeline->bytesHeld(), small.size() + 20 * 20 * 4);
    clock.advance(ImagePipeline::kWatchEvery);
    EXPECT_EQ(results[0], "The picture needs more than the 1 MB that pictures may hold at once.");
    EXPECT_TRUE(fetcher->isCancelled(0));
    fetcher->succeed(1, small);
    clock.runUntilIdle();
    EXPECT_EQ(results[1], "ok");
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
    EXPECT_EQ(pipeline->loadsWaiting(), 0u);
}

// While loads wait for their turn, a download that took less than kStalledBytes in kStalled
// seconds of its stall clock fails, one whose server sends its bytes keeps its place, and one
// held for room is not judged: its clock stands still while the pipeline holds it. Held for a turn
// while a load waits for its place, it gives the place up, and starts again once its room comes.
TEST_F(ImageBudgetTest, aDownloadThatTakesTooLittleGivesItsPlaceToALoadInLine) {
    ImagePipeline::Configuration configuration{fetcher, megapixelLimits(), 64u << 20, nullptr, 1u << 20};
    configuration.mostDownloads = 3;
    pipeline = std::make_shared<ImagePipeline>(configuration);
    std::vector<std::string> results(5);
    for (std::size_t i = 0; i < 5; ++i) {
        views.push_back(UIView::make<RecordingImageView>());
        pipeline->load("https://img.example/" + std::to_string(i) + ".png", options, views.back(), nullptr,
                       [&results, i](Result<ImageResponse> r) { results[i] = r ? "ok" : r.error().domain; });
    }
    ASSERT_EQ(fetcher->count(), 3u);
    EXPECT_EQ(pipeline->loadsQueued(), 2u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_TRUE(fetcher->request(i).identityEncoding) << i;
    }
    // 0 takes its bytes, 1 gets nothing from its server, 2 is held for room.
    const std::string piece(16u << 10, 'x');
    const std::size_t announced = (1u << 20) - (8u << 10);
    ASSERT_TRUE(fetcher->arrive(0, piece));
    ASSERT_FALSE(fetcher->arrive(2, piece, announced));
    // After a turn held, 2 gives its place to 3; 1 fails once its stall clock has run for the
    // stall time, and 4 takes its place; 2's clock never ran.
    for (int second = 0; second <= ImagePipeline::kStalled; ++second) {
        clock.advance(ImagePipeline::kWatchEvery);
        ASSERT_TRUE(fetcher->arrive(0, piece));
        if (second + 1 == static_cast<int>(ImagePipeline::kTurn)) {
            ASSERT_EQ(fetcher->count(), 4u);
            EXPECT_EQ(fetcher->request(3).url, "https://img.example/3.png");
            EXPECT_TRUE(fetcher->isCancelled(2));
            EXPECT_EQ(results[1], "");
        }
    }
    ASSERT_EQ(fetcher->count(), 5u);
    EXPECT_EQ(fetcher->request(4).url, "https://img.example/4.png");
    EXPECT_FALSE(fetcher->isCancelled(0));
    EXPECT_EQ(results, (std::vector<std::string>{"", kImagePipelineErrorDomain, "", "", ""}));
    // 2 waits for room, out of line.
    EXPECT_EQ(pipeline->loadsQueued(), 1u);
    EXPECT_EQ(pipeline->loadsWaiting(), 1u);

    // Room made: 2 is granted all it had asked for, starts again and takes its bytes at once.
    fetcher->succeed(3, test::solidPng(4, 4));
    clock.runUntilIdle();
    EXPECT_EQ(results[3], "ok");
    pipeline->cancelRequest(*views[0]);
    clock.advance(ImagePipeline::kKeptWithoutViews);
    ASSERT_EQ(fetcher->count(), 6u);
    EXPECT_EQ(fetcher->request(5).url, "https://img.example/2.png");
    EXPECT_EQ(pipeline->loadsWaiting(), 0u);
    EXPECT_TRUE(fetcher->arrive(5, piece, announced));
    EXPECT_TRUE(fetcher->arrive(5, std::string(announced - piece.size(), 'x'), announced));
}

// A redirected download's stall clock stands still while its next hop waits for its server's
// turn, however long, and goes on from where it stood once that hop is sent: the hops of one
// download share one stall time, and a load in line gets its place once they took too little in
// it.
TEST_F(ImageBudgetTest, aRedirectedDownloadsStallClockStandsStillWhileItsNextHopWaitsAndThenGoesOn) {
    fetcher->setSendsAtOnce(false);
    ImagePipeline::Configuration configuration{fetcher, megapixelLimits(), 64u << 20, nullptr, 1u << 20};
    configuration.mostDownloads = 1;
    pipeline = std::make_shared<ImagePipeline>(configuration);
    std::vector<std::string> results(2);
    for (std::size_t i = 0; i < 2; ++i) {
        views.push_back(UIView::make<RecordingImageView>());
        pipeline->load("https://img" + std::to_string(i) + ".example/p.png", options, views.back(), nullptr,
                       [&results, i](Result<ImageResponse> r) { results[i] = r ? "ok" : r.error().domain; });
    }
    ASSERT_EQ(fetcher->count(), 1u);
    fetcher->send(0);
    clock.advance(ImagePipeline::kStalled - 2);
    fetcher->redirect(0);
    // The next hop waits for its server's turn, for longer than the stall time.
    clock.advance(3 * ImagePipeline::kStalled);
    EXPECT_EQ(results, (std::vector<std::string>{"", ""}));
    fetcher->send(0);
    clock.advance(1);
    EXPECT_EQ(results, (std::vector<std::string>{"", ""}));
    EXPECT_EQ(fetcher->count(), 1u);
    clock.advance(1);
    EXPECT_EQ(results, (std::vector<std::string>{kImagePipelineErrorDomain, ""}));
    ASSERT_EQ(fetcher->count(), 2u);
    EXPECT_EQ(fetcher->request(1).url, "https://img1.example/p.png");
}

}  // namespace
}  // namespace pf
