/*
 * Finds subview frames from layout constraints by propagating known values instead of solving a
 * general linear system. A System gathers the container, its constrained subviews and whatever
 * else the constraints name, then applies equalities from the highest priority down. Whatever
 * stays open is guessed one value at a time, with propagation after each guess. layoutSubviews
 * places the results, while fittingSize only reports the extent. Sizes of nested views come from
 * naturalSize, which may call fittingSize in turn and so walks down the view tree.
 */
#include "platform/ui/core/LayoutSolver.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UILayoutGuide.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf::layout {

namespace {

// The values index AxisVars::v, and both propagate and setFixed rely on this order.
enum Kind { lo = 0, hi = 1, size = 2, mid = 3 };

// One axis of an item as four linked values, each empty until decided. Any two of them determine
// the others.
struct AxisVars {
    std::array<std::optional<double>, 4> v;
    bool propagate() {
        auto& [l, h, s, m] = v;
        const int known = (l ? 1 : 0) + (h ? 1 : 0) + (s ? 1 : 0) + (m ? 1 : 0);
        // Nothing can be derived from fewer than two values, and a full axis is left alone, which
        // lets the sweeps come to an end. A lower edge of 10 and a size of 40 give an upper edge
        // of 50 and a middle of 30.
        if (known < 2 || known == 4) {
            return false;
        }
        // When three values are known the first matching pair wins: edges 0 and 100 with a size of
        // 80 turn the size into 100.
        if (l && h) {
            s = *h - *l;
            m = (*l + *h) / 2;
        } else if (l && s) {
            h = *l + *s;
            m = *l + *s / 2;
        } else if (h && s) {
            l = *h - *s;
            m = *h - *s / 2;
        } else if (m && s) {
            l = *m - *s / 2;
            h = *m + *s / 2;
        } else if (l && m) {
            s = 2 * (*m - *l);
            h = *l + *s;
        } else if (h && m) {
            s = 2 * (*h - *m);
            l = *h - *s;
        }
        return true;
    }
};

// Item 0 is the container, followed by the subviews to solve and then the fixed items that
// constraints mention. Coordinates are the container's.
struct Item {
    const UIView* view = nullptr;
    const UILayoutGuide* guide = nullptr;
    bool solved = false;
    AxisVars axis[2];
    // Scroll-view containers: width and height attributes mean the frame, not the content.
    std::optional<double> frameSize[2];
    EdgeInsets margins;
};

struct Term {
    int item = -1;  // -1: no item (a constant)
    int axis = 0;
    Kind kind = lo;
    double offset = 0;  // attribute value = variable + offset
};

// Stands for first = multiplier * second + constant, or for first = constant when the second term
// has no item. For inequalities the relation replaces the equals sign.
struct Equation {
    Term first;
    Term second;
    double multiplier = 1;
    double constant = 0;
    NSLayoutRelation relation = NSLayoutRelation::equal;
    UILayoutPriority priority = LayoutPriority::required;
};

// Turns an attribute into an axis, one of its four values and an offset: a trailing margin of 16
// becomes the upper horizontal edge with offset -16. Baselines are taken as the top and bottom
// edges. On false the caller drops the constraint.
bool mapAttribute(NSLayoutAttribute a, const EdgeInsets& m, int& axis, Kind& kind, double& offset) {
    offset = 0;
    switch (a) {
        case NSLayoutAttribute::left:
        case NSLayoutAttribute::leading:
            axis = 0, kind = lo;
            return true;
        case NSLayoutAttribute::right:
        case NSLayoutAttribute::trailing:
            axis = 0, kind = hi;
            return true;
        case NSLayoutAttribute::width:
            axis = 0, kind = size;
            return true;
        case NSLayoutAttribute::centerX:
        case NSLayoutAttribute::centerXWithinMargins:
            axis = 0, kind = mid;
            // The middle between the margins moves by half their difference: left 20 and right 10
            // shift it by 5.
            offset = (m.left - m.right) / 2 * (a == NSLayoutAttribute::centerXWithinMargins ? 1 : 0);
            return true;
        case NSLayoutAttribute::top:
        case NSLayoutAttribute::firstBaseline:
            axis = 1, kind = lo;
            return true;
        case NSLayoutAttribute::bottom:
        case NSLayoutAttribute::lastBaseline:
            axis = 1, kind = hi;
            return true;
        case NSLayoutAttribute::height:
            axis = 1, kind = size;
            return true;
        case NSLayoutAttribute::centerY:
        case NSLayoutAttribute::centerYWithinMargins:
            axis = 1, kind = mid;
            offset = (m.top - m.bottom) / 2 * (a == NSLayoutAttribute::centerYWithinMargins ? 1 : 0);
            return true;
        case NSLayoutAttribute::leftMargin:
        case NSLayoutAttribute::leadingMargin:
            axis = 0, kind = lo, offset = m.left;
            return true;
        case NSLayoutAttribute::rightMargin:
        case NSLayoutAttribute::trailingMargin:
            axis = 0, kind = hi, offset = -m.right;
            return true;
        case NSLayoutAttribute::topMargin:
            axis = 1, kind = lo, offset = m.top;
            return true;
        case NSLayoutAttribute::bottomMargin:
            axis = 1, kind = hi, offset = -m.bottom;
            return true;
        case NSLayoutAttribute::notAnAttribute:
            return false;
    }
    return false;
}

// Lists that solving borrows and gives back: cells are laid out again whenever a list scrolls,
// and a system that made its lists anew each time would allocate them at every frame. Systems
// nest (a stack view's fitting size solves inside its container's layout): each takes its own.
// Main thread.
template <class T>
class LayoutScratch {
public:
    static std::vector<T> take() {
        auto& spare = pool();
        if (spare.empty()) {
            return {};
        }
        std::vector<T> list = std::move(spare.back());
        spare.pop_back();
        // Clearing drops the elements but keeps the capacity, which is the point of borrowing the
        // list.
        list.clear();
        return list;
    }
    static void give(std::vector<T>&& list) {
        auto& spare = pool();
        // Lists beyond the limit are simply freed, so deep nesting cannot make the pool grow
        // without bound.
        if (spare.size() < kKept) {
            spare.push_back(std::move(list));
        }
    }

private:
    static constexpr std::size_t kKept = 16;
    static std::vector<std::vector<T>>& pool() {
        thread_local std::vector<std::vector<T>> spare = [] {
            std::vector<std::vector<T>> made;
            // Room for all kept lists is reserved at once, so giving one back never reallocates
            // the pool.
            made.reserve(kKept);
            return made;
        }();
        return spare;
    }
};

class System {
public:
    System(const UIView& container, bool layoutMode, bool contentArea, std::optional<CGFloat> width,
           std::optional<CGFloat> height)
        : m_container(container),
          m_items(LayoutScratch<Item>::take()),
          m_equalities(LayoutScratch<Equation>::take()),
          m_inequalities(LayoutScratch<Equation>::take()) {
        Item c;
        c.view = &container;
        c.margins = container.layoutMargins();
        const std::optional<CGFloat> dims[2] = {width, height};
        for (int a = 0; a < 2; ++a) {
            // The container's lower edges are the origin of all coordinates, so its upper edge and
            // its size are the same number.
            c.axis[a].v[lo] = 0.0;
            // For a content area the given size is kept apart as the frame size, leaving the axis
            // open for the subviews' constraints to decide the content's extent.
            if (contentArea) {
                c.frameSize[a] = dims[a];
            } else if (dims[a]) {
                c.axis[a].v[size] = *dims[a];
            }
            c.axis[a].propagate();
        }
        m_items.push_back(c);
        for (const auto& sub : container.subviews()) {
            // Subviews placed by autoresizing or arranged by the container itself are not solved;
            // they enter later as fixed items if a constraint names them.
            if (!sub->translatesAutoresizingMaskIntoConstraints() && !container.arrangesSubview(*sub)) {
                Item item;
                item.view = sub.get();
                item.solved = true;
                item.margins = sub->layoutMargins();
                m_items.push_back(item);
            }
        }
        (void)layoutMode;
        // Must come after the solved subviews are listed, since itemIndex would otherwise add them
        // as fixed items.
        gather();
    }

    // Gives the lists back with their capacity for the next system; copying is disabled because
    // each system owns its borrowed lists.
    ~System() {
        LayoutScratch<Item>::give(std::move(m_items));
        LayoutScratch<Equation>::give(std::move(m_equalities));
        LayoutScratch<Equation>::give(std::move(m_inequalities));
    }
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    bool hasSolvedItems() const { return m_items.size() > 1; }

    void solve() {
        std::vector<UILayoutPriority> tiers = LayoutScratch<UILayoutPriority>::take();
        for (const auto& e : m_equalities) {
            tiers.push_back(e.priority);
        }
        // Highest priority first, without repeats. A width of 100 at priority 1000 is decided
        // before a width of 80 at 750, which then finds the value taken and has no effect.
        std::sort(tiers.begin(), tiers.end(), std::greater<>());
        tiers.erase(std::unique(tiers.begin(), tiers.end()), tiers.end());
        for (UILayoutPriority tier : tiers) {
            propagate(tier);
        }
        // Without equalities the loop above does not run; this pass still fills in whatever the
        // axes can derive by themselves.
        propagate(LayoutPriority::required + 1);
        // Read before the list is given back, because that moves its contents away. It is the
        // lowest tier, so later passes use every equality.
        const UILayoutPriority all = tiers.empty() ? LayoutPriority::required : tiers.back();
        LayoutScratch<UILayoutPriority>::give(std::move(tiers));

        for (int guard = 0; guard < 10000; ++guard) {
            // Each round makes a single guess, from the best source that has one: natural size,
            // then an inequality, then the present frame. Propagating at once lets constraints
            // decide as much as possible before the next guess.
            if (chooseIntrinsicSize() || chooseInequality() || chooseFromFrame()) {
                propagate(all);
                continue;
            }
            break;
        }
    }

    // Frames of the solved subviews.
    template <class F>
    void forEachSolved(F&& f) const {
        for (const Item& item : m_items) {
            if (!item.solved) {
                continue;
            }
            auto get = [&](int a, Kind k) { return item.axis[a].v[k].value_or(0.0); };
            // Values still open count as 0, and a negative size, as from crossed edges, becomes 0.
            Rect r{get(0, lo), get(1, lo), std::max(0.0, get(0, size)), std::max(0.0, get(1, size))};
            f(const_cast<UIView&>(*item.view), r);
        }
    }

    ContainerExtent containerExtent() const {
        ContainerExtent e;
        const Item& c = m_items[0];
        // With the lower edge at 0 the upper edge is the extent; it stays empty when nothing
        // decided the axis.
        if (c.axis[0].v[hi]) {
            e.width = *c.axis[0].v[hi];
        }
        if (c.axis[1].v[hi]) {
            e.height = *c.axis[1].v[hi];
        }
        return e;
    }

    // The extent, each axis clamped by the container's own at-least and at-most sizes (a cell
    // whose content is shorter than its minimum height fits at that minimum).
    ContainerExtent clampedContainerExtent() const {
        ContainerExtent e = containerExtent();
        if (e.width) {
            e.width = clampBySizeInequalities(0, 0, *e.width);
        }
        if (e.height) {
            e.height = clampBySizeInequalities(0, 1, *e.height);
        }
        return e;
    }

private:
    // Gives the item's index, adding a fixed item for a view or guide not yet listed. -1 means the
    // constraint names no item, -2 that the named one is gone. Adding may reallocate m_items, so
    // callers hold indexes, not references.
    int itemIndex(const NSLayoutItem& ref) {
        if (ref.isNone()) {
            return -1;
        }
        if (auto view = ref.view()) {
            for (std::size_t i = 0; i < m_items.size(); ++i) {
                if (m_items[i].view == view.get()) {
                    return static_cast<int>(i);
                }
            }
            Item fixed;
            fixed.view = view.get();
            fixed.margins = view->layoutMargins();
            // A view outside the solved set takes part with its present geometry, converted to the
            // container's coordinates.
            setFixed(fixed, view->convert(view->bounds(), &m_container));
            m_items.push_back(fixed);
            return static_cast<int>(m_items.size() - 1);
        }
        if (auto guide = ref.guide()) {
            for (std::size_t i = 0; i < m_items.size(); ++i) {
                if (m_items[i].guide == guide.get()) {
                    return static_cast<int>(i);
                }
            }
            Item fixed;
            fixed.guide = guide.get();
            Rect frame = guide->layoutFrame();
            // A guide's frame is in its owner's coordinates, so it needs converting unless the
            // container is the owner.
            if (auto owner = guide->owningView(); owner && owner.get() != &m_container) {
                frame = owner->convert(frame, &m_container);
            }
            setFixed(fixed, frame);
            m_items.push_back(fixed);
            return static_cast<int>(m_items.size() - 1);
        }
        return -2;  // an item that no longer exists: the constraint is dropped
    }

    static void setFixed(Item& item, const Rect& r) {
        item.axis[0].v = {r.minX(), r.maxX(), r.width(), r.midX()};
        item.axis[1].v = {r.minY(), r.maxY(), r.height(), r.midY()};
    }

    bool involvesSolved(const NSLayoutConstraint& c) const {
        for (std::size_t i = 1; i < m_items.size(); ++i) {
            if (m_items[i].solved &&
                (c.firstItem().is(m_items[i].view) || c.secondItem().is(m_items[i].view))) {
                return true;
            }
        }
        return false;
    }

    void add(const NSLayoutConstraint& c) {
        Equation e;
        const int first = itemIndex(c.firstItem());
        const int second = itemIndex(c.secondItem());
        // The first side must be a real item, while the second may be absent, leaving a constant.
        if (first < 0 || second == -2) {
            return;
        }
        if (!mapAttribute(c.firstAttribute(), m_items[first].margins, e.first.axis, e.first.kind,
                          e.first.offset)) {
            return;
        }
        e.first.item = first;
        if (second >= 0) {
            if (!mapAttribute(c.secondAttribute(), m_items[second].margins, e.second.axis, e.second.kind,
                              e.second.offset)) {
                return;
            }
            e.second.item = second;
        }
        e.multiplier = c.multiplier();
        e.constant = c.constant();
        e.relation = c.relation();
        e.priority = c.priority();
        if (e.relation == NSLayoutRelation::equal) {
            m_equalities.push_back(e);
        } else {
            m_inequalities.push_back(e);
        }
    }

    void gather() {
        // Adding constraints may append fixed items, so the end is taken beforehand and the loop
        // below visits solved subviews only.
        const std::size_t solvedEnd = m_items.size();  // the solved subviews come first
        for (const auto& c : m_container.constraints()) {
            add(*c);
        }
        for (std::size_t i = 1; i < solvedEnd; ++i) {
            const UIView* view = m_items[i].view;
            for (const auto& c : view->constraints()) {
                // Takes a subview's constraints on itself alone, such as a fixed width or an
                // aspect ratio. Those that tie it to its own descendants belong to its own layout.
                const bool ownOnly =
                    c->firstItem().is(view) && (c->secondItem().isNone() || c->secondItem().is(view));
                if (ownOnly) {
                    add(*c);
                }
            }
        }
        // A constraint on a subview may be held by any ancestor of the container, so the whole
        // chain is searched.
        for (auto a = m_container.superview(); a; a = a->superview()) {
            for (const auto& c : a->constraints()) {
                if (involvesSolved(*c)) {
                    add(*c);
                }
            }
        }
    }

    std::optional<double>* var(const Term& t) {
        Item& item = m_items[t.item];
        // Constraints on a content area's width or height refer to its frame, while its edges and
        // middle refer to the content.
        if (t.kind == size && item.frameSize[t.axis]) {
            return &item.frameSize[t.axis];
        }
        return &item.axis[t.axis].v[t.kind];
    }

    // Fixed items are given and must not move; the container may be decided, which is how its
    // extent is found.
    bool settable(const Term& t) const {
        const Item& item = m_items[t.item];
        return item.solved || t.item == 0;
    }

    // Applies one equation as an equality; true when it decided a variable.
    bool apply(const Equation& e) {
        auto* first = var(e.first);
        std::optional<double> rhs;
        std::optional<double>* second = nullptr;
        if (e.second.item < 0) {
            rhs = e.constant;
        } else {
            second = var(e.second);
            if (*second) {
                rhs = e.multiplier * (**second + e.second.offset) + e.constant;
            }
        }
        // Forward: a trailing edge equal to the container's with constant -16 becomes 304 when the
        // container ends at 320.
        if (!*first && rhs && settable(e.first)) {
            *first = *rhs - e.first.offset;
            return true;
        }
        // Backward: the same equation gives the container's 320 from a known 304. A multiplier of
        // 0 cannot be inverted. If both sides are known nothing happens, so a conflicting equation
        // leaves the earlier values standing.
        if (*first && second && !*second && e.multiplier != 0 && settable(e.second)) {
            *second = ((**first + e.first.offset) - e.constant) / e.multiplier - e.second.offset;
            return true;
        }
        return false;
    }

    void propagate(UILayoutPriority minPriority) {
        for (int guard = 0; guard < 10000; ++guard) {
            bool changed = false;
            for (Item& item : m_items) {
                for (auto& axis : item.axis) {
                    // The call stands before the || so that every axis is worked out even after a
                    // change was seen; the same holds for apply below.
                    changed = axis.propagate() || changed;
                }
            }
            for (const Equation& e : m_equalities) {
                if (e.priority >= minPriority) {
                    changed = apply(e) || changed;
                }
            }
            // A sweep that decides nothing is the end, because only a new value could make another
            // equation usable.
            if (!changed) {
                return;
            }
        }
    }

    double clampBySizeInequalities(int index, int axis, double value) const {
        for (const Equation& e : m_inequalities) {
            // Only limits of this item's own size against a constant count. A value of 30 with at
            // least 44 becomes 44. Limits apply in list order, so if they contradict each other
            // the last one wins.
            if (e.first.item == index && e.first.axis == axis && e.first.kind == size && e.second.item < 0) {
                if (e.relation == NSLayoutRelation::greaterThanOrEqual) {
                    value = std::max(value, e.constant);
                } else {
                    value = std::min(value, e.constant);
                }
            }
        }
        return value;
    }

    bool chooseIntrinsicSize() {
        // All widths are tried before any height, because the height of wrapping content depends
        // on the width it gets.
        for (int axis = 0; axis < 2; ++axis) {
            for (std::size_t i = 1; i < m_items.size(); ++i) {
                Item& item = m_items[i];
                if (!item.solved || item.axis[axis].v[size]) {
                    continue;
                }
                std::optional<CGFloat> width;
                if (axis == 1 && item.axis[0].v[size]) {
                    width = *item.axis[0].v[size];
                }
                const ContainerExtent natural = naturalSize(*item.view, width);
                const std::optional<CGFloat> value = axis == 0 ? natural.width : natural.height;
                if (value) {
                    item.axis[axis].v[size] = clampBySizeInequalities(static_cast<int>(i), axis, *value);
                    return true;
                }
            }
        }
        return false;
    }

    // Takes an undecided value right at its limit, as if the inequality were an equality: an open
    // width with at least 44 becomes 44. Inequalities whose values are already decided are not
    // enforced here.
    bool chooseInequality() {
        for (const Equation& e : m_inequalities) {
            auto* first = var(e.first);
            if (e.second.item < 0) {
                if (!*first && settable(e.first)) {
                    *first = e.constant - e.first.offset;
                    return true;
                }
                continue;
            }
            auto* second = var(e.second);
            // Usable only when exactly one side is known, since the other then follows from it.
            if (static_cast<bool>(*first) != static_cast<bool>(*second) && apply(e)) {
                return true;
            }
        }
        return false;
    }

    // Last resort: keeps the view's present size and then its present origin. Size comes first, as
    // together with any known edge or middle it already fixes the position.
    bool chooseFromFrame() {
        for (std::size_t i = 1; i < m_items.size(); ++i) {
            Item& item = m_items[i];
            if (!item.solved) {
                continue;
            }
            const Rect f = item.view->frame();
            for (int axis = 0; axis < 2; ++axis) {
                auto& v = item.axis[axis].v;
                if (!v[size]) {
                    v[size] = axis == 0 ? f.width() : f.height();
                    return true;
                }
                if (!v[lo]) {
                    v[lo] = axis == 0 ? f.minX() : f.minY();
                    return true;
                }
            }
        }
        return false;
    }

    const UIView& m_container;
    std::vector<Item> m_items;
    std::vector<Equation> m_equalities;
    std::vector<Equation> m_inequalities;
};

bool same(double a, double b) {
    return std::abs(a - b) < 1e-9;
}

}  // namespace

ContainerExtent layoutSubviews(UIView& container, bool contentArea) {
    const Size size = container.bounds().size;
    System system(container, true, contentArea, size.width, size.height);
    // Leaves at once when nothing but the container was gathered; the empty extent tells the
    // caller that constraints decided nothing.
    if (!system.hasSolvedItems()) {
        return {};
    }
    system.solve();
    system.forEachSolved([](UIView& view, const Rect& frame) { place(view, frame); });
    return system.containerExtent();
}

ContainerExtent fittingSize(const UIView& view, std::optional<CGFloat> width, std::optional<CGFloat> height) {
    System system(view, false, false, width, height);
    system.solve();
    ContainerExtent e = system.clampedContainerExtent();
    // A dimension the caller gave is returned unchanged, even where the container's own limits
    // clamped it.
    if (width) {
        e.width = *width;
    }
    if (height) {
        e.height = *height;
    }
    return e;
}

// Looks for each dimension in turn in the view's own constant constraints, its intrinsic size and
// the fitting size of its content. A later source fills only what is still empty, and a dimension
// may remain empty.
ContainerExtent naturalSize(const UIView& view, std::optional<CGFloat> width) {
    ContainerExtent result;
    for (const auto& c : view.constraints()) {
        if (c->firstItem().is(&view) && c->secondItem().isNone() &&
            c->relation() == NSLayoutRelation::equal) {
            if (c->firstAttribute() == NSLayoutAttribute::width) {
                result.width = c->constant();
            } else if (c->firstAttribute() == NSLayoutAttribute::height) {
                result.height = c->constant();
            }
        }
    }
    if (result.width && result.height) {
        return result;
    }
    // The view's own width constraint beats the offered width, so the height is measured for the
    // width it will really have.
    const std::optional<CGFloat> layoutWidth = result.width ? result.width : width;
    const Size intrinsic =
        layoutWidth ? view.intrinsicContentSizeForWidth(*layoutWidth) : view.intrinsicContentSize();
    if (!result.width && intrinsic.width != noIntrinsicMetric) {
        result.width = intrinsic.width;
    }
    if (!result.height && intrinsic.height != noIntrinsicMetric) {
        result.height = intrinsic.height;
    }
    if (result.width && result.height) {
        return result;
    }
    bool hasConstrainedContent = false;
    for (const auto& sub : view.subviews()) {
        hasConstrainedContent = hasConstrainedContent || !sub->translatesAutoresizingMaskIntoConstraints();
    }
    // Without constrained subviews a fitting pass would have nothing to solve, which also ends the
    // recursion at leaf views.
    if (!hasConstrainedContent) {
        return result;
    }
    const ContainerExtent fit = fittingSize(view, layoutWidth ? layoutWidth : result.width, std::nullopt);
    if (!result.width && fit.width) {
        result.width = fit.width;
    }
    if (!result.height && fit.height) {
        result.height = fit.height;
    }
    return result;
}

// Sets bounds and centre rather than the frame, so a transform on the view does not distort the
// solved size. The bounds origin is kept, and setters are skipped when the difference is only
// rounding.
void place(UIView& view, const Rect& frame) {
    const Rect& b = view.bounds();
    if (!same(b.size.width, frame.size.width) || !same(b.size.height, frame.size.height)) {
        view.setBounds(Rect{b.origin, frame.size});
    }
    const Point c{frame.midX(), frame.midY()};
    if (!same(view.center().x, c.x) || !same(view.center().y, c.y)) {
        view.setCenter(c);
    }
}

}  // namespace pf::layout
