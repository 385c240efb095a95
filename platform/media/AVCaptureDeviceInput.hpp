// A camera as an input of a capture session. Making one can fail (the hardware scripts it),
// as opening a camera can. Shared by the session that holds it; any thread.
#pragma once

#include <memory>

#include "platform/media/AVCaptureDevice.hpp"
#include "platform/runtime/Result.hpp"

namespace pf {

class AVCaptureDeviceInput : public NSObject {
public:
    explicit AVCaptureDeviceInput(std::shared_ptr<AVCaptureDevice> device) : m_device(std::move(device)) {}

    // deviceInputWithDevice:error:. A null device is a programming error.
    static Result<std::shared_ptr<AVCaptureDeviceInput>> make(const std::shared_ptr<AVCaptureDevice>& device);

    const std::shared_ptr<AVCaptureDevice>& device() const { return m_device; }

private:
    std::shared_ptr<AVCaptureDevice> m_device;
};

}  // namespace pf
