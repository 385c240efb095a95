/*
 * Drives the image picker screen in a 375 × 300 window and checks its texts, its embedded camera
 * and what its controls report. The fixture installs the window and a delegate that logs the
 * answers it gets. Tests show the screen, let queued work and the virtual clock run out, then tap
 * at fixed points and read the log. The log is not cleared within a test, so later expectations
 * include the earlier answers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Merrow/photo/OVImagePickerViewController.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/media/AVCaptureSession.hpp"
#include "platform/media/CaptureHardware.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

// Records the screen's answers: "picture", "skip" or "library".
class RecordingPickerDelegate : public OVImagePickerViewControllerDelegate {
public:
    void imagePickerView(OVImagePickerViewController& controller,
                         const std::optional<pf::UIImage>& image) override {
        // A skip and a picture arrive through the same callback and differ in whether an image is
        // present.
        calls.push_back(image ? "picture" : "skip");
        screens.push_back(&controller);
        images.push_back(image);
    }
    void imagePickerViewDidPressedPhotoLibrary(OVImagePickerViewController& controller) override {
        calls.push_back("library");
        screens.push_back(&controller);
        // An empty entry keeps the three vectors aligned, so one index describes the same answer
        // in all of them.
        images.push_back(std::nullopt);
    }
    std::vector<std::string> calls;
    // Plain pointers, kept for identity comparison; they do not keep a screen alive.
    std::vector<OVImagePickerViewController*> screens;
    std::vector<std::optional<pf::UIImage>> images;
};

class ImagePickerTest : public pf::test::VirtualClockTest {
protected:
    ImagePickerTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
    }

    // The factory must leave the view unloaded. Installing the screen as root and asking for its
    // view then loads it, and layout runs before the pending work is settled.
    std::shared_ptr<OVImagePickerViewController> show(bool skipAvailable) {
        auto screen = OVImagePickerViewController::controller(delegate, skipAvailable);
        EXPECT_FALSE(screen->isViewLoaded());
        window->setRootViewController(screen);
        screen->view()->layoutIfNeeded();
        settle();
        return screen;
    }
    void settle() {
        // Queue work can schedule clock work and the reverse, so the two are drained in turn; a
        // single pass could leave a later step waiting.
        for (int i = 0; i < 4; ++i) {
            pf::DispatchQueue::drainManualQueues();
            clock.runUntilIdle();
        }
    }

    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 300});
    std::shared_ptr<RecordingPickerDelegate> delegate = std::make_shared<RecordingPickerDelegate>();
};

TEST_F(ImagePickerTest, loadingEmbedsAFrontCameraAndFillsInTheTexts) {
    for (bool skipAvailable : {true, false}) {
        auto screen = show(skipAvailable);
        ASSERT_TRUE(screen->cameraController);
        EXPECT_EQ(screen->cameraController->initialPosition, pf::AVCaptureDevicePosition::front);
        EXPECT_EQ(screen->cameraController->view()->superview(), screen->cameraPlaceholder);
        EXPECT_EQ(screen->cameraController->view()->frame(), screen->cameraPlaceholder->bounds());
        auto skip = screen->skipButton.lock();
        ASSERT_TRUE(skip);
        EXPECT_EQ(skip->isHidden(), !skipAvailable);
        EXPECT_EQ(skip->title(pf::UIControlState::normal), "Skip");
        EXPECT_EQ(screen->photoLibraryLabel.lock()->text(), "Photo library");
        EXPECT_FALSE(screen->photoLibraryButton.lock()->isHidden());
        // The camera runs while the screen shows.
        ASSERT_TRUE(screen->cameraController->session());
        EXPECT_TRUE(screen->cameraController->session()->isRunning());
        EXPECT_EQ(screen->cameraController->videoDevice()->position(), pf::AVCaptureDevicePosition::front);
    }
}

TEST_F(ImagePickerTest, eachControlReachesTheDelegateOrTheCamera) {
    auto screen = show(true);
    auto root = screen->view();
    // Points are in the root view's coordinates and fit the layout for the fixture's 375 × 300
    // window; another window size would move the controls away from them.
    auto buttonAt = [&root](double x, double y) { return pf::test::tap(root, pf::Point{x, y}); };

    buttonAt(187, 284);  // skip
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"skip"}));
    buttonAt(38, 234);  // photo library
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"skip", "library"}));

    buttonAt(337, 234);  // flip: the front camera goes back
    settle();
    EXPECT_EQ(screen->cameraController->videoDevice()->position(), pf::AVCaptureDevicePosition::back);

    clock.advance(1);
    buttonAt(187, 236);  // take the picture
    settle();
    // This stops the test before index 2 is read from a log that is too short.
    ASSERT_EQ(delegate->calls.size(), 3u);
    EXPECT_EQ(delegate->calls[2], "picture");
    EXPECT_EQ(delegate->screens[2], screen.get());
    ASSERT_TRUE(delegate->images[2]);
    EXPECT_EQ(delegate->images[2]->pixelWidth(), 64);
    for (auto* s : delegate->screens) {
        EXPECT_EQ(s, screen.get());
    }
}

TEST_F(ImagePickerTest, withoutDelegateOrCameraNothingHappens) {
    auto screen = OVImagePickerViewController::controller(nullptr, true);
    // The handlers are called directly, on a screen with a null delegate whose view the test has
    // not asked for. Each must return without needing either.
    pf::NSObject sender;
    screen->takePicture(sender);
    screen->flipCamera(sender);
    screen->skipButtonPressed(sender);
    screen->photoLibraryPressed(sender);
    screen->cameraDidTakePicture(*OVCameraController::controller(nullptr, pf::AVCaptureDevicePosition::back),
                                 pf::UIImage(std::make_shared<pf::Bitmap>(1, 1)));
    settle();
    EXPECT_TRUE(delegate->calls.empty());
}

}  // namespace
