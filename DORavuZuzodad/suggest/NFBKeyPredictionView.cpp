/*
 * Gives a suggestion the look of a raised key when it awakes, and passes its touch phases to the
 * inherited tracking helpers with the same white that it rests on.
 */
#include "DORavuZuzodad/suggest/NFBKeyPredictionView.hpp"

namespace {

const pf::UIColor kKeyPredictionViewRest = pf::UIColor::white();

}  // namespace

NFBKeyPredictionView::NFBKeyPredictionView(const pf::Rect& frame, Style style)
    : NFBPredictionView(frame, style) {}

void NFBKeyPredictionView::awakeFromNib() {
    NFBPredictionView::awakeFromNib();
    setAllowsSelfSizing(true);
    configureUI();
}

void NFBKeyPredictionView::configureUI() {
    setBackgroundColor(kKeyPredictionViewRest);
    layer()->setCornerRadius(4.0);
    layer()->setShadowColor(pf::UIColor::black());
    layer()->setShadowOpacity(0.35f);
    layer()->setShadowOffset({0.0, 1.0});
    // With no blur, the one-point offset shows as a crisp edge under the key. The view is not set
    // to clip to its bounds here, since that would cut the shadow off.
    layer()->setShadowRadius(0.0);
}

void NFBKeyPredictionView::touchesBegan(const pf::TouchSet&) {
    trackBegan();
}

void NFBKeyPredictionView::touchesMoved(const pf::TouchSet& touches) {
    trackMoved(touches, kKeyPredictionViewRest);
}

void NFBKeyPredictionView::touchesEnded(const pf::TouchSet& touches) {
    trackEnded(touches, kKeyPredictionViewRest);
}

void NFBKeyPredictionView::touchesCancelled(const pf::TouchSet&) {
    trackCancelled(kKeyPredictionViewRest);
}
