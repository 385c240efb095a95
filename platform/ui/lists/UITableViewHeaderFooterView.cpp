/*
 * Builds a section header or footer around a content view made in the constructor but attached
 * later. contentView, textLabel and layoutSubviews each try the attachment, so whichever comes
 * first after shared ownership can complete it. Layout then sizes the content view before the
 * label, whose frame depends on it.
 */
#include "platform/ui/lists/UITableViewHeaderFooterView.hpp"

#include "platform/ui/core/LayoutSolver.hpp"
#include "platform/ui/lists/ListViewParts.hpp"

namespace pf {

UITableViewHeaderFooterView::UITableViewHeaderFooterView(std::optional<std::string> reuseIdentifier)
    : UIView(Rect(0, 0, 320, 28)),
      m_reuseIdentifier(std::move(reuseIdentifier)),
      m_contentView(UIView::make(Rect(0, 0, 320, 28))) {}

UITableViewHeaderFooterView::UITableViewHeaderFooterView(const Rect& frame)
    : UIView(frame), m_contentView(UIView::make(Rect({}, frame.size))) {}

UITableViewHeaderFooterView::~UITableViewHeaderFooterView() = default;

bool UITableViewHeaderFooterView::attachContentView() {
    return listparts::attachContentView(*this, m_contentView, nullptr, nullptr);
}

const std::shared_ptr<UIView>& UITableViewHeaderFooterView::contentView() {
    attachContentView();
    return m_contentView;
}

std::shared_ptr<UILabel> UITableViewHeaderFooterView::textLabel() {
    if (!m_textLabel) {
        m_textLabel = UIView::make<UILabel>();
        // The label joins the content view directly, so this does not depend on the content view
        // being attached yet.
        m_contentView->addSubview(m_textLabel);
        attachContentView();
        setNeedsLayout();
    }
    return m_textLabel;
}

void UITableViewHeaderFooterView::prepareForReuse() {
    ++m_prepareForReuseCount;
}

void UITableViewHeaderFooterView::layoutSubviews() {
    attachContentView();
    layout::place(*m_contentView, Rect({}, bounds().size));
    if (m_textLabel) {
        const Rect b = m_contentView->bounds();
        // Leaves 16 points on each side: a width of 320 gives a 288-wide label. Below 32 the width
        // stops at 0 instead of going negative.
        layout::place(*m_textLabel, Rect(16, 0, std::max<CGFloat>(0, b.width() - 32), b.height()));
    }
    UIView::layoutSubviews();
}

}  // namespace pf
