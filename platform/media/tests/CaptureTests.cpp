/*
 * Exercises the capture stack against a simulated hardware object: devices are listed, wrapped in
 * inputs, added to sessions, and read back through a still image output or a preview layer. A test
 * scripts the outcome by setting flags or errors on the shared CaptureHardware and then checks how
 * the device, input, session and output respond. Connections appear once a session has a camera
 * input as well as an output or layer, so the wiring comes before the capture. Still captures
 * answer through a callback that waits for the manual dispatch queues, so a test has to drain them
 * before it looks at the result.
 */
#include <gtest/gtest.h>

#include <optional>

#include "platform/gfx/UIImage.hpp"
#include "platform/media/AVCaptureSession.hpp"
#include "platform/media/AVCaptureVideoPreviewLayer.hpp"
#include "platform/media/CaptureHardware.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

// The hardware member is initialised after the VirtualClockTest base has been constructed, so
// shared() is looked up once the base's own set-up in its constructor is done.
class CaptureTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<CaptureHardware> hardware = CaptureHardware::shared();

    // Walks the current video device list and wraps the first camera at the wanted position. The
    // result is null when the hardware lists no such camera, and callers hand it straight to a
    // session, so they need a hardware setup that includes that position.
    std::shared_ptr<AVCaptureDeviceInput> input(AVCaptureDevicePosition position) {
        for (const auto& device : AVCaptureDevice::devices(AVMediaType::video)) {
            if (device->position() == position) {
                return AVCaptureDeviceInput::make(device).value();
            }
        }
        return nullptr;
    }
};

TEST_F(CaptureTest, theVideoDeviceListFollowsTheHardware) {
    using VD = CaptureHardware::VideoDevices;
    // Each hardware setup is paired with the positions it should list. The order counts, because
    // vectors compare element by element: backAndFront must give back first and front second.
    const std::pair<VD, std::vector<AVCaptureDevicePosition>> cases[] = {
        {VD::none, {}},
        {VD::backOnly, {AVCaptureDevicePosition::back}},
        {VD::backAndFront, {AVCaptureDevicePosition::back, AVCaptureDevicePosition::front}},
    };
    for (const auto& [setup, positions] : cases) {
        hardware->setVideoDevices(setup);
        std::vector<AVCaptureDevicePosition> seen;
        for (const auto& device : AVCaptureDevice::devices(AVMediaType::video)) {
            seen.push_back(device->position());
        }
        EXPECT_EQ(seen, positions);
        // A default device must exist exactly when the list is not empty, so the none setup
        // expects null.
        EXPECT_EQ(AVCaptureDevice::defaultDevice(AVMediaType::video) != nullptr, !positions.empty());
    }
    // The last setup, backAndFront, is still in force here, so two lists of two pointers are
    // compared. They are equal only if both calls return the same device objects.
    EXPECT_EQ(AVCaptureDevice::devices(AVMediaType::video), AVCaptureDevice::devices(AVMediaType::video))
        << "the same devices are handed out";
}

TEST_F(CaptureTest, makingAnInputFailsWhenTheHardwareSaysSo) {
    auto device = AVCaptureDevice::defaultDevice(AVMediaType::video);
    // The scripted error comes back as the failed result of make(), with its code intact, while
    // the device itself was obtained without trouble.
    hardware->setInputConstructionError(Error{kAVFoundationErrorDomain, -11852, "Cannot use Back Camera"});
    auto failed = AVCaptureDeviceInput::make(device);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code, -11852);
    // Clearing the error lets the same device object produce an input, so the earlier failure
    // leaves no mark on the device.
    hardware->setInputConstructionError(std::nullopt);
    EXPECT_TRUE(AVCaptureDeviceInput::make(device));
}

TEST_F(CaptureTest, aSessionTakesOneInputPerCameraAndRefusesWhatTheHardwareRefuses) {
    auto session = std::make_shared<AVCaptureSession>();
    auto back = input(AVCaptureDevicePosition::back);
    auto front = input(AVCaptureDevicePosition::front);
    session->beginConfiguration();
    ASSERT_TRUE(session->canAddInput(back));
    session->addInput(back);
    // The very input that was just added is refused a second time.
    EXPECT_FALSE(session->canAddInput(back));
    // A second input made from the same device is refused as well, so the rule is one input per
    // camera and not merely one per input object.
    EXPECT_FALSE(session->canAddInput(AVCaptureDeviceInput::make(back->device()).value())) << "same camera";
    EXPECT_TRUE(session->canAddInput(front));
    // The back camera leaves before the refusal flag is set, so the refusals of the front input
    // below come from the hardware flag and not from an occupied session.
    session->removeInput(back);
    hardware->setRefusesInputs(true);
    EXPECT_FALSE(session->canAddInput(front));
    // canAddInput answers false quietly, but adding in spite of that answer throws, so callers
    // have to ask first.
    EXPECT_THROW(session->addInput(front), ProgrammingError);
    // The input was already removed above; taking out one that is not attached throws.
    EXPECT_THROW(session->removeInput(back), ProgrammingError);
    session->setSessionPreset(AVCaptureSessionPresetPhoto);
    session->commitConfiguration();
    // The adding, removing and preset change between begin and commit count as a single commit.
    // With no configuration left open, another commit throws.
    EXPECT_EQ(session->commitCount(), 1);
    EXPECT_EQ(session->sessionPreset(), AVCaptureSessionPresetPhoto);
    EXPECT_THROW(session->commitConfiguration(), ProgrammingError);

    // Outputs are handled outside a begin and commit pair here, which the session accepts. They
    // follow the same pattern as inputs: refused while the hardware refuses, accepted once, then
    // refused as a duplicate.
    auto output = std::make_shared<AVCaptureStillImageOutput>();
    hardware->setRefusesOutputs(true);
    EXPECT_FALSE(session->canAddOutput(output));
    hardware->setRefusesOutputs(false);
    ASSERT_TRUE(session->canAddOutput(output));
    session->addOutput(output);
    EXPECT_FALSE(session->canAddOutput(output));
}

// The running state flips within the call itself; no queue is drained and no clock is run between
// the call and the check.
TEST_F(CaptureTest, startAndStopRunning) {
    auto session = std::make_shared<AVCaptureSession>();
    EXPECT_FALSE(session->isRunning());
    session->startRunning();
    EXPECT_TRUE(session->isRunning());
    session->stopRunning();
    EXPECT_FALSE(session->isRunning());
}

TEST_F(CaptureTest, aStillCaptureDeliversTheJpegFixtureOnTheCompletionQueue) {
    auto session = std::make_shared<AVCaptureSession>();
    auto output = std::make_shared<AVCaptureStillImageOutput>();
    output->setOutputSettings({{AVVideoCodecKey, AVVideoCodecJPEG}});
    // The output goes in before the camera to show that either half alone gives no connection; the
    // lookup turns from null to a connection only after the input is added.
    session->addOutput(output);
    EXPECT_EQ(output->connection(AVMediaType::video), nullptr) << "no camera input yet";
    session->addInput(input(AVCaptureDevicePosition::back));
    auto connection = output->connection(AVMediaType::video);
    ASSERT_NE(connection, nullptr);
    connection->setVideoOrientation(AVCaptureVideoOrientation::landscapeLeft);
    // The orientation is read through a fresh lookup instead of the pointer it was set on, which
    // proves the setting survives between calls to connection().
    EXPECT_EQ(output->connection(AVMediaType::video)->videoOrientation(),
              AVCaptureVideoOrientation::landscapeLeft);

    // The callback captures these locals by reference, so the queue has to be drained before they
    // go out of scope.
    std::shared_ptr<CMSampleBuffer> sample;
    bool called = false;
    output->captureStillImageAsynchronously(connection,
                                            [&](std::shared_ptr<CMSampleBuffer> s, std::optional<Error>) {
                                                sample = std::move(s);
                                                called = true;
                                            });
    // Still false here: the completion is queued and never runs inside the capture call.
    EXPECT_FALSE(called);
    DispatchQueue::drainManualQueues();
    ASSERT_TRUE(called);
    ASSERT_NE(sample, nullptr);
    auto jpeg = AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(*sample);
    ASSERT_TRUE(jpeg);
    // The size check guards the two reads below. Every JPEG stream opens with the bytes 0xFF 0xD8,
    // its start-of-image marker.
    ASSERT_GE(jpeg->size(), 2u);
    EXPECT_EQ(jpeg->data()[0], 0xFF);
    EXPECT_EQ(jpeg->data()[1], 0xD8);
    auto image = UIImage::decode(*jpeg);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 64);
    EXPECT_EQ(image->pixelHeight(), 48);
}

TEST_F(CaptureTest, aCaptureWithoutALiveConnectionOrWithAScriptedFailureHasNoSample) {
    auto session = std::make_shared<AVCaptureSession>();
    auto output = std::make_shared<AVCaptureStillImageOutput>();
    session->addOutput(output);
    session->addInput(input(AVCaptureDevicePosition::front));
    auto connection = output->connection(AVMediaType::video);

    std::vector<std::pair<bool, std::optional<Error>>> results;
    // Only the presence of a sample is kept, next to the error, so both requests can be judged
    // together after the drain.
    auto record = [&](std::shared_ptr<CMSampleBuffer> s, std::optional<Error> e) {
        results.emplace_back(s != nullptr, std::move(e));
    };
    // A connection constructed by hand is not tied to this output or its session, so the request
    // must end in an error even though the output has a working camera.
    output->captureStillImageAsynchronously(std::make_shared<AVCaptureConnection>(), record);
    hardware->setCaptureFailure(Error{kAVFoundationErrorDomain, -11800, "failed"});
    output->captureStillImageAsynchronously(connection, record);
    DispatchQueue::drainManualQueues();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& [hadSample, error] : results) {
        EXPECT_FALSE(hadSample);
        EXPECT_TRUE(error);
    }
    // Answers arrive in the order of the requests: index 1 belongs to the second capture, the one
    // made with a real connection and the scripted failure.
    EXPECT_EQ(results[1].second->code, -11800);

    // A sample labelled with another codec yields no JPEG data; its bytes are not passed through.
    CMSampleBuffer other{"hvc1", Data::fromString("x")};
    EXPECT_FALSE(AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(other));
}

TEST_F(CaptureTest, aRuntimeErrorStopsTheSessionAndIsPostedWithTheSession) {
    auto session = std::make_shared<AVCaptureSession>();
    auto other = std::make_shared<AVCaptureSession>();
    std::vector<Error> errors;
    // The observer is registered for this one session as sender, and the error travels in the
    // notification's info as a std::any.
    auto token = NotificationCenter::defaultCenter()->addObserver(
        {}, AVCaptureSessionRuntimeErrorNotification, session, [&](const Notification& n) {
            const auto* error = n.info(AVCaptureSessionErrorKey);
            // ASSERT leaves only the lambda, not the test. A missing error then shows up again
            // below, because the vector stays empty.
            ASSERT_NE(error, nullptr);
            errors.push_back(std::any_cast<Error>(*error));
        });
    session->startRunning();
    // The other session fails first, with code 1. Had the sender filter been ignored, two errors
    // would be recorded and the first would not be -11819.
    other->failAtRuntime(Error{kAVFoundationErrorDomain, 1, "other"});
    session->failAtRuntime(Error{kAVFoundationErrorDomain, -11819, "media services were reset"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, -11819);
    // Nothing called stopRunning(), so the failure itself ended the running state.
    EXPECT_FALSE(session->isRunning());
}

TEST_F(CaptureTest, previewLayerHasAConnectionWhileItsSessionHasACamera) {
    auto layer = std::make_shared<AVCaptureVideoPreviewLayer>();
    EXPECT_EQ(layer->connection(), nullptr);
    auto session = std::make_shared<AVCaptureSession>();
    layer->setSession(session);
    layer->setVideoGravity(AVLayerVideoGravity::resizeAspectFill);
    layer->setBounds(Rect{0, 0, 320, 240});
    layer->setPosition(Point{160, 120});
    // Attaching a session is not enough; the connection waits for a camera input, and starts out
    // in portrait.
    EXPECT_EQ(layer->connection(), nullptr);
    session->addInput(input(AVCaptureDevicePosition::back));
    ASSERT_NE(layer->connection(), nullptr);
    EXPECT_EQ(layer->connection()->videoOrientation(), AVCaptureVideoOrientation::portrait);
    EXPECT_EQ(layer->videoGravity(), AVLayerVideoGravity::resizeAspectFill);
}

TEST(CaptureOrientation, videoAndInterfaceOrientationsMapByName) {
    const std::pair<InterfaceOrientation, AVCaptureVideoOrientation> cases[] = {
        {InterfaceOrientation::Portrait, AVCaptureVideoOrientation::portrait},
        {InterfaceOrientation::PortraitUpsideDown, AVCaptureVideoOrientation::portraitUpsideDown},
        {InterfaceOrientation::LandscapeRight, AVCaptureVideoOrientation::landscapeRight},
        {InterfaceOrientation::LandscapeLeft, AVCaptureVideoOrientation::landscapeLeft},
    };
    // Each pair is checked in both directions, so the mapping is one to one for these four values.
    for (const auto& [ui, video] : cases) {
        EXPECT_EQ(videoOrientation(ui), video);
        EXPECT_EQ(interfaceOrientation(video), ui);
    }
    // Unknown has no video counterpart and falls back to portrait. Mapping back gives Portrait, so
    // this one value does not survive a round trip.
    EXPECT_EQ(videoOrientation(InterfaceOrientation::Unknown), AVCaptureVideoOrientation::portrait);
}

TEST_F(CaptureTest, fakeCaptureIsOffUntilTheHostTurnsItOn) {
    EXPECT_FALSE(hardware->fakeCapture());
    hardware->setFakeCapture(true);
    // The flag is read through a new shared() lookup to show that the setting lives in the one
    // shared object.
    EXPECT_TRUE(CaptureHardware::shared()->fakeCapture());
    EXPECT_STREQ(kFakeCapturePictureName, "fakeCapturePicture");
}

}  // namespace
}  // namespace pf
