/*
 * Passes a camera preview layer to the base view as its backing layer and finds it again by a
 * cast, so the session is kept in the layer alone.
 */
#include "Merrow/photo/OVAVPreviewView.hpp"

OVAVPreviewView::OVAVPreviewView(const pf::Rect& frame)
    : pf::UIView(frame, std::make_shared<pf::AVCaptureVideoPreviewLayer>()) {}

std::shared_ptr<pf::AVCaptureVideoPreviewLayer> OVAVPreviewView::previewLayer() const {
    return std::dynamic_pointer_cast<pf::AVCaptureVideoPreviewLayer>(layer());
}

std::shared_ptr<pf::AVCaptureSession> OVAVPreviewView::session() const {
    auto preview = previewLayer();
    return preview ? preview->session() : nullptr;
}

void OVAVPreviewView::setSession(std::shared_ptr<pf::AVCaptureSession> session) {
    // Without a preview layer the session is dropped.
    if (auto preview = previewLayer()) {
        preview->setSession(std::move(session));
    }
}
