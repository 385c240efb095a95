/*
 * Checks the view that plays a typing animation, and a variant that takes its animation from the
 * installed theme. A set-up step finds the animation, puts a fresh player view inside the outer
 * view and may start it; starting performs the set-up when needed, and loading from an interface
 * file does so as well. The fixture writes a short animation to a temporary directory and offers
 * it as a resource of the main bundle. Playback runs on the virtual clock, so the tests move time
 * forward and then read playing state and progress.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "Merrow/bubbles/OVLoadingView.hpp"
#include "Merrow/bubbles/OVVectorAnimationView.hpp"
#include "Merrow/theme/OVAppearance.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

// A one-layer animation of `frames` frames at 10 frames a second.
std::string animationJson(int frames) {
    // The frame count goes into the end frame of both the animation and its single layer, so the
    // two last equally long. For 20 frames at 10 a second that is 2 seconds.
    return R"({"v":"5.5.2","fr":10,"ip":0,"op":)" + std::to_string(frames) +
           R"(,"w":10,"h":10,"nm":"box","ddd":0,"assets":[],"layers":[{"ddd":0,"ind":1,"ty":4,"nm":"box","sr":1,
           "ks":{"o":{"a":0,"k":100},"r":{"a":0,"k":0},"p":{"a":0,"k":[5,5,0]},"a":{"a":0,"k":[0,0,0]},
           "s":{"a":0,"k":[100,100,100]}},"ao":0,"shapes":[{"ty":"rc","d":1,"s":{"a":0,"k":[4,4]},
           "p":{"a":0,"k":[0,0]},"r":{"a":0,"k":0},"nm":"r"},{"ty":"fl","c":{"a":0,"k":[1,0,0,1]},
           "o":{"a":0,"k":100},"r":1,"nm":"f"}],"ip":0,"op":)" +
           std::to_string(frames) + R"(,"st":0,"bm":0}]})";
}

class TypingIndicatorTest : public pf::test::VirtualClockTest {
protected:
    TypingIndicatorTest() {
        std::filesystem::create_directories(dir);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before it becomes a resource.
        std::ofstream(dir / "dots.json") << animationJson(20);
        host->addResourceFile("dots", "json", dir / "dots.json");
        pf::Bundle::setMain(host);
    }
    ~TypingIndicatorTest() override { std::filesystem::remove_all(dir); }

    // Returns a view that has a name but has not been set up, so each test decides how the set-up
    // is triggered.
    std::shared_ptr<OVVectorAnimationView> named(const std::string& name) {
        auto view = pf::UIView::make<OVVectorAnimationView>(pf::Rect{0, 0, 44, 20});
        view->animationName = name;
        return view;
    }

    // The animation views among the view's subviews.
    static int animationSubviews(const pf::UIView& view) {
        int count = 0;
        for (const auto& subview : view.subviews()) {
            // The comparison yields 0 or 1, so subviews of other kinds add nothing to the count.
            count += std::dynamic_pointer_cast<pf::VectorAnimationView>(subview) != nullptr;
        }
        return count;
    }

    // The random seed and the test name go into the path, so tests of this fixture do not write to
    // or remove each other's directory.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() /
        ("typing-indicator-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
         ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::shared_ptr<pf::Bundle> host = pf::Bundle::inMemory("Host", "com.example.host");
};

TEST_F(TypingIndicatorTest, startSetsUpFirstAndStopWithoutSetUpDoesNothing) {
    auto stopped = named("dots");
    // Stopping must not create a player view as a side effect, which the null view and the zero
    // count confirm.
    stopped->stopAnimation();
    EXPECT_EQ(stopped->animatedView, nullptr);
    EXPECT_EQ(animationSubviews(*stopped), 0);

    auto view = named("dots");
    view->startAnimation();
    ASSERT_NE(view->animatedView, nullptr);
    EXPECT_TRUE(view->animatedView->hasAnimation());
    EXPECT_TRUE(view->animatedView->isAnimationPlaying());
    EXPECT_EQ(view->animatedView->frame(), view->bounds());

    view->stopAnimation();
    EXPECT_FALSE(view->animatedView->isAnimationPlaying());
    // Stopping ends playback but leaves the player view in the hierarchy, ready to be started
    // again.
    EXPECT_EQ(view->animatedView->superview().get(), view.get());
}

TEST_F(TypingIndicatorTest, eachSetUpReplacesTheAnimationViewWithAFreshOne) {
    auto view = named("dots");
    // The content mode is copied to the player during set-up, so it has to be set beforehand.
    view->setContentMode(pf::UIViewContentMode::scaleAspectFit);
    view->setupAnimationView();
    auto first = view->animatedView;
    EXPECT_EQ(first->contentMode(), pf::UIViewContentMode::scaleAspectFit);

    // A later content mode reaches the animation at the next set-up only.
    view->setContentMode(pf::UIViewContentMode::center);
    EXPECT_EQ(first->contentMode(), pf::UIViewContentMode::scaleAspectFit);
    view->setupAnimationView();
    EXPECT_NE(view->animatedView, first);
    EXPECT_EQ(first->superview(), nullptr);
    // Repeated set-ups must not pile up players on top of each other, so the old one is removed
    // and one remains.
    EXPECT_EQ(animationSubviews(*view), 1);
    EXPECT_EQ(view->animatedView->contentMode(), pf::UIViewContentMode::center);
    view->setFrame(pf::Rect{0, 0, 88, 40});
    view->layoutIfNeeded();
    EXPECT_EQ(view->animatedView->frame(), (pf::Rect{0, 0, 88, 40}));

    // A view left from an earlier set-up leaves the hierarchy too.
    auto leftover = std::make_shared<pf::VectorAnimationView>();
    view->addSubview(leftover);
    // This field is separate from animatedView. Set-up has to clear the view it holds too, or the
    // leftover would stay visible under the new player.
    view->playerView = leftover;
    view->setupAnimationView();
    EXPECT_EQ(leftover->superview(), nullptr);
}

TEST_F(TypingIndicatorTest, loopingAndStartOnLoadDecideHowTheAnimationRunsOnTheClock) {
    // The animation lasts 2 s.
    struct Case {
        bool looping;
        bool startOnLoad;
        bool playingAfterSetUp;
        bool playingAfterFiveSeconds;
    };
    // Start on load decides whether set-up begins playback, and looping decides whether it
    // outlasts the 2 seconds. After 5 seconds a single run has ended, so the case with both flags
    // set is the one still playing.
    for (const Case& c : {Case{true, true, true, true}, Case{false, true, true, false},
                          Case{true, false, false, false}, Case{false, false, false, false}}) {
        SCOPED_TRACE(testing::Message() << "looping " << c.looping << " start on load " << c.startOnLoad);
        auto view = named("dots");
        view->looping = c.looping;
        view->startAnimationOnLoad = c.startOnLoad;
        view->setupAnimationView();
        EXPECT_EQ(view->animatedView->loopAnimation(), c.looping);
        EXPECT_EQ(view->animatedView->isAnimationPlaying(), c.playingAfterSetUp);
        clock.advance(5);
        EXPECT_EQ(view->animatedView->isAnimationPlaying(), c.playingAfterFiveSeconds);

        // From the first frame, whatever state it is in, startAnimation ends up playing.
        view->animatedView->setAnimationProgress(0);
        view->startAnimation();
        EXPECT_TRUE(view->animatedView->isAnimationPlaying());
        clock.advance(1);
        EXPECT_NEAR(view->animatedView->animationProgress(), 0.5, 1e-9);
        clock.advance(2);
        // Three seconds have passed since the start, one more than a single run lasts, so playback
        // goes on if the animation loops and has ended if not.
        EXPECT_EQ(view->animatedView->isAnimationPlaying(), c.looping);
        view->stopAnimation();
    }
}

TEST_F(TypingIndicatorTest, viewFromAnInterfaceFileIsSetUpAndPlaying) {
    pf::UINib nib("Typing", [](const std::shared_ptr<pf::UIResponder>&) {
        auto view = pf::UIView::make<OVVectorAnimationView>(pf::Rect{0, 0, 44, 20});
        // The name is set inside the factory because set-up follows during instantiation, before
        // the caller gets the view.
        view->animationName = "dots";
        return std::vector<std::shared_ptr<pf::UIView>>{view};
    });
    auto view = std::dynamic_pointer_cast<OVVectorAnimationView>(nib.instantiate().at(0));
    ASSERT_NE(view->animatedView, nullptr);
    EXPECT_TRUE(view->animatedView->isAnimationPlaying());
}

TEST_F(TypingIndicatorTest, animationIsLookedUpInTheMainBundleOnly) {
    // "loadingAnimation" is a resource of the framework's bundle, not of the host.
    auto view = named("loadingAnimation");
    view->startAnimation();
    ASSERT_NE(view->animatedView, nullptr);
    // A name that cannot be found is not an error: the player view exists but has nothing to play.
    EXPECT_FALSE(view->animatedView->hasAnimation());

    auto unnamed = pf::UIView::make<OVVectorAnimationView>();
    // A view without a name is treated differently from one whose name is not found: set-up
    // throws.
    EXPECT_THROW(unnamed->setupAnimationView(), pf::ProgrammingError);
}

TEST_F(TypingIndicatorTest, loadingViewPlaysTheInstalledThemesTypingAnimation) {
    auto theme = OVAppearance::defaultAppearance(pf::UIColor::blue(), std::nullopt);
    OVAppearanceManager::shared()->appearance = theme;
    const auto& typing = theme->bubbleAppearance->typingAnimation;
    ASSERT_NE(typing, nullptr);
    ASSERT_TRUE(typing->animationJSON);
    // The length in frames is the end frame less the start frame. It is read from the theme's own
    // data, so the check does not depend on a fixed number.
    const auto themeFrames = pf::decodeAs<std::int64_t>(typing->animationJSON->at("op"), "op") -
                             pf::decodeAs<std::int64_t>(typing->animationJSON->at("ip"), "ip");

    auto view = pf::UIView::make<OVLoadingView>(pf::Rect{0, 0, 44, 20});
    // The name points to the 20-frame file in the host bundle. The frame count below has to match
    // the theme's animation, which takes precedence over the name.
    view->animationName = "dots";
    view->setupAnimationView();
    ASSERT_TRUE(view->animatedView->hasAnimation());
    EXPECT_EQ(static_cast<std::int64_t>(view->animatedView->totalFrames()), themeFrames);
    EXPECT_TRUE(view->animatedView->isAnimationPlaying());
    // The typing animation keeps running while the bot types.
    clock.advance(view->animatedView->duration() * 3.5);
    EXPECT_TRUE(view->animatedView->isAnimationPlaying());

    // Another theme is used from the next set-up on.
    auto other = std::make_shared<OVTypingAnimation>();
    other->animationJSON = *pf::parseJson(animationJson(20))->asObject();
    // The installed theme is changed in place and not replaced. The running player keeps its old
    // frames until the next set-up reads the theme again.
    theme->bubbleAppearance->typingAnimation = other;
    EXPECT_EQ(static_cast<std::int64_t>(view->animatedView->totalFrames()), themeFrames);
    view->setupAnimationView();
    EXPECT_EQ(view->animatedView->totalFrames(), 20u);
    EXPECT_EQ(animationSubviews(*view), 1);
}

TEST_F(TypingIndicatorTest, loadingViewWithoutATypingAnimationShowsNothing) {
    auto view = pf::UIView::make<OVLoadingView>(pf::Rect{0, 0, 44, 20});
    // No theme has been installed in this test and the view has no name, yet set-up must produce
    // an empty player and not throw.
    view->setupAnimationView();
    ASSERT_NE(view->animatedView, nullptr);
    EXPECT_FALSE(view->animatedView->hasAnimation());

    auto theme = OVAppearance::defaultAppearance(pf::UIColor::blue(), std::nullopt);
    // This theme does have a typing animation object, but one without animation data. It is the
    // second way to end up with nothing to show.
    theme->bubbleAppearance->typingAnimation = std::make_shared<OVTypingAnimation>();
    OVAppearanceManager::shared()->appearance = theme;
    view->startAnimation();
    EXPECT_FALSE(view->animatedView->hasAnimation());
    // Starting a player that has no animation leaves it stopped, so callers need not check for
    // content first.
    EXPECT_FALSE(view->animatedView->isAnimationPlaying());
}

}  // namespace
