#include "platform/ui/core/UIStackView.hpp"

#include <algorithm>
#include <numeric>

#include "platform/ui/core/LayoutSolver.hpp"

namespace pf {

void UIStackView::addArrangedSubview(const std::shared_ptr<UIView>& view) {
    insertArrangedSubview(view, m_arranged.size());
}

void UIStackView::insertArrangedSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    if (!view) {
        return;
    }
    auto it = std::find(m_arranged.begin(), m_arranged.end(), view);
    if (it != m_arranged.end()) {
        m_arranged.erase(it);
    }
    index = std::min(index, m_arranged.size());
    m_arranged.insert(m_arranged.begin() + static_cast<std::ptrdiff_t>(index), view);
    if (view->superview().get() != this) {
        addSubview(view);
    }
    changed();
}

void UIStackView::removeArrangedSubview(const std::shared_ptr<UIView>& view) {
    auto it = std::find(m_arranged.begin(), m_arranged.end(), view);
    if (it != m_arranged.end()) {
        m_arranged.erase(it);
        changed();
    }
}

void UIStackView::willRemoveSubview(const std::shared_ptr<UIView>& view) {
    UIView::willRemoveSubview(view);
    removeArrangedSubview(view);
}

void UIStackView::setAxis(UILayoutConstraintAxis axis) {
    m_axis = axis;
    changed();
}

void UIStackView::setAlignment(UIStackViewAlignment alignment) {
    m_alignment = alignment;
    changed();
}

void UIStackView::setDistribution(UIStackViewDistribution distribution) {
    m_distribution = distribution;
    changed();
}

void UIStackView::setSpacing(CGFloat spacing) {
    m_spacing = spacing;
    changed();
}

void UIStackView::changed() {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

bool UIStackView::arrangesSubview(const UIView& view) const {
    return std::any_of(m_arranged.begin(), m_arranged.end(), [&](const auto& v) { return v.get() == &view; });
}

std::vector<UIView*> UIStackView::visibleArranged() const {
    std::vector<UIView*> views;
    for (const auto& v : m_arranged) {
        if (!v->isHidden() && v->superview().get() == this) {
            views.push_back(v.get());
        }
    }
    return views;
}

namespace {

struct Natural {
    std::optional<CGFloat> width;
    std::optional<CGFloat> height;
};

Natural natural(const UIView& v, std::optional<CGFloat> width) {
    const auto n = layout::naturalSize(v, width);
    return {n.width, n.height};
}

}  // namespace

std::vector<CGFloat> UIStackView::distribute(const std::vector<UIView*>& views,
                                             const std::vector<CGFloat>& lengths,
                                             const std::vector<bool>& stretchable, CGFloat length) const {
    const std::size_t n = views.size();
    std::vector<CGFloat> out = lengths;
    if (n == 0) {
        return out;
    }
    const CGFloat gaps = m_spacing * static_cast<CGFloat>(n - 1);
    const CGFloat available = length - gaps;
    const CGFloat sum = std::accumulate(lengths.begin(), lengths.end(), 0.0);
    switch (m_distribution) {
        case UIStackViewDistribution::fillEqually:
            std::fill(out.begin(), out.end(), std::max(0.0, available / static_cast<CGFloat>(n)));
            break;
        case UIStackViewDistribution::fillProportionally:
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = sum > 0 ? lengths[i] * available / sum : available / static_cast<CGFloat>(n);
            }
            break;
        case UIStackViewDistribution::equalSpacing:
        case UIStackViewDistribution::equalCentering:
            break;
        case UIStackViewDistribution::fill: {
            std::size_t target = n - 1;
            for (std::size_t i = 0; i < n; ++i) {
                if (stretchable[i]) {
                    target = i;
                    break;
                }
            }
            out[target] = std::max(0.0, out[target] + available - sum);
            break;
        }
    }
    return out;
}

Size UIStackView::contentSize(std::optional<CGFloat> width) const {
    const auto views = visibleArranged();
    if (views.empty()) {
        return {0, 0};
    }
    const bool vertical = m_axis == UILayoutConstraintAxis::vertical;
    std::vector<CGFloat> along;
    CGFloat cross = 0;
    if (vertical) {
        for (UIView* v : views) {
            const Natural free = natural(*v, std::nullopt);
            CGFloat w = free.width.value_or(v->bounds().size.width);
            if (width && (m_alignment == UIStackViewAlignment::fill || w > *width)) {
                // An arranged view is never wider than the stack: a long text wraps instead.
                w = *width;
            }
            const Natural atWidth = natural(*v, w);
            along.push_back(atWidth.height.value_or(v->bounds().size.height));
            cross = std::max(cross, free.width.value_or(v->bounds().size.width));
        }
    } else {
        std::vector<CGFloat> widths;
        std::vector<bool> stretchable;
        for (UIView* v : views) {
            const Natural free = natural(*v, std::nullopt);
            widths.push_back(free.width.value_or(v->bounds().size.width));
            stretchable.push_back(!free.width);
        }
        const auto placed = width ? distribute(views, widths, stretchable, *width) : widths;
        for (std::size_t i = 0; i < views.size(); ++i) {
            const Natural atWidth = natural(*views[i], placed[i]);
            cross = std::max(cross, atWidth.height.value_or(views[i]->bounds().size.height));
        }
        along = widths;
    }
    CGFloat total = 0;
    if (m_distribution == UIStackViewDistribution::fillEqually) {
        total = *std::max_element(along.begin(), along.end()) * static_cast<CGFloat>(along.size());
    } else {
        total = std::accumulate(along.begin(), along.end(), 0.0);
    }
    total += m_spacing * static_cast<CGFloat>(along.size() - 1);
    return vertical ? Size{cross, total} : Size{total, cross};
}

Size UIStackView::intrinsicContentSize() const {
    return contentSize(std::nullopt);
}

Size UIStackView::intrinsicContentSizeForWidth(CGFloat width) const {
    Size s = contentSize(width);
    if (m_axis == UILayoutConstraintAxis::vertical && m_alignment == UIStackViewAlignment::fill) {
        s.width = width;
    }
    return s;
}

void UIStackView::layoutSubviews() {
    const auto views = visibleArranged();
    const Size bounds = this->bounds().size;
    const bool vertical = m_axis == UILayoutConstraintAxis::vertical;
    const CGFloat length = vertical ? bounds.height : bounds.width;
    const CGFloat crossLength = vertical ? bounds.width : bounds.height;

    std::vector<CGFloat> naturalAlong;
    std::vector<CGFloat> crossSizes;
    std::vector<bool> stretchable;
    for (UIView* v : views) {
        if (vertical) {
            const Natural free = natural(*v, std::nullopt);
            // An arranged view is never wider than the stack: a long text wraps instead.
            const CGFloat w = m_alignment == UIStackViewAlignment::fill
                                  ? crossLength
                                  : std::min(free.width.value_or(v->bounds().size.width), crossLength);
            const Natural atWidth = natural(*v, w);
            naturalAlong.push_back(atWidth.height.value_or(v->bounds().size.height));
            stretchable.push_back(!atWidth.height);
            crossSizes.push_back(w);
        } else {
            const Natural free = natural(*v, std::nullopt);
            naturalAlong.push_back(free.width.value_or(v->bounds().size.width));
            stretchable.push_back(!free.width);
        }
    }
    const auto lengths = distribute(views, naturalAlong, stretchable, length);
    if (!vertical) {
        for (std::size_t i = 0; i < views.size(); ++i) {
            const Natural atWidth = natural(*views[i], lengths[i]);
            crossSizes.push_back(m_alignment == UIStackViewAlignment::fill
                                     ? crossLength
                                     : atWidth.height.value_or(views[i]->bounds().size.height));
        }
    }
    CGFloat gap = m_spacing;
    if ((m_distribution == UIStackViewDistribution::equalSpacing ||
         m_distribution == UIStackViewDistribution::equalCentering) &&
        views.size() > 1) {
        const CGFloat sum = std::accumulate(lengths.begin(), lengths.end(), 0.0);
        gap = std::max(m_spacing, (length - sum) / static_cast<CGFloat>(views.size() - 1));
    }
    CGFloat cursor = 0;
    for (std::size_t i = 0; i < views.size(); ++i) {
        const CGFloat c = crossSizes[i];
        CGFloat offset = 0;
        switch (m_alignment) {
            case UIStackViewAlignment::center:
                offset = (crossLength - c) / 2;
                break;
            case UIStackViewAlignment::trailing:
                offset = crossLength - c;
                break;
            default:
                break;
        }
        const Rect frame =
            vertical ? Rect{offset, cursor, c, lengths[i]} : Rect{cursor, offset, lengths[i], c};
        layout::place(*views[i], frame);
        cursor += lengths[i] + gap;
    }
    UIView::layoutSubviews();
}

}  // namespace pf
