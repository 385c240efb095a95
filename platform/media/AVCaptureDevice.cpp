/*
 * Answers the static camera questions from two shared objects, CaptureHardware for the list and
 * SystemPermissions for access, and keeps no state here. The media type does not affect the
 * answers.
 */
#include "platform/media/AVCaptureDevice.hpp"

#include "platform/media/CaptureHardware.hpp"
#include "platform/media/SystemPermissions.hpp"

namespace pf {

std::vector<std::shared_ptr<AVCaptureDevice>> AVCaptureDevice::devices(AVMediaType) {
    return CaptureHardware::shared()->devices();
}

std::shared_ptr<AVCaptureDevice> AVCaptureDevice::defaultDevice(AVMediaType mediaType) {
    auto list = devices(mediaType);
    return list.empty() ? nullptr : list.front();
}

AVAuthorizationStatus AVCaptureDevice::authorizationStatus(AVMediaType) {
    // The cast relies on both sides numbering their states alike.
    return static_cast<AVAuthorizationStatus>(
        SystemPermissions::shared()->status(SystemPermissions::Kind::camera));
}

void AVCaptureDevice::requestAccess(AVMediaType, std::function<void(bool granted)> handler) {
    SystemPermissions::shared()->request(SystemPermissions::Kind::camera,
                                         [handler = std::move(handler)](int status) {
                                             // An empty handler is allowed; calling one would
                                             // throw. Only status 3 counts as granted.
                                             if (handler) {
                                                 handler(status == 3);
                                             }
                                         });
}

}  // namespace pf
