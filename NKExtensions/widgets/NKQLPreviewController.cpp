/*
 * Lays a white view, sized to the bounds at load time, beneath the subviews already there.
 */
#include "NKExtensions/widgets/NKQLPreviewController.hpp"

void NKQLPreviewController::viewDidLoad() {
    pf::QLPreviewController::viewDidLoad();
    auto root = view();
    auto background = pf::UIView::make(root->bounds());
    background->setBackgroundColor(pf::UIColor::white());
    root->insertSubview(background, 0);
}
