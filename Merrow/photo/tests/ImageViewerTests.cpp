/*
 * Tests the full-screen image viewer: which image it shows, how it zooms out of a thumbnail and
 * back, and how it reacts to taps, drags, zooming and late images. The fixture presents it from a
 * screen holding one thumbnail, and the virtual clock is advanced by an animation's length to
 * finish it. Before that, tests read the recorded animations and the half-way view tree. The
 * thumbnail's alpha links the two screens: 0 while the viewer opened from it is up, 1 again after
 * the zoom back.
 */
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "Merrow/photo/OVAnimatableImageView.hpp"
#include "Merrow/photo/OVImageViewerConfiguration.hpp"
#include "Merrow/photo/OVImageViewerController.hpp"
#include "Merrow/photo/OVImageViewerDismissalTransition.hpp"
#include "Merrow/photo/OVImageViewerTransitioningHandler.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using pf::AffineTransform;
using pf::Point;
using pf::Rect;
using pf::UIViewContentMode;

// Only the size is chosen here, because the tests look at image identity and at the geometry that
// follows from the aspect ratio.
pf::UIImage viewerImageOfSize(int w, int h) {
    return pf::UIImage(std::make_shared<pf::Bitmap>(w, h));
}

template <class T>
std::shared_ptr<T> findSubview(const std::shared_ptr<pf::UIView>& parent) {
    // Looks at direct children only, from back to front, and returns the first whose dynamic type
    // fits; the result is null when none does.
    for (const auto& view : parent->subviews()) {
        if (auto typed = std::dynamic_pointer_cast<T>(view)) {
            return typed;
        }
    }
    return nullptr;
}

const pf::AnimationChange* changeOf(const pf::AnimationRecord* record,
                                    const std::shared_ptr<pf::UIView>& view, const std::string& property) {
    // The returned pointer refers to this one static slot, which the next call overwrites. Read
    // the result before asking for another property.
    static std::optional<pf::AnimationChange> kept;
    kept.reset();
    if (record != nullptr) {
        // Casting to const void* gives the address of the complete object, so the comparison holds
        // whichever base class the pointer was typed as.
        kept = record->change(dynamic_cast<const void*>(view.get()), property);
    }
    return kept ? &*kept : nullptr;
}

// The first change of that property in the record (where the block changed it more than once).
std::optional<pf::AnimationChange> firstChangeOf(const pf::AnimationRecord* record,
                                                 const std::shared_ptr<pf::UIView>& view,
                                                 const std::string& property) {
    // Unlike changeOf, this needs a non-null record, and it returns a copy that later calls leave
    // alone.
    for (const auto& change : record->changes) {
        if (change.object == dynamic_cast<const void*>(view.get()) && change.property == property) {
            return change;
        }
    }
    return std::nullopt;
}

// A chat-like screen in a 375 × 667 window with a 100 × 80 aspect-fill thumbnail of a 400 × 200
// image at (20, 100) inside a container at (0, 50).
class ImageViewerTest : public pf::test::VirtualClockTest {
protected:
    ImageViewerTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        window->setRootViewController(screen);
        // The holder's offset makes the thumbnail's own frame differ from its place in the window:
        // y is 100 + 50 = 150, as in thumbnailOnScreen. A transition that forgot to convert
        // coordinates would miss by 50.
        auto holder = pf::UIView::make(Rect{0, 50, 375, 300});
        screen->view()->addSubview(holder);
        thumbnail->setContentMode(UIViewContentMode::scaleAspectFill);
        thumbnail->setImage(thumbnailImage);
        holder->addSubview(thumbnail);
    }

    // Presents with animation and runs the clock for exactly the presentation's length, so the
    // viewer returned is fully on screen.
    std::shared_ptr<OVImageViewerController> open(
        const std::function<void(OVImageViewerConfiguration&)>& fill) {
        auto configuration = std::make_shared<OVImageViewerConfiguration>(fill);
        auto viewer = std::make_shared<OVImageViewerController>(configuration);
        screen->present(viewer, true);
        clock.advance(OVImageViewerPresentationTransition_duration);
        return viewer;
    }
    std::shared_ptr<OVImageViewerController> openFromThumbnail() {
        return open([this](OVImageViewerConfiguration& c) { c.imageView = thumbnail; });
    }

    // Must match the spring duration checked in the presentation test; a shorter value would hand
    // tests a viewer still in transition.
    static constexpr double OVImageViewerPresentationTransition_duration = 0.5;
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(Rect{0, 0, 375, 667});
    std::shared_ptr<pf::UIViewController> screen = std::make_shared<pf::UIViewController>();
    pf::UIImage thumbnailImage = viewerImageOfSize(400, 200);
    std::shared_ptr<pf::UIImageView> thumbnail = pf::UIView::make<pf::UIImageView>(Rect{20, 100, 100, 80});
    const Rect thumbnailOnScreen{20, 150, 100, 80};
};

TEST_F(ImageViewerTest, theShownImageComesFromTheThumbnailElseTheConfiguration) {
    const auto other = viewerImageOfSize(10, 10);
    auto emptyThumbnail = pf::UIView::make<pf::UIImageView>(Rect{0, 0, 10, 10});
    struct Case {
        const char* name;
        std::shared_ptr<pf::UIImageView> imageView;
        std::optional<pf::UIImage> image;
        std::optional<pf::UIImage> shown;
    };
    // The thumbnail's own image has priority, and the configured one is the fallback. A thumbnail
    // view without an image, as in the third case, therefore shows the configured image.
    const Case cases[] = {
        {"thumbnail only", thumbnail, std::nullopt, thumbnailImage},
        {"thumbnail wins", thumbnail, other, thumbnailImage},
        {"empty thumbnail", emptyThumbnail, other, other},
        {"image only", nullptr, other, other},
        {"nothing", nullptr, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto configuration =
            std::make_shared<OVImageViewerConfiguration>([&](OVImageViewerConfiguration& config) {
                config.imageView = c.imageView;
                config.image = c.image;
            });
        auto viewer = std::make_shared<OVImageViewerController>(configuration);
        viewer->loadViewIfNeeded();
        EXPECT_EQ(viewer->imageView->image(), c.shown) << c.name;
        // The handler depends on there being an image view, not on that view having an image, so
        // the empty thumbnail gets one too.
        EXPECT_EQ(viewer->transitionHandler() != nullptr, c.imageView != nullptr) << c.name;
    }
}

TEST_F(ImageViewerTest, loadingSetsUpTheScreen) {
    // A null configuration is a valid input: the viewer still loads, with no image and no spinner
    // running.
    auto viewer = std::make_shared<OVImageViewerController>(nullptr);
    viewer->loadViewIfNeeded();
    EXPECT_TRUE(viewer->prefersStatusBarHidden());
    EXPECT_EQ(viewer->modalPresentationStyle(), pf::UIModalPresentationStyle::overFullScreen);
    EXPECT_EQ(viewer->modalTransitionStyle, pf::UIModalTransitionStyle::crossDissolve);
    EXPECT_TRUE(viewer->modalPresentationCapturesStatusBarAppearance);
    EXPECT_EQ(viewer->scrollView->decelerationRate, pf::UIScrollView::kDecelerationRateFast);
    EXPECT_TRUE(viewer->scrollView->alwaysBounceVertical);
    EXPECT_TRUE(viewer->scrollView->alwaysBounceHorizontal);
    auto box = viewer->closeButtonContainer.lock();
    ASSERT_TRUE(box);
    // The close button starts transparent; a single tap on the image brings it in.
    EXPECT_EQ(box->alpha(), 0);
    EXPECT_EQ(box->layer()->cornerRadius(), 8);
    EXPECT_TRUE(box->clipsToBounds());
    EXPECT_FALSE(viewer->activityIndicator->isAnimating());
    // The later tests use a single tap, a double tap and a drag on this view.
    EXPECT_EQ(viewer->imageView->gestureRecognizers().size(), 3u);
}

TEST_F(ImageViewerTest, presentationZoomsFromTheThumbnailsRectangleToTheWholeScreen) {
    auto viewer = std::make_shared<OVImageViewerController>(std::make_shared<OVImageViewerConfiguration>(
        [this](OVImageViewerConfiguration& c) { c.imageView = thumbnail; }));
    // Presented without advancing the clock, unlike open(), so that the state in mid-transition
    // can be examined.
    screen->present(viewer, true);

    auto root = viewer->view();
    auto container = root->superview();
    ASSERT_TRUE(container);
    auto moving = findSubview<OVAnimatableImageView>(container);
    ASSERT_TRUE(moving);
    // Back to front the container holds the viewer's root, the fade view and the moving image, so
    // the fade never covers the image.
    ASSERT_EQ(container->subviews().size(), 3u);
    EXPECT_EQ(container->subviews()[0], root);
    EXPECT_EQ(container->subviews()[2], moving);
    auto fade = container->subviews()[1];
    // The moving image stands in for both ends: the real screen is hidden and the thumbnail
    // transparent, otherwise the picture would show twice.
    EXPECT_TRUE(root->isHidden());
    EXPECT_EQ(thumbnail->alpha(), 0);

    const auto* record = pf::AnimationRecorder::shared().lastTouching(moving, "frame");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->kind, pf::AnimationRecord::Kind::spring);
    EXPECT_DOUBLE_EQ(record->duration, 0.5);
    EXPECT_DOUBLE_EQ(record->damping, 0.8);
    EXPECT_EQ(record->options, static_cast<std::uint64_t>(pf::UIViewAnimationOptions::curveEaseOut));
    const auto* frame = changeOf(record, moving, "frame");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(std::get<Rect>(frame->from), thumbnailOnScreen);
    EXPECT_EQ(std::get<Rect>(frame->to), (Rect{0, 0, 375, 667}));
    // From the cropped fill of the thumbnail (160 × 80) to the whole image fitted (375 × 187.5).
    const auto inner = firstChangeOf(record, moving->innerImageView(), "bounds");
    ASSERT_TRUE(inner.has_value());
    // Fitting 400 × 200 into 375 × 667 scales by 375 / 400, which gives 375 × 187.5. Centring
    // leaves (667 − 187.5) / 2 = 239.75 above it.
    EXPECT_EQ(moving->innerImageView()->bounds(), (Rect{0, 239.75, 375, 187.5}));
    // Aspect fill takes the larger of 100 / 400 = 0.25 and 80 / 200 = 0.4, so the image starts at
    // 160 × 80 and overflows the thumbnail sideways.
    EXPECT_EQ(std::get<Rect>(inner->from).size, (pf::Size{160, 80}));
    const auto* alpha = changeOf(record, fade, "alpha");
    ASSERT_NE(alpha, nullptr);
    EXPECT_EQ(std::get<double>(alpha->from), 0);
    EXPECT_EQ(std::get<double>(alpha->to), 1);
    EXPECT_EQ(fade->backgroundColor(), pf::UIColor::white());

    clock.advance(0.5);
    EXPECT_FALSE(root->isHidden());
    // Completion removes the fade view and the moving image and leaves the viewer's root alone in
    // the container.
    EXPECT_EQ(container->subviews().size(), 1u);
    EXPECT_EQ(screen->presentedViewController(), viewer);
    EXPECT_FALSE(viewer->isBeingPresented());
    // The thumbnail stays transparent while the viewer is open; the dismissal brings it back.
    EXPECT_EQ(thumbnail->alpha(), 0);
}

TEST_F(ImageViewerTest, anInterruptedPresentationStillCompletes) {
    auto viewer = std::make_shared<OVImageViewerController>(std::make_shared<OVImageViewerConfiguration>(
        [this](OVImageViewerConfiguration& c) { c.imageView = thumbnail; }));
    screen->present(viewer, true);
    // No clock time passes here. Ending the animations early must still run the completion work,
    // or the root would stay hidden and the presentation would stay open.
    pf::AnimationRecorder::shared().cutAllShort();
    EXPECT_FALSE(viewer->isBeingPresented());
    EXPECT_FALSE(viewer->view()->isHidden());
    EXPECT_EQ(screen->presentedViewController(), viewer);
}

TEST_F(ImageViewerTest, closeButtonZoomsBackToTheThumbnail) {
    auto viewer = openFromThumbnail();
    auto root = viewer->view();
    auto container = root->superview();
    auto close = viewer->closeButton.lock();
    ASSERT_TRUE(close);
    // The container starts at alpha 0, so it is made visible before the button inside it is
    // tapped.
    viewer->closeButtonContainer.lock()->setAlpha(1);
    pf::test::tap(close);

    // The dismissal transition exposes its moving view, so the test need not search the container
    // for it.
    auto moving = viewer->transitionHandler()->dismissalTransition()->animatableImageview();
    EXPECT_EQ(moving->superview(), container);
    EXPECT_TRUE(root->isHidden());
    const auto* record = pf::AnimationRecorder::shared().lastTouching(moving, "frame");
    ASSERT_NE(record, nullptr);
    EXPECT_DOUBLE_EQ(record->duration, 0.3);
    EXPECT_EQ(record->kind, pf::AnimationRecord::Kind::plain);
    // The target is read from the record right after the tap; the clock has not moved, so nothing
    // has been cleaned up yet.
    EXPECT_EQ(std::get<Rect>(changeOf(record, moving, "frame")->to), thumbnailOnScreen);
    EXPECT_EQ(moving->contentMode(), UIViewContentMode::scaleAspectFill);
    EXPECT_EQ(viewer->transitionHandler()->dismissalTransition()->fadeView()->alpha(), 0);

    // Running out the 0.3 seconds triggers the completion, which restores the thumbnail and
    // removes both the viewer's root and the moving image.
    clock.advance(0.3);
    EXPECT_EQ(thumbnail->alpha(), 1);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(root->superview(), nullptr);
    EXPECT_EQ(moving->superview(), nullptr);
}

TEST_F(ImageViewerTest, aThumbnailGoneFromItsScreenKeepsTheMovingImagesFrame) {
    auto viewer = openFromThumbnail();
    // Once detached, the thumbnail has no rectangle on screen to zoom to. The moving image then
    // keeps its full-screen frame while the background fades.
    thumbnail->removeFromSuperview();
    viewer->closeButtonPressed();
    auto moving = viewer->transitionHandler()->dismissalTransition()->animatableImageview();
    // Read after the dismissal has begun, so an animation towards another rectangle would already
    // show in this frame.
    const Rect start = moving->frame();
    EXPECT_EQ(start, (Rect{0, 0, 375, 667}));
    EXPECT_EQ(moving->contentMode(), UIViewContentMode::scaleAspectFill);
    EXPECT_EQ(viewer->transitionHandler()->dismissalTransition()->fadeView()->alpha(), 0);
    clock.advance(0.3);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // The alpha is restored even on a detached thumbnail, so it is visible if it is put back into
    // a view later.
    EXPECT_EQ(thumbnail->alpha(), 1);
}

TEST_F(ImageViewerTest, singleTapsFadeTheCloseButtonInAndOut) {
    auto viewer = openFromThumbnail();
    auto box = viewer->closeButtonContainer.lock();
    pf::test::tap(viewer->imageView);
    EXPECT_EQ(box->alpha(), 1);
    const auto* record = pf::AnimationRecorder::shared().lastTouching(box, "alpha");
    ASSERT_NE(record, nullptr);
    EXPECT_DOUBLE_EQ(record->duration, 0.3);
    // The pause lets the 0.3 second fade finish and keeps the two taps apart, so they do not pass
    // for a double tap.
    clock.advance(1);
    pf::test::tap(viewer->imageView);
    EXPECT_EQ(box->alpha(), 0);
    EXPECT_EQ(screen->presentedViewController(), viewer);
}

TEST_F(ImageViewerTest, doubleTapTogglesBetweenTheZoomEnds) {
    auto viewer = openFromThumbnail();
    auto scroll = viewer->scrollView;
    pf::test::doubleTap(viewer->imageView);
    EXPECT_EQ(scroll->zoomScale(), scroll->maximumZoomScale);
    clock.advance(1);
    pf::test::doubleTap(viewer->imageView);
    EXPECT_EQ(scroll->zoomScale(), scroll->minimumZoomScale);
    // Just 0.01 above the minimum already counts as zoomed in, so the double tap goes down to the
    // minimum and not up to the maximum.
    scroll->setZoomScale(scroll->minimumZoomScale + 0.01);
    clock.advance(1);
    pf::test::doubleTap(viewer->imageView);
    EXPECT_EQ(scroll->zoomScale(), scroll->minimumZoomScale);
}

TEST_F(ImageViewerTest, zoomingInsetsTheContentToTheImageItself) {
    auto viewer = openFromThumbnail();
    auto scroll = viewer->scrollView;
    // At scale 2 the 750 × 1334 image view shows the 2:1 image in a 750 × 375 band.
    scroll->setZoomScale(2);
    const auto& inset = scroll->contentInset();
    // The image fills the full 750 points of width, so there is no blank space to trim at the
    // sides.
    EXPECT_DOUBLE_EQ(inset.left, 0);
    EXPECT_DOUBLE_EQ(inset.right, 0);
    // The inset is −333.5 at top and bottom. It trims the scrollable height from 1334 to 667, the
    // window's height, so the blank bands above and below the image cannot be scrolled into view.
    // The 375 high band stays centred, with (667 − 375) / 2 = 146 points above it.
    EXPECT_DOUBLE_EQ(inset.top, (667 - 1334) / 2.0);
    EXPECT_DOUBLE_EQ(inset.bottom, (667 - 1334) / 2.0);
    scroll->setZoomScale(1);
    EXPECT_EQ(scroll->contentInset(), pf::EdgeInsets::zero());
}

// A drag down from (187, 200) by `distance`; a slow release repeats its last point.
void dragImage(const std::shared_ptr<pf::UIView>& view, double distance, bool flick) {
    std::vector<Point> points;
    // Six points in equal steps: a distance of 133.4 goes from y 200 to 333.4 in steps of 26.68,
    // and a negative distance goes up.
    for (int i = 0; i <= 5; ++i) {
        points.push_back({187, 200 + distance * i / 5});
    }
    if (!flick) {
        points.push_back(points.back());
    }
    pf::test::simulateTouch(view, points);
}

TEST_F(ImageViewerTest, aSlowShortDragSpringsBackAndASecondDragStillWorks) {
    auto viewer = openFromThumbnail();
    auto transition = viewer->transitionHandler()->dismissalTransition();
    auto moving = transition->animatableImageview();
    // 133.4 is a fifth of the 667 point height, so scale and fade both stand at 1 − 0.2 = 0.8 on
    // release. The upward drag expects the same 0.8, so the size of the movement counts and not
    // its sign.
    for (double distance : {133.4, -133.4}) {
        dragImage(viewer->imageView, distance, false);
        // The interactive flag must be cleared on release, before the cancel animation has run.
        EXPECT_FALSE(viewer->transitionHandler()->dismissInteractively);
        // The cancel animation starts from the state at release: 80 % size, moved with the finger.
        const auto* record = pf::AnimationRecorder::shared().lastTouching(moving, "transform");
        ASSERT_NE(record, nullptr);
        EXPECT_DOUBLE_EQ(record->duration, 0.3);
        const auto from = std::get<AffineTransform>(changeOf(record, moving, "transform")->from);
        EXPECT_NEAR(from.a, 0.8, 1e-9);
        EXPECT_NEAR(from.d, 0.8, 1e-9);
        EXPECT_NEAR(from.ty, distance, 1e-9);
        EXPECT_NEAR(std::get<double>(changeOf(record, transition->fadeView(), "alpha")->from), 0.8, 1e-9);
        clock.advance(0.3);
        EXPECT_FALSE(viewer->view()->isHidden());
        EXPECT_EQ(moving->superview(), nullptr);
        EXPECT_EQ(screen->presentedViewController(), viewer);
        EXPECT_EQ(thumbnail->alpha(), 0);
        // The fade view is opaque again and the moving image detached, which is the state the
        // second pass of the loop starts from.
        EXPECT_EQ(transition->fadeView()->alpha(), 1);
    }
}

TEST_F(ImageViewerTest, aFlickDismissesToTheThumbnail) {
    auto viewer = openFromThumbnail();
    auto moving = viewer->transitionHandler()->dismissalTransition()->animatableImageview();
    // This is the same distance as in the drag that springs back; without the repeated last point
    // the finger is still moving on release, and that decides for dismissal.
    dragImage(viewer->imageView, 133.4, true);
    const auto* record = pf::AnimationRecorder::shared().lastTouching(moving, "frame");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(std::get<Rect>(changeOf(record, moving, "frame")->to), thumbnailOnScreen);
    clock.advance(0.3);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_EQ(thumbnail->alpha(), 1);
    EXPECT_EQ(viewer->view()->superview(), nullptr);
}

TEST_F(ImageViewerTest, aDragWhileZoomedInNeverStartsADismissal) {
    auto viewer = openFromThumbnail();
    viewer->scrollView->setZoomScale(2);
    // This flick is longer than the one that dismisses at normal scale, so the zoom is what holds
    // the dismissal back.
    dragImage(viewer->imageView, 300, true);
    clock.advance(1);
    EXPECT_EQ(screen->presentedViewController(), viewer);
    EXPECT_FALSE(viewer->view()->isHidden());
}

TEST_F(ImageViewerTest, withoutThumbnailTheViewerCrossDissolvesAndIgnoresDrags) {
    auto viewer = open([this](OVImageViewerConfiguration& c) { c.image = thumbnailImage; });
    // Without an image view there is no rectangle to zoom from, hence no handler. Drags then have
    // nothing to drive, and closing animates the view's alpha.
    EXPECT_EQ(viewer->transitionHandler(), nullptr);
    EXPECT_EQ(screen->presentedViewController(), viewer);
    dragImage(viewer->imageView, 300, true);
    clock.advance(1);
    EXPECT_EQ(screen->presentedViewController(), viewer);
    viewer->closeButtonPressed();
    const auto* record = pf::AnimationRecorder::shared().lastTouching(viewer->view(), "alpha");
    ASSERT_NE(record, nullptr);
    clock.advance(0.3);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(ImageViewerTest, aBetterImageFromAnotherThreadIsShownOnALaterTurn) {
    // The completion is kept outside the viewer so that the test can call it late, more than once
    // and from another thread.
    OVImageViewerConfiguration::ImageCompletion deliver;
    int calls = 0;
    auto viewer = open([&](OVImageViewerConfiguration& c) {
        c.imageView = thumbnail;
        c.imageBlock = [&](OVImageViewerConfiguration::ImageCompletion completion) {
            ++calls;
            deliver = std::move(completion);
        };
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(viewer->activityIndicator->isAnimating());

    // An empty result leaves the spinner running and the thumbnail's image in place, and a later
    // call can still deliver a picture.
    deliver(std::nullopt);
    clock.runUntilIdle();
    EXPECT_TRUE(viewer->activityIndicator->isAnimating());
    EXPECT_EQ(viewer->imageView->image(), thumbnailImage);

    const auto better = viewerImageOfSize(800, 400);
    std::thread worker([&] { deliver(better); });
    // After the join the completion has certainly been called. The image is still the old one
    // because the change waits for a turn of the main queue, which runUntilIdle then runs.
    worker.join();
    EXPECT_EQ(viewer->imageView->image(), thumbnailImage);
    clock.runUntilIdle();
    EXPECT_FALSE(viewer->activityIndicator->isAnimating());
    EXPECT_EQ(viewer->imageView->image(), better);

    // A completion that arrives after the viewer is gone does nothing.
    std::weak_ptr<OVImageViewerController> weak = viewer;
    viewer->dismiss(false);
    viewer.reset();
    // The dismissal's transition holds the viewer until it has run.
    clock.advance(1);
    // The completion is still held by the test at this point, so the expiry also shows that it
    // does not own the viewer.
    EXPECT_TRUE(weak.expired());
    deliver(viewerImageOfSize(5, 5));
    clock.runUntilIdle();
}

}  // namespace
