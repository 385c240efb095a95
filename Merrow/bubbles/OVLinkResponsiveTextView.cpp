/*
 * Decides whether a touch belongs to the text view by finding the character under it and looking
 * for a link there, once setup has made the text selectable but read-only.
 */
#include "Merrow/bubbles/OVLinkResponsiveTextView.hpp"

OVLinkResponsiveTextView::OVLinkResponsiveTextView(const pf::Rect& frame) : pf::UITextView(frame) {
    // Not virtual at construction: a subclass's setup is its own to call.
    OVLinkResponsiveTextView::setup();
}

void OVLinkResponsiveTextView::setup() {
    delaysContentTouches = false;
    setScrollEnabled(false);
    setEditable(false);
    setUserInteractionEnabled(true);
    setSelectable(true);
}

std::shared_ptr<pf::UIView> OVLinkResponsiveTextView::hitTest(pf::Point point) {
    const pf::EdgeInsets& inset = textContainerInset();
    // With insets of 8 left and 5 top, a touch at (20, 15) is looked up at (12, 10).
    const pf::Point inContainer{point.x - inset.left, point.y - inset.top};
    const auto index = characterIndex(inContainer);
    const auto& text = attributedText();
    // Empty text has length 0, so any index fails here and attributes is not asked for a character
    // that does not exist.
    if (!index || *index < 0 || *index >= text.length()) {
        return nullptr;
    }
    if (text.attributes(*index).link) {
        return std::static_pointer_cast<pf::UIView>(shared_from_this());
    }
    return nullptr;
}
