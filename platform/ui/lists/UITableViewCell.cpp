/*
 * Builds a list row's view tree on demand and lays it out. Construction makes only the content
 * view; the built-in labels and image view are created by their accessors on first use and placed
 * inside it. Accessors and the layout pass call attachContentView before they work with the
 * content view, so it need not be attached earlier. Setters that change the geometry only request
 * a layout, and layoutSubviews then computes the frames from the current bounds. Selection and
 * highlight are two flags that together decide whether the selected background is in the tree.
 */
#include "platform/ui/lists/UITableViewCell.hpp"

#include "platform/ui/core/LayoutSolver.hpp"
#include "platform/ui/lists/ListViewParts.hpp"

namespace pf {

UITableViewCell::UITableViewCell(UITableViewCellStyle style, std::optional<std::string> reuseIdentifier)
    : UIView(Rect(0, 0, 320, kDefaultHeight)), m_reuseIdentifier(std::move(reuseIdentifier)), m_style(style) {
    makeContentView();
}

UITableViewCell::UITableViewCell(const Rect& frame) : UIView(frame) {
    makeContentView();
}

UITableViewCell::~UITableViewCell() = default;

void UITableViewCell::makeContentView() {
    // Created at the cell's full size but not added as a subview here; attachContentView is called
    // for that later.
    m_contentView = UIView::make(Rect({}, bounds().size));
    m_contentView->setBackgroundColor(std::nullopt);
}

bool UITableViewCell::attachContentView() {
    return listparts::attachContentView(*this, m_contentView, m_backgroundView, m_selectedBackgroundView);
}

const std::shared_ptr<UIView>& UITableViewCell::contentView() {
    attachContentView();
    return m_contentView;
}

std::shared_ptr<UILabel> UITableViewCell::textLabel() {
    if (!m_textLabel) {
        m_textLabel = UIView::make<UILabel>();
        attachContentView();
        m_contentView->addSubview(m_textLabel);
        setNeedsLayout();
    }
    return m_textLabel;
}

std::shared_ptr<UILabel> UITableViewCell::detailTextLabel() {
    // The default style has no detail label, so callers must be ready for null.
    if (m_style == UITableViewCellStyle::default_) {
        return nullptr;
    }
    if (!m_detailTextLabel) {
        m_detailTextLabel = UIView::make<UILabel>();
        attachContentView();
        m_contentView->addSubview(m_detailTextLabel);
        setNeedsLayout();
    }
    return m_detailTextLabel;
}

std::shared_ptr<UIImageView> UITableViewCell::imageView() {
    if (!m_imageView) {
        m_imageView = UIView::make<UIImageView>();
        attachContentView();
        m_contentView->addSubview(m_imageView);
        setNeedsLayout();
    }
    return m_imageView;
}

void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    m_accessoryType = type;
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
    // Setting the same view again must not take it out of the tree and put it back.
    if (m_accessoryView == view) {
        return;
    }
    if (m_accessoryView) {
        m_accessoryView->removeFromSuperview();
    }
    m_accessoryView = std::move(view);
    if (m_accessoryView) {
        addSubview(m_accessoryView);
    }
    setNeedsLayout();
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    listparts::replaceBackgroundView(*this, m_backgroundView, std::move(view), bounds());
}

void UITableViewCell::setSelectedBackgroundView(std::shared_ptr<UIView> view) {
    if (m_selectedBackgroundView) {
        m_selectedBackgroundView->removeFromSuperview();
    }
    m_selectedBackgroundView = std::move(view);
    // A view set while the cell is already selected or highlighted appears at once.
    updateSelectedBackground();
}

// Having a superview serves as the "shown" state, so repeated calls change nothing. Ending a
// highlight on a cell that is still selected keeps the background, since either flag is enough.
void UITableViewCell::updateSelectedBackground() {
    if (!m_selectedBackgroundView) {
        return;
    }
    const bool show =
        (m_selected || m_highlighted) && m_selectionStyle != UITableViewCellSelectionStyle::none;
    if (show && !m_selectedBackgroundView->superview()) {
        // Index 1 leaves the background view, when there is one, below at index 0.
        insertSubview(m_selectedBackgroundView, m_backgroundView ? 1 : 0);
        m_selectedBackgroundView->setFrame(bounds());
    } else if (!show && m_selectedBackgroundView->superview()) {
        m_selectedBackgroundView->removeFromSuperview();
    }
}

// The second argument is ignored: the change is immediate.
void UITableViewCell::setSelected(bool selected, bool) {
    m_selected = selected;
    updateSelectedBackground();
}

void UITableViewCell::setHighlighted(bool highlighted, bool) {
    m_highlighted = highlighted;
    updateSelectedBackground();
}

void UITableViewCell::prepareForReuse() {
    // Texts, image, accessory and selection flags all stay as they were, so whoever reuses the
    // cell must set them again.
    ++m_prepareForReuseCount;
}

// A custom view wins over the accessory type. Its 16 extra points are the 8-point gaps on both
// sides: a 20-point view in a 320-point cell reserves 36, so the content ends at 284 and the view
// spans 292 to 312.
CGFloat UITableViewCell::accessoryWidth() const {
    if (m_accessoryView) {
        return m_accessoryView->frame().width() + 16;
    }
    return m_accessoryType == UITableViewCellAccessoryType::none ? 0 : kAccessoryWidth;
}

void UITableViewCell::layoutSubviews() {
    attachContentView();
    const Rect b = bounds();
    const CGFloat accessory = accessoryWidth();
    layout::place(*m_contentView, Rect(0, 0, std::max<CGFloat>(0, b.width() - accessory), b.height()));
    if (m_accessoryView) {
        const Size s = m_accessoryView->frame().size;
        m_accessoryView->setFrame(
            Rect(b.width() - s.width - 8, (b.height() - s.height) / 2, s.width, s.height));
    }
    if (m_backgroundView) {
        m_backgroundView->setFrame(Rect({}, b.size));
    }
    // While hidden it is skipped; updateSelectedBackground gives it the current bounds when it is
    // shown.
    if (m_selectedBackgroundView && m_selectedBackgroundView->superview()) {
        m_selectedBackgroundView->setFrame(Rect({}, b.size));
    }
    // The built-in labels and image, when used, sit in a row inside the margins.
    const Rect content = m_contentView->bounds();
    CGFloat x = 15;
    // An image view without an image takes no room. A 30-point-wide image moves x from 15 to 60.
    if (m_imageView && m_imageView->image()) {
        const Size s = m_imageView->image()->size();
        layout::place(*m_imageView, Rect(x, (content.height() - s.height) / 2, s.width, s.height));
        x += s.width + 15;
    }
    const CGFloat width = std::max<CGFloat>(0, content.width() - x - 15);
    // Stacks the two labels as one vertically centred block: heights 20 and 16 in 60 points start
    // at 12 and 32. With only one of the labels created, the subtitle style uses the branch below.
    if (m_textLabel && m_detailTextLabel && m_style == UITableViewCellStyle::subtitle) {
        const CGFloat h1 = m_textLabel->intrinsicContentSizeForWidth(width).height;
        const CGFloat h2 = m_detailTextLabel->intrinsicContentSizeForWidth(width).height;
        const CGFloat top = (content.height() - h1 - h2) / 2;
        layout::place(*m_textLabel, Rect(x, top, width, h1));
        layout::place(*m_detailTextLabel, Rect(x, top + h1, width, h2));
    } else {
        if (m_textLabel) {
            layout::place(*m_textLabel, Rect(x, 0, width, content.height()));
        }
        if (m_detailTextLabel) {
            const Size s = m_detailTextLabel->intrinsicContentSize();
            // The detail label keeps its natural width, capped at the room available, and is
            // aligned right: with x 15, width 290 and a 50-point text it starts at 255.
            const CGFloat w = std::min(width, std::max<CGFloat>(0, s.width));
            layout::place(*m_detailTextLabel, Rect(x + width - w, 0, w, content.height()));
        }
    }
    UIView::layoutSubviews();
}

}  // namespace pf
