/*
 * Keeps a normal and a highlighted image and derives the view's size from whichever one
 * displayedImage() picks. Both setImage and displayLoadedImage store through show(), which
 * refreshes size and drawing; only setImage first ends the bound load.
 */
#include "platform/ui/controls/UIImageView.hpp"

namespace pf {

UIImageView::UIImageView(const Rect& frame) : UIView(frame) {
    setUserInteractionEnabled(false);
}

UIImageView::UIImageView(std::optional<UIImage> image) : UIImageView(std::move(image), std::nullopt) {}

// The base is initialised before the members, so the frame reads the image's size before the image
// is moved from.
UIImageView::UIImageView(std::optional<UIImage> image, std::optional<UIImage> highlightedImage)
    : UIView(Rect{Point{}, image ? image->size() : Size{}}),
      m_image(std::move(image)),
      m_highlightedImage(std::move(highlightedImage)) {
    setUserInteractionEnabled(false);
}

void UIImageView::setImage(std::optional<UIImage> image) {
    // The lease is moved out first, so m_loadLease is already null if end() leads back into this
    // view.
    if (auto lease = std::move(m_loadLease)) {
        lease->end();
    }
    show(std::move(image));
}

void UIImageView::show(std::optional<UIImage> image) {
    m_image = std::move(image);
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

void UIImageView::setHighlightedImage(std::optional<UIImage> image) {
    m_highlightedImage = std::move(image);
    // While not highlighted, the size comes from m_image, so it stays valid.
    if (m_highlighted) {
        invalidateIntrinsicContentSize();
    }
    setNeedsDisplay();
}

void UIImageView::setHighlighted(bool highlighted) {
    m_highlighted = highlighted;
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

const std::optional<UIImage>& UIImageView::displayedImage() const {
    if (m_highlighted && m_highlightedImage) {
        return m_highlightedImage;
    }
    return m_image;
}

void UIImageView::displayLoadedImage(std::optional<UIImage> image) {
    // Going through setImage here would end the very load that is delivering.
    show(std::move(image));
}

Size UIImageView::intrinsicContentSize() const {
    const auto& shown = displayedImage();
    if (!shown || shown->isEmpty()) {
        return {noIntrinsicMetric, noIntrinsicMetric};
    }
    return shown->size();
}

Size UIImageView::sizeThatFits(Size size) const {
    const auto& shown = displayedImage();
    if (!shown || shown->isEmpty()) {
        return size;
    }
    return shown->size();
}

}  // namespace pf
