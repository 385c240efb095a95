/*
 * Turns a reported scroll position into the constants of two layout constraints. The position is
 * stored first, then the owner, its view and both constraints are looked up, and a missing one
 * ends the call early. Switching the adjustment on runs the same path with the stored position.
 */
#include "NKExtensions/screens/NKAdjustableCellManager.hpp"

#include "NKExtensions/ui/UIViewHelpers.hpp"

void NKAdjustableCellManager::enableConstraintAdjustement(bool enabled) {
    constraintAdjustment = enabled;
    if (enabled) {
        didScrollToPosition(currentPosition);
    }
}

void NKAdjustableCellManager::didScrollToPosition(pf::CGFloat position) {
    // Stored even while the adjustment is off, so that enableConstraintAdjustement can catch up
    // with it.
    currentPosition = position;
    if (!constraintAdjustment) {
        return;
    }
    auto owner = delegate.lock();
    if (!owner) {
        return;
    }
    auto view = owner->adjustableImageView();
    if (!view) {
        return;
    }
    auto top = nk::getTopConstraint(*view);
    auto height = nk::getHeightConstraint(*view);
    if (!top || !height) {
        return;
    }
    // Captured once only: reading the constants again after they were changed would add each
    // offset to the last.
    if (!initialConstraintValues) {
        initialConstraintValues = std::map<std::string, pf::CGFloat>{
            {kTopImageConstraint, top->constant()}, {kHeightImageConstraint, height->constant()}};
    }
    const auto topValue = initialConstraintValues->find(kTopImageConstraint);
    const auto heightValue = initialConstraintValues->find(kHeightImageConstraint);
    if (topValue == initialConstraintValues->end() || heightValue == initialConstraintValues->end()) {
        // Values set by the owner without the two constants: nothing to compute from.
        return;
    }
    const pf::CGFloat t0 = topValue->second;
    const pf::CGFloat h0 = heightValue->second;
    // With t0 = 0 and h0 = 300, position 40 gives top 40 and height 260, and position -50 gives
    // -50 and 350. Position 150 would leave 150, so the other branch holds top 100 and height 200.
    // The bottom edge stays at 300 in all three.
    if (h0 - position >= kMinimumHeight) {
        top->setConstant(t0 + position);
        height->setConstant(h0 - position);
    } else {
        top->setConstant(t0 + h0 - kMinimumHeight);
        height->setConstant(kMinimumHeight);
    }
}
