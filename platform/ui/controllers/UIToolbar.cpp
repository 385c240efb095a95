/*
 * Shows bar-button items as subviews in a row and shares the leftover width among the flexible
 * spaces. Layout and hit testing both start with syncItemViews, which compares a text signature of
 * the items with the last one and rebuilds the views only when it differs.
 */
#include "platform/ui/controllers/UIToolbar.hpp"

#include <algorithm>

#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    m_items = std::move(items);
    setNeedsLayout();
}

bool UIToolbar::syncItemViews() {
    // Written over on each call (layout and hit tests ask often), so it keeps its storage.
    thread_local std::string signature;
    signature.clear();
    for (const auto& item : m_items) {
        if (item) {
            bars::appendItemSignature(signature, *item);
        } else {
            signature += "none|";
        }
    }
    // With no items the signature is empty, like the initial m_signature; m_synced is what tells
    // the first call apart.
    if (m_synced && signature == m_signature) {
        return false;
    }
    m_synced = true;
    m_signature = signature;
    for (const auto& view : m_itemViews) {
        if (view) {
            view->removeFromSuperview();
        }
    }
    m_itemViews.clear();
    for (const auto& item : m_items) {
        // A null entry keeps m_itemViews in step with m_items, so that layout can use one index
        // for both.
        if (!item || bars::isSpace(*item)) {
            m_itemViews.push_back(nullptr);
            continue;
        }
        m_itemViews.push_back(bars::makeItemView(item));
        addSubview(m_itemViews.back());
    }
    return true;
}

void UIToolbar::layoutSubviews() {
    UIView::layoutSubviews();
    syncItemViews();
    const Rect b = bounds();
    bars::Background::Look look;
    look.tint = barTintColor;
    look.hairlineOnTop = true;
    // A toolbar resting on the window's bottom safe area fills it too (the home indicator's strip).
    if (auto w = window()) {
        // The gap is what lies between the bar's bottom edge and the window's. With a safe area of
        // 34, a gap of 34 is filled and one of 60 means the bar does not rest on it.
        const CGFloat gap = w->bounds().height() - convert(Point{0, b.height()}, w.get()).y;
        if (gap > 0 && gap <= w->windowSafeAreaInsets().bottom) {
            look.below = gap;
        }
    }
    m_background.update(*this, look);

    // The room the items and fixed spaces take decides how wide the flexible spaces are.
    std::vector<CGFloat> widths(m_items.size(), 0);
    CGFloat used = 0;
    int flexible = 0;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_itemViews[i]) {
            widths[i] = bars::itemSize(*m_itemViews[i], b.height()).width;
        } else if (m_items[i] && m_items[i]->systemItem() == UIBarButtonSystemItem::fixedSpace) {
            widths[i] = std::max<CGFloat>(0, m_items[i]->width);
        } else if (m_items[i]) {
            ++flexible;
            continue;
        }
        used += widths[i];
    }
    const std::size_t gaps = m_items.empty() ? 0 : m_items.size() - 1;
    const CGFloat room = b.width() - 2 * bars::kEdgeMargin - used - bars::kItemSpacing * gaps;
    // With 100 points of room, two flexible spaces get 50 each; when the items need more than the
    // bar has, they shrink to 0.
    const CGFloat flexibleWidth = flexible > 0 ? std::max<CGFloat>(0, room / flexible) : 0;
    CGFloat x = bars::kEdgeMargin;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        const bool isFlexible =
            m_items[i] && !m_itemViews[i] && m_items[i]->systemItem() != UIBarButtonSystemItem::fixedSpace;
        const CGFloat width = isFlexible ? flexibleWidth : widths[i];
        if (m_itemViews[i]) {
            m_itemViews[i]->setFrame(Rect{x, 0, width, b.height()});
        }
        x += width + bars::kItemSpacing;
    }
}

std::shared_ptr<UIView> UIToolbar::hitTest(Point point) {
    // New item views have no frames until they are laid out, so layout runs at once, before the
    // touch is matched against them.
    if (syncItemViews()) {
        layoutSubviews();
    }
    return UIView::hitTest(point);
}

}  // namespace pf
