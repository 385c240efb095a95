// A view backed by a camera preview layer: it shows the picture of the capture session it is
// given. Main thread.
#pragma once

#include <memory>

#include "platform/media/AVCaptureSession.hpp"
#include "platform/media/AVCaptureVideoPreviewLayer.hpp"
#include "platform/ui/core/UIView.hpp"

class OVAVPreviewView : public pf::UIView {
public:
    explicit OVAVPreviewView(const pf::Rect& frame = pf::Rect::zero());

    // The backing layer's session.
    std::shared_ptr<pf::AVCaptureSession> session() const;
    void setSession(std::shared_ptr<pf::AVCaptureSession> session);
    // The backing layer.
    std::shared_ptr<pf::AVCaptureVideoPreviewLayer> previewLayer() const;
};
