/*
 * Gives a drawer container a closed start, a plain look and the theme's spring timing, and toggles
 * it on request. setupUI() has to run before the view loads, because viewDidLoad() applies the
 * initial position and would otherwise use the collapsed default of the field. Appearing and
 * disappearing leave the position alone and only ask for a new layout.
 */
#include "Merrow/chatscreen/OVCustomPulleyViewController.hpp"

#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/runtime/Error.hpp"

OVCustomPulleyViewController::OVCustomPulleyViewController(
    std::shared_ptr<pf::UIViewController> contentViewController,
    std::shared_ptr<pf::UIViewController> drawerViewController)
    : OVDrawerContainerController(std::move(contentViewController), std::move(drawerViewController)) {}

void OVCustomPulleyViewController::setupUI() {
    auto appearance = OVAppearanceManager::shared()->appearance;
    if (!appearance) {
        pf::fatal("OVCustomPulleyViewController::setupUI: no chat theme is installed");
    }
    initialDrawerPosition = OVDrawerPosition::closed;
    drawerBackgroundVisualEffectView = nullptr;
    drawerCornerRadius = 0;
    shadowOpacity = 0;
    // The three timing values are copied, so a theme installed later reaches the drawer only
    // through another setupUI().
    animationDuration = appearance->animationDuration;
    animationSpringDamping = appearance->animationSpringDamping;
    animationSpringInitialVelocity = appearance->animationSpringInitialVelocity;
    feedbackGenerator = std::make_shared<pf::UISelectionFeedbackGenerator>();
}

void OVCustomPulleyViewController::showHideTagPicker() {
    setDrawerPosition(drawerPosition() == OVDrawerPosition::closed ? OVDrawerPosition::partiallyRevealed
                                                                   : OVDrawerPosition::closed,
                      true);
}

void OVCustomPulleyViewController::setNeedsSupportedDrawerPositionsUpdate() {
    // Asking for the view only if it is loaded keeps this call from creating it; the layout itself
    // waits for the next layout pass.
    if (auto root = viewIfLoaded()) {
        root->setNeedsLayout();
    }
}

void OVCustomPulleyViewController::viewDidLoad() {
    OVDrawerContainerController::viewDidLoad();
    setDrawerPosition(initialDrawerPosition, false);
}

void OVCustomPulleyViewController::viewWillAppear(bool animated) {
    OVDrawerContainerController::viewWillAppear(animated);
    setNeedsSupportedDrawerPositionsUpdate();
}

void OVCustomPulleyViewController::viewWillDisappear(bool animated) {
    OVDrawerContainerController::viewWillDisappear(animated);
    setNeedsSupportedDrawerPositionsUpdate();
}
