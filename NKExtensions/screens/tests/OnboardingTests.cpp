/*
 * Exercises the onboarding carousel and its pages in a window under a virtual clock. The fixture
 * registers the image and the animation that pages refer to by name, and show() puts a carousel on
 * screen and lets its first fade-in finish. From there a test takes one of two routes: swipePage
 * drives a whole gesture through the page controller, while openTransition followed by drag calls
 * the delegate method and moves the scroll view by hand, which holds a transition at a chosen
 * point. Results are read from label and image alphas, the image view's scale and the animation's
 * progress.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "NKExtensions/screens/NKOnboardingCarrousel.hpp"
#include "NKExtensions/screens/NKOnboardingPageDetailViewController.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using pf::AffineTransform;
using pf::CGFloat;
using pf::Rect;
using pf::UIPageViewControllerNavigationDirection;
using Page = NKOnboardingPageDetailViewController;
using OnboardingPageList = std::vector<std::shared_ptr<Page>>;

class OnboardingTest : public pf::test::VirtualClockTest {
protected:
    OnboardingTest() {
        auto host = pf::Bundle::inMemory("Host", "com.example.host");
        // "walk" becomes the resource name that tests pass as animationName; the JSON behind it is
        // read from the library's own resource folder.
        host->addResourceFile(
            "walk", "json", pf::Bundle::resourcesRoot() / "Merrow" / "animations" / "loadingAnimation.json");
        pf::Bundle::setMain(host);
        // Registered under "Host", the name of the bundle made main above, so a page asking for
        // "welcome" finds it while "absent" finds nothing.
        pf::ResourceRegistry::shared()->add(pf::kImageKind, "Host", "welcome",
                                            pf::UIImage(std::make_shared<pf::Bitmap>(4, 4)));
    }

    // The carousel on screen with `pages`; `tint` is set before the view loads when given.
    std::shared_ptr<NKOnboardingCarrousel> show(const OnboardingPageList& pages,
                                                std::optional<pf::UIColor> tint = std::nullopt) {
        // The tint has to be in place before the window takes the carousel, because the dots get
        // their colours when the view loads and ignore later changes.
        auto carousel = NKOnboardingCarrousel::controller(pages);
        if (tint) {
            carousel->mainTintColor = *tint;
        }
        window->setRootViewController(carousel);
        window->makeKeyAndVisible();
        // Runs the first page's delayed fade-in to its end, so tests start with that page at alpha
        // 1 and scale 1.
        clock.runUntilIdle();
        return carousel;
    }

    // The user has put a finger down and the page controller announced the page it brings in.
    void openTransition(const std::shared_ptr<NKOnboardingCarrousel>& carousel,
                        const std::shared_ptr<Page>& to) {
        // willTransitionTo is called directly, without a swipe, so the arriving page is loaded
        // here to have its labels and image view in place. No end of transition follows, which
        // lets a test call drag as often as it likes on the same open transition.
        to->loadViewIfNeeded();
        carousel->willTransitionTo(*carousel->pageController, {to});
    }
    // The drag has moved the page controller's scroll view `ratio` view widths from rest.
    void drag(const std::shared_ptr<NKOnboardingCarrousel>& carousel, CGFloat ratio) {
        // At rest the scroll view sits one width in, with the current page in the middle. For a
        // width of 320, ratio 0.25 gives offset 400 and ratio -0.25 gives 240, so the sign selects
        // the direction.
        const CGFloat w = carousel->view()->frame().size.width;
        carousel->pageController->scrollView()->setContentOffset({w + ratio * w, 0});
    }

    // The `a` entry of the matrix equals the horizontal scale as long as the transform has no
    // rotation, which holds for the pages here.
    static CGFloat scaleOf(const pf::UIView& view) { return view.transform().a; }

    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(Rect{0, 0, 320, 568});
};

TEST_F(OnboardingTest, factoriesFillTheScenesWithoutLoadingThem) {
    auto page = Page::controller("Welcome", "Start here", "welcome", "walk");
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->isViewLoaded());
    EXPECT_EQ(page->myTitle, "Welcome");
    EXPECT_EQ(page->subtitle, "Start here");
    EXPECT_EQ(page->imageName, "welcome");
    EXPECT_EQ(page->animationName, "walk");
    // Names left out stay nullopt instead of turning into empty strings.
    auto plain = Page::controller(std::nullopt, std::nullopt);
    EXPECT_FALSE(plain->imageName.has_value());
    EXPECT_FALSE(plain->animationName.has_value());

    auto carousel = NKOnboardingCarrousel::controller({page, plain});
    ASSERT_NE(carousel, nullptr);
    EXPECT_FALSE(carousel->isViewLoaded());
    ASSERT_TRUE(carousel->controllers.has_value());
    EXPECT_EQ(carousel->controllers->size(), 2u);
    EXPECT_EQ(carousel->mainTintColor, pf::UIColor::red());
    // An empty list is still a list: `controllers` holds a value of size 0, which is why it can be
    // dereferenced here without a check.
    EXPECT_EQ(NKOnboardingCarrousel::controller({})->controllers->size(), 0u);
}

// Loading alone puts a page in its hidden state, alpha 0 and half scale. That is the starting
// point of the fade-in, which only runs once the page appears, so nothing here advances the clock.
TEST_F(OnboardingTest, pageLoadsHiddenWithItsTextsAndImage) {
    auto page = Page::controller("Welcome", "Start here", "welcome");
    page->loadViewIfNeeded();
    ASSERT_NE(page->imageView, nullptr);
    EXPECT_EQ(page->myTitleLabel->text(), "Welcome");
    EXPECT_EQ(page->mySubtitleLabel->text(), "Start here");
    EXPECT_TRUE(page->imageView->image().has_value());
    // No animation name was given, so no animation view is created.
    EXPECT_EQ(page->pageAnimationView, nullptr);
    EXPECT_EQ(page->myTitleLabel->alpha(), 0);
    EXPECT_EQ(page->mySubtitleLabel->alpha(), 0);
    EXPECT_EQ(page->imageView->alpha(), 0);
    EXPECT_EQ(scaleOf(*page->imageView), 0.5);

    // An unknown image leaves the view empty; the rest works as usual.
    auto missing = Page::controller("Title", std::nullopt, "absent");
    missing->loadViewIfNeeded();
    EXPECT_FALSE(missing->imageView->image().has_value());
    EXPECT_FALSE(missing->mySubtitleLabel->text().has_value());
    EXPECT_EQ(missing->myTitleLabel->text(), "Title");
}

TEST_F(OnboardingTest, animationCoversTheImageAndShowsItsFirstFrame) {
    auto page = Page::controller("Welcome", "Start here", "welcome", "walk");
    page->loadViewIfNeeded();
    auto animation = page->pageAnimationView;
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->hasAnimation());
    EXPECT_EQ(animation->superview(), page->imageView);
    EXPECT_EQ(animation->contentMode(), pf::UIViewContentMode::scaleAspectFit);
    // The animation view takes its size from the image view during layout, so the frames can only
    // be compared after this pass.
    page->view()->layoutIfNeeded();
    EXPECT_EQ(animation->frame(), page->imageView->bounds());
    EXPECT_EQ(animation->animationProgress(), 0);
    EXPECT_EQ(animation->currentFrame(), 0u);
    // The image view keeps its look; only the labels are hidden.
    EXPECT_EQ(page->imageView->alpha(), 1);
    EXPECT_EQ(page->imageView->transform(), AffineTransform::identity());
    EXPECT_EQ(page->myTitleLabel->alpha(), 0);
}

TEST_F(OnboardingTest, carouselColoursItsDotsAndFollowsThePageScroll) {
    auto pages = OnboardingPageList{Page::controller("A", "a"), Page::controller("B", "b")};
    auto carousel = show(pages);
    EXPECT_EQ(carousel->pageControl->currentPageIndicatorTintColor, pf::UIColor::red());
    EXPECT_EQ(carousel->pageControl->pageIndicatorTintColor, pf::UIColor::red().withAlphaComponent(0.3));
    EXPECT_EQ(carousel->pageControl->numberOfPages(), 2);
    // Being the scroll view's delegate is how the carousel hears of each offset change; drag
    // relies on it. The cast brings both sides of the comparison to the same pointer type.
    EXPECT_EQ(carousel->pageController->scrollView()->delegate(),
              std::static_pointer_cast<pf::UIScrollViewDelegate>(carousel));
    EXPECT_EQ(carousel->pageController->viewControllers().front(), pages[0]);

    const pf::UIColor blue{0, 0, 1, 1};
    // Shows the same pages in a second carousel, which replaces the first as the window's root.
    auto tinted = show(pages, blue);
    EXPECT_EQ(tinted->pageControl->currentPageIndicatorTintColor, blue);
    EXPECT_EQ(tinted->pageControl->pageIndicatorTintColor, blue.withAlphaComponent(0.3));
    // Later changes have no effect.
    tinted->mainTintColor = pf::UIColor::red();
    EXPECT_EQ(tinted->pageControl->currentPageIndicatorTintColor, blue);
}

TEST_F(OnboardingTest, appearedPagePlaysAndFadesInThenHidesOnceItDisappears) {
    auto pages = OnboardingPageList{Page::controller("A", "a", "welcome"),
                                    Page::controller("B", "b", std::nullopt, "walk")};
    auto& recorder = pf::AnimationRecorder::shared();
    auto carousel = show(pages);
    const auto& first = *pages[0];
    // Picks the latest recorded animation that changed this label's alpha, which is the fade-in
    // that show() has already run to its end. The recorder keeps the timing, so it can still be
    // checked afterwards.
    const auto* fadeIn = recorder.lastTouching(first.myTitleLabel, "alpha");
    ASSERT_NE(fadeIn, nullptr);
    EXPECT_EQ(fadeIn->duration, 0.3);
    EXPECT_EQ(fadeIn->delay, 0.01);
    EXPECT_EQ(fadeIn->options, 0u);
    EXPECT_EQ(first.myTitleLabel->alpha(), 1);
    EXPECT_EQ(first.mySubtitleLabel->alpha(), 1);
    EXPECT_EQ(first.imageView->alpha(), 1);
    EXPECT_EQ(scaleOf(*first.imageView), 1);

    ASSERT_TRUE(
        pf::test::swipePage(carousel->pageController, UIPageViewControllerNavigationDirection::forward));
    // The page that left is hidden at once; the new one plays its animation and fades in.
    EXPECT_EQ(first.myTitleLabel->alpha(), 0);
    EXPECT_EQ(first.imageView->alpha(), 0);
    EXPECT_EQ(scaleOf(*first.imageView), 0.5);
    const auto& second = *pages[1];
    EXPECT_TRUE(second.pageAnimationView->isAnimationPlaying());
    EXPECT_EQ(second.myTitleLabel->alpha(), 1);
    EXPECT_EQ(second.imageView->alpha(), 1);
    EXPECT_EQ(carousel->pageControl->currentPage(), 1);
    // A completed swipe clears both ends of the transition; otherwise later scroll events would go
    // on changing these two pages.
    EXPECT_EQ(carousel->transitionningController(), nullptr);
    EXPECT_EQ(carousel->fromTransitionningController(), nullptr);
    // Five virtual seconds outlast the animation, which plays once and stays on its last frame
    // instead of looping.
    clock.advance(5);
    EXPECT_FALSE(second.pageAnimationView->isAnimationPlaying());
    EXPECT_EQ(second.pageAnimationView->animationProgress(), 1);
}

TEST_F(OnboardingTest, dragSetsTheLeavingAndArrivingPagesProgress) {
    struct Case {
        CGFloat ratio;
        CGFloat leaving;
        CGFloat arriving;
    };
    // With r the distance from rest regardless of sign, the leaving page has progress 1 - 2r and
    // the arriving page r - 0.5, neither going below 0. At 0.1 the leaving page is at 0.8; at 0.5
    // both are at 0; at 0.75 the arriving page is at 0.25. A full width brings it only to 0.5, and
    // the fade-in after appearing does the rest.
    const Case cases[] = {{0.25, 0.5, 0}, {0.5, 0, 0},     {0.75, 0, 0.25}, {1.0, 0, 0.5},
                          {0.1, 0.8, 0},  {-0.25, 0.5, 0}, {-1.0, 0, 0.5},  {0, 1, 0}};
    // The arriving page has neither image nor animation: its empty image view follows all the same.
    auto pages = OnboardingPageList{Page::controller("A", "a", "welcome"), Page::controller("B", "b")};
    auto carousel = show(pages);
    openTransition(carousel, pages[1]);
    EXPECT_FALSE(pages[1]->imageView->image().has_value());
    EXPECT_EQ(carousel->transitionningController(), pages[1]);
    EXPECT_EQ(carousel->fromTransitionningController(), pages[0]);
    // All cases share one open transition and run in mixed order, so each result must depend on
    // the current offset alone and not on earlier drags. The last case returns to rest and expects
    // the leaving page fully visible again.
    for (const Case& c : cases) {
        drag(carousel, c.ratio);
        for (const auto& [page, progress] :
             {std::pair{pages[0], c.leaving}, std::pair{pages[1], c.arriving}}) {
            EXPECT_NEAR(page->myTitleLabel->alpha(), progress, 1e-9) << c.ratio;
            EXPECT_NEAR(page->mySubtitleLabel->alpha(), progress, 1e-9) << c.ratio;
            EXPECT_NEAR(page->imageView->alpha(), progress, 1e-9) << c.ratio;
            // The scale runs at twice the progress, held between 0.5 and 1: progress 0.8 would
            // give 1.6 and is capped at 1, 0.25 gives 0.5, and 0 is raised to 0.5.
            EXPECT_NEAR(scaleOf(*page->imageView), std::max(std::min(progress * 2, 1.0), 0.5), 1e-9)
                << c.ratio;
        }
    }
}

TEST_F(OnboardingTest, dragMovesAnAnimationFrameByFrameAndLeavesItsImageAlone) {
    auto pages = OnboardingPageList{Page::controller("A", "a", "welcome", "walk"),
                                    Page::controller("B", "b", "welcome")};
    auto carousel = show(pages);
    openTransition(carousel, pages[1]);
    const auto& animated = *pages[0];
    // The ratios stay below 0.5, where the leaving page has not yet reached 0. At 0.25 its
    // animation stands at 0.5, halfway back from the end.
    for (CGFloat ratio : {0.1, 0.25, 0.4}) {
        drag(carousel, ratio);
        EXPECT_NEAR(animated.pageAnimationView->animationProgress(), 1 - 2 * ratio, 1e-9);
        // The drag sets the progress itself, so the animation must not be running on its own at
        // the same time.
        EXPECT_FALSE(animated.pageAnimationView->isAnimationPlaying());
        EXPECT_NEAR(animated.myTitleLabel->alpha(), 1 - 2 * ratio, 1e-9);
        EXPECT_EQ(animated.imageView->alpha(), 1);
        EXPECT_EQ(animated.imageView->transform(), AffineTransform::identity());
    }
}

TEST_F(OnboardingTest, scrollWithoutAnOpenTransitionOfTwoOnboardingPagesIsIgnored) {
    auto pages = OnboardingPageList{Page::controller("A", "a"), Page::controller("B", "b")};
    auto carousel = show(pages);
    // An open transition would bring the label to 0.5 at this offset, so an alpha of 1 shows that
    // the scroll was ignored.
    drag(carousel, 0.25);
    EXPECT_EQ(pages[0]->myTitleLabel->alpha(), 1);

    // A transition towards a screen that is not an onboarding page.
    auto stranger = std::make_shared<pf::UIViewController>();
    carousel->willTransitionTo(*carousel->pageController, {stranger});
    drag(carousel, 0.25);
    EXPECT_EQ(pages[0]->myTitleLabel->alpha(), 1);

    // Without pending pages there is nothing to bring in either.
    carousel->willTransitionTo(*carousel->pageController, {});
    EXPECT_EQ(carousel->transitionningController(), nullptr);
    drag(carousel, 0.25);
    EXPECT_EQ(pages[0]->myTitleLabel->alpha(), 1);
}

TEST_F(OnboardingTest, swipeThatSpringsBackClearsTheTransition) {
    auto pages = OnboardingPageList{Page::controller("A", "a"), Page::controller("B", "b")};
    auto carousel = show(pages);
    // The final `false` makes the gesture end without turning the page. swipePage still returns
    // true, since the swipe did take place.
    ASSERT_TRUE(pf::test::swipePage(carousel->pageController,
                                    UIPageViewControllerNavigationDirection::forward, false));
    EXPECT_EQ(carousel->transitionningController(), nullptr);
    EXPECT_EQ(carousel->fromTransitionningController(), nullptr);
    EXPECT_EQ(carousel->pageController->viewControllers().front(), pages[0]);
    EXPECT_EQ(carousel->pageControl->currentPage(), 0);
    EXPECT_EQ(pages[0]->myTitleLabel->alpha(), 1);
    // The page that was briefly brought in ends up hidden again, ready to fade in if it is reached
    // later.
    EXPECT_EQ(pages[1]->myTitleLabel->alpha(), 0);
}

TEST_F(OnboardingTest, emptyOrSinglePageCarouselFollowsTheBase) {
    auto empty = show({});
    EXPECT_FALSE(empty->view()->isUserInteractionEnabled());
    EXPECT_EQ(empty->pageControl->numberOfPages(), 0);
    EXPECT_TRUE(empty->pageController->viewControllers().empty());

    auto single = OnboardingPageList{Page::controller("A", "a")};
    auto one = show(single);
    EXPECT_FALSE(one->pageControl->showsIndicators());
    // With one page there is no neighbour to bring in, so the swipe cannot start and the driver
    // reports false.
    EXPECT_FALSE(pf::test::swipePage(one->pageController, UIPageViewControllerNavigationDirection::forward));
    EXPECT_EQ(single[0]->myTitleLabel->alpha(), 1);
    // Looks for the quoted title in the dumped view tree, which proves that the page's view really
    // hangs below the carousel's view.
    const auto dump = pf::ViewTreeDump::dump(*one->view());
    EXPECT_NE(dump.find("\"A\""), std::string::npos) << dump;
}

}  // namespace
