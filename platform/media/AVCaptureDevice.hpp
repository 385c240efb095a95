// A camera of the simulated hardware, and the camera permission.
//
// The device list comes from CaptureHardware (none, back only, back and front). The
// permission is the system's (SystemPermissions, kind camera): `requestAccess` reports the
// user's answer on the system queue, never on the main loop and never inside the call.
// Devices are shared values owned by the hardware; any thread may read them.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/AVFoundationTypes.hpp"
#include "platform/runtime/NSObject.hpp"

namespace pf {

class AVCaptureDevice : public NSObject {
public:
    AVCaptureDevice(AVCaptureDevicePosition position, std::string uniqueID, std::string localizedName)
        : m_position(position), m_uniqueID(std::move(uniqueID)), m_localizedName(std::move(localizedName)) {}

    AVCaptureDevicePosition position() const { return m_position; }
    const std::string& uniqueID() const { return m_uniqueID; }
    const std::string& localizedName() const { return m_localizedName; }

    // devicesWithMediaType: the video devices, back first.
    static std::vector<std::shared_ptr<AVCaptureDevice>> devices(AVMediaType mediaType);
    // The first device of the list, none without one.
    static std::shared_ptr<AVCaptureDevice> defaultDevice(AVMediaType mediaType);

    static AVAuthorizationStatus authorizationStatus(AVMediaType mediaType);
    // Prompts when not determined; `handler` gets whether access is granted, on the system queue.
    static void requestAccess(AVMediaType mediaType, std::function<void(bool granted)> handler);

private:
    AVCaptureDevicePosition m_position;
    std::string m_uniqueID;
    std::string m_localizedName;
};

}  // namespace pf
