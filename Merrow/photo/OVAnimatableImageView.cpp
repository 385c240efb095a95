/*
 * Turns a content mode into bounds and a centre for an inner image view, which stretches its
 * picture to fill whatever it gets. Setting the image, the frame or the content mode ends in
 * update(), which attaches the inner view if needed and then places it. The outer view clips, so
 * parts of the picture beyond its edges stay hidden.
 */
#include "Merrow/photo/OVAnimatableImageView.hpp"

#include "Merrow/photo/OVUtilities.hpp"
#include "platform/runtime/Error.hpp"

OVAnimatableImageView::OVAnimatableImageView()
    : pf::UIView(pf::Rect::zero()), m_imageView(pf::UIView::make<pf::UIImageView>()) {
    setClipsToBounds(true);
    m_imageView->setContentMode(pf::UIViewContentMode::scaleToFill);
}

const std::shared_ptr<pf::UIImageView>& OVAnimatableImageView::innerImageView() {
    attachInnerView();
    return m_imageView;
}

void OVAnimatableImageView::attachInnerView() {
    // The superview test makes repeated calls harmless. An expired weak pointer means that no
    // shared owner exists yet, so attaching waits for a later call.
    if (m_imageView->superview().get() != this && !weak_from_this().expired()) {
        addSubview(m_imageView);
    }
}

void OVAnimatableImageView::setImage(std::optional<pf::UIImage> image) {
    m_image = std::move(image);
    m_imageView->setImage(m_image);
    update();
}

void OVAnimatableImageView::setFrame(const pf::Rect& frame) {
    // The base goes first, because update() reads the bounds that this call changes.
    pf::UIView::setFrame(frame);
    update();
}

void OVAnimatableImageView::setContentMode(pf::UIViewContentMode mode) {
    pf::UIView::setContentMode(mode);
    update();
}

void OVAnimatableImageView::update() {
    attachInnerView();
    // The placing needs the image's size; with no image the inner view keeps its last geometry.
    if (!m_image) {
        return;
    }
    using pf::UIViewContentMode;
    const pf::Size I = m_image->size();
    const pf::Rect& B = bounds();
    const pf::Size S = B.size;
    pf::Rect innerBounds;
    // The middle is the default, which the scaling modes and center keep. A 200x100 image centred
    // in a 100x100 view gets centre (50, 50) and loses 50 points on the left and on the right.
    pf::Point innerCenter = OVUtilities::center(S);
    switch (contentMode()) {
        case UIViewContentMode::scaleToFill:
            innerBounds = OVUtilities::rect(S);
            break;
        case UIViewContentMode::scaleAspectFit:
            innerBounds = OVUtilities::aspectFitRect(I, B);
            break;
        case UIViewContentMode::scaleAspectFill:
        // Redraw is laid out exactly as aspect fill.
        case UIViewContentMode::redraw:
            innerBounds = OVUtilities::aspectFillRect(I, B);
            break;
        case UIViewContentMode::center:
            innerBounds = OVUtilities::rect(I);
            break;
        case UIViewContentMode::top:
            innerBounds = OVUtilities::rect(I);
            innerCenter = OVUtilities::centerTop(I, S);
            break;
        case UIViewContentMode::bottom:
            innerBounds = OVUtilities::rect(I);
            innerCenter = OVUtilities::centerBottom(I, S);
            break;
        case UIViewContentMode::left:
            innerBounds = OVUtilities::rect(I);
            innerCenter = OVUtilities::centerLeft(I, S);
            break;
        case UIViewContentMode::right:
            innerBounds = OVUtilities::rect(I);
            innerCenter = OVUtilities::centerRight(I, S);
            break;
        case UIViewContentMode::topLeft:
            innerBounds = OVUtilities::rect(I);
            innerCenter = OVUtilities::topLeft(I, S);
            break;
        case UIViewContentMode::topRight:
            innerBounds = OVUtilities::rect(I);
            innerCenter = OVUtilities::topRight(I, S);
            break;
        case UIViewContentMode::bottomLeft:
            innerBounds = OVUtilities::rect(I);
            innerCenter = OVUtilities::bottomLeft(I, S);
            break;
        case UIViewContentMode::bottomRight:
            innerBounds = OVUtilities::rect(I);
            innerCenter = OVUtilities::bottomRight(I, S);
            break;
        default:
            pf::fatal("OVAnimatableImageView: unknown content mode");
    }
    m_imageView->setBounds(innerBounds);
    m_imageView->setCenter(innerCenter);
}
