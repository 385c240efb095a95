/*
 * Runs a still camera as a chain of blocks on one serial session queue: set-up builds the session,
 * start and stop switch it, a flip swaps its input, and a capture reads its still output. Because
 * the queue keeps the order of the calls, a start queued after a set-up finds the session
 * configured. The main-thread side keeps videoIsRunning, which changes when a call is made and not
 * when the queued work finishes. Blocks lock a weak reference first and do nothing if the
 * controller is gone. A captured picture returns to the main loop, stops the video and goes to the
 * delegate through processCapturedPhoto.
 */
#include "Merrow/photo/OVCameraController.hpp"

#include "Merrow/theme/MerrowBundle.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/media/AVCaptureSession.hpp"
#include "platform/media/CaptureHardware.hpp"
#include "platform/media/SystemSound.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"

std::shared_ptr<pf::AVCaptureDevice> deviceWithMediaType(pf::AVMediaType mediaType,
                                                         pf::AVCaptureDevicePosition position) {
    const auto devices = pf::AVCaptureDevice::devices(mediaType);
    if (devices.empty()) {
        return nullptr;
    }
    for (const auto& device : devices) {
        if (device->position() == position) {
            return device;
        }
    }
    // With no device at the wanted position the first one still serves: a lone camera of
    // unspecified position is returned for both front and back. Callers must not take the result's
    // position for the one they asked for.
    return devices.front();
}

OVCameraController::OVCameraController()
    : pf::UIViewController(), m_previewView(pf::UIView::make<OVAVPreviewView>(pf::Rect::zero())) {}

OVCameraController::~OVCameraController() {
    // The token is invalidated directly instead of through removeObservers, which calls weakSelf:
    // shared_from_this no longer works once the last owner has let go.
    if (m_runtimeErrorHandlingObserver) {
        m_runtimeErrorHandlingObserver->invalidate();
    }
}

std::shared_ptr<OVCameraController> OVCameraController::controller(
    const std::shared_ptr<OVCameraControllerDelegate>& delegate,
    pf::AVCaptureDevicePosition initialPosition) {
    auto camera = std::make_shared<OVCameraController>();
    camera->delegate = delegate;
    camera->initialPosition = initialPosition;
    return camera;
}

// Needs a controller already owned by a shared_ptr, so it cannot be called from the constructor.
std::weak_ptr<OVCameraController> OVCameraController::weakSelf() {
    return std::static_pointer_cast<OVCameraController>(shared_from_this());
}

void OVCameraController::viewDidLoad() {
    pf::UIViewController::viewDidLoad();
    nk::addFullScreenView(*view(), m_previewView);
}

pf::AVCaptureDevicePosition OVCameraController::preferredInitialCameraPosition() {
    return initialPosition;
}

// Does nothing while videoIsRunning is set, so it has to come before startVideo, which sets that
// flag. The session object is made and given to the preview at once; its input and output are
// added later on the session queue.
void OVCameraController::setupVideo(std::function<void(bool)> completion) {
    if (videoIsRunning) {
        return;
    }
    m_session = std::make_shared<pf::AVCaptureSession>();
    m_previewView->setSession(m_session);
    auto preview = m_previewView->previewLayer();
    const pf::Rect bounds = preview->bounds();
    // Aspect fill covers the whole layer and crops what overhangs. The layer keeps its size and is
    // centred on its own bounds: 320 by 480 at origin zero gives position (160, 240).
    preview->setVideoGravity(pf::AVLayerVideoGravity::resizeAspectFill);
    preview->setBounds(bounds);
    preview->setPosition({bounds.midX(), bounds.midY()});

    auto weak = weakSelf();
    m_sessionQueue.async([weak, completion = std::move(completion)] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        const auto position = self->preferredInitialCameraPosition();
        auto device = deviceWithMediaType(pf::AVMediaType::video, position);
        if (!device) {
            return;
        }
        // Atomic, since it is written here on the session queue and read on the main loop when a
        // picture arrives.
        self->m_needFlip = position == pf::AVCaptureDevicePosition::front;
        auto input = pf::AVCaptureDeviceInput::make(device);
        if (!input) {
            return;
        }
        auto& session = *self->m_session;
        // Changes between beginConfiguration and commitConfiguration are applied together, so the
        // session takes on the input, preset and output in one step.
        session.beginConfiguration();
        if (session.canAddInput(input.value())) {
            session.addInput(input.value());
            self->m_videoDeviceInput = input.value();
            self->m_videoDevice = input.value()->device();
            session.setSessionPreset(pf::AVCaptureSessionPresetPhoto);
            // The preview layer and the status bar orientation belong to the main thread, so this
            // part leaves the session queue. The preview is turned to match the interface before
            // the completion hears of success.
            pf::post([weak, completion] {
                auto self = weak.lock();
                if (!self) {
                    return;
                }
                if (auto connection = self->m_previewView->previewLayer()->connection()) {
                    connection->setVideoOrientation(
                        pf::videoOrientation(pf::PlatformInfo::current().statusBarOrientation));
                }
                if (completion) {
                    completion(true);
                }
            });
        } else if (completion) {
            pf::post([completion] { completion(false); });
        }
        auto output = std::make_shared<pf::AVCaptureStillImageOutput>();
        if (session.canAddOutput(output)) {
            output->setOutputSettings({{pf::AVVideoCodecKey, pf::AVVideoCodecJPEG}});
            session.addOutput(output);
            self->m_stillImageOutput = output;
        }
        session.commitConfiguration();
    });
    // Set without waiting for the queued block, so a second call made straight afterwards returns
    // early instead of building another session.
    videoIsRunning = true;
}

void OVCameraController::startVideo() {
    videoIsRunning = true;
    auto weak = weakSelf();
    m_sessionQueue.async([weak] {
        if (auto self = weak.lock()) {
            // Observing begins before startRunning, so a runtime error raised during the start is
            // caught as well. The start blocks until the session runs or fails, which is why it
            // stays off the main thread.
            self->addObservers();
            if (self->m_session) {
                self->m_session->startRunning();
            }
        }
    });
}

void OVCameraController::stopVideo() {
    // A repeated stop is harmless: taking a picture stops the video, and the owning screen may
    // stop it again when it disappears.
    if (!videoIsRunning) {
        return;
    }
    videoIsRunning = false;
    auto weak = weakSelf();
    m_sessionQueue.async([weak] {
        if (auto self = weak.lock()) {
            if (self->m_session) {
                self->m_session->stopRunning();
            }
            self->removeObservers();
        }
    });
}

void OVCameraController::addObservers() {
    auto weak = weakSelf();
    // Passing m_session limits the observer to errors of this session. The handler restarts it
    // through the session queue, keeping the restart in order with other session work.
    m_runtimeErrorHandlingObserver = pf::NotificationCenter::defaultCenter()->addObserver(
        weak, pf::AVCaptureSessionRuntimeErrorNotification, m_session, [weak](const pf::Notification&) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            self->m_sessionQueue.async([weak] {
                auto self = weak.lock();
                if (self && self->m_session) {
                    self->m_session->startRunning();
                }
            });
        });
}

void OVCameraController::removeObservers() {
    if (m_runtimeErrorHandlingObserver) {
        m_runtimeErrorHandlingObserver->invalidate();
        m_runtimeErrorHandlingObserver.reset();
    }
    pf::NotificationCenter::defaultCenter()->removeObserver(weakSelf());
}

void OVCameraController::flipCamera() {
    auto weak = weakSelf();
    m_sessionQueue.async([weak] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        const auto current =
            self->m_videoDevice ? self->m_videoDevice->position() : pf::AVCaptureDevicePosition::unspecified;
        // Only a current back camera leads to the front; front, unspecified or no camera yet all
        // lead to the back.
        const auto next = current == pf::AVCaptureDevicePosition::back ? pf::AVCaptureDevicePosition::front
                                                                       : pf::AVCaptureDevicePosition::back;
        self->m_needFlip = next == pf::AVCaptureDevicePosition::front;
        auto device = deviceWithMediaType(pf::AVMediaType::video, next);
        if (!device) {
            return;
        }
        auto input = pf::AVCaptureDeviceInput::make(device);
        if (!input) {
            return;
        }
        // Before any set-up there is no session to reconfigure; the flip is still reported.
        if (auto session = self->m_session) {
            session->beginConfiguration();
            if (self->m_videoDeviceInput) {
                // The old input goes out before the new one is tested, because a session may
                // refuse a second camera beside the first. If the new input is refused, the old
                // one is put back and m_videoDevice stays as it was.
                session->removeInput(self->m_videoDeviceInput);
            }
            if (session->canAddInput(input.value())) {
                session->addInput(input.value());
                self->m_videoDeviceInput = input.value();
                self->m_videoDevice = input.value()->device();
            } else if (self->m_videoDeviceInput) {
                session->addInput(self->m_videoDeviceInput);
            }
            session->commitConfiguration();
        }
        const bool front = next == pf::AVCaptureDevicePosition::front;
        pf::post([weak, front] {
            if (auto self = weak.lock()) {
                self->didUpdateCameraToFront(front);
            }
        });
    });
}

void OVCameraController::didUpdateCameraToFront(bool) {}

void OVCameraController::startBubbleEffectAnimation() {
    pf::AudioServicesPlaySystemSound(pf::kSystemSoundShutter);
    auto flash = pf::UIView::make();
    flash->setBackgroundColor(pf::UIColor::black());
    nk::addFullScreenView(*view(), flash);
    // The black view fades from opaque to clear over kFlashDuration, 0.3 seconds, and is then
    // removed. The blocks hold it until the animation ends.
    pf::UIView::animate(
        kFlashDuration, [flash] { flash->setAlpha(0); }, [flash](bool) { flash->removeFromSuperview(); });
}

void OVCameraController::capturePhoto() {
    // The sound and flash play at once on both paths, before it is known whether a picture will
    // come.
    startBubbleEffectAnimation();
    if (pf::CaptureHardware::shared()->fakeCapture()) {
        capturePhotoSimulator();
    } else {
        capturePhotoRealDevice();
    }
}

void OVCameraController::capturePhotoSimulator() {
    processCapturedPhoto(ov::MerrowImage(pf::kFakeCapturePictureName), std::nullopt);
}

void OVCameraController::capturePhotoRealDevice() {
    auto weak = weakSelf();
    m_sessionQueue.async([weak] {
        auto self = weak.lock();
        // Without a still output, which set-up adds, the capture ends quietly and the delegate is
        // not called. The same holds below for a missing connection, sample, JPEG or decoded
        // picture.
        if (!self || !self->m_stillImageOutput) {
            return;
        }
        auto connection = self->m_stillImageOutput->connection(pf::AVMediaType::video);
        auto previewConnection = self->m_previewView->previewLayer()->connection();
        if (!connection) {
            return;
        }
        if (previewConnection) {
            // The still takes the preview's orientation, so the photo is turned the way the user
            // saw it.
            connection->setVideoOrientation(previewConnection->videoOrientation());
        }
        self->m_stillImageOutput->captureStillImageAsynchronously(
            connection, [weak](std::shared_ptr<pf::CMSampleBuffer> sample, std::optional<pf::Error>) {
                if (!sample) {
                    return;
                }
                auto jpeg = pf::AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(*sample);
                if (!jpeg) {
                    return;
                }
                auto picture = pf::UIImage::decode(*jpeg);
                if (!picture) {
                    return;
                }
                pf::post([weak, picture = picture.value()] {
                    auto self = weak.lock();
                    if (!self) {
                        return;
                    }
                    // The live picture stops before the delegate gets the photo; showing the
                    // camera again takes a new start.
                    self->stopVideo();
                    auto shown = picture;
                    if (self->m_needFlip) {
                        // The pixels and scale are kept and only the orientation tag is replaced,
                        // so mirroring happens when the image is drawn. A back camera picture
                        // passes through unchanged.
                        shown = pf::UIImage(picture.pixels(), picture.scale(),
                                            pf::UIImageOrientation::leftMirrored);
                    }
                    self->processCapturedPhoto(shown, std::nullopt);
                });
            });
    });
}

void OVCameraController::processCapturedPhoto(const std::optional<pf::UIImage>& image,
                                              const std::optional<std::string>&) {
    auto target = delegate.lock();
    // A missing image or a delegate that has gone away means no call. The path argument is
    // ignored.
    if (image && target) {
        target->cameraDidTakePicture(*this, *image);
    }
}
