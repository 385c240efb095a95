/*
 * Fits the layer's mask to the new bounds after each base layout.
 */
#include "Merrow/bubbles/OVWebView.hpp"

void OVWebView::layoutSubviews() {
    pf::WebViewModel::layoutSubviews();
    if (const auto& mask = layer()->mask()) {
        mask->setFrame(bounds());
    }
    layer()->setMasksToBounds(true);
}
