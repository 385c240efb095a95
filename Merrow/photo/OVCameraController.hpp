// The still-photo camera of the photo input: a screen that shows the live camera picture in
// an OVAVPreviewView, owns a capture session with one camera input and one JPEG still
// output, switches between the back and the front camera, plays the shutter effect (sound
// and a black flash), takes one picture and hands it to its delegate.
//
// Every change to the capture session runs on the serial queue "TakePicture Queue"; results
// come back on the main loop. A picture from the front camera is mirrored. With the
// hardware's fake-capture switch on (a machine without a camera), the picture is the
// framework image "fakeCapturePicture", handed over at once. The delegate is held weakly;
// queued work holds the controller weakly. Made with std::make_shared. Main thread, but for
// the session work.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Merrow/photo/OVAVPreviewView.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/media/AVCaptureDevice.hpp"
#include "platform/media/AVCaptureDeviceInput.hpp"
#include "platform/media/AVCaptureStillImageOutput.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/ui/controllers/UIViewController.hpp"

class OVCameraController;

class OVCameraControllerDelegate {
public:
    virtual ~OVCameraControllerDelegate() = default;
    virtual void cameraDidTakePicture(OVCameraController& controller, const pf::UIImage& picture) = 0;
};

// The device of `mediaType` at `position`: the first device of the list at that position,
// else the first device of the list; none when there is no device.
std::shared_ptr<pf::AVCaptureDevice> deviceWithMediaType(pf::AVMediaType mediaType,
                                                         pf::AVCaptureDevicePosition position);

class OVCameraController : public pf::UIViewController {
public:
    static constexpr double kFlashDuration = 0.3;

    OVCameraController();
    ~OVCameraController() override;

    static std::shared_ptr<OVCameraController> controller(
        const std::shared_ptr<OVCameraControllerDelegate>& delegate,
        pf::AVCaptureDevicePosition initialPosition);

    void viewDidLoad() override;

    virtual pf::AVCaptureDevicePosition preferredInitialCameraPosition();
    // Builds the session; `completion` gets, on the main loop, whether the camera input went in.
    virtual void setupVideo(std::function<void(bool)> completion = nullptr);
    virtual void startVideo();
    virtual void stopVideo();
    virtual void addObservers();
    virtual void removeObservers();
    virtual void flipCamera();
    // Called on the main loop after a flip; empty here.
    virtual void didUpdateCameraToFront(bool front);
    virtual void startBubbleEffectAnimation();
    // The take-picture action (the sender is not used).
    virtual void capturePhoto();
    virtual void capturePhotoSimulator();
    virtual void capturePhotoRealDevice();
    virtual void processCapturedPhoto(const std::optional<pf::UIImage>& image,
                                      const std::optional<std::string>& path);

    bool videoIsRunning = false;
    std::weak_ptr<OVCameraControllerDelegate> delegate;
    pf::AVCaptureDevicePosition initialPosition = pf::AVCaptureDevicePosition::back;

    const std::shared_ptr<OVAVPreviewView>& previewView() const { return m_previewView; }
    // Read by tests; written on the session queue.
    const std::shared_ptr<pf::AVCaptureSession>& session() const { return m_session; }
    const std::shared_ptr<pf::AVCaptureDevice>& videoDevice() const { return m_videoDevice; }
    const std::shared_ptr<pf::AVCaptureStillImageOutput>& stillImageOutput() const {
        return m_stillImageOutput;
    }
    bool needFlip() const { return m_needFlip; }
    bool hasRuntimeErrorObserver() const { return m_runtimeErrorHandlingObserver.has_value(); }

private:
    std::weak_ptr<OVCameraController> weakSelf();

    pf::DispatchQueue m_sessionQueue{"TakePicture Queue"};
    std::shared_ptr<pf::AVCaptureSession> m_session;
    std::shared_ptr<pf::AVCaptureDeviceInput> m_videoDeviceInput;
    std::shared_ptr<pf::AVCaptureDevice> m_videoDevice;
    std::shared_ptr<pf::AVCaptureStillImageOutput> m_stillImageOutput;
    std::optional<pf::ObservationToken> m_runtimeErrorHandlingObserver;
    std::atomic<bool> m_needFlip{false};
    std::shared_ptr<OVAVPreviewView> m_previewView;
};
