/*
 * Hands out the output's single connection while its session can feed it, and turns a capture
 * request into one queued completion. The session is held weakly and asked afresh on each call, so
 * removing the last input takes the connection away without notifying the output.
 */
#include "platform/media/AVCaptureStillImageOutput.hpp"

#include "platform/media/AVCaptureSession.hpp"
#include "platform/media/CaptureHardware.hpp"

namespace pf {

AVCaptureStillImageOutput::AVCaptureStillImageOutput()
    : m_settings{{AVVideoCodecKey, AVVideoCodecJPEG}},
      m_connection(std::make_shared<AVCaptureConnection>()) {}

AVCaptureStillImageOutput::OutputSettings AVCaptureStillImageOutput::outputSettings() const {
    std::lock_guard lock(m_mutex);
    return m_settings;
}

void AVCaptureStillImageOutput::setOutputSettings(OutputSettings settings) {
    std::lock_guard lock(m_mutex);
    m_settings = std::move(settings);
}

void AVCaptureStillImageOutput::setSession(const std::shared_ptr<AVCaptureSession>& session) {
    std::lock_guard lock(m_mutex);
    m_session = session;
}

std::shared_ptr<AVCaptureConnection> AVCaptureStillImageOutput::connection(AVMediaType) const {
    std::shared_ptr<AVCaptureSession> session;
    {
        // The session is pinned under the lock but queried after it is released, so this mutex is
        // never held while the session takes its own.
        std::lock_guard lock(m_mutex);
        session = m_session.lock();
    }
    if (!session || !session->containsOutput(this) || session->inputs().empty()) {
        return nullptr;
    }
    return m_connection;
}

void AVCaptureStillImageOutput::captureStillImageAsynchronously(
    const std::shared_ptr<AVCaptureConnection>& connection, Completion completion) {
    precondition(static_cast<bool>(completion), "captureStillImageAsynchronously needs a completion");
    auto hardware = CaptureHardware::shared();
    std::shared_ptr<CMSampleBuffer> sample;
    std::optional<Error> error;
    // The null test comes first because an output that is not live also returns null, and two
    // nulls would compare equal.
    if (!connection || connection != this->connection(AVMediaType::video)) {
        error = Error{kAVFoundationErrorDomain, -11803, "The connection is not active."};
    } else if (auto failure = hardware->captureFailure()) {
        error = std::move(failure);
    } else {
        auto settings = outputSettings();
        // The settings can be replaced by a map without a codec key; JPEG is then assumed instead
        // of the empty string that operator[] would insert.
        auto codec =
            settings.count(AVVideoCodecKey) ? settings[AVVideoCodecKey] : std::string(AVVideoCodecJPEG);
        sample = std::make_shared<CMSampleBuffer>(CMSampleBuffer{codec, hardware->fixtureJpeg()});
    }
    // Everything is captured by value because the block can outlive this call. Exactly one of
    // sample and error is set.
    hardware->completionQueue().async(
        [completion = std::move(completion), sample, error] { completion(sample, error); });
}

std::optional<Data> AVCaptureStillImageOutput::jpegStillImageNSDataRepresentation(
    const CMSampleBuffer& sample) {
    if (sample.codec != AVVideoCodecJPEG) {
        return std::nullopt;
    }
    return sample.bytes;
}

}  // namespace pf
