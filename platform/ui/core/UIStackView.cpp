#include "platform/ui/core/UIStackView.hpp"

#include <algorithm>
#include <numeric>

#include "platform/ui/core/LayoutSolver.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"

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

// What a view's own required size constraints say of its length along one axis: at least
// `minimum`, and exactly `fixed` when one of them is an equality.
struct OwnLimits {
    CGFloat minimum = 0;
    std::optional<CGFloat> fixed;
};

OwnLimits ownLimits(const UIView& v, bool vertical) {
    OwnLimits limits;
    const NSLayoutAttribute attribute = vertical ? NSLayoutAttribute::height : NSLayoutAttribute::width;
    for (const auto& c : v.constraints()) {
        if (!c->isActive() || c->priority() < LayoutPriority::required || !c->firstItem().is(&v) ||
            !c->secondItem().isNone() || c->firstAttribute() != attribute) {
            continue;
        }
        switch (c->relation()) {
            case NSLayoutRelation::equal:
                limits.fixed = c->constant();
                limits.minimum = std::max(limits.minimum, c->constant());
                break;
            case NSLayoutRelation::greaterThanOrEqual:
                limits.minimum = std::max(limits.minimum, c->constant());
                break;
            case NSLayoutRelation::lessThanOrEqual:
                break;
        }
    }
    return limits;
}

// The length of a view along one axis when nothing in it asks for one: a view placed by its
// frame keeps its frame's; a view laid out by constraints takes its least length, so that no
// earlier frame (of another row, in a reused cell) enters the sizes.
CGFloat fallbackLength(const UIView& v, bool vertical) {
    if (v.translatesAutoresizingMaskIntoConstraints()) {
        return vertical ? v.bounds().size.height : v.bounds().size.width;
    }
    return ownLimits(v, vertical).minimum;
}

// Takes `deficit` points off the compressible lengths, the longest first (they end at one
// common length, never below their minimum); returns what could not be taken.
CGFloat compress(std::vector<CGFloat>& lengths, const std::vector<CGFloat>& minimums,
                 const std::vector<bool>& compressible, CGFloat deficit) {
    while (deficit > 1e-9) {
        CGFloat longest = -1;
        CGFloat next = 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            if (!compressible[i] || lengths[i] <= minimums[i] + 1e-9) {
                continue;
            }
            if (lengths[i] > longest + 1e-9) {
                next = std::max(next, longest);
                longest = lengths[i];
                count = 1;
            } else if (lengths[i] >= longest - 1e-9) {
                ++count;
            } else {
                next = std::max(next, lengths[i]);
            }
        }
        if (count == 0) {
            break;
        }
        // The longest ones shrink together, down to the next length or their own minimum.
        CGFloat step = (longest - next) * static_cast<CGFloat>(count);
        CGFloat floor = next;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            if (compressible[i] && lengths[i] >= longest - 1e-9) {
                floor = std::max(floor, minimums[i]);
            }
        }
        step = std::min(step, (longest - floor) * static_cast<CGFloat>(count));
        const CGFloat take = std::min(step, deficit);
        const CGFloat each = take / static_cast<CGFloat>(count);
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            if (compressible[i] && lengths[i] >= longest - 1e-9) {
                lengths[i] = std::max(minimums[i], lengths[i] - each);
            }
        }
        deficit -= take;
        if (take <= 1e-9) {
            break;
        }
    }
    return std::max(0.0, deficit);
}

}  // namespace

UIStackView::AlongLengths UIStackView::alongLengths(const std::vector<UIView*>& views,
                                                    std::optional<CGFloat> crossLength) const {
    const bool vertical = m_axis == UILayoutConstraintAxis::vertical;
    AlongLengths result;
    for (UIView* v : views) {
        std::optional<CGFloat> length;
        if (vertical) {
            length = natural(*v, crossWidth(*v, crossLength)).height;
        } else {
            length = natural(*v, std::nullopt).width;
        }
        const OwnLimits limits = ownLimits(*v, vertical);
        result.lengths.push_back(length.value_or(fallbackLength(*v, vertical)));
        result.minimums.push_back(limits.minimum);
        result.stretchable.push_back(!length);
        result.compressible.push_back(length.has_value() && !limits.fixed);
    }
    return result;
}

CGFloat UIStackView::crossWidth(const UIView& v, std::optional<CGFloat> crossLength) const {
    if (m_alignment == UIStackViewAlignment::fill && crossLength) {
        return *crossLength;
    }
    const CGFloat free = natural(v, std::nullopt).width.value_or(fallbackLength(v, false));
    return crossLength ? std::min(free, *crossLength) : free;
}

std::vector<CGFloat> UIStackView::distribute(const AlongLengths& along, CGFloat length) const {
    const std::size_t n = along.lengths.size();
    std::vector<CGFloat> out = along.lengths;
    if (n == 0) {
        return out;
    }
    const CGFloat gaps = m_spacing * static_cast<CGFloat>(n - 1);
    const CGFloat available = length - gaps;
    const CGFloat sum = std::accumulate(out.begin(), out.end(), 0.0);
    switch (m_distribution) {
        case UIStackViewDistribution::fillEqually:
            std::fill(out.begin(), out.end(), std::max(0.0, available / static_cast<CGFloat>(n)));
            break;
        case UIStackViewDistribution::fillProportionally:
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = sum > 0 ? along.lengths[i] * available / sum : available / static_cast<CGFloat>(n);
            }
            break;
        case UIStackViewDistribution::equalSpacing:
        case UIStackViewDistribution::equalCentering:
            break;
        case UIStackViewDistribution::fill: {
            std::size_t target = n - 1;
            for (std::size_t i = 0; i < n; ++i) {
                if (along.stretchable[i]) {
                    target = i;
                    break;
                }
            }
            CGFloat extra = available - sum;
            if (extra >= 0) {
                out[target] += extra;
                break;
            }
            // Too long: the stretchable view gives back down to its minimum, then the views
            // whose length comes from their content shrink, the longest first (text wraps
            // to the narrower width); what is still missing comes off the target.
            if (along.stretchable[target]) {
                const CGFloat give = std::min(-extra, std::max(0.0, out[target] - along.minimums[target]));
                out[target] -= give;
                extra += give;
            }
            const CGFloat left = compress(out, along.minimums, along.compressible, -extra);
            out[target] = std::max(0.0, out[target] - left);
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
        along = alongLengths(views, width).lengths;
        for (UIView* v : views) {
            cross = std::max(cross, natural(*v, std::nullopt).width.value_or(fallbackLength(*v, false)));
        }
    } else {
        const AlongLengths free = alongLengths(views, std::nullopt);
        const auto placed = width ? distribute(free, *width) : free.lengths;
        for (std::size_t i = 0; i < views.size(); ++i) {
            const Natural atWidth = natural(*views[i], placed[i]);
            cross = std::max(cross, atWidth.height.value_or(fallbackLength(*views[i], true)));
        }
        along = free.lengths;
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

    const auto lengths = distribute(alongLengths(views, crossLength), length);
    std::vector<CGFloat> crossSizes;
    for (std::size_t i = 0; i < views.size(); ++i) {
        if (vertical) {
            crossSizes.push_back(crossWidth(*views[i], crossLength));
        } else if (m_alignment == UIStackViewAlignment::fill) {
            crossSizes.push_back(crossLength);
        } else {
            const Natural atWidth = natural(*views[i], lengths[i]);
            crossSizes.push_back(atWidth.height.value_or(fallbackLength(*views[i], true)));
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
