/*
 * Implements the view tree on top of CALayer: frame, bounds, transform and colour are kept in the
 * layer, while subviews, constraints, tint and layout flags are kept in the view. Changes of size,
 * tree or constraints end in setNeedsLayout(), which marks a view and wakes its window;
 * runLayoutPass() later goes down the tree and lays out the marked views. The setters of
 * animatable properties report the old and new value to the AnimationRecorder before they touch
 * the layer. Moving a view between parents runs hooks before and after the links change, and those
 * hooks may change the tree themselves.
 */
#include "platform/ui/core/UIView.hpp"

#include <algorithm>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/ScratchStack.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/LayoutSolver.hpp"
#include "platform/ui/core/UIGestureRecognizer.hpp"
#include "platform/ui/core/UILayoutGuide.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {

namespace {

// The subviews of the views a walk of the tree is at (a layout pass, a hit test, a move to a
// window), each as it was when the walk reached its view: a child's layout or hit test may add
// or remove its siblings, and the walk goes on over the list it started with. Kept per thread
// and reused, so the walks of every frame allocate nothing.
std::vector<std::shared_ptr<UIView>>& uiViewSubviewSnapshots() {
    // Nested walks on a thread share this one vector, so a snapshot must be a local variable that
    // ends before the one of the walk around it.
    thread_local std::vector<std::shared_ptr<UIView>> stack;
    return stack;
}

// Copies the owning pointers, so a child that is removed during the walk stays alive until the
// walk is over.
class UIViewSubviewSnapshot : public ScratchFrame<std::shared_ptr<UIView>> {
public:
    explicit UIViewSubviewSnapshot(const std::vector<std::shared_ptr<UIView>>& subviews)
        : ScratchFrame(uiViewSubviewSnapshots()) {
        for (const auto& child : subviews) {
            push(child);
        }
    }
};

// The platform's default tint (system blue).
const UIColor kSystemBlue{0.0, 122.0 / 255.0, 1.0, 1.0};

// Shares out the parent's change of length along one axis among the flexible parts, in proportion
// to their size. Parent from 100 to 200, origin 10, length 80: with both margins flexible each
// gets 100 * 10 / 20 = 50, so the origin becomes 60 and the length stays 80; with a flexible size
// alone the length becomes 180.
void autoresize(CGFloat& origin, CGFloat& length, CGFloat oldParent, CGFloat newParent, bool flexLead,
                bool flexSize, bool flexTrail) {
    const CGFloat delta = newParent - oldParent;
    if (delta == 0 || (!flexLead && !flexSize && !flexTrail)) {
        return;
    }
    const CGFloat lead = origin;
    const CGFloat trail = oldParent - origin - length;
    CGFloat total = (flexLead ? lead : 0) + (flexSize ? length : 0) + (flexTrail ? trail : 0);
    const int parts = (flexLead ? 1 : 0) + (flexSize ? 1 : 0) + (flexTrail ? 1 : 0);
    auto share = [&](bool flex, CGFloat part) {
        if (!flex) {
            return 0.0;
        }
        // Flexible parts that add up to nothing have no proportions, so they get equal shares: a
        // view of width 0 with a flexible width takes the whole change.
        return total > 0 ? delta * part / total : delta / parts;
    };
    // The trailing margin is not stored; its share is what remains of the parent's new length.
    origin += share(flexLead, lead);
    length += share(flexSize, length);
}

}  // namespace

UIView::UIView(const Rect& frame) : UIView(frame, std::make_shared<CALayer>()) {}

UIView::UIView(const Rect& frame, std::shared_ptr<CALayer> layer) : m_layer(std::move(layer)) {
    // From here on m_layer is set, which the rest of the class relies on without checking.
    if (!m_layer) {
        m_layer = std::make_shared<CALayer>();
    }
    m_layer->m_owningView = this;
    m_layer->setFrame(frame);
    // A layer that was passed in may bring a bounds origin of its own; the view starts at zero
    // with the size its frame gave it.
    m_layer->setBounds(Rect{0, 0, m_layer->bounds().size.width, m_layer->bounds().size.height});
}

UIView::~UIView() {
    // The layer is shared and can outlive the view, so its plain back pointer is cleared, unless
    // it names another view by now.
    if (m_layer && m_layer->m_owningView == this) {
        m_layer->m_owningView = nullptr;
    }
    // Constraints held elsewhere live on as well and must not keep a destroyed view as their
    // owner.
    for (const auto& c : m_constraints) {
        c->m_owner.reset();
    }
}

std::shared_ptr<UIView> UIView::self() {
    // The lock also fails inside a constructor or destructor, where no shared_ptr owns the object.
    // Code that reaches self(), such as adding a subview, must therefore not run there.
    auto me = std::static_pointer_cast<UIView>(weak_from_this().lock());
    if (!me) {
        fatal("a view must be owned by a std::shared_ptr (use UIView::make or std::make_shared)");
    }
    return me;
}

// --- tree ------------------------------------------------------------------------------------

bool UIView::isDescendant(const UIView* ancestor) const {
    if (ancestor == nullptr) {
        return false;
    }
    // Starts at the superview, so a view does not count as its own descendant.
    for (auto v = superview(); v; v = v->superview()) {
        if (v.get() == ancestor) {
            return true;
        }
    }
    return false;
}

void UIView::addSubview(const std::shared_ptr<UIView>& view) {
    insertSubview(view, m_subviews.size());
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, std::size_t index) {
    if (!view || view.get() == this) {
        return;
    }
    // A loop in the tree would keep the walks along superview() from ending.
    if (isDescendant(view.get())) {
        fatal("cannot add a view's ancestor as its subview");
    }
    auto me = self();
    // The argument may be a reference to an element of m_subviews, which the erase below would
    // invalidate.
    auto keep = view;
    // Already a child: it just changes place, without hooks or window notices. The index counts in
    // the list without the view: moving a in [a, b, c] to 3 leaves [b, c], clamps to 2 and gives
    // [b, c, a].
    if (keep->superview().get() == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), keep);
        m_subviews.erase(it);
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), keep);
        setNeedsLayout();
        return;
    }
    // Runs the full removal first, with the old parent's hooks and the dropping of its
    // constraints, so that a view has one parent at a time.
    if (keep->superview()) {
        keep->removeFromSuperview();
    }
    auto newWindow = window();
    // The "will" hooks run while the view is still outside this tree, the "did" hooks once both
    // the list and the superview are set.
    keep->willMoveToSuperview(me);
    if (newWindow) {
        keep->notifyWillMoveToWindow(newWindow);
    }
    // Clamped after the hooks, which may have taken subviews out of the list.
    index = std::min(index, m_subviews.size());
    m_subviews.insert(m_subviews.begin() + static_cast<std::ptrdiff_t>(index), keep);
    keep->m_superview = me;
    didAddSubview(keep);
    keep->didMoveToSuperview();
    if (newWindow) {
        keep->notifyDidMoveToWindow(newWindow);
    }
    // A view without a tint of its own inherits one, and the new ancestors may have a different
    // one.
    if (!keep->m_tintColor) {
        keep->tintDidChangeInSubtree();
    }
    keep->setNeedsLayout();
    setNeedsLayout();
}

void UIView::insertSubview(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& sibling,
                           bool below) {
    auto it = std::find(m_subviews.begin(), m_subviews.end(), sibling);
    // With a sibling that is not a child here, the view goes on top.
    if (it == m_subviews.end()) {
        addSubview(view);
        return;
    }
    std::size_t index = static_cast<std::size_t>(it - m_subviews.begin()) + (below ? 0 : 1);
    if (view && view->superview().get() == this) {
        auto current = std::find(m_subviews.begin(), m_subviews.end(), view);
        // insertSubview() takes the view out before it inserts, which moves later places down by
        // one. Moving a above c in [a, b, c]: c is at 2, plus 1 is 3, minus 1 is 2, giving [b, c,
        // a].
        if (current < it) {
            --index;
        }
    }
    insertSubview(view, index);
}

void UIView::bringSubviewToFront(const std::shared_ptr<UIView>& view) {
    // Acts on direct children alone; a view with another parent is left where it is.
    if (view && view->superview().get() == this) {
        insertSubview(view, m_subviews.size());
    }
}

void UIView::sendSubviewToBack(const std::shared_ptr<UIView>& view) {
    if (view && view->superview().get() == this) {
        insertSubview(view, 0);
    }
}

void UIView::removeFromSuperview() {
    auto parent = superview();
    if (!parent) {
        return;
    }
    // The parent's list may hold the last reference, so the view keeps itself alive until the
    // hooks have run.
    auto me = self();
    // Read now, because window() looks for the root and no longer finds the old window once the
    // superview is cleared.
    auto oldWindow = window();
    if (oldWindow) {
        // A first responder inside the leaving subtree gives up the role while the view is still
        // attached to its window.
        if (auto responder = std::dynamic_pointer_cast<UIView>(oldWindow->firstResponder())) {
            if (responder.get() == this || responder->isDescendant(this)) {
                responder->forceResignFirstResponder();
            }
        }
    }
    parent->willRemoveSubview(me);
    willMoveToSuperview(nullptr);
    if (oldWindow) {
        notifyWillMoveToWindow(nullptr);
    }
    // Constraints that reach into this subtree may be held at any level above it. Those held
    // inside the subtree stay with it.
    for (auto a = parent; a; a = a->superview()) {
        a->dropConstraintsNaming(this);
    }
    auto& list = parent->m_subviews;
    // Searched for only now, since the hooks above may have changed the list; if the view is
    // already gone nothing is erased.
    list.erase(std::remove(list.begin(), list.end(), me), list.end());
    m_superview.reset();
    didMoveToSuperview();
    if (oldWindow) {
        notifyDidMoveToWindow(nullptr);
    }
    if (!m_tintColor) {
        tintDidChangeInSubtree();
    }
    parent->setNeedsLayout();
}

void UIView::dropConstraintsNaming(const UIView* subtreeRoot) {
    auto names = [subtreeRoot](const NSLayoutItem& item) {
        std::shared_ptr<UIView> v = item.view();
        if (!v) {
            // An item may be a layout guide, which counts as part of the view that owns it.
            if (auto g = item.guide()) {
                v = g->owningView();
            }
        }
        return v && (v.get() == subtreeRoot || v->isDescendant(subtreeRoot));
    };
    // Collected first, because removeConstraint() erases from the very list being gone through.
    NSLayoutConstraint::List dropped;
    for (const auto& c : m_constraints) {
        if (names(c->firstItem()) || names(c->secondItem())) {
            dropped.push_back(c);
        }
    }
    for (const auto& c : dropped) {
        removeConstraint(c);
    }
}

void UIView::notifyWillMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {
    willMoveToWindow(newWindow);
    if (auto controller = m_viewController.lock()) {
        controller->ownViewWillMoveToWindow(newWindow != nullptr);
    }
    // Taken after the hook and the controller have run, so subviews that they add are told as
    // well.
    const UIViewSubviewSnapshot children(m_subviews);
    for (std::size_t i = 0; i < children.size(); ++i) {
        // The plain pointer is copied out of its slot: a nested walk pushes onto the same vector
        // and can move its storage.
        UIView* child = children[i].get();
        child->notifyWillMoveToWindow(newWindow);
    }
}

void UIView::notifyDidMoveToWindow(const std::shared_ptr<UIWindow>& newWindow) {
    didMoveToWindow();
    if (auto controller = m_viewController.lock()) {
        controller->ownViewDidMoveToWindow(newWindow != nullptr);
    }
    // A layout asked for outside a window only set the flag, since there was no window to wake; it
    // is scheduled here.
    if (newWindow && m_needsLayout) {
        newWindow->scheduleLayout();
    }
    const UIViewSubviewSnapshot children(m_subviews);
    for (std::size_t i = 0; i < children.size(); ++i) {
        UIView* child = children[i].get();
        child->notifyDidMoveToWindow(newWindow);
    }
}

std::shared_ptr<UIView> UIView::viewWithTag(long tag) {
    // Searches depth first, the view itself before its subviews and those in list order, so the
    // first match of several wins.
    if (m_tag == tag) {
        return self();
    }
    for (const auto& child : m_subviews) {
        if (auto found = child->viewWithTag(tag)) {
            return found;
        }
    }
    return nullptr;
}

// --- geometry ----------------------------------------------------------------------------------

Rect UIView::frame() const {
    return m_layer->frame();
}

void UIView::setFrame(const Rect& frame) {
    // Both are read before the layer changes. The frame is for the recorder; the size compared is
    // that of the bounds, which a transform can make different from the frame's.
    const Rect old = this->frame();
    const Size oldSize = bounds().size;
    noteAnimatableChange("frame", old, frame);
    m_layer->setFrame(frame);
    sizeDidChange(oldSize);
}

void UIView::setBounds(const Rect& bounds) {
    const Rect old = this->bounds();
    noteAnimatableChange("bounds", old, bounds);
    m_layer->setBounds(bounds);
    // A change of the bounds origin alone, as when content scrolls, leaves the size equal and
    // causes no layout here.
    sizeDidChange(old.size);
}

void UIView::setCenter(Point center) {
    noteAnimatableChange("center", this->center(), center);
    m_layer->setPosition(center);
}

void UIView::setTransform(const AffineTransform& transform) {
    noteAnimatableChange("transform", this->transform(), transform);
    m_layer->setAffineTransform(transform);
}

void UIView::sizeDidChange(Size oldSize) {
    const Size newSize = bounds().size;
    if (newSize == oldSize) {
        return;
    }
    setNeedsLayout();
    for (const auto& child : m_subviews) {
        // Children placed by constraints get their frames from the layout pass, and those without
        // a mask keep theirs.
        if (!child->m_translatesAutoresizing || child->m_autoresizingMask == UIViewAutoresizing::none) {
            continue;
        }
        const auto m = child->m_autoresizingMask;
        Rect f = child->frame();
        autoresize(f.origin.x, f.size.width, oldSize.width, newSize.width,
                   contains(m, UIViewAutoresizing::flexibleLeftMargin),
                   contains(m, UIViewAutoresizing::flexibleWidth),
                   contains(m, UIViewAutoresizing::flexibleRightMargin));
        autoresize(f.origin.y, f.size.height, oldSize.height, newSize.height,
                   contains(m, UIViewAutoresizing::flexibleTopMargin),
                   contains(m, UIViewAutoresizing::flexibleHeight),
                   contains(m, UIViewAutoresizing::flexibleBottomMargin));
        // Going through setFrame() carries the change on to the child's own subviews and reports
        // it to a running animation block.
        child->setFrame(f);
    }
}

AffineTransform UIView::toSuperview() const {
    const Rect& b = bounds();
    const Point c = center();
    // Moves the middle of the bounds to zero, transforms around it, then moves it to the centre.
    // Bounds {0, 0, 100, 50} with centre (70, 45) take (0, 0) to (-50, -25) and then to (20, 20).
    // With a bounds origin of y = 30 the same point lands 30 higher, at (20, -10).
    return AffineTransform::translation(-b.midX(), -b.midY())
        .concatenating(transform())
        .concatenating(AffineTransform::translation(c.x, c.y));
}

const UIView* UIView::root() const {
    const UIView* v = this;
    while (auto parent = v->superview()) {
        v = parent.get();
    }
    return v;
}

AffineTransform UIView::toRoot() const {
    AffineTransform t;
    const UIView* v = this;
    // Stops before the root, whose own centre and transform are left out: root coordinates are
    // those inside the root view.
    while (auto parent = v->superview()) {
        t = t.concatenating(v->toSuperview());
        v = parent.get();
    }
    return t;
}

Point UIView::convert(Point point, const UIView* to) const {
    const Point inRoot = toRoot().apply(point);
    // Goes by way of the root, and a null target means the root itself. Both views should be in
    // one tree, since two roots would be treated as the same space.
    return to ? to->toRoot().inverted().apply(inRoot) : inRoot;
}

Point UIView::convertFrom(Point point, const UIView* from) const {
    const Point inRoot = from ? from->toRoot().apply(point) : point;
    return toRoot().inverted().apply(inRoot);
}

Rect UIView::convert(const Rect& rect, const UIView* to) const {
    AffineTransform t = toRoot();
    if (to) {
        // Both steps are joined before the rectangle is touched. A Rect stays upright, so applying
        // a rotation and then its inverse one after the other would not give it back.
        t = t.concatenating(to->toRoot().inverted());
    }
    return rect.applying(t);
}

Rect UIView::convertFrom(const Rect& rect, const UIView* from) const {
    AffineTransform t = from ? from->toRoot() : AffineTransform::identity();
    return rect.applying(t.concatenating(toRoot().inverted()));
}

// --- appearance --------------------------------------------------------------------------------

void UIView::setAlpha(CGFloat alpha) {
    noteAnimatableChange("alpha", m_alpha, alpha);
    // Kept here as well, because the layer holds a float: 0.1 would not read back as the same
    // number.
    m_alpha = alpha;
    m_layer->setOpacity(static_cast<float>(alpha));
}

void UIView::setHidden(bool hidden) {
    const bool changed = hidden != isHidden();
    m_layer->setHidden(hidden);
    // Hiding a view changes its parent's natural size where the parent arranges it; a call that
    // changes nothing asks for no layout.
    if (auto parent = superview(); changed && parent && parent->arrangesSubview(*this)) {
        parent->invalidateIntrinsicContentSize();
    }
}

void UIView::setBackgroundColor(std::optional<UIColor> colour) {
    const auto& old = m_layer->backgroundColor();
    // An empty value stands for no colour. `old` refers into the layer, so it has to be used
    // before the new colour is set.
    noteAnimatableChange("backgroundColor", old ? AnimatableValue(*old) : AnimatableValue(),
                         colour ? AnimatableValue(*colour) : AnimatableValue());
    m_layer->setBackgroundColor(std::move(colour));
}

UIColor UIView::tintColor() const {
    if (m_tintColor) {
        return *m_tintColor;
    }
    // The nearest ancestor with a tint wins; without one the default applies.
    for (auto v = superview(); v; v = v->superview()) {
        if (v->m_tintColor) {
            return *v->m_tintColor;
        }
    }
    return kSystemBlue;
}

void UIView::setTintColor(std::optional<UIColor> colour) {
    m_tintColor = std::move(colour);
    tintDidChangeInSubtree();
}

void UIView::tintDidChangeInSubtree() {
    tintColorDidChange();
    for (const auto& child : m_subviews) {
        // A child with its own tint shields the whole subtree below it, so the walk stops there.
        if (!child->m_tintColor) {
            child->tintDidChangeInSubtree();
        }
    }
}

void UIView::setTranslatesAutoresizingMaskIntoConstraints(bool translates) {
    m_translatesAutoresizing = translates;
    // The flag is read when the parent lays out its subviews, so it is the parent that needs a new
    // pass.
    if (auto parent = superview()) {
        parent->setNeedsLayout();
    }
}

// --- hit testing -------------------------------------------------------------------------------

bool UIView::pointInside(Point point) const {
    return bounds().contains(point);
}

std::shared_ptr<UIView> UIView::hitTest(Point point) {
    // A point outside this view ends the search, so the parts of subviews that stick out of it
    // cannot be hit. A view with an alpha under 0.01 counts as invisible.
    if (isHidden() || !m_userInteractionEnabled || alpha() < 0.01 || !pointInside(point)) {
        return nullptr;
    }
    const UIViewSubviewSnapshot children(m_subviews);
    // Later subviews lie on top, so they are asked first. The test runs before the decrement,
    // which keeps the unsigned index from wrapping below 0.
    for (std::size_t i = children.size(); i-- > 0;) {
        UIView* child = children[i].get();
        const Point inChild = child->toSuperview().inverted().apply(point);
        if (auto hit = child->hitTest(inChild)) {
            return hit;
        }
    }
    return self();
}

bool UIView::endEditing(bool force) {
    auto win = window();
    if (!win) {
        return true;
    }
    auto responder = std::dynamic_pointer_cast<UIView>(win->firstResponder());
    // Nothing inside this view is being edited, so there is nothing to end and the answer is yes.
    if (!responder || (responder.get() != this && !responder->isDescendant(this))) {
        return true;
    }
    if (force) {
        responder->forceResignFirstResponder();
        return true;
    }
    // Unlike the forced way, this one can be refused, and the refusal is passed on.
    return responder->resignFirstResponder();
}

// --- constraints -------------------------------------------------------------------------------

void UIView::addConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint) {
    if (!constraint) {
        return;
    }
    auto owner = constraint->owner();
    // Adding a constraint again to its owner changes nothing, so the list holds no duplicates.
    if (owner.get() == this) {
        return;
    }
    // A constraint has one owner at a time; the old one lets go and is marked for layout.
    if (owner) {
        owner->removeConstraint(constraint);
    }
    m_constraints.push_back(constraint);
    constraint->m_owner = self();
    constraint->markOwnerForLayout();
}

void UIView::addConstraints(const NSLayoutConstraint::List& constraints) {
    for (const auto& c : constraints) {
        addConstraint(c);
    }
}

void UIView::removeConstraint(const std::shared_ptr<NSLayoutConstraint>& constraint) {
    auto it = std::find(m_constraints.begin(), m_constraints.end(), constraint);
    if (it == m_constraints.end()) {
        return;
    }
    // Holds the constraint past the erase, as the argument may refer to the erased element or the
    // list may have the last reference.
    auto keep = *it;
    m_constraints.erase(it);
    // Marked before the owner is cleared, since afterwards there would be no view left to mark.
    keep->markOwnerForLayout();
    keep->m_owner.reset();
}

void UIView::removeConstraints(const NSLayoutConstraint::List& constraints) {
    for (const auto& c : constraints) {
        removeConstraint(c);
    }
}

NSLayoutAnchor UIView::anchor(NSLayoutAttribute attribute) {
    return NSLayoutAnchor(self(), attribute);
}

void UIView::addLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide) {
    if (!guide) {
        return;
    }
    // A guide belongs to one view. Adding it again to the same view takes it out and puts it at
    // the end of the list.
    if (auto owner = guide->owningView()) {
        owner->removeLayoutGuide(guide);
    }
    guide->m_owningView = self();
    m_layoutGuides.push_back(guide);
}

void UIView::removeLayoutGuide(const std::shared_ptr<UILayoutGuide>& guide) {
    auto it = std::find(m_layoutGuides.begin(), m_layoutGuides.end(), guide);
    if (it != m_layoutGuides.end()) {
        (*it)->m_owningView.reset();
        m_layoutGuides.erase(it);
    }
}

void UIView::setLayoutMargins(const EdgeInsets& margins) {
    m_layoutMargins = margins;
    setNeedsLayout();
}

// --- layout ------------------------------------------------------------------------------------

void UIView::layoutSubviews() {
    layout::layoutSubviews(*this);
}

void UIView::setNeedsLayout() {
    ++m_counters.setNeedsLayout;
    m_needsLayout = true;
    // Outside a window the flag alone is set; notifyDidMoveToWindow() picks it up later.
    if (auto win = window()) {
        win->scheduleLayout();
    }
}

void UIView::layoutIfNeeded() {
    ++m_counters.layoutIfNeeded;
    UIView* start = this;
    for (auto v = superview(); v; v = v->superview()) {
        // The walk goes on to the root, so the topmost marked ancestor is the start: its layout
        // can still change this view's frame. With a clean root, a marked a, a clean b and this
        // view below, the pass starts at a.
        if (v->m_needsLayout) {
            start = v.get();
        }
    }
    start->runLayoutPass();
}

void UIView::runLayoutPass() {
    if (m_needsLayout) {
        // Cleared before the layout runs, so that a request made during layoutSubviews() survives
        // for another pass.
        m_needsLayout = false;
        ++m_counters.layoutSubviews;
        auto controller = m_viewController.lock();
        if (controller) {
            controller->ownViewWillLayoutSubviews();
        }
        layoutSubviews();
        if (controller) {
            controller->ownViewDidLayoutSubviews();
        }
    }
    // Taken after layoutSubviews(), so subviews added there are laid out in the same pass. The
    // walk goes down even when this view was clean, because marks may lie deeper.
    const UIViewSubviewSnapshot children(m_subviews);
    for (std::size_t i = 0; i < children.size(); ++i) {
        UIView* child = children[i].get();
        child->runLayoutPass();
    }
}

void UIView::draw(const Rect&) {
    ++m_counters.draw;
}

void UIView::setNeedsDisplay() {
    ++m_counters.setNeedsDisplay;
    m_layer->setNeedsDisplay();
}

void UIView::display(CALayer&) {
    // The layer asks for its content here, and the whole bounds are drawn.
    draw(bounds());
}

Size UIView::intrinsicContentSize() const {
    return {noIntrinsicMetric, noIntrinsicMetric};
}

Size UIView::intrinsicContentSizeForWidth(CGFloat) const {
    // A view whose height does not depend on its width needs to override only the method without
    // the width.
    return intrinsicContentSize();
}

void UIView::invalidateIntrinsicContentSize() {
    ++m_counters.invalidateIntrinsicContentSize;
    setNeedsLayout();
    // A new natural size can move frames at any level above, so the whole chain of ancestors is
    // marked.
    for (auto v = superview(); v; v = v->superview()) {
        v->setNeedsLayout();
    }
}

Size UIView::sizeThatFits(Size) const {
    // Answers the current size, so sizeToFit() leaves a view that does not override this as it is.
    return bounds().size;
}

void UIView::sizeToFit() {
    const Rect f = frame();
    setFrame(Rect{f.origin, sizeThatFits(bounds().size)});
}

Size UIView::systemLayoutSizeFitting(Size target, UILayoutPriority horizontalPriority,
                                     UILayoutPriority verticalPriority) {
    // The target counts on an axis where the priority is required; on the other axis its value is
    // not used.
    const bool fixedWidth = horizontalPriority >= LayoutPriority::required;
    const bool fixedHeight = verticalPriority >= LayoutPriority::required;
    std::optional<CGFloat> width = fixedWidth ? std::optional<CGFloat>(target.width) : std::nullopt;
    std::optional<CGFloat> height = fixedHeight ? std::optional<CGFloat>(target.height) : std::nullopt;
    layout::ContainerExtent natural = layout::naturalSize(*this, width);
    // The solver is asked just for what the natural size leaves open. With a required width of 320
    // and a known natural height the answer comes without it.
    if (!natural.width || !natural.height) {
        const layout::ContainerExtent fit = layout::fittingSize(*this, width, height);
        natural.width = natural.width ? natural.width : fit.width;
        natural.height = natural.height ? natural.height : fit.height;
    }
    return {fixedWidth ? target.width : natural.width.value_or(0),
            fixedHeight ? target.height : natural.height.value_or(0)};
}

// --- window --------------------------------------------------------------------------------------

std::shared_ptr<UIWindow> UIView::window() const {
    const UIView* top = root();
    // A window is found as the root of its tree alone; a tree with another root has none.
    auto* win = dynamic_cast<const UIWindow*>(top);
    if (win == nullptr) {
        return nullptr;
    }
    // This method is const, so the pointer found is const too; going through weak_from_this()
    // gives callers shared ownership of the window.
    return std::static_pointer_cast<UIWindow>(
        std::const_pointer_cast<UIResponder>(win->weak_from_this().lock()));
}

EdgeInsets UIView::safeAreaInsets() const {
    auto win = window();
    if (!win) {
        return {};
    }
    const EdgeInsets insets = win->windowSafeAreaInsets();
    const Rect inWindow = convert(bounds(), win.get());
    const Rect winBounds = win->bounds();
    EdgeInsets result;
    // The part of the window's inset that the view really covers. With a top inset of 44 a view at
    // y = 20 gets 24 and one at y = 60 gets 0, not -16. The bottom counts from the other end: a
    // window 800 high with inset 34 is free down to 766, so a view ending at 780 gets 14. No inset
    // exceeds the view's own size.
    result.top = std::clamp(insets.top - (inWindow.minY() - winBounds.minY()), 0.0, inWindow.height());
    result.left = std::clamp(insets.left - (inWindow.minX() - winBounds.minX()), 0.0, inWindow.width());
    result.bottom = std::clamp(inWindow.maxY() - (winBounds.maxY() - insets.bottom), 0.0, inWindow.height());
    result.right = std::clamp(inWindow.maxX() - (winBounds.maxX() - insets.right), 0.0, inWindow.width());
    return result;
}

// --- gestures ----------------------------------------------------------------------------------

void UIView::addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    if (!recognizer) {
        return;
    }
    // A recognizer serves one view, so the former one drops it first; adding it again to the same
    // view does not list it twice.
    if (auto old = recognizer->view(); old && old.get() != this) {
        old->removeGestureRecognizer(recognizer);
    }
    if (std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) == m_recognizers.end()) {
        m_recognizers.push_back(recognizer);
    }
    recognizer->setView(self());
}

void UIView::removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer) {
    auto it = std::find(m_recognizers.begin(), m_recognizers.end(), recognizer);
    if (it != m_recognizers.end()) {
        (*it)->setView(nullptr);
        m_recognizers.erase(it);
    }
}

bool UIView::gestureRecognizerShouldBegin(UIGestureRecognizer&) {
    return true;
}

// --- animation ---------------------------------------------------------------------------------

void UIView::animate(double duration, double delay, UIViewAnimationOptions options,
                     const std::function<void()>& animations, std::function<void(bool)> completion) {
    AnimationRecord r;
    r.kind = AnimationRecord::Kind::plain;
    r.duration = duration;
    r.delay = delay;
    r.options = rawValue(options);
    // The setters called inside the block reach the recorder through noteAnimatableChange(), so
    // this call passes on the timing and the block without looking at the changes.
    AnimationRecorder::shared().run(std::move(r), animations, std::move(completion));
}

void UIView::animate(double duration, const std::function<void()>& animations,
                     std::function<void(bool)> completion) {
    animate(duration, 0, UIViewAnimationOptions::none, animations, std::move(completion));
}

void UIView::animate(double duration, double delay, double dampingRatio, double initialVelocity,
                     UIViewAnimationOptions options, const std::function<void()>& animations,
                     std::function<void(bool)> completion) {
    AnimationRecord r;
    // The spring kind goes with damping and velocity, which the plain one leaves at their
    // defaults.
    r.kind = AnimationRecord::Kind::spring;
    r.duration = duration;
    r.delay = delay;
    r.damping = dampingRatio;
    r.velocity = initialVelocity;
    r.options = rawValue(options);
    AnimationRecorder::shared().run(std::move(r), animations, std::move(completion));
}

void UIView::performWithoutAnimation(const std::function<void()>& changes) {
    AnimationRecorder::shared().runWithoutAnimation(changes);
}

void UIView::adoptAppearanceTint(AppearanceViewKind kind) {
    // Without a registered tint the view sets none and goes on inheriting from its ancestors.
    if (auto tint = AppearanceRegistry::shared().tintColor(kind)) {
        setTintColor(*tint);
    }
}

void UIView::noteAnimatableChange(const char* property, const AnimatableValue& from,
                                  const AnimatableValue& to) const {
    // The setters come through here on each change, so the case without a running block leaves
    // before the shared recorder is fetched.
    if (!AnimationRecorder::anyBlockRunning()) {
        return;
    }
    auto& recorder = AnimationRecorder::shared();
    if (recorder.isInsideAnimationBlock()) {
        // The cast to void gives the address of the complete object, so a view is known by one
        // address whichever base class the call came through.
        recorder.noteChange(dynamic_cast<const void*>(this), property, from, to);
    }
}

// --- responder ---------------------------------------------------------------------------------

std::shared_ptr<UIResponder> UIView::nextResponder() const {
    // A view's controller stands between the view and its superview in the responder chain.
    if (auto controller = m_viewController.lock()) {
        return controller;
    }
    return superview();
}

}  // namespace pf
