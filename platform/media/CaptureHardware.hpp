// The simulated camera hardware behind the capture classes, scripted by tests and hosts:
// which video devices exist (none, back only, back and front), whether making a device input
// fails, whether sessions refuse inputs or outputs, what a still capture delivers, and the
// "fake capture" switch of the demo host (which then shows the fixed picture
// "fakeCapturePicture" instead of capturing).
//
// A still capture delivers the JPEG fixture: a 64 × 48 colour gradient encoded once with
// libjpeg-turbo (UIImage::jpegData), or, when scripted, no sample at all.
//
// Capture completions run on the hardware's own queue ("AVCaptureStillImageOutput"), a
// manual queue in tests. One instance per service context; thread-safe, since the session
// queue of the camera reads it.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/values/Data.hpp"

namespace pf {

class AVCaptureDevice;

inline constexpr const char* kFakeCapturePictureName = "fakeCapturePicture";

class CaptureHardware {
public:
    enum class VideoDevices { none, backOnly, backAndFront };

    CaptureHardware();
    static std::shared_ptr<CaptureHardware> shared();

    VideoDevices videoDevices() const;
    void setVideoDevices(VideoDevices devices);
    // The video devices in the platform's order (back first). The same objects are handed
    // out until the set changes.
    std::vector<std::shared_ptr<AVCaptureDevice>> devices();

    // Scripting: making a device input fails with this error.
    void setInputConstructionError(std::optional<Error> error);
    std::optional<Error> inputConstructionError() const;
    void setRefusesInputs(bool refuses);
    bool refusesInputs() const;
    void setRefusesOutputs(bool refuses);
    bool refusesOutputs() const;
    // Scripting: a still capture completes without a sample (and with this error).
    void setCaptureFailure(std::optional<Error> error);
    std::optional<Error> captureFailure() const;

    // The demo host's switch: show "fakeCapturePicture" instead of capturing.
    void setFakeCapture(bool fake);
    bool fakeCapture() const;

    // The JPEG bytes a capture delivers.
    const Data& fixtureJpeg();
    const DispatchQueue& completionQueue() const { return m_completionQueue; }

private:
    mutable std::mutex m_mutex;
    VideoDevices m_videoDevices = VideoDevices::backAndFront;
    std::vector<std::shared_ptr<AVCaptureDevice>> m_devices;
    std::optional<Error> m_inputError;
    bool m_refusesInputs = false;
    bool m_refusesOutputs = false;
    std::optional<Error> m_captureFailure;
    bool m_fakeCapture = false;
    std::optional<Data> m_fixture;
    DispatchQueue m_completionQueue;
};

}  // namespace pf
