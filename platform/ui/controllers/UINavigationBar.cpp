/*
 * Shows a navigation bar's content from two items: the top one gives the title and the buttons on
 * both sides, the one behind it the back button. The setters only store an item and ask for
 * layout. The views are brought up to date by syncItemViews, which compares a text signature of
 * what should show with the last one and rebuilds when they differ. Both layoutSubviews and
 * hitTest call it first, so changes made directly on an item are picked up without a notification.
 */
#include "platform/ui/controllers/UINavigationBar.hpp"

#include <algorithm>

#include "platform/ui/controllers/BarItemViews.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"

namespace pf {

namespace {

using bars::kEdgeMargin;
using bars::kItemSpacing;

// The result points into the item's own strings, so the caller must keep the item alive while
// using it. Only an unset title falls through to the next choice; an empty one is used as it is.
std::string_view backTitle(const UINavigationItem& item) {
    if (item.backBarButtonItem && item.backBarButtonItem->title()) {
        return *item.backBarButtonItem->title();
    }
    if (item.title) {
        return *item.title;
    }
    return "Back";
}

Size navigationBarItemSize(UIView& view) {
    return bars::itemSize(view, UINavigationBar::kHeight);
}

}  // namespace

void UINavigationBar::setTopItem(const std::shared_ptr<UINavigationItem>& item) {
    m_topItem = item;
    setNeedsLayout();
}

void UINavigationBar::setBackItem(const std::shared_ptr<UINavigationItem>& item) {
    m_backItem = item;
    setNeedsLayout();
}

std::shared_ptr<UIView> UINavigationBar::makeItemView(const std::shared_ptr<UIBarButtonItem>& item) {
    return bars::makeItemView(item);
}

// Writes down what the views are built from, so that two equal texts mean nothing has to be
// rebuilt. Anything new that syncItemViews reads from the items must be added here, or a change of
// it would go unnoticed. The title view counts by its address: another view changes the text, a
// new size of the same view does not.
void UINavigationBar::itemSignature(std::string& signature) const {
    signature.clear();
    auto add = [&signature](const std::shared_ptr<UIBarButtonItem>& item) {
        bars::appendItemSignature(signature, *item);
    };
    if (auto back = backItem(); back && !(topItem() && topItem()->hidesBackButton)) {
        signature += "back:";
        signature += backTitle(*back);
        signature += '|';
    }
    if (auto top = topItem()) {
        signature += "title:";
        if (top->title) {
            signature += *top->title;
        }
        signature += '|';
        bars::appendNumber(signature, reinterpret_cast<std::uintptr_t>(top->titleView.get()));
        signature += '|';
        std::for_each(top->leftBarButtonItems.begin(), top->leftBarButtonItems.end(), add);
        // The slash parts the two sides, so moving an item from left to right changes the text
        // even when nothing else does.
        signature += '/';
        std::for_each(top->rightBarButtonItems.begin(), top->rightBarButtonItems.end(), add);
    }
}

// Returns true when the views were made anew and therefore still need frames; false means the
// existing ones stand.
bool UINavigationBar::syncItemViews() {
    // Written over on each call (layout and hit tests ask often), so it keeps its storage.
    thread_local std::string signature;
    itemSignature(signature);
    // m_synced makes the first call build even when the signature is empty, as it is without a top
    // and a back item.
    if (m_synced && signature == m_signature) {
        return false;
    }
    m_synced = true;
    m_signature = signature;
    for (auto* views : {&m_leftViews, &m_rightViews}) {
        for (const auto& v : *views) {
            v->removeFromSuperview();
        }
        views->clear();
    }
    // The list holds its own references, so the views outlive their removal from the bar until the
    // loop is done; parts not in use are null and skipped.
    for (const auto& v : std::vector<std::shared_ptr<UIView>>{m_backButton, m_titleLabel, m_titleView}) {
        if (v) {
            v->removeFromSuperview();
        }
    }
    m_backButton.reset();
    m_titleView.reset();
    m_titleLabel.reset();

    auto top = topItem();
    auto back = backItem();
    // The top item's own left items take the place of the back button. Without a top item the back
    // item alone is enough to show it.
    if (back && (!top || (top->leftBarButtonItems.empty() && !top->hidesBackButton))) {
        m_backButton = std::make_shared<UIButton>(UIButton::ButtonType::system);
        // Drawn in the bar's tint, as the bar's items are.
        m_backButton->setTintColor(std::nullopt);
        m_backButton->titleLabel()->setFont(UIFont::system(17));
        m_backButton->setTitle(std::string("‹ ").append(backTitle(*back)), UIControlState::normal);
        // The bar owns the button and the button's action holds this closure, so a strong pointer
        // to the bar would form a cycle and neither would be freed.
        std::weak_ptr<UINavigationBar> weakBar =
            std::static_pointer_cast<UINavigationBar>(shared_from_this());
        m_backButton->addTarget(m_backButton,
                                Selector("backTapped",
                                         [weakBar](NSObject&, NSObject&) {
                                             auto bar = weakBar.lock();
                                             if (bar && bar->backAction) {
                                                 bar->backAction();
                                             }
                                         }),
                                UIControlEvents::touchUpInside);
        addSubview(m_backButton);
    }
    if (!top) {
        return true;
    }
    m_titleLabel = std::make_shared<UILabel>();
    m_titleLabel->setTextAlignment(NSTextAlignment::center);
    m_titleLabel->setText(top->title);
    addSubview(m_titleLabel);
    if (top->titleView) {
        m_titleView = top->titleView;
        // The label is still made beside a title view, but hidden, so the layout code can treat it
        // the same way in both cases.
        m_titleLabel->setHidden(true);
        addSubview(m_titleView);
    }
    for (const auto& item : top->leftBarButtonItems) {
        m_leftViews.push_back(makeItemView(item));
        addSubview(m_leftViews.back());
    }
    for (const auto& item : top->rightBarButtonItems) {
        m_rightViews.push_back(makeItemView(item));
        addSubview(m_rightViews.back());
    }
    return true;
}

void UINavigationBar::layoutSubviews() {
    UIView::layoutSubviews();
    // Has to come before any frame is set, since it may replace the views placed below.
    syncItemViews();
    const Rect b = bounds();
    auto top = topItem();
    bars::Background::Look look;
    look.tint = barTintColor;
    look.image = backgroundImage(UIBarMetrics::default_);
    // A bar at y = 20 in its superview passes 20; one at y = -5 passes 0.
    look.above = std::max<CGFloat>(0, frame().minY());
    look.below = top && top->searchController ? kSearchFieldHeight : 0;
    // Any shadow image that is set turns the hairline off, even an empty one.
    look.hairline = !shadowImage.has_value();
    m_background.update(*this, look);
    CGFloat left = kEdgeMargin;
    // Centres the view vertically at its own size and returns its width, so the caller can move
    // its edge along.
    auto place = [&](UIView& view, CGFloat x) {
        const Size size = navigationBarItemSize(view);
        view.setFrame(Rect{x, (b.height() - size.height) / 2, size.width, size.height});
        return size.width;
    };
    if (m_backButton) {
        left += place(*m_backButton, left) + kItemSpacing;
    }
    for (const auto& v : m_leftViews) {
        left += place(*v, left) + kItemSpacing;
    }
    CGFloat right = b.width() - kEdgeMargin;
    // Runs from the edge inwards, so the first right item ends up outermost. With right at 300, an
    // item 40 wide is placed at x = 260, and the next one ends kItemSpacing before that.
    for (const auto& v : m_rightViews) {
        right -= navigationBarItemSize(*v).width;
        place(*v, right);
        right -= kItemSpacing;
    }
    // The title stays centred in the bar when it fits between the items on both sides at equal
    // distances; otherwise it takes all the room between the items.
    if (m_titleLabel) {
        // Restyling the label asks for another pass: only a changed look is set.
        const UIFont font = titleTextAttributes.font.value_or(UIFont::boldSystem(17));
        const UIColor colour = titleTextAttributes.foregroundColor.value_or(UIColor::black());
        if (!(m_titleLabel->font() == font)) {
            m_titleLabel->setFont(font);
        }
        if (!(m_titleLabel->textColor() == colour)) {
            m_titleLabel->setTextColor(colour);
        }
        // The wider side sets the inset for both. In a bar 320 wide with left = 60 and right =
        // 280, inset is max(60, 40) = 60 and centred is 200: a title 180 wide gets x = 60 and
        // width 200, around the middle at 160. One 210 wide does not fit and gets the whole gap
        // from 60 to 280, whose middle is 170.
        const CGFloat inset = std::max(left, b.width() - right);
        const CGFloat centred = std::max<CGFloat>(0, b.width() - 2 * inset);
        if (m_titleLabel->intrinsicContentSize().width <= centred) {
            m_titleLabel->setFrame(Rect{inset, 0, centred, b.height()});
        } else {
            m_titleLabel->setFrame(Rect{left, 0, std::max<CGFloat>(0, right - left), b.height()});
        }
    }
    if (m_titleView) {
        // A title view keeps the size it came with: 100 by 30 in a bar of 320 by 44 lands at x =
        // 110, y = 7. The items on either side do not limit it.
        const Size size = m_titleView->bounds().size;
        m_titleView->setFrame(
            Rect{b.midX() - size.width / 2, (b.height() - size.height) / 2, size.width, size.height});
    }
}

std::shared_ptr<UIView> UINavigationBar::hitTest(Point point) {
    // Items may have changed since the last layout pass. New views have no frames yet, so they are
    // laid out at once; otherwise the touch would be tested against views not yet in place. The
    // sync inside layoutSubviews then finds an equal signature and does nothing.
    if (syncItemViews()) {
        layoutSubviews();
    }
    return UIView::hitTest(point);
}

std::optional<UIImage> UINavigationBar::backgroundImage(UIBarMetrics metrics) const {
    auto found = m_backgroundImages.find(metrics);
    if (found == m_backgroundImages.end()) {
        return std::nullopt;
    }
    return found->second;
}

// No image removes the entry, so backgroundImage answers nullopt for those metrics again; an image
// replaces the one stored before.
void UINavigationBar::setBackgroundImage(std::optional<UIImage> image, UIBarMetrics metrics) {
    if (image) {
        m_backgroundImages.insert_or_assign(metrics, std::move(*image));
    } else {
        m_backgroundImages.erase(metrics);
    }
}

}  // namespace pf
