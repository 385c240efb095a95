/*
 * Makes capture inputs, asking the shared hardware first: if it has an error to give, that becomes
 * the result and no input is built.
 */
#include "platform/media/AVCaptureDeviceInput.hpp"

#include "platform/media/CaptureHardware.hpp"

namespace pf {

Result<std::shared_ptr<AVCaptureDeviceInput>> AVCaptureDeviceInput::make(
    const std::shared_ptr<AVCaptureDevice>& device) {
    precondition(device != nullptr, "AVCaptureDeviceInput needs a device");
    if (auto error = CaptureHardware::shared()->inputConstructionError()) {
        return *error;
    }
    return std::make_shared<AVCaptureDeviceInput>(device);
}

}  // namespace pf
