// A screen: it owns one root view, made lazily, and manages what happens to it: appearance
// callbacks, child controllers, modal presentation, segues, layout guides and status-bar
// preferences.
//
// View. `view()` loads the view on first access: `loadView` (the nib's view when the
// controller was made with a nib name, else a plain view of the screen's size), the
// storyboard's embed segues, then `viewDidLoad` once. Whatever made it (loadView, a nib, a
// storyboard scene, a container), the root view reports each of its layout passes as
// viewWillLayoutSubviews (after which the layout guides follow the bars) and
// viewDidLayoutSubviews.
//
// Appearance. Each controller walks disappeared → appearing → appeared → disappearing →
// disappeared; viewWillAppear/viewWillDisappear start a step and viewDidAppear/
// viewDidDisappear end it. Containers forward the steps to the children whose views sit
// inside their own view. A window installs its root controller's view and makes it appear.
//
// Presentation. `present` and `dismiss` change the state at once (presentedViewController,
// presentingViewController, isBeingDismissed) and call the will-callbacks synchronously; the
// did-callbacks and the completion run on the main loop when the transition ends: on a later
// turn without animation, after the recorded animation (0.3 s) with it, or when a custom
// animator completes its context. Presenting from a child presents from its outermost parent
// (or, for the current-context styles, from the nearest ancestor that defines the context).
// A controller asked to present while that presenter already presents one is not presented,
// and a warning says so; an alert is the exception, so that no alert is lost: it waits while
// an alert is on top of what the presenter presents (or while the presenter is itself an alert
// that shows), in the order asked, and is presented when that alert goes, from the root of its
// window (over whatever is on top then), and it comes over a screen that covers the presenter.
// Dismissing a controller takes what it presents with it, except a message showing over them
// that nobody has answered (an alert with a single button and no text field): it stays shown,
// now presented by the dismissed controller's presenter (over what that presents), and the
// messages waiting for it still wait, also when the screen that asked for them has gone. An
// alert asking a question (several buttons or a text field) and an action sheet are about the
// screen they were asked for: the controller whose present() was called (a screen inside a
// container, not the container that presents for it), or, when that is an alert, the screen
// under it. They go with that screen: shown, they are dismissed with it, and when it leaves its
// container (a navigation pop); waiting, they are dropped when it is dismissed (it or a
// container it is in), leaves its container or is destroyed, and never show (their handlers and
// completion never run).
//
// Focus. A screen that goes from the window's sight (something pushed or presented over it
// covers it) remembers the responder in its view that had the keys then (also one an alert
// showing over it holds them for). Shown again, once it has appeared, it gives the keys back to
// that responder when nothing else holds them, so the typing goes on where it was, whatever
// came over it meanwhile. A presentation that leaves its presenter in sight (a sheet, a
// popover) gives the keys back as it goes to the responder that had them when it came, when
// nothing else holds them then.
//
// Ownership: a controller owns its view, its children and the controller it presents; its
// parent and its presenter are weak, and so are the transitioning delegate and the delegates
// of the objects it owns. Controllers are made with std::make_shared. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/geom/Geometry.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/ui/controllers/ControllerEnums.hpp"
#include "platform/ui/core/UILayoutGuide.hpp"
#include "platform/ui/core/UIResponder.hpp"
#include "platform/ui/core/UIView.hpp"

namespace pf {

class UINavigationController;
class UINavigationItem;
class UIBarButtonItem;
class UITabBarController;
class UIStoryboard;
class UIStoryboardSegue;
struct UIStoryboardPrototype;
class UIAlertController;
class UIPopoverPresentationController;
class UIViewControllerTransitioningDelegate;
class UIViewControllerTransitionCoordinator;
class UIViewControllerContextTransitioning;

class UIViewController : public UIResponder {
public:
    enum class AppearanceState { disappeared, appearing, appeared, disappearing };

    UIViewController();
    // init(nibName:bundle:): the view comes from the nib `nibName` of `bundle` (the main bundle
    // when null). A nib that the bundle does not hold is a programming error when the view loads.
    UIViewController(std::optional<std::string> nibName, std::shared_ptr<Bundle> bundle);
    ~UIViewController() override;

    template <class T = UIViewController, class... Args>
    static std::shared_ptr<T> make(Args&&... args) {
        return std::make_shared<T>(std::forward<Args>(args)...);
    }

    // --- view ---
    // The root view, loaded on first access.
    std::shared_ptr<UIView> view();
    // Replaces the root view (none unloads it; viewDidLoad runs again on the next access).
    void setView(std::shared_ptr<UIView> view);
    std::shared_ptr<UIView> viewIfLoaded() const { return m_view; }
    bool isViewLoaded() const { return m_view != nullptr; }
    void loadViewIfNeeded();
    const std::optional<std::string>& nibName() const { return m_nibName; }
    const std::shared_ptr<Bundle>& nibBundle() const { return m_nibBundle; }

    // A controller's nib: builds the root view with the owner's outlets connected. Registered
    // in the resource registry (kind "nib") under its bundle and name; the loader calls the
    // view's awakeFromNib afterwards. A nib registered with UINib (the lists' form) serves as
    // well: its first top-level view, made with the controller as owner, becomes the view.
    using ControllerNib = std::function<std::shared_ptr<UIView>(UIViewController& owner)>;
    static void registerNib(const std::string& bundleName, const std::string& name, ControllerNib nib);

    // Makes the root view; overrides set it with setView and do not call the base.
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void awakeFromNib() {}

    // --- appearance ---
    virtual void viewWillAppear(bool animated);
    virtual void viewDidAppear(bool animated);
    virtual void viewWillDisappear(bool animated);
    virtual void viewDidDisappear(bool animated);
    virtual void viewWillLayoutSubviews() {}
    virtual void viewDidLayoutSubviews() {}
    // The view is about to take `size`; the default forwards to the children. Animations
    // added to the coordinator run with the transition.
    virtual void viewWillTransition(
        Size size, const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator);

    AppearanceState appearanceState() const { return m_appearance; }
    // Whether the children's appearance follows their views into and out of the window while
    // this controller is shown (true). Containers that run their children's appearance
    // themselves (navigation, tab bar, page view) answer false.
    virtual bool shouldAutomaticallyForwardAppearanceMethods() const { return true; }
    // Starts an appearance step (will-callback) or ends the running one (did-callback), here
    // and in the children whose views are inside this view. A step that would not change the
    // state is ignored.
    void beginAppearanceTransition(bool isAppearing, bool animated);
    void endAppearanceTransition();

    // --- identity and navigation ---
    const std::optional<std::string>& title() const { return m_title; }
    // Also the navigation item's title.
    virtual void setTitle(std::optional<std::string> title);
    // Made on first use.
    std::shared_ptr<UINavigationItem> navigationItem();
    // The items the navigation controller's toolbar shows while this controller is on top.
    const std::vector<std::shared_ptr<UIBarButtonItem>>& toolbarItems() const { return m_toolbarItems; }
    void setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated = false);
    // The nearest ancestor that is a navigation controller (tab bar controller).
    std::shared_ptr<UINavigationController> navigationController() const;
    std::shared_ptr<UITabBarController> tabBarController() const;
    const std::shared_ptr<UIStoryboard>& storyboard() const { return m_storyboard; }

    // --- containment ---
    std::shared_ptr<UIViewController> parent() const;
    const std::vector<std::shared_ptr<UIViewController>>& children() const { return m_children; }
    // Calls child->willMove(this) first; a child of another parent leaves it. The caller adds
    // the child's view and then calls child->didMove(this).
    void addChild(const std::shared_ptr<UIViewController>& child);
    // Leaves the parent, then calls didMove(nullptr); the caller calls willMove(nullptr) first.
    void removeFromParent();
    virtual void willMove(const std::shared_ptr<UIViewController>& parent);
    virtual void didMove(const std::shared_ptr<UIViewController>& parent);
    // True while the controller is being added to (removed from) a container, for example
    // during a navigation push (pop).
    bool isMovingToParent() const { return m_movingToParent; }
    bool isMovingFromParent() const { return m_movingFromParent; }

    // --- presentation ---
    void present(const std::shared_ptr<UIViewController>& controller, bool animated,
                 std::function<void()> completion = nullptr);
    // Dismisses the controller this one presents (and what that presents); without one, the
    // presented controller this one belongs to.
    void dismiss(bool animated, std::function<void()> completion = nullptr);
    // This controller's presented controller, else the one of its nearest parent that has one.
    std::shared_ptr<UIViewController> presentedViewController() const;
    // The controller that presents this one or the nearest parent that is presented.
    std::shared_ptr<UIViewController> presentingViewController() const;
    bool isBeingPresented() const { return m_beingPresented; }
    bool isBeingDismissed() const { return m_beingDismissed; }
    // The alerts this controller presented, in order (kept for tests and callers that look
    // back at them).
    const std::vector<std::shared_ptr<UIAlertController>>& presentedAlerts() const {
        return m_presentedAlerts;
    }

    // The alerts asked for while this presented alert is on top, which wait for it to go, in
    // the order they will come (none for other controllers).
    std::vector<std::shared_ptr<UIAlertController>> waitingAlerts() const;

    UIModalPresentationStyle modalPresentationStyle() const { return m_presentationStyle; }
    virtual void setModalPresentationStyle(UIModalPresentationStyle style) { m_presentationStyle = style; }
    UIModalTransitionStyle modalTransitionStyle = UIModalTransitionStyle::coverVertical;
    std::shared_ptr<UIViewControllerTransitioningDelegate> transitioningDelegate() const {
        return m_transitioningDelegate.lock();
    }
    void setTransitioningDelegate(const std::shared_ptr<UIViewControllerTransitioningDelegate>& delegate) {
        m_transitioningDelegate = delegate;
    }
    Size preferredContentSize;
    bool definesPresentationContext = false;
    // The popover that presents this controller; made on first use while the style is popover,
    // none for other styles.
    std::shared_ptr<UIPopoverPresentationController> popoverPresentationController();

    // --- status bar and layout ---
    virtual UIStatusBarStyle preferredStatusBarStyle() const { return UIStatusBarStyle::default_; }
    virtual bool prefersStatusBarHidden() const { return false; }
    void setNeedsStatusBarAppearanceUpdate() { ++m_statusBarUpdates; }
    int statusBarAppearanceUpdateCount() const { return m_statusBarUpdates; }
    bool modalPresentationCapturesStatusBarAppearance = false;
    bool hidesBottomBarWhenPushed = false;
    // Below the status bar and a visible navigation bar; above a visible tab bar and toolbar.
    // Made with the view; their frames follow the bars whenever the view lays out. A nib may
    // ask for them while it makes the view, to tie its views to them.
    std::shared_ptr<UILayoutGuide> topLayoutGuide();
    std::shared_ptr<UILayoutGuide> bottomLayoutGuide();
    void updateLayoutGuides();

    // --- segues ---
    // Runs the storyboard segue `identifier`: the destination is made, prepare(for:sender:) is
    // called, then the segue performs. A segue the storyboard does not hold is a programming error.
    void performSegue(const std::string& identifier, const std::shared_ptr<NSObject>& sender);
    virtual bool shouldPerformSegue(const std::string&, const std::shared_ptr<NSObject>&) { return true; }
    virtual void prepare(UIStoryboardSegue&, const std::shared_ptr<NSObject>&) {}

    // --- responder ---
    std::shared_ptr<UIResponder> nextResponder() const override;
    std::shared_ptr<UIWindow> responderWindow() const override;
    // The user pressed Escape while this controller shows and nothing is presented over it:
    // closes what the controller has on top and returns true, or returns false so that the
    // screen goes back. The default offers the key to the children shown in its view, the
    // front-most (the last added) first.
    virtual bool userPressEscape();

    // Puts the controller layer's root installer on UIWindow (done by every controller's
    // constructor; callable again).
    static void installWindowSupport();
    // The controller presented last over the window's root (none when nothing is presented).
    static std::shared_ptr<UIViewController> topPresented(const UIWindow& window);

    // A child's view that enters the window under a shown parent makes the child appear; one
    // that leaves it makes the child disappear.
    void ownViewWillMoveToWindow(bool inWindow) override;
    void ownViewDidMoveToWindow(bool inWindow) override;
    void ownViewWillLayoutSubviews() override;
    void ownViewDidLayoutSubviews() override;

protected:
    // The controllers whose appearance follows this one's (default: the children whose views
    // are loaded and inside this view).
    virtual std::vector<std::shared_ptr<UIViewController>> childrenForAppearanceForwarding() const;
    // Called when the controller starts to appear, after viewWillAppear and the children's;
    // containers tell their delegates here.
    virtual void containerWillAppear(bool) {}
    // Containers mark a child that is being added or removed.
    // A container's constructor takes its first child here (no move callbacks: the container
    // is not shared yet). The child must have no parent.
    void adoptChildDuringConstruction(const std::shared_ptr<UIViewController>& child);
    static void setMovingToParent(UIViewController& child, bool moving) { child.m_movingToParent = moving; }
    static void setMovingFromParent(UIViewController& child, bool moving) {
        child.m_movingFromParent = moving;
    }
    // The cell prototypes of the storyboard scene that made this controller (none otherwise).
    const std::vector<UIStoryboardPrototype>& storyboardPrototypes() const;

private:
    friend class UIStoryboard;
    friend class UIViewControllerContextTransitioning;
    struct Presentation;
    // An alert asked for while another alert was on top, and what its present() was given.
    struct WaitingAlert {
        std::shared_ptr<UIAlertController> alert;
        bool animated = false;
        std::function<void()> completion;
        // The screen it was asked for, which a question goes with.
        std::weak_ptr<UIViewController> screen;
    };
    // The controller that asked for an alert through this controller's present(): itself, or
    // the screen under it when it is an alert.
    std::shared_ptr<UIViewController> asker();
    // Whether `screen` is `going` or inside it (a child of it, at any depth).
    static bool isWithin(const UIViewController& screen, const UIViewController& going);
    // The presentation chain this controller's outermost container belongs to: the controller
    // at its bottom (the window's root, or what presents the rest), none when it is presented
    // by nothing and presents nothing.
    std::shared_ptr<UIViewController> presentationChainBottom();
    // This controller leaves its container: the questions it (or a child of it) asked for go
    // with it, those waiting dropped and those shown dismissed.
    void questionsLeave(const std::shared_ptr<UIViewController>& chainBottom);
    // Unlinks the controller from its parent (removeFromParent without what goes with leaving).
    void detachFromParent();
    // The responder in this controller's view that has the keys, or that an alert showing over
    // it holds them for; none otherwise.
    std::shared_ptr<UIResponder> focusInView() const;
    // Gives the keys back to the responder remembered when the controller went from sight.
    void restoreFocus();

    std::shared_ptr<UIViewController> self() {
        return std::static_pointer_cast<UIViewController>(shared_from_this());
    }
    void runEmbedSegues();
    void makeLayoutGuides();
    void finishPresentation(bool completed);
    // present(), for an alert that was asked for `screen` (none: the presenter's screen) when
    // it first had to wait.
    void presentAskedFor(const std::shared_ptr<UIViewController>& controller, bool animated,
                         std::function<void()> completion, std::weak_ptr<UIViewController> screen);
    // The screen an alert presented by `presenter` is about: the presenter, or, when that is an
    // alert, the first controller under it that is none.
    static std::shared_ptr<UIViewController> screenUnder(const std::shared_ptr<UIViewController>& presenter);
    // Drops the questions waiting in the chain from `from` up whose screen has gone or is among
    // the controllers of that chain (those that go when `from` is dismissed).
    static void dropQuestionsGoingWith(UIViewController& from);
    // Takes the alerts that wait for `from` or for what it presents, those of the lowest first.
    static std::vector<WaitingAlert> takeWaitingAlerts(UIViewController& from);
    // Asks `asker` to present each of them in turn: the first that can come comes, the others
    // wait for it. The root of the window of the controllers they waited for is asked, so that
    // they come over whatever is on top now, also when the screen that asked has gone; outside a
    // window, the presenter of those controllers.
    // Takes the messages (alerts with a single button and no text field) that nobody has
    // answered out of the chain of controllers that `from` presents, lowest first: what each
    // presents is then presented by what presented it.
    static std::vector<std::shared_ptr<UIAlertController>> takeUnansweredMessages(UIViewController& from);
    // Puts `messages` back on top of what `presenter` presents, one over the other, as they
    // were: they stay shown, and each is now presented by the one below it.
    static void keepMessagesOver(std::vector<std::shared_ptr<UIAlertController>> messages,
                                 const std::shared_ptr<UIViewController>& presenter);
    static void presentWaitingAlerts(std::vector<WaitingAlert> waiting,
                                     const std::shared_ptr<UIViewController>& asker);
    void finishDismissal(bool completed);
    std::shared_ptr<UIViewController> presentationSource(UIModalPresentationStyle style);
    // Whether presenting `controller` over this one hides this one (its disappearance runs).
    static bool coversPresenter(const UIViewController& presented);
    UIModalPresentationStyle effectiveStyle() const;
    Rect presentedFrame(const UIView* window) const;
    // The part of the window a popover may cover: its bounds above a keyboard that shows.
    static Rect popoverArea(const UIView* window);

    std::shared_ptr<UIView> m_view;
    bool m_loadingView = false;
    std::optional<std::string> m_nibName;
    std::shared_ptr<Bundle> m_nibBundle;
    std::shared_ptr<UIStoryboard> m_storyboard;
    std::string m_sceneId;
    AppearanceState m_appearance = AppearanceState::disappeared;
    // An appearance step started because this controller's view moved into or out of the
    // window under a shown parent; it ends when the move is done.
    bool m_appearanceFollowsWindowMove = false;
    bool m_appearanceAnimated = false;
    // The responder in the view that had the keys when the controller last began to disappear.
    std::weak_ptr<UIResponder> m_focusWhenLeft;
    std::optional<std::string> m_title;
    std::vector<std::shared_ptr<UIBarButtonItem>> m_toolbarItems;
    std::shared_ptr<UINavigationItem> m_navigationItem;
    // Cleared by the parent when it goes away or lets the child go.
    UIViewController* m_parent = nullptr;
    std::vector<std::shared_ptr<UIViewController>> m_children;
    bool m_movingToParent = false;
    bool m_movingFromParent = false;

    std::shared_ptr<UIViewController> m_presented;
    std::weak_ptr<UIViewController> m_presenting;
    bool m_beingPresented = false;
    bool m_beingDismissed = false;
    std::shared_ptr<Presentation> m_presentation;  // on the presented controller
    std::vector<std::shared_ptr<UIAlertController>> m_presentedAlerts;
    UIModalPresentationStyle m_presentationStyle = UIModalPresentationStyle::fullScreen;
    std::weak_ptr<UIViewControllerTransitioningDelegate> m_transitioningDelegate;
    std::shared_ptr<UIPopoverPresentationController> m_popover;

    int m_statusBarUpdates = 0;
    std::shared_ptr<UILayoutGuide> m_topGuide;
    std::shared_ptr<UILayoutGuide> m_bottomGuide;
};

// The controller the user sees in `window`: its root controller, then each controller that
// one presents, up to the last; none without a root controller.
std::shared_ptr<UIViewController> topViewController(const UIWindow& window);

}  // namespace pf
