// Helpers on view controllers that the framework's screens share: the heights of the bars
// around a screen and the area they leave, pinning a view between the layout guides, present
// and dismiss shortcuts, embedding and removing child controllers, the guarded push, and
// registering a screen for notifications of the default centre. Free functions in `nk`
// standing for members added to UIViewController; they keep no state of their own beyond
// the notification registrations they hold for the screen. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/NSObject.hpp"
#include "platform/runtime/Notification.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UIViewController.hpp"
#include "platform/ui/core/Selector.hpp"

namespace nk {

// The status bar's allowance added to a translucent navigation bar.
inline constexpr pf::CGFloat kStatusBarAllowance = 20.0;

// The navigation bar's height + 20 when the screen has a navigation controller whose bar is
// visible and translucent; else 0.
pf::CGFloat navBarHeight(const pf::UIViewController& controller);
// The tab bar's height when the screen has a tab bar controller whose bar is visible and
// translucent; else 0.
pf::CGFloat tabBarHeight(const pf::UIViewController& controller);
// The toolbar's height when the screen's navigation controller shows a translucent toolbar;
// else 0.
pf::CGFloat toolBarHeight(const pf::UIViewController& controller);
// The view's bounds, less the three heights.
pf::Rect boundsWithoutBars(pf::UIViewController& controller);
// The same rectangle moved down by the navigation bar's height.
pf::Rect frameWithoutBars(pf::UIViewController& controller);
// The navigation controller's view, else the screen's own view.
std::shared_ptr<pf::UIView> topView(pf::UIViewController& controller);

// Pins `innerView` with "H:|-0-[innerView]-0-|" and
// "V:[topLayoutGuide]-0-[innerView]-0-[bottomLayoutGuide]" on the screen's view. The caller has
// added the view to the screen's view and switched its autoresizing-mask translation off.
void addInnerContraintsToView(pf::UIViewController& controller, const std::shared_ptr<pf::UIView>& innerView);

// Presents `presented` from the screen, animated, without completion.
void presentController(pf::UIViewController& controller,
                       const std::shared_ptr<pf::UIViewController>& presented);
// The platform's dismissal on the screen, animated, without completion.
void dismissController(pf::UIViewController& controller);
// dismissController as an action that bar buttons and controls can send to a screen.
pf::Selector dismissControllerSelector();

// Makes `child` a child of the screen whose view fills `containerView` ("V:|[childView]|" then
// "H:|[childView]|" on the container), then tells the child it moved to the screen.
void addChildViewController(const std::shared_ptr<pf::UIViewController>& controller,
                            const std::shared_ptr<pf::UIViewController>& child,
                            const std::shared_ptr<pf::UIView>& containerView);
// The same; when animated the child's view starts at alpha 0 and fades to 1 over 0.3 s, and
// `completion` runs when that animation ends; otherwise `completion` runs before returning.
void addChildViewController(const std::shared_ptr<pf::UIViewController>& controller,
                            const std::shared_ptr<pf::UIViewController>& child,
                            const std::shared_ptr<pf::UIView>& containerView, bool animated,
                            std::function<void()> completion);
// Takes the child's view out of its superview and the child out of whatever parent it has,
// then runs `completion`; when animated, after fading the view to alpha 0 over 0.3 s (the
// alpha is not restored). Nothing else is sent to the child.
void removeChildViewController(const std::shared_ptr<pf::UIViewController>& childController,
                               bool animated = false, std::function<void()> completion = nullptr);

// The navigation controller the screen pushes on: its parent's when the parent is a nav-bar
// container that has one, else its own; none when neither exists.
std::shared_ptr<pf::UINavigationController> nkNavigationController(const pf::UIViewController& controller);

// Pushes `pushed` when the screen is the top controller of nkNavigationController(), always
// animated. A modal presented by the screen is dismissed first (animated as `animated` says),
// with a console line; a screen that is not on top only gets a console line.
void push(pf::UIViewController& controller, const std::shared_ptr<pf::UIViewController>& pushed,
          bool animated = true);

// What a screen's notification selector receives as sender: the notification posted.
class NotificationMessage : public pf::NSObject {
public:
    explicit NotificationMessage(const pf::Notification& notification) : notification(notification) {}
    const pf::Notification& notification;
};

// Registers the screen in the default notification centre for `name` from any sender: each
// such notification performs `selector` on the screen, with a NotificationMessage as sender.
// The registration ends with removeDefautNotificationObserver or when the screen goes away.
void addDefaultNotification(const std::shared_ptr<pf::UIViewController>& controller,
                            const pf::Selector& selector, const std::string& name);
// Removes every registration of the screen from the default notification centre, also those
// made by other means.
void removeDefautNotificationObserver(const std::shared_ptr<pf::UIViewController>& controller);

}  // namespace nk
