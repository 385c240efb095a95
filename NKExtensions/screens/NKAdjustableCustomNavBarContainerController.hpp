// The container of the fake-bar navigation: it embeds one screen (`embeddedController`) in a
// content view that fills its view below the fake bar (or under it, for table and collection
// screens), lays the "Gradient_Down" image over the top, and above it the fake bar made by its
// NKAdjustableNavigationController, with the title and subtitle labels stacked inside.
//
// Everything is built once, in viewDidLoad; the heights are not recomputed later. The texts
// of the labels are set by the code that shows the container. Preconditions (programming
// errors when broken): `embeddedController` is set before the view loads, the view loads
// while the container is on the stack of an NKAdjustableNavigationController, and the
// application delegate has a window. Owns the embedded screen (as its child) and the bar's
// views. Main thread.
#pragma once

#include <memory>

#include "NKExtensions/ui/NKNavBarContainerQuery.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIStackView.hpp"

class NKAdjustableCustomNavBarContainerController : public pf::UIViewController,
                                                    public nk::NKNavBarContainerQuery {
public:
    static constexpr pf::CGFloat kBarHeight = 44.0;
    static constexpr pf::CGFloat kLegacyFakeBarHeight = 64.0;

    NKAdjustableCustomNavBarContainerController() = default;
    NKAdjustableCustomNavBarContainerController(std::optional<std::string> nibName,
                                                std::shared_ptr<pf::Bundle> bundle)
        : pf::UIViewController(std::move(nibName), std::move(bundle)) {}

    std::shared_ptr<pf::UIViewController> embeddedController;
    std::shared_ptr<pf::UIView> fakeNavBar;
    std::shared_ptr<pf::UILabel> titleLabel;
    std::shared_ptr<pf::UILabel> subtitleLabel;
    // None when both label factories gave none.
    std::shared_ptr<pf::UIStackView> labelContainer;

    // A new container holding `embedded`, typed as a plain controller.
    static std::shared_ptr<pf::UIViewController> controller(
        const std::shared_ptr<pf::UIViewController>& embedded);

    // Whether `controller` runs full screen under the fake bar: true only for a stretchy-header
    // table screen (NKAdjustableTableViewController) that supports full-screen navigation.
    virtual bool supportFullScreen(const std::shared_ptr<pf::UIViewController>& controller) const;
    // The fake bar's height: the delegate window's top safe-area inset + 44 on systems 11 and
    // later when that inset is positive, else 64.
    virtual pf::CGFloat getFakeNavBar() const;
    virtual void initGradient();
    virtual void initFakeBar();

    void viewDidLoad() override;
};
