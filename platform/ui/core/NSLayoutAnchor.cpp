/*
 * Turns anchors, each a view or guide paired with one attribute, into constraints, and implements
 * a guide's frame and anchor getters. The constraint methods all end in NSLayoutConstraint::make
 * and differ only in relation, multiplier and second item. Items refer weakly to their target, so
 * holding an anchor does not keep a guide alive.
 */
#include "platform/ui/core/NSLayoutAnchor.hpp"

#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UILayoutGuide.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

bool NSLayoutItem::is(const UIView* view) const {
    // An expired item locks to null, so without the null test below is(nullptr) would match an
    // item whose view is gone.
    auto v = m_view.lock();
    return view != nullptr && v.get() == view;
}

bool NSLayoutItem::is(const UILayoutGuide* guide) const {
    auto g = m_guide.lock();
    return guide != nullptr && g.get() == guide;
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraint(const NSLayoutAnchor& other,
                                                               CGFloat constant) const {
    return NSLayoutConstraint::make(m_item, m_attribute, NSLayoutRelation::equal, other.m_item,
                                    other.m_attribute, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintGreaterThanOrEqualTo(
    const NSLayoutAnchor& other, CGFloat constant) const {
    return NSLayoutConstraint::make(m_item, m_attribute, NSLayoutRelation::greaterThanOrEqual, other.m_item,
                                    other.m_attribute, 1, constant);
}

// The constant is added to the other side, so keeping 8 points inside a trailing edge takes -8:
// with the edge at 320, this stays at or below 312.
std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintLessThanOrEqualTo(const NSLayoutAnchor& other,
                                                                                CGFloat constant) const {
    return NSLayoutConstraint::make(m_item, m_attribute, NSLayoutRelation::lessThanOrEqual, other.m_item,
                                    other.m_attribute, 1, constant);
}

// The multiplier applies before the constant: 0.5 and 8 against a width of 100 give 58.
std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraint(const NSLayoutAnchor& other,
                                                               CGFloat multiplier, CGFloat constant) const {
    return NSLayoutConstraint::make(m_item, m_attribute, NSLayoutRelation::equal, other.m_item,
                                    other.m_attribute, multiplier, constant);
}

// With no second item, installationView() picks the first item's own view to hold the constraint.
std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraint(CGFloat equalToConstant) const {
    return NSLayoutConstraint::make(m_item, m_attribute, NSLayoutRelation::equal, nullptr,
                                    NSLayoutAttribute::notAnAttribute, 1, equalToConstant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintGreaterThanOrEqualToConstant(
    CGFloat constant) const {
    return NSLayoutConstraint::make(m_item, m_attribute, NSLayoutRelation::greaterThanOrEqual, nullptr,
                                    NSLayoutAttribute::notAnAttribute, 1, constant);
}

std::shared_ptr<NSLayoutConstraint> NSLayoutAnchor::constraintLessThanOrEqualToConstant(
    CGFloat constant) const {
    return NSLayoutConstraint::make(m_item, m_attribute, NSLayoutRelation::lessThanOrEqual, nullptr,
                                    NSLayoutAttribute::notAnAttribute, 1, constant);
}

void UILayoutGuide::setLayoutFrame(const Rect& frame) {
    // The frame is stored even when the owning view is gone; a living owner is marked on every
    // call, including one with an equal frame.
    m_layoutFrame = frame;
    if (auto owner = m_owningView.lock()) {
        owner->setNeedsLayout();
    }
}

// Uses shared_from_this(), so the guide must already be owned by a shared_ptr; the same holds for
// the getters below.
NSLayoutAnchor UILayoutGuide::topAnchor() {
    return {shared_from_this(), NSLayoutAttribute::top};
}
NSLayoutAnchor UILayoutGuide::bottomAnchor() {
    return {shared_from_this(), NSLayoutAttribute::bottom};
}
NSLayoutAnchor UILayoutGuide::leadingAnchor() {
    return {shared_from_this(), NSLayoutAttribute::leading};
}
NSLayoutAnchor UILayoutGuide::trailingAnchor() {
    return {shared_from_this(), NSLayoutAttribute::trailing};
}
NSLayoutAnchor UILayoutGuide::heightAnchor() {
    return {shared_from_this(), NSLayoutAttribute::height};
}
NSLayoutAnchor UILayoutGuide::widthAnchor() {
    return {shared_from_this(), NSLayoutAttribute::width};
}

}  // namespace pf
