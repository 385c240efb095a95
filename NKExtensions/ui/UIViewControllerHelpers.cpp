/*
 * Measures bars, embeds child screens, guards pushes and connects screens to notifications,
 * working through the controller's links to its parent, navigation and tab bar controllers. The
 * three bar heights feed boundsWithoutBars(), which in turn feeds frameWithoutBars(). The animated
 * addChildViewController() builds on the plain one, and push() takes its target from
 * nkNavigationController(). The shared state is the DefaultNotificationRegistrations object of the
 * current ServiceContext, so adding and removing a registration must run under the same context to
 * see the same entries.
 */
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "NKExtensions/ui/NKNavBarContainerQuery.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/ObservationToken.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/ui/controllers/UITabBarController.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIView.hpp"

namespace nk {

using pf::CGFloat;

namespace {

constexpr double kChildFadeDuration = 0.3;

constexpr const char* kModalBelowLine =
    "You are trying to present a controller below a modal controller ... The modal will be dismissed";
constexpr const char* kNotTopLine =
    "You are trying to push a controller not from the top controller .. This is strange... This will be "
    "ignored "
    "assumming this is an unwanted behavior";

// The registrations addDefaultNotification made, kept alive until the screen leaves the
// centre or goes away.
struct DefaultNotificationRegistrations {
    // The owner is weak so that an entry never keeps its screen alive; erasing the entry destroys
    // the token with it.
    struct Entry {
        std::weak_ptr<const void> owner;
        pf::ObservationToken token;
    };
    std::vector<Entry> entries;

    // Drops the entries of screens that no longer exist. Nothing calls this when a screen dies, so
    // such entries stay until the next add or remove.
    void prune() {
        entries.erase(
            std::remove_if(entries.begin(), entries.end(), [](const Entry& e) { return e.owner.expired(); }),
            entries.end());
    }
};

// Two weak pointers share an owner when neither orders before the other. This compares control
// blocks, so it still tells two expired owners apart, where comparing lock() results would find
// both null and equal.
bool sameOwner(const std::weak_ptr<const void>& a, const std::weak_ptr<const void>& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

}  // namespace

// --- bars ------------------------------------------------------------------------------------

CGFloat navBarHeight(const pf::UIViewController& controller) {
    auto navigation = controller.navigationController();
    if (!navigation) {
        return 0;
    }
    const auto& bar = navigation->navigationBar();
    // An opaque bar counts as 0, just like a hidden one.
    if (bar->isHidden() || !bar->isTranslucent()) {
        return 0;
    }
    // A visible translucent bar 44 high gives 44 + 20 = 64.
    return bar->bounds().size.height + kStatusBarAllowance;
}

CGFloat tabBarHeight(const pf::UIViewController& controller) {
    auto tabs = controller.tabBarController();
    if (!tabs) {
        return 0;
    }
    const auto& bar = tabs->tabBar();
    if (bar->isHidden() || !bar->isTranslucent()) {
        return 0;
    }
    return bar->bounds().size.height;
}

CGFloat toolBarHeight(const pf::UIViewController& controller) {
    auto navigation = controller.navigationController();
    if (!navigation) {
        return 0;
    }
    const auto& toolbar = navigation->toolbar();
    if (toolbar->isHidden() || !toolbar->isTranslucent()) {
        return 0;
    }
    return toolbar->bounds().size.height;
}

pf::Rect boundsWithoutBars(pf::UIViewController& controller) {
    pf::Rect rect = controller.view()->bounds();
    // For a view 667 high with a 44 navigation bar, a 49 tab bar and no toolbar: 667 − 64 − 49 =
    // 554. Origin and width stay as they were.
    rect.size.height -= navBarHeight(controller);
    rect.size.height -= tabBarHeight(controller);
    rect.size.height -= toolBarHeight(controller);
    return rect;
}

pf::Rect frameWithoutBars(pf::UIViewController& controller) {
    pf::Rect rect = boundsWithoutBars(controller);
    // The height already lacks the navigation bar's share, so only the origin moves: with y 0 and
    // a bar share of 64, the area starts at 64.
    rect.origin.y += navBarHeight(controller);
    return rect;
}

std::shared_ptr<pf::UIView> topView(pf::UIViewController& controller) {
    if (auto navigation = controller.navigationController()) {
        return navigation->view();
    }
    return controller.view();
}

// --- layout ----------------------------------------------------------------------------------

void addInnerContraintsToView(pf::UIViewController& controller,
                              const std::shared_ptr<pf::UIView>& innerView) {
    auto view = controller.view();
    // The keys must match the names inside the format strings below, since the formats find their
    // items through this map.
    const std::map<std::string, pf::NSLayoutItem> views{{"topLayoutGuide", controller.topLayoutGuide()},
                                                        {"bottomLayoutGuide", controller.bottomLayoutGuide()},
                                                        {"innerView", innerView}};
    auto horizontal = pf::NSLayoutConstraint::constraints("H:|-0-[innerView]-0-|", 0, {}, views);
    auto vertical = pf::NSLayoutConstraint::constraints(
        "V:[topLayoutGuide]-0-[innerView]-0-[bottomLayoutGuide]", 0, {}, views);
    view->addConstraints(horizontal);
    view->addConstraints(vertical);
}

// --- presentation ----------------------------------------------------------------------------

void presentController(pf::UIViewController& controller,
                       const std::shared_ptr<pf::UIViewController>& presented) {
    controller.present(presented, true);
}

void dismissController(pf::UIViewController& controller) {
    controller.dismiss(true);
}

pf::Selector dismissControllerSelector() {
    return pf::Selector("dismissController", [](pf::NSObject& target, pf::NSObject&) {
        // A selector can be sent to any NSObject, so the target's type is checked at run time; a
        // target that is not a view controller ends in a fatal error naming its class. The sender
        // is not used.
        auto* controller = dynamic_cast<pf::UIViewController*>(&target);
        if (controller == nullptr) {
            pf::fatal("unrecognized selector dismissController sent to " + target.className());
        }
        dismissController(*controller);
    });
}

// --- children --------------------------------------------------------------------------------

void addChildViewController(const std::shared_ptr<pf::UIViewController>& controller,
                            const std::shared_ptr<pf::UIViewController>& child,
                            const std::shared_ptr<pf::UIView>& containerView) {
    pf::precondition(controller && child && containerView,
                     "addChildViewController needs a child and a container");
    // The parent link is made before the child's view enters the container, and didMove() closes
    // the sequence once the view is in place and constrained.
    controller->addChild(child);
    auto childView = child->view();
    // The view has to be inside the container before the constraints are added, because a view can
    // only hold constraints between itself and its descendants.
    containerView->addSubview(childView);
    // Otherwise the constraints generated from the autoresizing mask would compete with the edge
    // constraints below.
    childView->setTranslatesAutoresizingMaskIntoConstraints(false);
    const std::map<std::string, pf::NSLayoutItem> views{{"childView", childView}};
    containerView->addConstraints(pf::NSLayoutConstraint::constraints("V:|[childView]|", 0, {}, views));
    containerView->addConstraints(pf::NSLayoutConstraint::constraints("H:|[childView]|", 0, {}, views));
    child->didMove(controller);
}

void addChildViewController(const std::shared_ptr<pf::UIViewController>& controller,
                            const std::shared_ptr<pf::UIViewController>& child,
                            const std::shared_ptr<pf::UIView>& containerView, bool animated,
                            std::function<void()> completion) {
    // The child is fully embedded before any fade, so containment does not depend on the
    // animation; didMove() has already been sent when the fade starts.
    addChildViewController(controller, child, containerView);
    if (!animated) {
        if (completion) {
            completion();
        }
        return;
    }
    auto childView = child->view();
    // Set outside the animation block so that it takes effect at once and gives the fade its
    // starting point.
    childView->setAlpha(0);
    pf::UIView::animate(
        kChildFadeDuration, [childView] { childView->setAlpha(1); },
        [completion = std::move(completion)](bool) {
            // An empty std::function throws when called, so a missing completion has to be tested
            // for. The flag passed by the animation is ignored.
            if (completion) {
                completion();
            }
        });
}

void removeChildViewController(const std::shared_ptr<pf::UIViewController>& childController, bool animated,
                               std::function<void()> completion) {
    pf::precondition(childController != nullptr, "removeChildViewController of no controller");
    // One closure serves both paths, so the steps and their order are the same with and without
    // animation. It holds the child strongly, which keeps the child alive until a fade has ended,
    // even if its parent lets go earlier.
    auto remove = [childController, completion = std::move(completion)] {
        // A view that was never loaded is not created just to be taken away.
        if (auto view = childController->viewIfLoaded()) {
            view->removeFromSuperview();
        }
        childController->removeFromParent();
        if (completion) {
            completion();
        }
    };
    if (!animated) {
        remove();
        return;
    }
    auto childView = childController->view();
    pf::UIView::animate(
        kChildFadeDuration, [childView] { childView->setAlpha(0); }, [remove](bool) { remove(); });
}

// --- navigation ------------------------------------------------------------------------------

std::shared_ptr<pf::UINavigationController> nkNavigationController(const pf::UIViewController& controller) {
    // A container parent without a navigation controller falls through to the screen's own one, as
    // does a parent of another kind.
    if (auto parent = controller.parent();
        parent && dynamic_cast<const NKNavBarContainerQuery*>(parent.get())) {
        if (auto navigation = parent->navigationController()) {
            return navigation;
        }
    }
    return controller.navigationController();
}

void push(pf::UIViewController& controller, const std::shared_ptr<pf::UIViewController>& pushed,
          bool animated) {
    // This comes before the test for the top controller, so the modal is dismissed even when the
    // push is then ignored.
    if (controller.presentedViewController()) {
        pf::trace(kModalBelowLine, pf::LogLevel::Warning);
        controller.presentedViewController()->dismiss(animated);
    }
    auto navigation = nkNavigationController(controller);
    // Compares object identity. A screen without a navigation controller fails here too and gets
    // the same console line as one that is not on top.
    if (navigation && navigation->topViewController().get() == &controller) {
        nkNavigationController(controller)->pushViewController(pushed, true);
        return;
    }
    pf::trace(kNotTopLine, pf::LogLevel::Warning);
}

// --- notifications ---------------------------------------------------------------------------

void addDefaultNotification(const std::shared_ptr<pf::UIViewController>& controller,
                            const pf::Selector& selector, const std::string& name) {
    pf::precondition(controller != nullptr, "addDefaultNotification for no controller");
    // The notification centre stores the closure below; a strong pointer in it would keep the
    // screen alive, and its entry would never expire.
    std::weak_ptr<pf::UIViewController> weakController = controller;
    auto token = pf::NotificationCenter::defaultCenter()->addObserver(
        std::weak_ptr<const void>(controller), name,
        [weakController, selector](const pf::Notification& notification) {
            // The lock keeps the screen alive while the selector runs; once the screen is gone,
            // the notification is dropped silently.
            if (auto target = weakController.lock()) {
                // The message lives on the stack and refers to the notification without copying
                // it, so a selector must not keep its sender beyond the call.
                NotificationMessage message(notification);
                selector.perform(*target, message);
            }
        });
    auto registrations = pf::ServiceContext::current().get<DefaultNotificationRegistrations>();
    registrations->prune();
    // Duplicates are not looked for: adding the same screen and name twice stores two entries.
    registrations->entries.push_back({std::weak_ptr<const void>(controller), std::move(token)});
}

void removeDefautNotificationObserver(const std::shared_ptr<pf::UIViewController>& controller) {
    pf::precondition(controller != nullptr, "removeDefautNotificationObserver for no controller");
    const std::weak_ptr<const void> owner(controller);
    // The centre is cleared by owner, which also reaches registrations that have no entry here;
    // the screen's own entries are erased afterwards.
    pf::NotificationCenter::defaultCenter()->removeObserver(owner);
    auto registrations = pf::ServiceContext::current().get<DefaultNotificationRegistrations>();
    auto& entries = registrations->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&owner](const DefaultNotificationRegistrations::Entry& e) {
                                     return sameOwner(e.owner, owner);
                                 }),
                  entries.end());
    // The screen's entries are already gone; this clears those left by other screens that have
    // died.
    registrations->prune();
}

}  // namespace nk
