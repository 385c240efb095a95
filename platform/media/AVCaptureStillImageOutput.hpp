// The still-picture output of a capture session.
//
// Output settings name the codec (AVVideoCodecKey: AVVideoCodecJPEG). Once the output is in a
// session that has a camera input, `connection(video)` gives its connection. A capture
// completes asynchronously on the hardware's completion queue (not the caller's thread,
// never inside the call) with a sample, or with none and an error when the connection is not
// live or the hardware scripts a failure. Owned by its user (shared) and known weakly by the
// session; calls come from the camera's session queue.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/media/AVCaptureConnection.hpp"
#include "platform/media/CMSampleBuffer.hpp"
#include "platform/runtime/Error.hpp"

namespace pf {

class AVCaptureSession;

class AVCaptureStillImageOutput : public NSObject {
public:
    using OutputSettings = std::map<std::string, std::string>;
    using Completion =
        std::function<void(std::shared_ptr<CMSampleBuffer> sample, std::optional<Error> error)>;

    AVCaptureStillImageOutput();

    OutputSettings outputSettings() const;
    void setOutputSettings(OutputSettings settings);

    // None until the output is in a session with a camera input.
    std::shared_ptr<AVCaptureConnection> connection(AVMediaType mediaType) const;

    void captureStillImageAsynchronously(const std::shared_ptr<AVCaptureConnection>& connection,
                                         Completion completion);

    // The JPEG bytes of a JPEG sample; none for a sample in another codec.
    static std::optional<Data> jpegStillImageNSDataRepresentation(const CMSampleBuffer& sample);

private:
    friend class AVCaptureSession;
    void setSession(const std::shared_ptr<AVCaptureSession>& session);

    mutable std::mutex m_mutex;
    OutputSettings m_settings;
    std::weak_ptr<AVCaptureSession> m_session;
    std::shared_ptr<AVCaptureConnection> m_connection;
};

}  // namespace pf
