/*
 * Holds the scripted state of the simulated camera, which the capture classes read through the
 * instance of the current service context. Each setting is stored and read under one mutex and
 * stays in force until it is set again; reading a scripted error does not use it up. The device
 * list and the JPEG fixture are built on first request and then kept.
 */
#include "platform/media/CaptureHardware.hpp"

#include "platform/gfx/UIImage.hpp"
#include "platform/media/AVCaptureDevice.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

CaptureHardware::CaptureHardware() : m_completionQueue("AVCaptureStillImageOutput") {}

std::shared_ptr<CaptureHardware> CaptureHardware::shared() {
    return ServiceContext::current().get<CaptureHardware>();
}

CaptureHardware::VideoDevices CaptureHardware::videoDevices() const {
    std::lock_guard lock(m_mutex);
    return m_videoDevices;
}

void CaptureHardware::setVideoDevices(VideoDevices devices) {
    std::lock_guard lock(m_mutex);
    // Setting the same value again keeps the existing device objects, so holders can go on
    // comparing them by identity. A real change empties the list, and devices() builds new objects
    // on its next call.
    if (devices != m_videoDevices) {
        m_videoDevices = devices;
        m_devices.clear();
    }
}

std::vector<std::shared_ptr<AVCaptureDevice>> CaptureHardware::devices() {
    std::lock_guard lock(m_mutex);
    // An empty list means not built yet, except for none, where it is the final answer and nothing
    // is built. backOnly yields one device, backAndFront two.
    if (m_devices.empty() && m_videoDevices != VideoDevices::none) {
        m_devices.push_back(std::make_shared<AVCaptureDevice>(
            AVCaptureDevicePosition::back, "com.apple.avfoundation.avcapturedevice.built-in_video:0",
            "Back Camera"));
        if (m_videoDevices == VideoDevices::backAndFront) {
            m_devices.push_back(std::make_shared<AVCaptureDevice>(
                AVCaptureDevicePosition::front, "com.apple.avfoundation.avcapturedevice.built-in_video:1",
                "Front Camera"));
        }
    }
    return m_devices;
}

void CaptureHardware::setInputConstructionError(std::optional<Error> error) {
    std::lock_guard lock(m_mutex);
    m_inputError = std::move(error);
}

std::optional<Error> CaptureHardware::inputConstructionError() const {
    std::lock_guard lock(m_mutex);
    return m_inputError;
}

void CaptureHardware::setRefusesInputs(bool refuses) {
    // Sessions consult this flag only when an input is tested or added, so changing it leaves
    // inputs already in a session alone.
    std::lock_guard lock(m_mutex);
    m_refusesInputs = refuses;
}

bool CaptureHardware::refusesInputs() const {
    std::lock_guard lock(m_mutex);
    return m_refusesInputs;
}

void CaptureHardware::setRefusesOutputs(bool refuses) {
    std::lock_guard lock(m_mutex);
    m_refusesOutputs = refuses;
}

bool CaptureHardware::refusesOutputs() const {
    std::lock_guard lock(m_mutex);
    return m_refusesOutputs;
}

void CaptureHardware::setCaptureFailure(std::optional<Error> error) {
    std::lock_guard lock(m_mutex);
    m_captureFailure = std::move(error);
}

std::optional<Error> CaptureHardware::captureFailure() const {
    std::lock_guard lock(m_mutex);
    return m_captureFailure;
}

void CaptureHardware::setFakeCapture(bool fake) {
    std::lock_guard lock(m_mutex);
    m_fakeCapture = fake;
}

bool CaptureHardware::fakeCapture() const {
    std::lock_guard lock(m_mutex);
    return m_fakeCapture;
}

// The returned reference outlives the lock. That holds because m_fixture is filled once and never
// reset or replaced, so the reference stays good as long as this object lives.
const Data& CaptureHardware::fixtureJpeg() {
    std::lock_guard lock(m_mutex);
    if (!m_fixture) {
        auto bitmap = std::make_shared<Bitmap>(64, 48);
        for (int y = 0; y < bitmap->height; ++y) {
            for (int x = 0; x < bitmap->width; ++x) {
                auto* p = bitmap->pixel(x, y);
                // The factors keep the gradient within a byte: x ends at 63, giving 252, and y at
                // 47, giving 235.
                p[0] = static_cast<std::uint8_t>(x * 4);
                p[1] = static_cast<std::uint8_t>(y * 5);
                p[2] = 160;
                p[3] = 255;
            }
        }
        auto jpeg = UIImage(bitmap).jpegData(0.9);
        if (!jpeg) {
            fatal("CaptureHardware: the JPEG fixture could not be encoded: " +
                  jpeg.error().localizedDescription);
        }
        m_fixture = std::move(jpeg).value();
    }
    return *m_fixture;
}

}  // namespace pf
