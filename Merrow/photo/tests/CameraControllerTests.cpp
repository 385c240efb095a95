/*
 * Exercises the camera controller on simulated capture hardware, from set-up and flipping to
 * taking pictures, recovering from errors and being destroyed. The controller hands much of its
 * work to queues, so tests often check the state right after a call, then run settle and check
 * again. Pictures come back through a recording delegate, flips through a subclass that overrides
 * the notification. The hardware object is configured before the call that should feel the change.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Merrow/photo/OVCameraController.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/media/AVCaptureSession.hpp"
#include "platform/media/CaptureHardware.hpp"
#include "platform/media/SystemSound.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"

namespace {

using Position = pf::AVCaptureDevicePosition;

// The two lists grow together, so an index names the same delivery in both. The controller
// pointers don't own anything and serve to compare identity.
class RecordingDelegate : public OVCameraControllerDelegate {
public:
    void cameraDidTakePicture(OVCameraController& controller, const pf::UIImage& picture) override {
        controllers.push_back(&controller);
        pictures.push_back(picture);
    }
    std::vector<OVCameraController*> controllers;
    std::vector<pf::UIImage> pictures;
};

// Records the flips it hears of.
class FlipRecordingCamera : public OVCameraController {
public:
    void didUpdateCameraToFront(bool front) override { flips.push_back(front); }
    std::vector<bool> flips;
};

class CameraControllerTest : public pf::test::VirtualClockTest {
protected:
    // Runs the session queue, the hardware's queue and the main loop until all are quiet.
    void settle() {
        // Work on one queue can post to another, so a single pass isn't enough. Four rounds let a
        // chain hop between the manual queues and the main loop several times; a longer chain
        // would be left unfinished.
        for (int i = 0; i < 4; ++i) {
            pf::DispatchQueue::drainManualQueues();
            clock.runUntilIdle();
        }
    }

    std::shared_ptr<pf::CaptureHardware> hardware = pf::CaptureHardware::shared();
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

// Mirroring follows the requested position, not the device found: asking for front with just a
// back camera uses the back device, yet needFlip is true.
TEST_F(CameraControllerTest, setUpWithTheFrontCameraMarksPicturesToBeMirrored) {
    struct Case {
        pf::CaptureHardware::VideoDevices devices;
        Position requested;
        Position used;
        bool mirrored;
    };
    const Case cases[] = {
        {pf::CaptureHardware::VideoDevices::backAndFront, Position::front, Position::front, true},
        {pf::CaptureHardware::VideoDevices::backAndFront, Position::back, Position::back, false},
        // Without a front camera the first device of the list is used, still marked front.
        {pf::CaptureHardware::VideoDevices::backOnly, Position::front, Position::back, true},
    };
    for (const auto& c : cases) {
        hardware->setVideoDevices(c.devices);
        auto camera = OVCameraController::controller(delegate, c.requested);
        camera->loadViewIfNeeded();
        std::vector<bool> results;
        camera->setupVideo([&results](bool ok) { results.push_back(ok); });
        // The flag goes up at once, while the completion waits for the queues. It therefore
        // doesn't tell whether set-up succeeded.
        EXPECT_TRUE(camera->videoIsRunning);
        EXPECT_TRUE(results.empty());
        settle();
        EXPECT_EQ(results, (std::vector<bool>{true}));
        ASSERT_TRUE(camera->videoDevice());
        EXPECT_EQ(camera->videoDevice()->position(), c.used);
        EXPECT_EQ(camera->needFlip(), c.mirrored);
        EXPECT_EQ(camera->session()->sessionPreset(), pf::AVCaptureSessionPresetPhoto);
        ASSERT_TRUE(camera->stillImageOutput());
        EXPECT_EQ(camera->stillImageOutput()->outputSettings().at(pf::AVVideoCodecKey), pf::AVVideoCodecJPEG);
        EXPECT_EQ(camera->previewView()->session(), camera->session());
        EXPECT_EQ(camera->previewView()->previewLayer()->videoGravity(),
                  pf::AVLayerVideoGravity::resizeAspectFill);
        // Set-up configures the session without starting it; running it takes startVideo.
        EXPECT_FALSE(camera->session()->isRunning());

        // A second set-up does nothing.
        camera->setupVideo([&results](bool ok) { results.push_back(ok); });
        // The second completion is dropped, not called with a result, so the list stays at one
        // entry. Callers can't count on hearing back from a repeated set-up.
        settle();
        EXPECT_EQ(results.size(), 1u);
    }
}

// Two failures behave differently: a refused input calls the completion with false, while a
// missing camera doesn't call it at all.
TEST_F(CameraControllerTest, aRefusedInputReportsFalseAndNoCameraReportsNothing) {
    hardware->setRefusesInputs(true);
    auto camera = OVCameraController::controller(delegate, Position::back);
    std::vector<bool> results;
    camera->setupVideo([&results](bool ok) { results.push_back(ok); });
    settle();
    EXPECT_EQ(results, (std::vector<bool>{false}));
    EXPECT_TRUE(camera->stillImageOutput());

    // Refusal is switched off again so that the missing device is the one cause in the second
    // half.
    hardware->setRefusesInputs(false);
    hardware->setVideoDevices(pf::CaptureHardware::VideoDevices::none);
    auto blind = OVCameraController::controller(delegate, Position::back);
    blind->setupVideo([&results](bool ok) { results.push_back(ok); });
    settle();
    // The list is shared with the first controller, so a size of one means the second completion
    // stayed silent.
    EXPECT_EQ(results.size(), 1u);
    EXPECT_TRUE(blind->videoIsRunning);
    EXPECT_FALSE(blind->stillImageOutput());
}

TEST_F(CameraControllerTest, flipsAlternateBetweenTheCameras) {
    auto camera = std::make_shared<FlipRecordingCamera>();
    camera->flipCamera();
    settle();
    EXPECT_EQ(camera->flips, (std::vector<bool>{false}));  // before set-up: the back camera
    EXPECT_FALSE(camera->needFlip());

    camera->setupVideo();
    settle();
    // The flips are queued back to back with no settle between them, so each must build on the one
    // before: front, back, front.
    for (int i = 0; i < 3; ++i) {
        camera->flipCamera();
    }
    settle();
    EXPECT_EQ(camera->flips, (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(camera->videoDevice()->position(), Position::front);
    EXPECT_TRUE(camera->needFlip());
    // A flip has to take the old input out before the new one goes in; three flips still leave one
    // input.
    EXPECT_EQ(camera->session()->inputs().size(), 1u);
}

TEST_F(CameraControllerTest, aDevicePictureStopsTheSessionAndArrivesMirroredFromTheFrontCamera) {
    auto camera = OVCameraController::controller(delegate, Position::front);
    camera->loadViewIfNeeded();
    camera->setupVideo();
    camera->startVideo();
    settle();
    EXPECT_TRUE(camera->session()->isRunning());
    EXPECT_TRUE(camera->hasRuntimeErrorObserver());

    // The sound and the flash come at once, while the picture needs the queues and reaches the
    // delegate after settle.
    camera->capturePhoto();
    EXPECT_EQ(pf::SystemSound::shared()->played(), (std::vector<pf::SystemSoundID>{1108}));
    ASSERT_EQ(camera->view()->subviews().size(), 2u);
    // The flash is the last subview, which puts it on top of the view's other content.
    auto flash = camera->view()->subviews().back();
    EXPECT_EQ(flash->backgroundColor(), pf::UIColor::black());
    const auto* record = pf::AnimationRecorder::shared().lastTouching(flash, "alpha");
    ASSERT_NE(record, nullptr);
    EXPECT_DOUBLE_EQ(record->duration, 0.3);
    EXPECT_TRUE(delegate->pictures.empty());

    settle();
    ASSERT_EQ(delegate->pictures.size(), 1u);
    EXPECT_EQ(delegate->controllers[0], camera.get());
    EXPECT_EQ(delegate->pictures[0].imageOrientation(), pf::UIImageOrientation::leftMirrored);
    EXPECT_EQ(delegate->pictures[0].pixelWidth(), 64);
    // Taking the picture also shuts things down: the flag drops, the session stops and the error
    // observer is removed.
    EXPECT_FALSE(camera->videoIsRunning);
    EXPECT_FALSE(camera->session()->isRunning());
    EXPECT_FALSE(camera->hasRuntimeErrorObserver());
    clock.advance(0.3);
    EXPECT_EQ(camera->view()->subviews().size(), 1u);  // the flash is gone

    // A capture that delivers no sample reports nothing.
    hardware->setCaptureFailure(pf::Error{pf::kAVFoundationErrorDomain, 1, "no"});
    // The first picture stopped the session, so it has to be started again before another capture.
    camera->startVideo();
    camera->capturePhoto();
    settle();
    EXPECT_EQ(delegate->pictures.size(), 1u);
}

// This path needs neither set-up nor settle: the picture arrives inside capturePhoto, no session
// is created, and the orientation stays up even though the front camera was requested.
TEST_F(CameraControllerTest, theFakeCaptureHandsTheFixedPictureOverAtOnce) {
    hardware->setFakeCapture(true);
    auto camera = OVCameraController::controller(delegate, Position::front);
    camera->loadViewIfNeeded();
    camera->capturePhoto();
    ASSERT_EQ(delegate->pictures.size(), 1u);
    EXPECT_EQ(delegate->pictures[0].pixelWidth(), 64);
    EXPECT_EQ(delegate->pictures[0].imageOrientation(), pf::UIImageOrientation::up);
    EXPECT_EQ(camera->session(), nullptr);

    // Without a delegate or without an image nothing is reported.
    camera->delegate.reset();
    camera->capturePhoto();
    // The delegate is put back so that the missing image is the sole reason for silence in the
    // next call.
    camera->delegate = delegate;
    camera->processCapturedPhoto(std::nullopt, std::nullopt);
    EXPECT_EQ(delegate->pictures.size(), 1u);
}

TEST_F(CameraControllerTest, aRuntimeErrorRestartsTheSessionAndStoppingTwiceIsHarmless) {
    auto camera = OVCameraController::controller(delegate, Position::back);
    camera->setupVideo();
    camera->startVideo();
    settle();
    camera->session()->failAtRuntime(pf::Error{pf::kAVFoundationErrorDomain, 2, "hardware"});
    // The error stops the session straight away; the restart goes through the queues and shows
    // after settle.
    EXPECT_FALSE(camera->session()->isRunning());
    settle();
    EXPECT_TRUE(camera->session()->isRunning());

    camera->stopVideo();
    camera->stopVideo();
    settle();
    EXPECT_FALSE(camera->session()->isRunning());
    // Without the observer an error no longer restarts the session.
    camera->session()->startRunning();
    // The session was started directly and not through startVideo, so no observer was registered
    // again.
    camera->session()->failAtRuntime(pf::Error{pf::kAVFoundationErrorDomain, 2, "hardware"});
    settle();
    EXPECT_FALSE(camera->session()->isRunning());
}

TEST_F(CameraControllerTest, aDestroyedCameraNoLongerRestartsItsSession) {
    auto camera = OVCameraController::controller(delegate, Position::back);
    camera->setupVideo();
    camera->startVideo();
    settle();
    // Holding the session separately lets it outlive the camera, so the error can still be raised
    // after the reset.
    auto session = camera->session();
    ASSERT_TRUE(camera->hasRuntimeErrorObserver());
    // Drops the test's reference to the camera. Its observer has to go with it, or the error below
    // could still trigger a restart.
    camera.reset();
    session->failAtRuntime(pf::Error{pf::kAVFoundationErrorDomain, 2, "hardware"});
    settle();
    EXPECT_FALSE(session->isRunning());
}

}  // namespace
