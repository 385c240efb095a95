#include "platform/ui/controllers/BarItemViews.hpp"

#include <algorithm>
#include <cstdint>

#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/controls/UILabel.hpp"

namespace pf::bars {

namespace {

// The words a system item shows; none for spaces.
std::optional<std::string> systemTitle(UIBarButtonSystemItem item) {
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
    if (item.systemItem() == UIBarButtonSystemItem::add) {
        return UIFont::system(26);
    }
    return item.style() == UIBarButtonItemStyle::done ? UIFont::boldSystem(17) : UIFont::system(17);
}

}  // namespace

std::optional<std::string> itemTitle(const UIBarButtonItem& item) {
    if (item.title()) {
        return item.title();
    }
    return item.systemItem() ? systemTitle(*item.systemItem()) : std::nullopt;
}

bool isSpace(const UIBarButtonItem& item) {
    return !item.customView() && (item.systemItem() == UIBarButtonSystemItem::flexibleSpace ||
                                  item.systemItem() == UIBarButtonSystemItem::fixedSpace);
}

std::shared_ptr<UIView> makeItemView(const std::shared_ptr<UIBarButtonItem>& item) {
    if (item->customView()) {
        return item->customView();
    }
    auto button = std::make_shared<UIButton>(UIButton::ButtonType::system);
    button->titleLabel()->setFont(itemFont(*item));
    if (item->tintColor) {
        button->setTintColor(item->tintColor);
    }
    button->setTitleColor(kDisabledGrey, UIControlState::disabled);
    button->setTitle(itemTitle(*item), UIControlState::normal);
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

std::string itemSignature(const UIBarButtonItem& item) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(&item)) + ":" + itemTitle(item).value_or("") +
           (item.isEnabled() ? "+" : "-") + (item.image() ? "i" : "") + std::to_string(item.width) + "|";
}

Size itemSize(UIView& view, CGFloat height) {
    if (auto* button = dynamic_cast<UIButton*>(&view);
        button && !button->currentTitle() && button->currentImage()) {
        return {std::max(kImageSide, kMinimumItemWidth), height};
    }
    const Size intrinsic = view.intrinsicContentSize();
    const CGFloat width = intrinsic.width > 0 ? intrinsic.width : view.bounds().size.width;
    return {std::max(width, kMinimumItemWidth), height};
}

void Background::update(UIView& bar, const Look& look) {
    if (!m_fill) {
        m_fill = std::make_shared<UIImageView>();
        m_fill->setUserInteractionEnabled(false);
        m_fill->setContentMode(UIViewContentMode::scaleToFill);
        m_hairline = UIView::make();
        m_hairline->setUserInteractionEnabled(false);
        m_hairline->setBackgroundColor(kHairlineGrey);
    }
    if (m_fill->superview().get() != &bar) {
        bar.insertSubview(m_fill, 0);
        bar.insertSubview(m_hairline, 1);
    }
    const Rect b = bar.bounds();
    m_fill->setFrame(Rect{0, -look.above, b.width(), look.above + b.height() + look.below});
    // Setting an image asks the bar for another layout pass: only a new one is set.
    if (m_fill->image() != look.image) {
        m_fill->setImage(look.image);
    }
    if (look.image) {
        m_fill->setBackgroundColor(std::nullopt);
        m_fill->setHidden(look.image->isEmpty());
    } else {
        m_fill->setBackgroundColor(look.tint.value_or(kBarGrey));
        m_fill->setHidden(false);
    }
    m_hairline->setHidden(!look.hairline);
    const CGFloat y = look.hairlineOnTop ? 0 : b.height() + look.below - 0.5;
    m_hairline->setFrame(Rect{0, y, b.width(), 0.5});
}

}  // namespace pf::bars
