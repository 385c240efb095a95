// A document preview with a white background behind its content: when its view loads, a
// white view of the view's size at that moment goes behind every other subview (no resizing
// rule). Main thread.
#pragma once

#include "platform/media/QLPreviewController.hpp"

class NKQLPreviewController : public pf::QLPreviewController {
public:
    using pf::QLPreviewController::QLPreviewController;
    void viewDidLoad() override;
};
