// A parallax and stretch effect for an image view inside a cell, driven by a position that the
// owner reports while scrolling: a positive position moves the view's top edge down and shrinks
// the view by as much, keeping its bottom edge fixed, down to a height of 200 points; a
// negative position raises the top edge and makes the view taller.
//
// It changes the constants of the view's top constraint and constant height constraint. The
// two constants found at the first adjusted call are kept in `initialConstraintValues` and
// every new pair is computed from them; setting it to none makes the next adjusted call capture
// them again. The view and its constraints are looked up anew on every call; nothing is kept
// between calls but the position and the captured constants. The delegate is weak. Main thread.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/core/UIView.hpp"

// What the owner of an NKAdjustableCellManager supplies: the view to adjust, if any.
class NKAdjustableCellManagerProtocol {
public:
    virtual ~NKAdjustableCellManagerProtocol() = default;
    virtual std::shared_ptr<pf::UIView> adjustableImageView() = 0;
};

class NKAdjustableCellManager : public pf::NSObject {
public:
    static constexpr const char* kTopImageConstraint = "topImageConstraint";
    static constexpr const char* kHeightImageConstraint = "heightImageConstraint";
    static constexpr pf::CGFloat kMinimumHeight = 200.0;

    NKAdjustableCellManager() = default;
    explicit NKAdjustableCellManager(const std::shared_ptr<NKAdjustableCellManagerProtocol>& delegate)
        : delegate(delegate) {}
    virtual ~NKAdjustableCellManager() = default;

    // Under "topImageConstraint" and "heightImageConstraint".
    std::optional<std::map<std::string, pf::CGFloat>> initialConstraintValues;
    pf::CGFloat currentPosition = 0.0;
    bool constraintAdjustment = true;
    std::weak_ptr<NKAdjustableCellManagerProtocol> delegate;

    // Turning the adjustment on applies the last position reported at once; turning it off
    // leaves the constraints as they are.
    virtual void enableConstraintAdjustement(bool enabled);
    // Records `position` and, while the adjustment is on, sets the constraints for it. Without
    // a delegate, a view or either constraint nothing else happens.
    virtual void didScrollToPosition(pf::CGFloat position);
};
