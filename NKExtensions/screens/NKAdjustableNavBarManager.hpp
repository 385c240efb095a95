// Applies the scroll progress of a stretchy-header table to the fake bar of the container that
// holds it: fades the bar in (setTransparentNavBarForProgress) and slides the title and subtitle
// into it (setTransformText). Progress is applied only while the screen is visible, between
// its will-appear and will-disappear, which the table controller reports.
//
// The table controller owns its manager; the manager holds the container weakly and keeps no
// reference to the table controller. A table that is not directly inside a container gets a
// manager that changes nothing. Main thread; the first will-appear passes through the global
// queue only to reach a later main-loop turn.
#pragma once

#include <memory>

#include "NKExtensions/screens/NKAdjustableCustomNavBarContainerController.hpp"
#include "platform/geom/Geometry.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/ui/core/UIScrollView.hpp"

class NKAdjustableNavBarManager : public pf::NSObject,
                                  public std::enable_shared_from_this<NKAdjustableNavBarManager> {
public:
    // The content inset given to the scrolling view when the screen loads.
    static constexpr pf::CGFloat kContentInsetTop = -64.0;
    // The rectangle scrolled into view on the first appearance.
    static constexpr pf::Rect kFirstAppearanceRect{0, 0, 320.0, 50.0};

    NKAdjustableNavBarManager() = default;
    // Takes the controller's parent as `insideController` when it is a fake-bar container.
    explicit NKAdjustableNavBarManager(const pf::UIViewController& controller);
    virtual ~NKAdjustableNavBarManager() = default;

    std::weak_ptr<NKAdjustableCustomNavBarContainerController> insideController;
    bool isVisible = false;
    bool isFirstLoad = true;

    // The container's embedded screen's view when it scrolls; none without a container.
    virtual std::shared_ptr<pf::UIScrollView> scrollingView();
    virtual void viewDidLoad();
    virtual void viewWillAppear();
    // The fake bar's alpha becomes `progress` (unclamped).
    virtual void setTransparentNavBarForProgress(pf::CGFloat progress);
    // The label stack sits one stack height × (1 − progress) below its place.
    virtual void setTransformText(pf::CGFloat progress);
    virtual void viewWillDissappear();
};
