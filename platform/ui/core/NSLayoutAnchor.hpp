// One attribute of a view or layout guide, from which constraints are made
// (`a.topAnchor().constraint(equalTo: b.topAnchor(), 8)`). The constraints made here are not
// active until activated. Plain value; main thread.
#pragma once

#include <memory>

#include "platform/geom/Geometry.hpp"
#include "platform/geom/UIEnums.hpp"
#include "platform/ui/core/NSLayoutItem.hpp"

namespace pf {

class NSLayoutConstraint;

class NSLayoutAnchor {
public:
    NSLayoutAnchor(NSLayoutItem item, NSLayoutAttribute attribute)
        : m_item(std::move(item)), m_attribute(attribute) {}

    const NSLayoutItem& item() const { return m_item; }
    NSLayoutAttribute attribute() const { return m_attribute; }

    // this = other + constant (and the inequalities).
    std::shared_ptr<NSLayoutConstraint> constraint(const NSLayoutAnchor& equalTo, CGFloat constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualTo(const NSLayoutAnchor& other,
                                                                       CGFloat constant = 0) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualTo(const NSLayoutAnchor& other,
                                                                    CGFloat constant = 0) const;
    // this = multiplier × other + constant (dimensions).
    std::shared_ptr<NSLayoutConstraint> constraint(const NSLayoutAnchor& equalTo, CGFloat multiplier,
                                                   CGFloat constant) const;
    // A constant width or height.
    std::shared_ptr<NSLayoutConstraint> constraint(CGFloat equalToConstant) const;
    std::shared_ptr<NSLayoutConstraint> constraintGreaterThanOrEqualToConstant(CGFloat constant) const;
    std::shared_ptr<NSLayoutConstraint> constraintLessThanOrEqualToConstant(CGFloat constant) const;

private:
    NSLayoutItem m_item;
    NSLayoutAttribute m_attribute;
};

}  // namespace pf
