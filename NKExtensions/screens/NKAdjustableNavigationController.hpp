// A navigation controller for screens that draw their own bar: its system bar is translucent
// with an empty background and shadow image, so only the bar items remain visible, and every
// controller pushed on it is wrapped in an NKAdjustableCustomNavBarContainerController, which
// draws a fake bar made by the factories below. The root given to the root initialiser is not
// wrapped (it does not go through the push).
//
// A subclass changes the look of the fake bar by overriding the three factories; a label
// factory that returns none leaves that label out. Back buttons carry no title (see the base
// class). Main thread.
#pragma once

#include <memory>

#include "NKExtensions/widgets/NKNoBackButtonTitleNavigationController.hpp"
#include "platform/geom/Geometry.hpp"
#include "platform/ui/controls/UILabel.hpp"

class NKAdjustableNavigationController : public NKNoBackButtonTitleNavigationController {
public:
    using NKNoBackButtonTitleNavigationController::NKNoBackButtonTitleNavigationController;

    // Light content, always.
    pf::UIStatusBarStyle preferredStatusBarStyle() const override {
        return pf::UIStatusBarStyle::lightContent;
    }
    void viewDidLoad() override;
    // Wraps `viewController` in a container that carries its hidesBottomBarWhenPushed, and
    // pushes the container. Pushing a container wraps it once more.
    void pushViewController(const std::shared_ptr<pf::UIViewController>& viewController,
                            bool animated) override;

    // The background of a fake bar: a navigation bar with that frame.
    virtual std::shared_ptr<pf::UIView> customNavigationBackgroundView(const pf::Rect& frame);
    // Black, bold system font of 15 points, centred; `frame` is not applied.
    virtual std::shared_ptr<pf::UILabel> customTitleLabel(const pf::Rect& frame);
    // Black, regular system font of 12 points, centred; `frame` is not applied.
    virtual std::shared_ptr<pf::UILabel> customSubTitleLabel(const pf::Rect& frame);
};
