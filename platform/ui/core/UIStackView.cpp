/*
 * Measures and places a row or column of views without creating constraints for them. Both
 * measuring (contentSize) and layout (layoutSubviews) collect the visible arranged views as
 * scratch items, let alongLengths fill in what each wants, and let distribute turn that into
 * placed lengths; a horizontal stack skips the last step when measured without a width. The order
 * matters, as distribute reads the lengths and limits that alongLengths leaves in the items. Items
 * sit in a per-thread vector shared with nested stacks, so they are reached by index while
 * measuring is going on. Changes to the list or a setting end in changed(), which asks for a new
 * measurement and layout.
 */
#include "platform/ui/core/UIStackView.hpp"

#include <algorithm>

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
    // The old place is given up before the index is applied, so the index counts the list without
    // the view: moving A to 2 in A, B, C gives B, C, A.
    auto it = std::find(m_arranged.begin(), m_arranged.end(), view);
    if (it != m_arranged.end()) {
        m_arranged.erase(it);
    }
    // Any index past the end appends. addArrangedSubview relies on this when the view is already
    // arranged, since the size it passes is then one too large.
    index = std::min(index, m_arranged.size());
    m_arranged.insert(m_arranged.begin() + static_cast<std::ptrdiff_t>(index), view);
    if (view->superview().get() != this) {
        addSubview(view);
    }
    changed();
}

void UIStackView::removeArrangedSubview(const std::shared_ptr<UIView>& view) {
    auto it = std::find(m_arranged.begin(), m_arranged.end(), view);
    // A view that is not arranged causes no new layout; willRemoveSubview passes in every
    // departing subview, arranged or not.
    if (it != m_arranged.end()) {
        m_arranged.erase(it);
        changed();
    }
}

void UIStackView::willRemoveSubview(const std::shared_ptr<UIView>& view) {
    UIView::willRemoveSubview(view);
    // Keeps a view that leaves the stack from staying in the arranged list, where it would still
    // be owned.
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
    // Two separate needs: whoever sizes this stack has to measure it again, and the stack has to
    // place its views again even if its own size stays the same.
    invalidateIntrinsicContentSize();
    setNeedsLayout();
}

bool UIStackView::arrangesSubview(const UIView& view) const {
    return std::any_of(m_arranged.begin(), m_arranged.end(), [&](const auto& v) { return v.get() == &view; });
}

// The items of the stack views being measured or laid out on this thread, nested measurements
// above the ones that asked for them; reused, so measuring every frame allocates nothing.
std::vector<UIStackView::Item>& UIStackView::scratchItems() {
    thread_local std::vector<Item> stack;
    return stack;
}

void UIStackView::visibleArranged(Items& items) const {
    for (const auto& v : m_arranged) {
        // A skipped view costs no spacing either, because gaps are counted from the collected
        // items. The items hold plain pointers; m_arranged keeps the views alive.
        if (!v->isHidden() && v->superview().get() == this) {
            items.push(Item{v.get()});
        }
    }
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
        // Only active, required constraints that set this view's own length to a constant count
        // here. A weaker one, or one tied to another view, is passed over.
        if (!c->isActive() || c->priority() < LayoutPriority::required || !c->firstItem().is(&v) ||
            !c->secondItem().isNone() || c->firstAttribute() != attribute) {
            continue;
        }
        switch (c->relation()) {
            case NSLayoutRelation::equal:
                // An equality sets the minimum too: a height of exactly 44 gives fixed 44 and
                // minimum 44, while at least 30 and at least 50 together give minimum 50 and no
                // fixed length.
                limits.fixed = c->constant();
                limits.minimum = std::max(limits.minimum, c->constant());
                break;
            case NSLayoutRelation::greaterThanOrEqual:
                limits.minimum = std::max(limits.minimum, c->constant());
                break;
            case NSLayoutRelation::lessThanOrEqual:
                // An upper bound says nothing about the least length, so it changes neither
                // result.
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

// Takes `deficit` points off the compressible items' placed lengths, the longest first (they end at one
// common length, never below their minimum); returns what could not be taken.
template <typename Items>
CGFloat compress(Items& items, CGFloat deficit) {
    // Each pass lowers the longest items to the next length below. With lengths 100, 60 and 40, no
    // minimums and a deficit of 50, the first pass takes 40 from the 100; the second takes the
    // last 10 from the two items now at 60, which leaves 55, 55 and 40.
    while (deficit > 1e-9) {
        CGFloat longest = -1;
        CGFloat next = 0;
        std::size_t count = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (!items[i].compressible || items[i].placed <= items[i].minimum + 1e-9) {
                continue;
            }
            // Lengths within 1e-9 of each other count as equal, so rounding from the division by
            // count does not split a group that should shrink together. The former longest becomes
            // the candidate for the next length.
            if (items[i].placed > longest + 1e-9) {
                next = std::max(next, longest);
                longest = items[i].placed;
                count = 1;
            } else if (items[i].placed >= longest - 1e-9) {
                ++count;
            } else {
                next = std::max(next, items[i].placed);
            }
        }
        if (count == 0) {
            break;
        }
        // The longest ones shrink together, down to the next length or their own minimum.
        CGFloat step = (longest - next) * static_cast<CGFloat>(count);
        // The highest minimum among the longest items bounds the shared step, so an equal cut
        // takes none of them below its own.
        CGFloat floor = next;
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].compressible && items[i].placed >= longest - 1e-9) {
                floor = std::max(floor, items[i].minimum);
            }
        }
        step = std::min(step, (longest - floor) * static_cast<CGFloat>(count));
        const CGFloat take = std::min(step, deficit);
        const CGFloat each = take / static_cast<CGFloat>(count);
        for (std::size_t i = 0; i < items.size(); ++i) {
            if (items[i].compressible && items[i].placed >= longest - 1e-9) {
                items[i].placed = std::max(items[i].minimum, items[i].placed - each);
            }
        }
        deficit -= take;
        if (take <= 1e-9) {
            break;
        }
    }
    return std::max(0.0, deficit);
}

// The sum of one measure of the items.
template <typename Items, typename Measure>
CGFloat sumOf(const Items& items, Measure measure) {
    CGFloat sum = 0.0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        sum += measure(items[i]);
    }
    return sum;
}

}  // namespace

void UIStackView::alongLengths(Items& items, std::optional<CGFloat> crossLength) const {
    const bool vertical = m_axis == UILayoutConstraintAxis::vertical;
    for (std::size_t i = 0; i < items.size(); ++i) {
        UIView& v = *items[i].view;
        std::optional<CGFloat> length;
        if (vertical) {
            // The width is settled first because the height of wrapping text depends on it. A
            // horizontal stack asks for the unrestricted width below and does not use crossLength.
            length = natural(v, crossWidth(v, crossLength)).height;
        } else {
            length = natural(v, std::nullopt).width;
        }
        const OwnLimits limits = ownLimits(v, vertical);
        const CGFloat along = length.value_or(fallbackLength(v, vertical));
        // The reference is taken only after measuring. Measuring a nested stack can grow the
        // shared vector, which would leave an earlier reference dangling.
        Item& item = items[i];
        item.length = along;
        item.minimum = limits.minimum;
        // A view without a natural length stretches and one with a natural length may shrink, so
        // no item does both. A required equality rules out shrinking: a label fixed at 44 keeps 44
        // when compress runs.
        item.stretchable = !length;
        item.compressible = length.has_value() && !limits.fixed;
        item.placed = along;
    }
}

CGFloat UIStackView::crossWidth(const UIView& v, std::optional<CGFloat> crossLength) const {
    if (m_alignment == UIStackViewAlignment::fill && crossLength) {
        return *crossLength;
    }
    const CGFloat free = natural(v, std::nullopt).width.value_or(fallbackLength(v, false));
    // In a centred column 100 wide, a view that would like 120 gets 100; in one 300 wide it keeps
    // 120.
    return crossLength ? std::min(free, *crossLength) : free;
}

void UIStackView::distribute(Items& items, CGFloat length) const {
    const std::size_t n = items.size();
    // Also protects the n - 1 below, which is unsigned and would wrap round for an empty stack.
    if (n == 0) {
        return;
    }
    const CGFloat gaps = m_spacing * static_cast<CGFloat>(n - 1);
    // Three items with spacing 10 in a length of 320 share 300.
    const CGFloat available = length - gaps;
    const CGFloat sum = sumOf(items, [](const Item& item) { return item.length; });
    switch (m_distribution) {
        case UIStackViewDistribution::fillEqually:
            for (std::size_t i = 0; i < n; ++i) {
                // Spacing alone can exceed the length, which makes available negative; the items
                // then get zero.
                items[i].placed = std::max(0.0, available / static_cast<CGFloat>(n));
            }
            break;
        case UIStackViewDistribution::fillProportionally:
            for (std::size_t i = 0; i < n; ++i) {
                items[i].placed =
                    sum > 0 ? items[i].length * available / sum : available / static_cast<CGFloat>(n);
            }
            break;
        case UIStackViewDistribution::equalSpacing:
        case UIStackViewDistribution::equalCentering:
            // The items keep their natural lengths; layoutSubviews puts the spare length into the
            // gaps.
            break;
        case UIStackViewDistribution::fill: {
            // The last item takes the difference unless an earlier one has no natural length. With
            // lengths 50, 0 (stretchable) and 80 in 300, the middle one gets the spare 170.
            std::size_t target = n - 1;
            for (std::size_t i = 0; i < n; ++i) {
                if (items[i].stretchable) {
                    target = i;
                    break;
                }
            }
            CGFloat extra = available - sum;
            if (extra >= 0) {
                items[target].placed += extra;
                break;
            }
            // Too long: the stretchable view gives back down to its minimum, then the views
            // whose length comes from their content shrink, the longest first (text wraps
            // to the narrower width); what is still missing comes off the target.
            if (items[target].stretchable) {
                // Take 100 (compressible) and 60 (stretchable, minimum 20) with 90 available, so
                // 70 too much. The stretchable item gives 40 and stops at 20, then compress takes
                // the other 30 from the first, leaving 70 and 20.
                const CGFloat give =
                    std::min(-extra, std::max(0.0, items[target].placed - items[target].minimum));
                items[target].placed -= give;
                extra += give;
            }
            const CGFloat left = compress(items, -extra);
            // This last resort may go below the target's minimum, though not below zero. Two views
            // fixed at 100 with 150 available end as 100 and 50.
            items[target].placed = std::max(0.0, items[target].placed - left);
            break;
        }
    }
}

Size UIStackView::contentSize(std::optional<CGFloat> width) const {
    Items items(scratchItems());
    visibleArranged(items);
    if (items.empty()) {
        return {0, 0};
    }
    const bool vertical = m_axis == UILayoutConstraintAxis::vertical;
    CGFloat cross = 0;
    if (vertical) {
        alongLengths(items, width);
        for (std::size_t i = 0; i < items.size(); ++i) {
            UIView& v = *items[i].view;
            // The widest natural width, measured without a limit even when a width was given;
            // intrinsicContentSizeForWidth replaces it for a filling column.
            cross = std::max(cross, natural(v, std::nullopt).width.value_or(fallbackLength(v, false)));
        }
    } else {
        alongLengths(items, std::nullopt);
        if (width) {
            // Heights in a row depend on the widths the views will really get, so a known width is
            // shared out before they are measured. The total further down still adds up the
            // natural lengths, not these placed ones.
            distribute(items, *width);
        }
        for (std::size_t i = 0; i < items.size(); ++i) {
            UIView& v = *items[i].view;
            const Natural atWidth = natural(v, items[i].placed);
            cross = std::max(cross, atWidth.height.value_or(fallbackLength(v, true)));
        }
    }
    const std::size_t n = items.size();
    CGFloat total = 0;
    // Equal shares must be as long as the longest item for all to fit: 40, 100 and 60 with spacing
    // 10 ask for 300 plus 20, not 200 plus 20.
    if (m_distribution == UIStackViewDistribution::fillEqually) {
        CGFloat longest = items[0].length;
        for (std::size_t i = 1; i < n; ++i) {
            if (longest < items[i].length) {
                longest = items[i].length;
            }
        }
        total = longest * static_cast<CGFloat>(n);
    } else {
        total = sumOf(items, [](const Item& item) { return item.length; });
    }
    total += m_spacing * static_cast<CGFloat>(n - 1);
    return vertical ? Size{cross, total} : Size{total, cross};
}

Size UIStackView::intrinsicContentSize() const {
    return contentSize(std::nullopt);
}

Size UIStackView::intrinsicContentSizeForWidth(CGFloat width) const {
    Size s = contentSize(width);
    if (m_axis == UILayoutConstraintAxis::vertical && m_alignment == UIStackViewAlignment::fill) {
        // A filling column takes the whole width it is offered, however narrow its content.
        s.width = width;
    }
    return s;
}

void UIStackView::layoutSubviews() {
    Items items(scratchItems());
    visibleArranged(items);
    const Size bounds = this->bounds().size;
    const bool vertical = m_axis == UILayoutConstraintAxis::vertical;
    const CGFloat length = vertical ? bounds.height : bounds.width;
    const CGFloat crossLength = vertical ? bounds.width : bounds.height;
    const std::size_t n = items.size();

    alongLengths(items, crossLength);
    distribute(items, length);
    // Sizes across come after distribute because a row's heights are measured at the final widths.
    // With fill in a row, each view simply takes the full height.
    for (std::size_t i = 0; i < n; ++i) {
        CGFloat c = crossLength;
        if (vertical) {
            c = crossWidth(*items[i].view, crossLength);
        } else if (m_alignment != UIStackViewAlignment::fill) {
            const Natural atWidth = natural(*items[i].view, items[i].placed);
            c = atWidth.height.value_or(fallbackLength(*items[i].view, true));
        }
        items[i].cross = c;
    }
    CGFloat gap = m_spacing;
    if ((m_distribution == UIStackViewDistribution::equalSpacing ||
         m_distribution == UIStackViewDistribution::equalCentering) &&
        n > 1) {
        const CGFloat sum = sumOf(items, [](const Item& item) { return item.placed; });
        // The set spacing is the least gap. Three views adding up to 180 in 300 get gaps of 60;
        // views that leave less room keep the spacing and may run past the end. The n > 1 test
        // avoids dividing by zero.
        gap = std::max(m_spacing, (length - sum) / static_cast<CGFloat>(n - 1));
    }
    CGFloat cursor = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const CGFloat c = items[i].cross;
        const CGFloat along = items[i].placed;
        CGFloat offset = 0;
        switch (m_alignment) {
            case UIStackViewAlignment::center:
                // A row does not limit heights to its own, so this can be negative: a view 60 high
                // in a row of 40 starts at -10 and sticks out equally on both sides.
                offset = (crossLength - c) / 2;
                break;
            case UIStackViewAlignment::trailing:
                offset = crossLength - c;
                break;
            // Every other alignment starts at the near edge, with offset 0.
            default:
                break;
        }
        const Rect frame = vertical ? Rect{offset, cursor, c, along} : Rect{cursor, offset, along, c};
        layout::place(*items[i].view, frame);
        cursor += along + gap;
    }
    // Also reached when no arranged view is visible, since the steps above then do nothing.
    UIView::layoutSubviews();
}

}  // namespace pf
