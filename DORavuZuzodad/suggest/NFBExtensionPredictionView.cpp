/*
 * Paints a suggestion as a flat item and routes its touch phases into the tracking helpers
 * inherited from NFBPredictionView. One constant, kRest, is both the background set on awakening
 * and the colour handed to the move, end and cancel helpers, so the two cannot drift apart.
 */
#include "DORavuZuzodad/suggest/NFBExtensionPredictionView.hpp"

#include "platform/gfx/UIBezierPath.hpp"
#include "platform/render/UIGraphics.hpp"

namespace {

const pf::UIColor kRest = pf::UIColor::clear();

}  // namespace

NFBExtensionPredictionView::NFBExtensionPredictionView(const pf::Rect& frame, Style style)
    : NFBPredictionView(frame, style) {}

void NFBExtensionPredictionView::setShouldDrawSeparator(bool draw) {
    m_shouldDrawSeparator = draw;
    setNeedsDisplay();
}

void NFBExtensionPredictionView::awakeFromNib() {
    NFBPredictionView::awakeFromNib();
    setAllowsSelfSizing(true);
    configureUI();
}

void NFBExtensionPredictionView::configureUI() {
    setBackgroundColor(kRest);
    layer()->setCornerRadius(4.0);
    setClipsToBounds(true);
}

void NFBExtensionPredictionView::draw(const pf::Rect& rect) {
    NFBPredictionView::draw(rect);
    if (!m_shouldDrawSeparator) {
        return;
    }
    auto* context = pf::UIGraphicsGetCurrentContext();
    // Outside a drawing pass there may be no current context, and then the separator is skipped.
    if (!context) {
        return;
    }
    pf::UIBezierPath line;
    // In a view 44 points high the line runs from y 8 to y 36.
    line.moveTo({0, 8});
    line.addLineTo({0, bounds().size.height - 8});
    // Saving and restoring keeps the grey stroke and its width from leaking into later drawing on
    // the same context.
    context->saveGState();
    context->setStrokeColor(pf::UIColor::lightGray());
    context->setLineWidth(1);
    context->strokePath(line);
    context->restoreGState();
}

void NFBExtensionPredictionView::touchesBegan(const pf::TouchSet&) {
    trackBegan();
}

void NFBExtensionPredictionView::touchesMoved(const pf::TouchSet& touches) {
    trackMoved(touches, kRest);
}

void NFBExtensionPredictionView::touchesEnded(const pf::TouchSet& touches) {
    trackEnded(touches, kRest);
}

void NFBExtensionPredictionView::touchesCancelled(const pf::TouchSet&) {
    trackCancelled(kRest);
}
