// The layer that shows a session's camera picture (never drawn here): the session it shows,
// how the picture fills the bounds, and its connection, live while the session has a camera
// input. The layer holds its session strongly, as the platform's does. Main thread.
#pragma once

#include <memory>

#include "platform/media/AVCaptureConnection.hpp"
#include "platform/media/AVCaptureSession.hpp"
#include "platform/ui/core/CALayer.hpp"

namespace pf {

class AVCaptureVideoPreviewLayer : public CALayer {
public:
    AVCaptureVideoPreviewLayer() : m_connection(std::make_shared<AVCaptureConnection>()) {}

    const std::shared_ptr<AVCaptureSession>& session() const { return m_session; }
    void setSession(std::shared_ptr<AVCaptureSession> session) { m_session = std::move(session); }
    AVLayerVideoGravity videoGravity() const { return m_gravity; }
    void setVideoGravity(AVLayerVideoGravity gravity) { m_gravity = gravity; }

    // None without a session or while the session has no camera input.
    std::shared_ptr<AVCaptureConnection> connection() const {
        return m_session && !m_session->inputs().empty() ? m_connection : nullptr;
    }

private:
    std::shared_ptr<AVCaptureSession> m_session;
    AVLayerVideoGravity m_gravity = AVLayerVideoGravity::resizeAspect;
    std::shared_ptr<AVCaptureConnection> m_connection;
};

}  // namespace pf
