/*
 * Stores a button's per-state values and turns the ones for the current state into a title label
 * and an image view. Changes to the title, its colour, the image, the tint or the control state
 * run through updateContent(), which refreshes the parts and asks for new layout and drawing.
 * Subviews are attached by attachParts(), from there or from layoutSubviews(). Sizes are computed
 * from the current values and not from the subviews' frames, so measuring works before the parts
 * are attached.
 */
#include "platform/ui/controls/UIButton.hpp"

#include <algorithm>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/gfx/TextMetrics.hpp"

namespace pf {

UIButton::UIButton(ButtonType type, const Rect& frame)
    : UIControl(frame), m_type(type), m_titleLabel(std::make_shared<UILabel>()) {
    setOpaque(false);
    m_titleLabel->setFont(UIFont::system(15));
    // Comes before updateContent(), which may read the tint for the title colour.
    adoptAppearanceTint(AppearanceViewKind::button);
    updateContent();
}

// Keeps at most one entry per state: a value replaces the entry or adds one, and nullopt erases
// it, so that the state falls back to normal again.
template <class T>
void UIButton::store(PerState<T>& values, std::optional<T> value, UIControlState state) {
    auto it =
        std::find_if(values.begin(), values.end(), [&](const auto& entry) { return entry.first == state; });
    if (!value) {
        if (it != values.end()) {
            values.erase(it);
        }
        return;
    }
    if (it != values.end()) {
        it->second = std::move(*value);
    } else {
        values.emplace_back(state, std::move(*value));
    }
}

// Matches the state exactly, then tries normal. A combined state such as selected and highlighted
// therefore falls straight back to normal, not to the entry for selected alone.
template <class T>
std::optional<T> UIButton::lookUp(const PerState<T>& values, UIControlState state) {
    for (UIControlState wanted : {state, UIControlState::normal}) {
        for (const auto& entry : values) {
            if (entry.first == wanted) {
                return entry.second;
            }
        }
    }
    return std::nullopt;
}

void UIButton::setTitle(std::optional<std::string> title, UIControlState state) {
    store(m_titles, std::move(title), state);
    updateContent();
}

std::optional<std::string> UIButton::title(UIControlState state) const {
    return lookUp(m_titles, state);
}

void UIButton::setTitleColor(std::optional<UIColor> color, UIControlState state) {
    store(m_titleColors, std::move(color), state);
    updateContent();
}

std::optional<UIColor> UIButton::titleColor(UIControlState state) const {
    return lookUp(m_titleColors, state);
}

void UIButton::setImage(std::optional<UIImage> image, UIControlState state) {
    store(m_images, std::move(image), state);
    updateContent();
}

std::optional<UIImage> UIButton::image(UIControlState state) const {
    return lookUp(m_images, state);
}

void UIButton::setBackgroundImage(std::optional<UIImage> image, UIControlState state) {
    store(m_backgroundImages, std::move(image), state);
    setNeedsDisplay();
}

std::optional<UIImage> UIButton::backgroundImage(UIControlState state) const {
    return lookUp(m_backgroundImages, state);
}

UIColor UIButton::currentTitleColor() const {
    if (auto color = titleColor(state())) {
        return *color;
    }
    return m_type == ButtonType::custom ? UIColor::white() : tintColor();
}

std::shared_ptr<UIImageView> UIButton::imageView() {
    if (!m_imageView) {
        m_imageView = std::make_shared<UIImageView>();
        m_imageView->setContentMode(UIViewContentMode::center);
        // m_imageView is set before this call; otherwise updateContent() would find an image
        // without a view and come back here endlessly.
        updateContent();
    }
    return m_imageView;
}

void UIButton::attachParts() {
    // A view under construction (a subclass's constructor setting a title) cannot take
    // subviews yet; the parts join at the first update or layout after that.
    if (weak_from_this().expired()) {
        return;
    }
    if (m_imageView && m_imageView->superview().get() != this) {
        // Index 0 keeps the image below the title even when the label was added first.
        insertSubview(m_imageView, 0);
    }
    if (currentTitle() && m_titleLabel->superview().get() != this) {
        addSubview(m_titleLabel);
    }
}

void UIButton::setContentEdgeInsets(const EdgeInsets& insets) {
    m_contentEdgeInsets = insets;
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

void UIButton::setHighlighted(bool highlighted) {
    // The base goes first so that updateContent() reads the new state; observers are told last and
    // find the button already refreshed.
    UIControl::setHighlighted(highlighted);
    updateContent();
    m_highlightedObservable.set(highlighted);
}

void UIButton::setSelected(bool selected) {
    UIControl::setSelected(selected);
    updateContent();
}

void UIButton::setEnabled(bool enabled) {
    UIControl::setEnabled(enabled);
    updateContent();
}

void UIButton::tintColorDidChange() {
    updateContent();
}

void UIButton::updateContent() {
    const auto title = currentTitle();
    // The label is touched only when the text differs, while the colour is assigned on each
    // update.
    if (m_titleLabel->text() != title) {
        m_titleLabel->setText(title);
    }
    m_titleLabel->setTextColor(currentTitleColor());
    const auto image = currentImage();
    if (image && !m_imageView) {
        imageView();  // makes the view, which calls back here
        // The nested call has a view to work with and has done all the steps below, so repeating
        // them is not needed.
        return;
    }
    if (m_imageView && m_imageView->image() != image) {
        m_imageView->setImage(image);
    }
    attachParts();
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
}

Size UIButton::titleSize() const {
    const auto title = currentTitle();
    if (!title || title->empty()) {
        return {0, 0};
    }
    return TextMetrics::current()->size(*title, m_titleLabel->font());
}

Size UIButton::imageSize() const {
    const auto image = currentImage();
    return image ? image->size() : Size{0, 0};
}

// Image and title stand side by side, so widths add up and the taller one gives the height. With
// insets of 10 left and right and 5 above and below, a 20x20 image and a 60x18 title give 100x30.
Size UIButton::intrinsicContentSize() const {
    const Size title = titleSize();
    const Size image = imageSize();
    return {m_contentEdgeInsets.left + m_contentEdgeInsets.right + image.width + title.width,
            m_contentEdgeInsets.top + m_contentEdgeInsets.bottom + std::max(image.height, title.height)};
}

Size UIButton::sizeThatFits(Size) const {
    return intrinsicContentSize();
}

void UIButton::layoutSubviews() {
    attachParts();
    UIControl::layoutSubviews();
    const Rect content = bounds().insetBy(m_contentEdgeInsets);
    const Size image = imageSize();
    Size title = titleSize();
    // A title wider than what is left beside the image is cut to it.
    title.width = std::max(0.0, std::min(title.width, content.size.width - image.width));
    const CGFloat total = image.width + title.width;
    const CGFloat left = content.origin.x + (content.size.width - total) / 2;
    if (m_imageView) {
        m_imageView->setFrame(
            {left, content.origin.y + (content.size.height - image.height) / 2, image.width, image.height});
    }
    m_titleLabel->setFrame({left + image.width, content.origin.y + (content.size.height - title.height) / 2,
                            title.width, title.height});
}

}  // namespace pf
