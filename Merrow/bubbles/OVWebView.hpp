// The web view of a web-content bubble. At every layout its mask layer, when one is set, takes
// the view's bounds, and the view clips to its bounds, so the page follows the bubble's shape.
//
// Made by the bubble cell over its content image; otherwise the platform's web view. Main
// thread.
#pragma once

#include "platform/media/WebViewModel.hpp"

class OVWebView : public pf::WebViewModel {
public:
    explicit OVWebView(const pf::Rect& frame = pf::Rect::zero(),
                       pf::WKWebViewConfiguration configuration = {})
        : pf::WebViewModel(frame, configuration) {}

    void layoutSubviews() override;
};
