/*
 * Looks up, adds and removes layout constraints around a view, and sets up its appear animations
 * and tilt effects. The named getters all go through getConstraintForLayoutAttribute(). The two
 * embedding functions add the subview first, then write visual formats through number() and
 * addFormat(); addViewCenter() finishes with addCenterConstraint(), which relies on the superview
 * link made at the start. Both animations set a small, transparent start state and share appear()
 * as their end state.
 */
#include "NKExtensions/ui/UIViewHelpers.hpp"

#include <map>
#include <string>

#include "platform/values/TextNumbers.hpp"

namespace nk {

using pf::NSLayoutAttribute;
using pf::NSLayoutConstraint;

std::shared_ptr<NSLayoutConstraint> getConstraintForLayoutAttribute(const pf::UIView& view,
                                                                    NSLayoutAttribute attribute) {
    // This test also covers width and height, although those are searched on the view itself: a
    // detached view yields null even if it has a size constraint.
    auto superview = view.superview();
    if (!superview) {
        return nullptr;
    }
    const NSLayoutConstraint::List* list = &superview->constraints();
    auto matches = [&](const NSLayoutConstraint& c) {
        if (c.firstAttribute() != attribute) {
            return false;
        }
        // The item tested depends on how the constraint is written. Superview.bottom = view.bottom
        // is found, but view.bottom = superview.bottom is not, because there the view is the first
        // item. Relation and constant are not looked at, so an at-least constraint matches as
        // well.
        switch (attribute) {
            case NSLayoutAttribute::top:
            case NSLayoutAttribute::leading:
                return c.firstItem().is(&view);
            case NSLayoutAttribute::bottom:
            case NSLayoutAttribute::trailing:
                return c.secondItem().is(&view);
            default:
                // For a size this accepts width = 50 but rejects width = 2 × height, whose second
                // attribute is height.
                return c.secondAttribute() == NSLayoutAttribute::notAnAttribute;
        }
    };
    if (attribute == NSLayoutAttribute::width || attribute == NSLayoutAttribute::height) {
        list = &view.constraints();
    }
    std::shared_ptr<NSLayoutConstraint> found;
    for (const auto& constraint : *list) {
        if (matches(*constraint)) {
            // No early exit, so a later match replaces an earlier one.
            found = constraint;
        }
    }
    return found;
}

std::shared_ptr<NSLayoutConstraint> getTopConstraint(const pf::UIView& view) {
    return getConstraintForLayoutAttribute(view, NSLayoutAttribute::top);
}
std::shared_ptr<NSLayoutConstraint> getBottomConstraint(const pf::UIView& view) {
    return getConstraintForLayoutAttribute(view, NSLayoutAttribute::bottom);
}
std::shared_ptr<NSLayoutConstraint> getLeadingConstraint(const pf::UIView& view) {
    return getConstraintForLayoutAttribute(view, NSLayoutAttribute::leading);
}
std::shared_ptr<NSLayoutConstraint> getTrailingConstraint(const pf::UIView& view) {
    return getConstraintForLayoutAttribute(view, NSLayoutAttribute::trailing);
}
std::shared_ptr<NSLayoutConstraint> getWidthConstraint(const pf::UIView& view) {
    return getConstraintForLayoutAttribute(view, NSLayoutAttribute::width);
}
std::shared_ptr<NSLayoutConstraint> getHeightConstraint(const pf::UIView& view) {
    return getConstraintForLayoutAttribute(view, NSLayoutAttribute::height);
}

void addParallaxEffect(pf::UIView& view, pf::CGFloat vertical, pf::CGFloat horizontal) {
    // A negative amount swaps the two ends and so reverses the direction of the movement.
    view.addMotionEffect(
        {"center.y", pf::UIInterpolatingMotionEffectType::tiltAlongVerticalAxis, -vertical, vertical});
    view.addMotionEffect(
        {"center.x", pf::UIInterpolatingMotionEffectType::tiltAlongHorizontalAxis, -horizontal, horizontal});
}

namespace {

void appear(pf::UIView& view) {
    view.setAlpha(1);
    view.setTransform(pf::AffineTransform::identity());
}

}  // namespace

void animateZoomIn(pf::UIView& view, double duration, double delay) {
    // The start state is set outside the animation block so that it applies at once. It replaces
    // any transform the view had, and appear() ends at identity, not at that earlier transform.
    view.setTransform(pf::AffineTransform::scale(0.5, 0.5));
    view.setAlpha(0);
    // The block refers to the view without owning it, so the view must still exist when the block
    // runs.
    pf::UIView::animate(duration, delay, pf::UIViewAnimationOptions::none, [&view] { appear(view); });
}

void animateSpring(pf::UIView& view, double duration, double delay) {
    view.setTransform(pf::AffineTransform::scale(0.1, 0.1));
    view.setAlpha(0);
    pf::UIView::animate(duration, delay, 0.5, 0.8, pf::UIViewAnimationOptions::allowUserInteraction,
                        [&view] { appear(view); });
}

void removeConstraintsAllMySuperviewConstraint(pf::UIView& view) {
    auto superview = view.superview();
    if (!superview) {
        return;
    }
    // Matches are collected first, so that the superview's list is not changed while it is being
    // walked. Constraints held further up the tree are not searched.
    NSLayoutConstraint::List naming;
    for (const auto& constraint : superview->constraints()) {
        if (constraint->firstItem().is(&view) || constraint->secondItem().is(&view)) {
            naming.push_back(constraint);
        }
    }
    superview->removeConstraints(naming);
    // A copy for the same reason: the view's own list shrinks during the removal.
    const NSLayoutConstraint::List own = view.constraints();
    view.removeConstraints(own);
}

namespace {

// The platform's default text of a floating-point number: 0.0, 8.0, 0.5.
std::string number(pf::CGFloat value) {
    return pf::text::shortestDouble(value);
}

void addFormat(pf::UIView& container, const std::string& format,
               const std::map<std::string, pf::NSLayoutItem>& views) {
    container.addConstraints(NSLayoutConstraint::constraints(format, 0, {}, views));
}

}  // namespace

void addFullScreenView(pf::UIView& container, const std::shared_ptr<pf::UIView>& subview,
                       const pf::EdgeInsets& inset) {
    container.addSubview(subview);
    const pf::Rect& b = container.bounds();
    // Bounds of 320 × 480 at the origin with 10 on each side give the frame {10, 10, 300, 460}.
    // This places the subview straight away, and the constraints below describe the same area for
    // later layout.
    subview->setFrame({b.origin.x + inset.left, b.origin.y + inset.top,
                       b.size.width - inset.left - inset.right, b.size.height - inset.top - inset.bottom});
    subview->setTranslatesAutoresizingMaskIntoConstraints(false);
    const std::map<std::string, pf::NSLayoutItem> views{{"subview", subview}};
    addFormat(container, "V:|-" + number(inset.top) + "-[subview]-" + number(inset.bottom) + "-|", views);
    addFormat(container, "H:|-" + number(inset.left) + "-[subview]-" + number(inset.right) + "-|", views);
}

void addViewCenter(pf::UIView& container, const std::shared_ptr<pf::UIView>& subview, pf::CGFloat leftMargin,
                   pf::CGFloat topMargin) {
    container.addSubview(subview);
    subview->setTranslatesAutoresizingMaskIntoConstraints(false);
    const std::map<std::string, pf::NSLayoutItem> views{{"subview", subview}};
    // A top margin of 8 gives "V:|-(>=8.0)-[subview]". At-least margins leave room for the
    // centring below, which an exact margin could contradict.
    addFormat(container, "V:|-(>=" + number(topMargin) + ")-[subview]", views);
    addFormat(container, "H:|-(>=" + number(leftMargin) + ")-[subview]", views);
    addCenterConstraint(*subview);
}

void addCenterConstraint(pf::UIView& view) {
    auto superview = view.superview();
    if (!superview) {
        return;
    }
    // The constraint takes a shared pointer, so the view must already be owned by one; otherwise
    // shared_from_this() throws.
    auto self = std::static_pointer_cast<pf::UIView>(view.shared_from_this());
    for (auto attribute : {NSLayoutAttribute::centerX, NSLayoutAttribute::centerY}) {
        superview->addConstraint(NSLayoutConstraint::make(superview, attribute, pf::NSLayoutRelation::equal,
                                                          self, attribute, 1.0, 0));
    }
}

std::vector<std::shared_ptr<pf::UIView>> allSubviews(const std::shared_ptr<pf::UIView>& view) {
    std::vector<std::shared_ptr<pf::UIView>> out;
    for (const auto& child : view->subviews()) {
        // A root with children A and B, where A holds C, gives C, A, B, root. Children therefore
        // come before their parent, and the result is never empty. The view passed in must not be
        // null.
        auto below = allSubviews(child);
        out.insert(out.end(), below.begin(), below.end());
    }
    out.push_back(view);
    return out;
}

}  // namespace nk
