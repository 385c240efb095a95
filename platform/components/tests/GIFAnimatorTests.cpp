#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/components/GIFAnimator.hpp"
#include "platform/runtime/ManualQueue.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/ui/core/CALayer.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {
namespace {

// A 2 × 1 GIF of two frames: red for 0.1 s, then blue for 0.2 s.
constexpr char kTwoFramesBytes[] =
    "GIF89a\x02\x00\x01\x00\x80\x00\x00"
    "\xff\x00\x00\x00\x00\xff"
    "!\xf9\x04\x00\x0a\x00\x00\x00"
    ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x04\x0a\x00"
    "!\xf9\x04\x00\x14\x00\x00\x00"
    ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x4c\x0a\x00"
    ";";
const std::string kTwoFrames(kTwoFramesBytes, sizeof(kTwoFramesBytes) - 1);

// The same GIF whose second frame claims to be 60000 × 60000 pixels.
constexpr char kHugeSecondFrameBytes[] =
    "GIF89a\x02\x00\x01\x00\x80\x00\x00"
    "\xff\x00\x00\x00\x00\xff"
    "!\xf9\x04\x00\x0a\x00\x00\x00"
    ",\x00\x00\x00\x00\x02\x00\x01\x00\x00\x02\x02\x04\x0a\x00"
    "!\xf9\x04\x00\x14\x00\x00\x00"
    ",\x00\x00\x00\x00\x60\xea\x60\xea\x00\x02\x02\x4c\x0a\x00"
    ";";
const std::string kHugeSecondFrame(kHugeSecondFrameBytes, sizeof(kHugeSecondFrameBytes) - 1);

Data gifData(const std::string& bytes) {
    return Data(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

// A view that plays GIFs and records the frames it was handed ("red", "blue", "none").
class PlayingView : public UIView, public GIFAnimatable {
public:
    const std::shared_ptr<GIFAnimator>& animator() override {
        if (!m_animator) {
            m_animator = std::make_shared<GIFAnimator>(std::static_pointer_cast<UIView>(shared_from_this()));
        }
        return m_animator;
    }
    void displayGifFrame(const std::optional<UIImage>& frame) override {
        if (!frame) {
            shown.push_back("none");
            return;
        }
        const auto* p = frame->pixels()->pixel(0, 0);
        shown.push_back(p[0] == 255 ? "red" : p[2] == 255 ? "blue" : "other");
    }
    void display(CALayer&) override { animator()->updateImageIfNeeded(); }

    std::vector<std::string> shown;

private:
    std::shared_ptr<GIFAnimator> m_animator;
};

class GIFAnimatorTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<PlayingView> view = UIView::make<PlayingView>();
    using Shown = std::vector<std::string>;
};

TEST_F(GIFAnimatorTest, decodesEveryFrameWithItsDelay) {
    auto frames = decodeGIFFrames(gifData(kTwoFrames));
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames.value().size(), 2u);
    EXPECT_DOUBLE_EQ(frames.value()[0].duration, 0.1);
    EXPECT_DOUBLE_EQ(frames.value()[1].duration, 0.2);
    EXPECT_EQ(frames.value()[1].image.pixelWidth(), 2);
    EXPECT_FALSE(decodeGIFFrames(gifData("GIF89a broken")));
    EXPECT_FALSE(decodeGIFFrames(Data()));
    EXPECT_FALSE(decodeGIFFrames(gifData("\x89PNG")));
    // A frame above the limit ends the decoding before its pixels are read.
    auto cut = decodeGIFFrames(gifData(kHugeSecondFrame));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut.value().size(), 1u);
    // A canvas above the limit is refused before any frame is decoded.
    EXPECT_FALSE(decodeGIFFrames(gifData(kTwoFrames), ImageDecodeLimits{1, 32768}));
}

TEST_F(GIFAnimatorTest, everyFramesOwnPixelsAndTheFrameCountStayWithinTheLimits) {
    struct Case {
        const char* name;
        std::string gif;
        ImageDecodeLimits limits;
        std::size_t frames;
    };
    const Case cases[] = {
        // 100 × 100 frames on a 1 × 1 canvas: their own pixels count, not the canvas's.
        {"large frames, tiny canvas", test::gifWithFrames(1, 1, 100, 100, 10), {25'000}, 2},
        // 1 × 1 frames composed on a 100 × 100 canvas: the composed frames count.
        {"tiny frames, large canvas", test::gifWithFrames(100, 100, 1, 1, 10), {25'000}, 2},
        {"many tiny frames", test::gifWithFrames(1, 1, 1, 1, 50), {40'000'000, 32'768, 10}, 10},
        {"within every limit", test::gifWithFrames(1, 1, 1, 1, 50), {}, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string limitReached;
        auto frames = decodeGIFFrames(gifData(c.gif), c.limits, std::nullopt, &limitReached);
        ASSERT_TRUE(frames);
        EXPECT_EQ(frames.value().size(), c.frames);
        // An animation the limits end says so, with the frames it keeps.
        if (c.frames < 10 || c.limits.maxFrames == 10) {
            EXPECT_NE(limitReached.find("plays its first " + std::to_string(c.frames) + " frames only"),
                      std::string::npos)
                << limitReached;
        } else {
            EXPECT_EQ(limitReached, "");
        }
    }
}

TEST_F(GIFAnimatorTest, aLoadedGifShowsAtOnceAndItsFramesAreKeptNearItsSize) {
    // Three red frames of 400 × 300, loaded for a view of 40 × 30 pixels.
    const std::string gif = test::gifWithFrames(400, 300, 400, 300, 3);
    auto loaded = UIImage::decode(gif, 1, {}, ImageDecodeTarget{{40, 30}, false});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded.value().pixelWidth(), 40);
    EXPECT_EQ(loaded.value().pixelHeight(), 30);
    ASSERT_TRUE(loaded.value().animatedData());

    ASSERT_TRUE(view->animator()->animate(loaded.value(), 0));
    // Before any turn of the loop (the frames are not decoded yet), the loaded picture shows.
    EXPECT_EQ(view->animator()->frameCount(), 0u);
    EXPECT_EQ(view->animator()->activeFrame(), loaded.value());
    clock.advance(0);
    ASSERT_EQ(view->animator()->frameCount(), 3u);
    ASSERT_FALSE(view->shown.empty());
    EXPECT_EQ(view->shown.front(), "red");
    for (int i = 0; i < 3; ++i) {
        const auto frame = view->animator()->activeFrame();
        ASSERT_TRUE(frame);
        EXPECT_NE(frame, loaded.value());
        EXPECT_EQ(frame->pixelWidth(), 40);
        EXPECT_EQ(frame->pixelHeight(), 30);
        clock.advance(0.1);
    }
    view->animator()->reset();
    EXPECT_FALSE(view->animator()->activeFrame());
    EXPECT_EQ(view->shown.back(), "none");

    // An image without GIF data plays nothing and shows nothing.
    EXPECT_FALSE(view->animator()->animate(UIImage(std::make_shared<Bitmap>(2, 2)), 0));
    EXPECT_FALSE(view->animator()->activeFrame());
    EXPECT_FALSE(view->animator()->isAnimating());
}

TEST_F(GIFAnimatorTest, framesDecodedForATargetKeepTheComposedPictureShrunk) {
    // Opaque red frames of 100 × 100 kept at 10 × 10, each pixel the average of its block.
    auto frames = decodeGIFFrames(gifData(test::gifWithFrames(100, 100, 100, 100, 2)), {},
                                  ImageDecodeTarget{{10, 10}, false});
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames.value().size(), 2u);
    for (const auto& frame : frames.value()) {
        EXPECT_EQ(frame.image.pixelWidth(), 10);
        EXPECT_EQ(frame.image.pixelHeight(), 10);
        EXPECT_EQ(frame.image.pixels()->pixel(5, 5)[0], 255);  // red, opaque
        EXPECT_EQ(frame.image.pixels()->pixel(5, 5)[3], 255);
    }
    // A target as large as the canvas keeps it whole.
    auto whole = decodeGIFFrames(gifData(kTwoFrames), {}, ImageDecodeTarget{{2, 1}, false});
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole.value()[1].image.pixelWidth(), 2);
}

// A GIF loaded shrunk by a whole factor plays frames of the size it was loaded at, also when a
// side is odd: the loaded picture's sides were rounded up.
TEST_F(GIFAnimatorTest, framesOfAGifWithOddSidesKeepTheSizeItWasLoadedAt) {
    struct Case {
        int width;
        int height;
        Size shown;
        int framesWidth;
        int framesHeight;
    };
    const Case cases[] = {
        {801, 601, {400, 300}, 401, 301},
        {801, 601, {401, 301}, 801, 601},
        {801, 601, {267, 200}, 267, 201},
        {803, 605, {201, 151}, 201, 152},
        {7, 5, {2, 2}, 3, 2},
        {800, 600, {400, 300}, 400, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " shown at " +
                     std::to_string(c.shown.width));
        const std::string gif = test::gifWithFrames(c.width, c.height, c.width, c.height, 2);
        auto loaded = UIImage::decode(gif, 1, {}, ImageDecodeTarget{c.shown, false});
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded.value().pixelWidth(), c.framesWidth);
        EXPECT_EQ(loaded.value().pixelHeight(), c.framesHeight);
        ASSERT_TRUE(view->animator()->animate(loaded.value(), 0));
        clock.advance(0);
        ASSERT_EQ(view->animator()->frameCount(), 2u);
        for (int i = 0; i < 2; ++i) {
            const auto frame = view->animator()->activeFrame();
            ASSERT_TRUE(frame);
            EXPECT_EQ(frame->pixelWidth(), c.framesWidth);
            EXPECT_EQ(frame->pixelHeight(), c.framesHeight);
            clock.advance(0.1);
        }
        view->animator()->reset();
    }
}

// A reset stops the frames being decoded at their next line: a GIF nobody shows any more does
// not hold the decoding thread to its end.
TEST_F(GIFAnimatorTest, aStoppedDecodingOfFramesEndsWithoutFrames) {
    auto stop = std::make_shared<std::atomic<bool>>(true);
    ImageDecodeLimits limits;
    limits.stop = stop;
    auto frames = decodeGIFFrames(gifData(test::gifWithFrames(400, 300, 400, 300, 3)), limits);
    ASSERT_FALSE(frames);
}

TEST_F(GIFAnimatorTest, framesFollowTheClockAndLoopForEverWithLoopCountZero) {
    ASSERT_TRUE(view->animator()->animate(gifData(kTwoFrames), 0));
    EXPECT_TRUE(view->shown.empty());  // drawn when the layer displays, on a later turn
    clock.advance(0);
    EXPECT_EQ(view->shown, (Shown{"red"}));
    clock.advance(0.099);
    EXPECT_EQ(view->shown, (Shown{"red"}));
    clock.advance(0.001);
    EXPECT_EQ(view->shown, (Shown{"red", "blue"}));
    clock.advance(0.2);
    EXPECT_EQ(view->shown, (Shown{"red", "blue", "red"}));
    EXPECT_TRUE(view->animator()->isAnimating());
}

TEST_F(GIFAnimatorTest, aCountedLoopStopsOnTheLastFrameAndCallsTheCompletion) {
    int completions = 0;
    view->animator()->animate(gifData(kTwoFrames), 2, [&] { ++completions; });
    clock.advance(10);
    EXPECT_EQ(view->shown, (Shown{"red", "blue", "red", "blue"}));
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(view->animator()->isAnimating());
    EXPECT_EQ(view->animator()->currentFrameIndex(), 1u);
}

TEST_F(GIFAnimatorTest, resetStopsAndDropsTheFrames) {
    view->animator()->animate(gifData(kTwoFrames), 0);
    clock.advance(0);
    view->animator()->reset();
    EXPECT_EQ(view->animator()->frameCount(), 0u);
    EXPECT_FALSE(view->animator()->activeFrame());
    clock.advance(5);
    EXPECT_EQ(view->shown, (Shown{"red", "none"}));
    // Data that is not a GIF is refused at once; a broken GIF leaves the animator reset once
    // its decoding fails.
    EXPECT_FALSE(view->animator()->animate(gifData("nope"), 0));
    EXPECT_FALSE(view->animator()->isAnimating());
    int completions = 0;
    EXPECT_TRUE(view->animator()->animate(gifData("GIF89a broken"), 1, [&] { ++completions; }));
    clock.advance(5);
    EXPECT_FALSE(view->animator()->isAnimating());
    EXPECT_EQ(view->animator()->frameCount(), 0u);
    EXPECT_EQ(completions, 0);
    EXPECT_EQ(view->shown, (Shown{"red", "none"}));
}

TEST_F(GIFAnimatorTest, framesDecodeOffTheMainLoopAndOnlyTheLatestAnimateGetsThem) {
    auto queue = std::make_shared<ManualQueue>("GIF decoding");
    auto animator = view->animator();
    animator->setDecodeExecutor(queue);
    ASSERT_TRUE(animator->animate(gifData(kTwoFrames), 0));
    bool timerFired = false;
    postAfter(0.5, [&] { timerFired = true; });
    clock.advance(1);
    // The main loop kept turning while the frames waited on the queue.
    EXPECT_TRUE(timerFired);
    EXPECT_EQ(queue->pending(), 1u);
    EXPECT_EQ(animator->frameCount(), 0u);
    EXPECT_TRUE(animator->isAnimating());
    EXPECT_TRUE(view->shown.empty());
    // Decoded frames are installed on a main-loop turn, then play on the clock.
    EXPECT_EQ(queue->drain(), 1u);
    EXPECT_EQ(animator->frameCount(), 0u);
    clock.advance(0);
    EXPECT_EQ(animator->frameCount(), 2u);
    EXPECT_EQ(view->shown, (Shown{"red"}));
    clock.advance(0.1);
    EXPECT_EQ(view->shown, (Shown{"red", "blue"}));

    // A reset before the frames arrive drops them.
    view->shown.clear();
    ASSERT_TRUE(animator->animate(gifData(kTwoFrames), 0));
    animator->reset();
    queue->drain();
    clock.advance(5);
    EXPECT_EQ(animator->frameCount(), 0u);
    EXPECT_FALSE(animator->isAnimating());
    EXPECT_EQ(view->shown, (Shown{"none"}));

    // So does a newer animate: the failure of a broken GIF does not reset its successor.
    ASSERT_TRUE(animator->animate(gifData("GIF89a broken"), 0));
    ASSERT_TRUE(animator->animate(gifData(kTwoFrames), 0));
    EXPECT_EQ(queue->drain(), 2u);
    clock.advance(0);
    EXPECT_EQ(animator->frameCount(), 2u);
    EXPECT_TRUE(animator->isAnimating());
    EXPECT_EQ(view->shown, (Shown{"none", "red"}));
}

TEST_F(GIFAnimatorTest, anAnimationTheLimitsEndSaysSoOnceWhateverTheViewsThatPlayIt) {
    test::LogCapture logs;
    auto queue = std::make_shared<ManualQueue>("GIF decoding");
    auto other = UIView::make<PlayingView>();
    for (const auto& playing : {view, other}) {
        playing->animator()->setDecodeExecutor(queue);
        ASSERT_TRUE(playing->animator()->animate(gifData(kHugeSecondFrame), 0));
    }
    queue->drain();
    clock.advance(0);
    EXPECT_EQ(view->animator()->frameCount(), 1u);
    EXPECT_EQ(other->animator()->frameCount(), 1u);
    std::size_t said = 0;
    for (const std::string& message : logs.messages()) {
        if (message.find("The GIF of 2x1 pixels plays its first 1 frame only") != std::string::npos) {
            ++said;
        }
    }
    EXPECT_EQ(said, 1u);
}

TEST_F(GIFAnimatorTest, playbackOutlivingItsViewDrawsNothing) {
    auto animator = view->animator();
    animator->animate(gifData(kTwoFrames), 0);
    view.reset();
    clock.advance(1);
    EXPECT_TRUE(animator->isAnimating());
    EXPECT_EQ(animator->frameCount(), 2u);
}

}  // namespace
}  // namespace pf
