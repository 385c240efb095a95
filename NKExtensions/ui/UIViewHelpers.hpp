// Helpers on views that the framework's screens, cells, inputs and alerts share: finding a
// view's layout constraint by attribute, embedding a subview full size or centred with
// constraints, removing a view's constraints, listing a view tree, two appear animations and
// a tilt parallax. Free functions in `nk` standing for members added to UIView; no state.
// Main thread.
#pragma once

#include <memory>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIView.hpp"

namespace nk {

// The last constraint for `attribute` found by the look-up rules: top and leading search the
// superview's constraints for one whose first item is the view; bottom and trailing for one
// whose second item is the view; width and height search the view's own constraints for a
// constant size (no second attribute); any other attribute the superview's constraints for
// one without a second attribute. None without a superview.
std::shared_ptr<pf::NSLayoutConstraint> getConstraintForLayoutAttribute(const pf::UIView& view,
                                                                        pf::NSLayoutAttribute attribute);
std::shared_ptr<pf::NSLayoutConstraint> getTopConstraint(const pf::UIView& view);
std::shared_ptr<pf::NSLayoutConstraint> getBottomConstraint(const pf::UIView& view);
std::shared_ptr<pf::NSLayoutConstraint> getLeadingConstraint(const pf::UIView& view);
std::shared_ptr<pf::NSLayoutConstraint> getTrailingConstraint(const pf::UIView& view);
std::shared_ptr<pf::NSLayoutConstraint> getWidthConstraint(const pf::UIView& view);
std::shared_ptr<pf::NSLayoutConstraint> getHeightConstraint(const pf::UIView& view);

// Two interpolating motion effects: "center.y" along the vertical tilt from −vertical to
// +vertical, then "center.x" along the horizontal tilt from −horizontal to +horizontal.
void addParallaxEffect(pf::UIView& view, pf::CGFloat vertical, pf::CGFloat horizontal);

// Start at scale 0.5 and alpha 0, then animate to alpha 1 and the identity transform.
void animateZoomIn(pf::UIView& view, double duration, double delay);
// Start at scale 0.1 and alpha 0, then spring (damping 0.5, velocity 0.8, user interaction
// allowed) to alpha 1 and the identity transform.
void animateSpring(pf::UIView& view, double duration, double delay);

// Removes the superview's constraints that name the view (as first or second item), then all
// of the view's own constraints. Does nothing without a superview.
void removeConstraintsAllMySuperviewConstraint(pf::UIView& view);

// Adds `subview` to `container`, places it over the container's bounds less `inset`, and pins
// it to the four edges with the visual formats "V:|-top-[subview]-bottom-|" and then
// "H:|-left-[subview]-right-|" (numbers written like 8.0).
void addFullScreenView(pf::UIView& container, const std::shared_ptr<pf::UIView>& subview,
                       const pf::EdgeInsets& inset = {});
// Adds `subview` to `container` with at-least margins on its top and left
// ("V:|-(>=top)-[subview]", "H:|-(>=left)-[subview]") and centres it.
void addViewCenter(pf::UIView& container, const std::shared_ptr<pf::UIView>& subview,
                   pf::CGFloat leftMargin = 0, pf::CGFloat topMargin = 0);
// Adds to the superview superview.centerX = view.centerX, then the same for centerY. Does
// nothing without a superview.
void addCenterConstraint(pf::UIView& view);

// The view's tree in post-order: each subview's tree in order, then the view itself.
std::vector<std::shared_ptr<pf::UIView>> allSubviews(const std::shared_ptr<pf::UIView>& view);

}  // namespace nk
