/*
 * Checks how an animation view finds its animation, keeps time and draws. Animations come either
 * from JSON files registered in two in-memory bundles or directly from JSON text. The tests move
 * the fixture's virtual clock by hand, so progress after play() is exact arithmetic on the
 * animation's length and no real time passes. Drawing tests render the view to a picture and read
 * pixels where the known box should or should not be. The later ones compare whole pictures, to
 * show that frames kept from earlier drawings do not leak into another size, density or text.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/components/VectorAnimationView.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"

namespace {

using pf::VectorAnimationView;

// A one-layer animation of `frames` frames at 10 frames a second.
std::string animationJson(int frames) {
    // The frame count goes in twice, for the animation and for its layer, so the box lasts to the
    // end. At 10 frames a second 20 frames make 2 s and 40 make 4 s. The 4 × 4 box is centred on
    // (5, 5), so it covers 3…7 both ways.
    return R"({"v":"5.5.2","fr":10,"ip":0,"op":)" + std::to_string(frames) +
           R"(,"w":10,"h":10,"nm":"box","ddd":0,"assets":[],"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"box","sr":1,
           "ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[5,5,0]},"a":{"a":0,"k":[0,0,0]},
           "s":{"a":0,"k":[100,100,100]}},"ao":0,"shapes":[{"ty":"rc","d":1,"s":{"a":0,"k":[4,4]},
           "p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0},"nm":"r"},{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},
           "o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":)" +
           std::to_string(frames) + R"(,"st":0,"bm":0}]})";
}

// A 10 × 10 animation of 20 frames at 10 frames a second: a 4 × 4 red box that moves from the
// left edge (x 0…4) to the right edge (x 6…10) over the first 10 frames and stays there.
std::string movingBoxJson() {
    // The box's centre goes from x 2 at frame 0 to x 8 at frame 10 with linear easing, so frame 5
    // puts it at x 5. The tests' pixel positions rest on these numbers.
    return R"({"v":"5.5.2","fr":10,"ip":0,"op":20,"w":10,"h":10,"nm":"move","ddd":0,"assets":[],)"
           R"("layers":[{"ddd":0,"ind":1,"ty":4,"nm":"box","sr":1,"ks":{"o":{"a":0,"k":100},)"
           R"("r":{"a":0,"k":0},"p":{"a":1,"k":[{"t":0,"s":[2,5,0],"e":[8,5,0],"i":{"x":[1],"y":[1]},)"
           R"("o":{"x":[0],"y":[0]}},{"t":10,"s":[8,5,0]}]},"a":{"a":0,"k":[0,0,0]},)"
           R"("s":{"a":0,"k":[100,100,100]}},"ao":0,"shapes":[{"ty":"rc","d":1,"s":{"a":0,"k":[4,4]},)"
           R"("p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0},"nm":"r"},{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},)"
           R"("o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":20,"st":0,"bm":0}]})";
}

// Gives each test a main bundle and a library bundle that both have a "walk", of 40 frames in the
// first and 20 in the second, so the frame count tells which one was found. The files live in a
// directory of the test's own, removed when it ends.
class VectorAnimationViewTest : public pf::test::VirtualClockTest {
protected:
    VectorAnimationViewTest() {
        std::filesystem::create_directories(dir);
        write("walk", animationJson(20));
        write("hostWalk", animationJson(40));
        write("broken", "{not an animation");
        host->addResourceFile("walk", "json", dir / "hostWalk.json");
        library->addResourceFile("walk", "json", dir / "walk.json");
        library->addResourceFile("libraryOnly", "json", dir / "walk.json");
        // Registered like the good ones, so this name is found and it is the reading of its text
        // that fails.
        library->addResourceFile("broken", "json", dir / "broken.json");
        pf::Bundle::setMain(host);
    }
    ~VectorAnimationViewTest() override { std::filesystem::remove_all(dir); }

    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before a test reads it.
        std::ofstream(dir / (name + ".json")) << text;
    }

    // The running test's name is part of the path, so tests of this fixture do not write into each
    // other's files.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("vector-animation-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<pf::Bundle> host = pf::Bundle::inMemory("Host", "com.example.host");
    std::shared_ptr<pf::Bundle> library = pf::Bundle::inMemory("Library", "com.example.library");
};

TEST_F(VectorAnimationViewTest, animationIsFoundInTheHostFirstThenInTheLibrary) {
    auto hostFirst = VectorAnimationView::named("walk", library);
    ASSERT_TRUE(hostFirst->hasAnimation());
    EXPECT_EQ(hostFirst->totalFrames(), 40u);
    // 40 frames at 10 a second.
    EXPECT_DOUBLE_EQ(hostFirst->duration(), 4.0);
    EXPECT_EQ(hostFirst->animationName(), "walk");

    auto fromLibrary = VectorAnimationView::named("libraryOnly", library);
    ASSERT_TRUE(fromLibrary->hasAnimation());
    EXPECT_EQ(fromLibrary->totalFrames(), 20u);

    // Three ways to have no animation: a name nobody registered, a text that is not JSON, and a
    // name shaped like a path. Each still gives a usable view, on which play() does nothing.
    for (const char* name : {"absent", "broken", "../walk"}) {
        auto none = VectorAnimationView::named(name, library);
        EXPECT_FALSE(none->hasAnimation()) << name;
        none->play();
        EXPECT_FALSE(none->isAnimationPlaying()) << name;
        EXPECT_EQ(none->currentFrame(), 0u);
    }
}

TEST_F(VectorAnimationViewTest, progressPicksTheFrameAndIsClamped) {
    auto view = VectorAnimationView::named("libraryOnly", library);
    struct Case {
        pf::CGFloat set;
        pf::CGFloat progress;
    };
    for (const Case& c : {Case{0, 0}, Case{0.5, 0.5}, Case{1, 1}, Case{-2, 0}, Case{7, 1}}) {
        view->setAnimationProgress(c.set);
        EXPECT_EQ(view->animationProgress(), c.progress) << c.set;
    }
    view->setAnimationProgress(0);
    EXPECT_EQ(view->currentFrame(), 0u);
    view->setAnimationProgress(0.5);
    // Half of 20 frames is 10, while halfway to the last frame, 19, is 9.5; the tolerance admits
    // either way of counting.
    EXPECT_NEAR(static_cast<double>(view->currentFrame()), 10, 1);
}

TEST_F(VectorAnimationViewTest, playRunsToTheEndOnTheClockAndSettingProgressStopsIt) {
    auto view = VectorAnimationView::named("libraryOnly", library);  // 2 s
    view->setAnimationProgress(0.5);
    view->play();
    EXPECT_TRUE(view->isAnimationPlaying());
    clock.advance(0.5);
    // Play goes on from the progress it was set to: 0.5 s of 2 s adds 0.25 to 0.5. The next half
    // second reaches 1 and ends the play.
    EXPECT_DOUBLE_EQ(view->animationProgress(), 0.75);
    clock.advance(0.5);
    EXPECT_FALSE(view->isAnimationPlaying());
    EXPECT_EQ(view->animationProgress(), 1);

    // At the end, playing starts again from the beginning.
    view->play();
    EXPECT_EQ(view->animationProgress(), 0);
    // Counts the calls to play(): the one from the middle and this one.
    EXPECT_EQ(view->playCount(), 2);
    clock.advance(1.0);
    // Setting the progress in mid-play must also cancel the running play, or the 5 s below would
    // carry it past 0.2.
    view->setAnimationProgress(0.2);
    EXPECT_FALSE(view->isAnimationPlaying());
    clock.advance(5);
    EXPECT_EQ(view->animationProgress(), 0.2);
}

TEST_F(VectorAnimationViewTest, viewThatGoesAwayLeavesNoWorkBehind) {
    {
        // The inner scope drops the view while it is still playing; a tick left scheduled would
        // show up in the clock's pending work.
        auto view = VectorAnimationView::named("libraryOnly", library);
        view->play();
    }
    EXPECT_EQ(clock.pending(), 0u);
}

}  // namespace

TEST_F(VectorAnimationViewTest, animationReadFromItsJsonTextPlaysLikeOneFromAFile) {
    auto view = VectorAnimationView::withJSON(animationJson(20), "typing");
    ASSERT_TRUE(view->hasAnimation());
    EXPECT_EQ(view->animationName(), "typing");
    EXPECT_EQ(view->totalFrames(), 20u);
    view->play();
    clock.advance(1);
    EXPECT_NEAR(view->animationProgress(), 0.5, 1e-9);

    // The last text is valid JSON but an array, not an animation object.
    for (const char* text : {"", "{not an animation", "[]"}) {
        auto none = VectorAnimationView::withJSON(text);
        EXPECT_FALSE(none->hasAnimation()) << text;
        none->play();
        EXPECT_FALSE(none->isAnimationPlaying()) << text;
    }
}

TEST_F(VectorAnimationViewTest, loopingPlayStartsAgainAtTheEndUntilStopped) {
    auto view = VectorAnimationView::withJSON(animationJson(20));
    view->setLoopAnimation(true);
    view->play();
    clock.advance(2.5);
    EXPECT_TRUE(view->isAnimationPlaying());
    // One round takes 2 s, so 2.5 s leaves 0.5 s of the second round, a quarter. Going round does
    // not add to playCount(). The 4 s that follow are two whole rounds and end at the same
    // progress.
    EXPECT_NEAR(view->animationProgress(), 0.25, 1e-9);
    EXPECT_EQ(view->playCount(), 1);
    clock.advance(4);
    EXPECT_TRUE(view->isAnimationPlaying());
    EXPECT_NEAR(view->animationProgress(), 0.25, 1e-9);
    // Stopping keeps the progress where it was, instead of going back to the start.
    view->stop();
    clock.advance(5);
    EXPECT_FALSE(view->isAnimationPlaying());
    EXPECT_NEAR(view->animationProgress(), 0.25, 1e-9);

    // Without the flag the play ends at the last frame.
    view->setLoopAnimation(false);
    view->play();
    clock.advance(5);
    EXPECT_FALSE(view->isAnimationPlaying());
    EXPECT_DOUBLE_EQ(view->animationProgress(), 1);
}

// Drawn while it plays, the view shows the frame due at the clock's time: the box on its way
// at a quarter of the play, at the end of its move at half, and the same box for the same time.
TEST_F(VectorAnimationViewTest, aPlayingAnimationIsDrawnAtTheFrameDueAtTheClocksTime) {
    auto view = VectorAnimationView::withJSON(movingBoxJson());
    ASSERT_TRUE(view->hasAnimation());
    view->setFrame(pf::Rect{0, 0, 10, 10});
    view->setLoopAnimation(true);
    // Reads the alpha in row 5, through the middle of the box. A missing picture gives -1, which
    // fails both the clear and the opaque checks. EXPECT is used because a fatal ASSERT cannot
    // return from a lambda that returns a value.
    auto alphaAt = [&](int x) {
        auto picture = pf::ViewRenderer::image(*view, 1);
        EXPECT_TRUE(picture);
        return picture ? pf::test::pixelAt(*picture, x, 5)[3] : -1;
    };
    view->play();
    EXPECT_GT(alphaAt(1), 200);
    EXPECT_EQ(alphaAt(9), 0);
    clock.advance(0.5);  // frame 5: x 3…7
    EXPECT_EQ(alphaAt(1), 0);
    EXPECT_GT(alphaAt(5), 200);
    EXPECT_EQ(alphaAt(9), 0);
    EXPECT_EQ(alphaAt(5), alphaAt(5));
    clock.advance(1);  // frame 15: at the right edge
    EXPECT_EQ(alphaAt(1), 0);
    EXPECT_GT(alphaAt(9), 200);
    // 0.5 + 1 + 0.6 is 2.1 s, 0.1 s into the second round. At frame 1 the box's centre is at x
    // 2.6, so it covers 0.6…4.6.
    clock.advance(0.6);  // round again, frame 1
    EXPECT_GT(alphaAt(2), 200);
    EXPECT_EQ(alphaAt(9), 0);
}

// The view draws its frame fitted into its bounds: the animation's 4×4 red box in the middle
// of its 10×10 canvas covers the middle of a 20×40 view, whose corners stay clear.
TEST_F(VectorAnimationViewTest, drawsItsCurrentFrameFittedIntoItsBounds) {
    auto view = VectorAnimationView::withJSON(animationJson(20));
    view->setFrame(pf::Rect{0, 0, 20, 40});
    // At scale 2 the picture is 40 × 80 pixels. The canvas is fitted to 20 × 20 points in the
    // middle, pixel rows 20…60, and the box takes rows 32…48. So row 40 is in the box, row 27 in
    // the canvas above it, and row 2 outside the canvas.
    auto picture = pf::ViewRenderer::image(*view, 2);
    ASSERT_TRUE(picture);
    EXPECT_TRUE(pf::test::near(pf::test::pixelAt(*picture, 20, 40), pf::test::rgba(pf::UIColor::red())));
    EXPECT_EQ(pf::test::pixelAt(*picture, 20, 27)[3], 0);  // inside the canvas, above the box
    EXPECT_EQ(pf::test::pixelAt(*picture, 2, 2)[3], 0);
}

// Frames are kept once rendered: going back to a frame shows it as first drawn, and a view
// drawn at another size or density draws what a new view draws there.
TEST_F(VectorAnimationViewTest, framesDrawnAgainMatchTheirFirstDrawingAtEverySize) {
    auto pictureOf = [](VectorAnimationView& view, const pf::Rect& frame, pf::CGFloat progress,
                        pf::CGFloat scale) {
        view.setFrame(frame);
        view.setAnimationProgress(progress);
        auto picture = pf::ViewRenderer::image(view, scale);
        EXPECT_TRUE(picture);
        return picture ? picture->pixels()->rgba : std::vector<std::uint8_t>{};
    };
    auto view = VectorAnimationView::withJSON(movingBoxJson());
    const pf::Rect small{0, 0, 10, 10};
    const auto start = pictureOf(*view, small, 0, 1);
    const auto middle = pictureOf(*view, small, 0.25, 1);
    // Without this, a view that drew the same picture for every progress would pass the
    // comparisons below.
    EXPECT_NE(start, middle);
    EXPECT_EQ(pictureOf(*view, small, 0, 1), start);
    EXPECT_EQ(pictureOf(*view, small, 0.25, 1), middle);

    struct Case {
        pf::Rect frame;
        pf::CGFloat scale;
    };
    // The view is carried through all the cases while `fresh` starts anew in each. At 23 points
    // the animation is scaled by 2.3, so box edges fall between pixels. The last case returns to
    // the first size, after the others have been drawn.
    for (const Case& c :
         {Case{small, 2}, Case{pf::Rect{0, 0, 23, 23}, 1}, Case{pf::Rect{0, 0, 23, 23}, 3}, Case{small, 1}}) {
        for (const pf::CGFloat progress : {0.0, 0.25}) {
            auto fresh = VectorAnimationView::withJSON(movingBoxJson());
            EXPECT_EQ(pictureOf(*view, c.frame, progress, c.scale),
                      pictureOf(*fresh, c.frame, progress, c.scale))
                << c.frame.size.width << " at scale " << c.scale << ", progress " << progress;
        }
    }
}

// Views made from one text share what was rendered; a text that differs (the same animation
// recoloured, under the same name) draws its own colours.
TEST_F(VectorAnimationViewTest, viewsFromAnotherTextUnderTheSameNameDrawTheirOwnColours) {
    const std::string red = animationJson(20);
    std::string blue = red;
    // The fill colour is the only place with this value. Both strings are 9 characters, so the two
    // texts have the same length as well as the same name and differ only in content.
    blue.replace(blue.find("[1,0,0,1]"), 9, "[0,0,1,1]");
    auto centre = [](VectorAnimationView& view) {
        view.setFrame(pf::Rect{0, 0, 10, 10});
        auto picture = pf::ViewRenderer::image(view, 1);
        EXPECT_TRUE(picture);
        return picture ? pf::test::pixelAt(*picture, 5, 5) : pf::test::Rgba{};
    };
    auto first = VectorAnimationView::withJSON(red, "typing");
    auto second = VectorAnimationView::withJSON(red, "typing");
    auto recoloured = VectorAnimationView::withJSON(blue, "typing");
    EXPECT_TRUE(pf::test::near(centre(*first), pf::test::rgba(pf::UIColor::red())));
    EXPECT_TRUE(pf::test::near(centre(*second), pf::test::rgba(pf::UIColor::red())));
    EXPECT_TRUE(pf::test::near(centre(*recoloured), pf::test::rgba(pf::UIColor::blue())));
    // Only the blue view is left now, and a new view from the red text must still draw red.
    first.reset();
    second.reset();
    EXPECT_TRUE(pf::test::near(centre(*VectorAnimationView::withJSON(red, "typing")),
                               pf::test::rgba(pf::UIColor::red())));
}
