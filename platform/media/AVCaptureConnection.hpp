// The link between a session's camera and an output or a preview layer; it carries the
// video orientation of what flows through it. Owned by its output or layer; thread-safe.
#pragma once

#include <atomic>

#include "platform/media/AVFoundationTypes.hpp"
#include "platform/runtime/NSObject.hpp"

namespace pf {

class AVCaptureConnection : public NSObject {
public:
    AVCaptureVideoOrientation videoOrientation() const { return m_orientation.load(); }
    void setVideoOrientation(AVCaptureVideoOrientation orientation) { m_orientation.store(orientation); }
    bool isVideoOrientationSupported() const { return true; }

private:
    std::atomic<AVCaptureVideoOrientation> m_orientation{AVCaptureVideoOrientation::portrait};
};

}  // namespace pf
