// The drawer container of the conversation screen: the bubble list as main content and, in the
// drawer, the drawer input of the moment (an empty plain screen at first).
//
// setupUI() gives the drawer the screen's look: it starts closed, has no background effect,
// no corner radius and no shadow, moves with the chat theme's animation timing and has a
// selection feedback generator. The timing is the drawer container's spring; the container
// has no effect view, corners or shadow to set, so these settings are kept here; the initial
// position is applied when the container's view loads. Appearing and disappearing lay the
// drawer out again from the positions its content supports at that moment.
//
// Owned by the conversation screen, which embeds it as its child. Main thread.
#pragma once

#include <memory>

#include "Merrow/pickers/OVDrawerContainerController.hpp"
#include "platform/media/UISelectionFeedbackGenerator.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"

class OVCustomPulleyViewController : public OVDrawerContainerController {
public:
    OVCustomPulleyViewController(std::shared_ptr<pf::UIViewController> contentViewController,
                                 std::shared_ptr<pf::UIViewController> drawerViewController);

    // ---- the drawer's look and timing, as setupUI() sets them ----
    OVDrawerPosition initialDrawerPosition = OVDrawerPosition::collapsed;
    std::shared_ptr<pf::UIVisualEffectView> drawerBackgroundVisualEffectView;
    pf::CGFloat drawerCornerRadius = 13;
    float shadowOpacity = 0.1f;
    std::shared_ptr<pf::UISelectionFeedbackGenerator> feedbackGenerator;

    // Closed at first, no effect view, square corners, no shadow, the installed chat theme's
    // timing (read now; a missing theme is a programming error), a new feedback generator.
    virtual void setupUI();
    // Partially revealed when the drawer is closed, closed otherwise; animated.
    virtual void showHideTagPicker();
    // Lays the drawer out again at its position with the heights its content gives now.
    void setNeedsSupportedDrawerPositionsUpdate();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
};
