/*
 * Turns bar button items into views, measures those views, and paints the bar behind them. A bar
 * can compare the text built by appendItemSignature with the one it kept, and call makeItemView
 * again only when they differ; itemSize then measures the view that came out. itemTitle feeds both
 * the button and the signature, so the two agree on the words shown. Background is the one part
 * with state: it keeps its layers and image view between updates.
 */
#include "platform/ui/controllers/BarItemViews.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/CALayer.hpp"

namespace pf::bars {

namespace {

// The words a system item shows; none for spaces.
std::optional<std::string_view> systemTitle(UIBarButtonSystemItem item) {
    // There is no default case, so a compiler can warn when an enumerator is added without its
    // words. The return below the switch covers values outside the enumeration.
    switch (item) {
        case UIBarButtonSystemItem::done:
            return "Done";
        case UIBarButtonSystemItem::cancel:
            return "Cancel";
        case UIBarButtonSystemItem::edit:
            return "Edit";
        case UIBarButtonSystemItem::save:
            return "Save";
        case UIBarButtonSystemItem::add:
            return "+";
        case UIBarButtonSystemItem::stop:
            return "\u2715";
        case UIBarButtonSystemItem::flexibleSpace:
        case UIBarButtonSystemItem::fixedSpace:
            return std::nullopt;
    }
    return std::nullopt;
}

UIFont itemFont(const UIBarButtonItem& item) {
    // Tested before the style, so the plus sign is 26 points even on a done item.
    if (item.systemItem() == UIBarButtonSystemItem::add) {
        return UIFont::system(26);
    }
    return item.style() == UIBarButtonItemStyle::done ? UIFont::boldSystem(17) : UIFont::system(17);
}

}  // namespace

// A title that is set wins over the system item's words, even when it is empty. The result does
// not own its characters, so copy them before the item's title can change, as makeItemView does.
std::optional<std::string_view> itemTitle(const UIBarButtonItem& item) {
    if (item.title()) {
        return *item.title();
    }
    return item.systemItem() ? systemTitle(*item.systemItem()) : std::nullopt;
}

// A space that carries a custom view counts as an ordinary item, since it has something to show.
bool isSpace(const UIBarButtonItem& item) {
    return !item.customView() && (item.systemItem() == UIBarButtonSystemItem::flexibleSpace ||
                                  item.systemItem() == UIBarButtonSystemItem::fixedSpace);
}

std::shared_ptr<UIView> makeItemView(const std::shared_ptr<UIBarButtonItem>& item) {
    // The same view comes back on each call, whereas an item without a custom view gets a new
    // button each time.
    if (item->customView()) {
        return item->customView();
    }
    auto button = std::make_shared<UIButton>(UIButton::ButtonType::system);
    button->titleLabel()->setFont(itemFont(*item));
    // A bar item is drawn in its own tint, else its bar's: the buttons' application-wide
    // default tint is not the bar's (a bar made before the default changed keeps its colour).
    button->setTintColor(item->tintColor);
    button->setTitleColor(kDisabledGrey, UIControlState::disabled);
    const auto title = itemTitle(*item);
    button->setTitle(title ? std::optional<std::string>(*title) : std::nullopt, UIControlState::normal);
    if (item->image()) {
        // Bar images show as templates in the item's colour unless they ask for their own.
        const UIImage& image = *item->image();
        button->setImage(image.renderingMode() == UIImageRenderingMode::alwaysOriginal
                             ? image
                             : image.withRenderingMode(UIImageRenderingMode::alwaysTemplate),
                         UIControlState::normal);
        button->imageView()->setContentMode(UIViewContentMode::scaleAspectFit);
    }
    button->setEnabled(item->isEnabled());
    button->accessibilityIdentifier = item->accessibilityIdentifier;
    // The button can outlive its item, and holding the item strongly here would keep it alive as
    // long as the button's action. Once the item is gone a tap does nothing.
    std::weak_ptr<UIBarButtonItem> weakItem = item;
    button->addTarget(button,
                      Selector("barButtonItemTapped",
                               [weakItem](NSObject&, NSObject&) {
                                   if (auto tapped = weakItem.lock()) {
                                       tapped->sendAction();
                                   }
                               }),
                      UIControlEvents::touchUpInside);
    return button;
}

void appendItemSignature(std::string& signature, const UIBarButtonItem& item) {
    // The address tells apart two items that read the same, so replacing one by its twin still
    // changes the signature. An enabled "Edit" item at address 4096, with no image and width 0,
    // gives "4096:Edit+0|"; disabling it gives "4096:Edit-0|".
    appendNumber(signature, reinterpret_cast<std::uintptr_t>(&item));
    signature += ':';
    signature += itemTitle(item).value_or(std::string_view());
    signature += item.isEnabled() ? '+' : '-';
    if (item.image()) {
        signature += 'i';
    }
    appendNumber(signature, item.width);
    signature += '|';
}

Size itemSize(UIView& view, CGFloat height) {
    if (auto* button = dynamic_cast<UIButton*>(&view);
        button && !button->currentTitle() && button->currentImage()) {
        // With an image and no title the picture's own size is ignored: the width is max(24, 44) =
        // 44.
        return {std::max(kImageSide, kMinimumItemWidth), height};
    }
    const Size intrinsic = view.intrinsicContentSize();
    // A view that reports no width of its own keeps the one it already has. Either way 44 is the
    // least: 60 stays 60, 30 becomes 44.
    const CGFloat width = intrinsic.width > 0 ? intrinsic.width : view.bounds().size.width;
    return {std::max(width, kMinimumItemWidth), height};
}

void Background::update(UIView& bar, const Look& look) {
    // Both layers are made together, so testing one is enough. The hairline goes in at index 1,
    // above the fill, which would otherwise cover it.
    if (!m_fill) {
        m_fill = std::make_shared<CALayer>();
        m_hairline = std::make_shared<CALayer>();
        m_hairline->setBackgroundColor(kHairlineGrey);
        bar.layer()->insertSublayer(m_fill, 0);
        bar.layer()->insertSublayer(m_hairline, 1);
    }
    const Rect b = bar.bounds();
    // In the bar's own coordinates, where its top is 0: a bar 44 high with above = 20 and below =
    // 0 gets an area from -20, 64 high.
    const Rect area{0, -look.above, b.width(), look.above + b.height() + look.below};
    const bool showsImage = look.image && !look.image->isEmpty();
    m_fill->setFrame(area);
    m_fill->setBackgroundColor(look.tint.value_or(kBarGrey));
    // The fill hides for an empty image too, although no image view is made for it; that leaves
    // only the hairline.
    m_fill->setHidden(look.image.has_value());
    if (showsImage) {
        if (!m_imageView) {
            m_imageView = std::make_shared<UIImageView>();
            m_imageView->setUserInteractionEnabled(false);
            m_imageView->setContentMode(UIViewContentMode::scaleToFill);
        }
        // Setting an image asks the bar for another layout pass: only a new one is set.
        if (m_imageView->image() != look.image) {
            m_imageView->setImage(look.image);
        }
        // Index 0 keeps the image behind the bar's items. It is inserted only when it is not
        // already in this bar, so later passes just move it.
        if (m_imageView->superview().get() != &bar) {
            bar.insertSubview(m_imageView, 0);
        }
        m_imageView->setFrame(area);
    } else if (m_imageView) {
        m_imageView->removeFromSuperview();
        m_imageView.reset();
    }
    m_hairline->setHidden(!look.hairline);
    // Half a point thick and kept inside the background: for a bar 44 high with below = 0 the
    // bottom line starts at 43.5. The top line lies at the bar's own top edge, not at the top of
    // the part reaching above it.
    const CGFloat y = look.hairlineOnTop ? 0 : b.height() + look.below - 0.5;
    m_hairline->setFrame(Rect{0, y, b.width(), 0.5});
}

}  // namespace pf::bars
