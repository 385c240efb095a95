/*
 * Runs the life of a screen: it loads the view, reports appearance, holds children, presents and
 * dismisses other controllers and keeps layout guides and keyboard focus in step. Presentations
 * form a chain in which a presenter owns the next controller through m_presented, while that one
 * points back weakly through m_presenting and carries a Presentation until it has gone.
 * presentAskedFor and dismiss start a transition; finishPresentation and finishDismissal end it,
 * later or from the animator. An alert asked for while another is on top waits in that alert's
 * Presentation, and dismiss presents it afterwards.
 */
#include "platform/ui/controllers/UIViewController.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "platform/runtime/Logger.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/controllers/UIStoryboardSegue.hpp"
#include "platform/ui/controllers/UITabBarController.hpp"
#include "platform/ui/controllers/UIViewControllerAnimatedTransitioning.hpp"
#include "platform/ui/controllers/UIViewControllerContextTransitioning.hpp"
#include "platform/ui/controllers/UIViewControllerInteractiveTransitioning.hpp"
#include "platform/ui/controllers/UIViewControllerTransitionCoordinator.hpp"
#include "platform/ui/controllers/UIViewControllerTransitioningDelegate.hpp"
#include "platform/ui/core/CAShapeLayer.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace pf {

namespace {

constexpr double kTransitionDuration = 0.3;
// How far the outline of a popover stands out round its view.
constexpr CGFloat kPopoverOutline = 1;
constexpr CGFloat kStatusBarHeight = 20;

// The popover's arrow, drawn by its outline view (whose frame stands kPopoverOutline round
// the popover): a triangle from the popover's edge to the tip, filled like the popover, with
// its two slanted sides in the outline's colour.
void addPopoverArrow(UIView& outline, const UIPopoverPresentationController::Arrow& arrow,
                     const UIColor& fill) {
    // The outline sits directly in the window, so subtracting its origin turns the tip's window
    // position into the outline's own coordinates: with the outline at x 99, a tip at x 150
    // becomes 51.
    const Rect frame = outline.frame();
    const CGFloat tipX = arrow.tip.x - frame.minX();
    const CGFloat tipY = arrow.tip.y - frame.minY();
    const CGFloat half = UIPopoverPresentationController::kArrowWidth / 2;
    // The base lies on the popover's edge, just inside the outline.
    const CGFloat baseY = arrow.pointsUp ? kPopoverOutline : frame.height() - kPopoverOutline;
    // The path is left open on purpose of its shape: filling closes it along the base, while the
    // stroke follows just the two slanted sides, so no line separates the arrow from the popover.
    UIBezierPath path;
    path.moveTo({tipX - half, baseY});
    path.addLineTo({tipX, tipY});
    path.addLineTo({tipX + half, baseY});
    auto layer = std::make_shared<CAShapeLayer>();
    layer->setFrame(outline.bounds());
    layer->setPath(path);
    layer->setFillColor(fill);
    layer->setStrokeColor(UIColor::separator());
    layer->setLineWidth(kPopoverOutline);
    outline.layer()->addSublayer(layer);
}

// As an alert goes, gives the keyboard back where it was before the alert came (`before`),
// when the alert's fields still hold it or nothing does; a responder that can no longer take
// it leaves the keyboard with nothing. Focus that moved beneath the alert meanwhile stays.
void giveFocusBack(const UIViewController& alert, const std::shared_ptr<UIResponder>& before) {
    auto view = alert.viewIfLoaded();
    auto window = view ? view->window() : nullptr;
    if (!window) {
        return;
    }
    auto current = window->firstResponder();
    auto currentView = std::dynamic_pointer_cast<UIView>(current);
    if (current && !(currentView && currentView->isDescendant(view.get()))) {
        return;
    }
    // The order of the tests matters, because becomeFirstResponder has an effect and must run
    // last. When it refuses, control falls through to the resignation below.
    if (before && before != current && before->responderWindow() == window &&
        before->becomeFirstResponder()) {
        return;
    }
    if (current) {
        current->resignFirstResponder();
    }
}

// Whether `view` is `root` or inside it.
bool isWithinView(const std::shared_ptr<UIView>& view, const std::shared_ptr<UIView>& root) {
    // Null on either side counts as outside, so callers can pass a cast that failed or a view that
    // has not loaded.
    return view && root && (view == root || view->isDescendant(root.get()));
}

// Whether `alert` only tells the person something: an alert (no action sheet) without text
// fields, with a single button that acknowledges it.
bool onlyTellsSomething(const UIAlertController& alert) {
    // This test decides what becomes of an alert when screens go. A message that passes it
    // outlives the screen it was asked for; an alert that fails it is treated as a question and
    // goes with that screen.
    return alert.preferredStyle() == UIAlertControllerStyle::alert && alert.textFields().empty() &&
           alert.actions().size() == 1;
}

}  // namespace

// What a presented controller knows about its presentation.
struct UIViewController::Presentation {
    // The style is settled once, when the controller is presented. Later checks read it here, so a
    // popover that was adapted to full screen is treated as full screen until it has gone.
    UIModalPresentationStyle style = UIModalPresentationStyle::fullScreen;
    // Remembered so that the dismissal sends the presenter the appearance calls that match those
    // of the presentation.
    bool presenterCovered = false;
    bool animated = false;
    // Holds the completion of present until the presentation ends, and then the one given to
    // dismiss.
    std::function<void()> completion;
    // The window-sized view of a custom transition, kept in the window while presented.
    std::shared_ptr<UIView> container;
    // The outline drawn round a popover, just behind its view.
    std::shared_ptr<UIView> outline;
    // The animator and its context are held for the length of one custom transition; the finish
    // methods clear both.
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animator;
    std::shared_ptr<UIViewControllerContextTransitioning> context;
    // The window's first responder when the controller was presented, which gets the keyboard
    // back when it goes (an alert's at once, another's when its view has left, if nothing else
    // holds the keyboard then).
    std::weak_ptr<UIResponder> focusBefore;
    // For an alert: the screen it was asked for, which a question goes with.
    std::weak_ptr<UIViewController> askedFor;
    // For an alert: the alerts asked for while it was on top, in the order they were asked,
    // each with its animation flag and completion. They are presented when it goes.
    std::vector<WaitingAlert> waitingAlerts;
};

UIViewController::UIViewController() {
    installWindowSupport();
}

UIViewController::UIViewController(std::optional<std::string> nibName, std::shared_ptr<Bundle> bundle)
    : m_nibName(std::move(nibName)), m_nibBundle(std::move(bundle)) {
    installWindowSupport();
}

// m_parent is a plain pointer. A child that something else still holds would keep pointing at a
// destroyed container if it were not cleared here.
UIViewController::~UIViewController() {
    for (const auto& child : m_children) {
        child->m_parent = nullptr;
    }
}

// The parent is reached through its weak self-reference, so a container still in its constructor
// gives null here although m_parent is set.
std::shared_ptr<UIViewController> UIViewController::parent() const {
    if (m_parent == nullptr) {
        return nullptr;
    }
    return std::static_pointer_cast<UIViewController>(m_parent->weak_from_this().lock());
}

// Links the child without willMove or didMove: these take the parent as a shared pointer, and an
// object has none to give while its constructor runs.
void UIViewController::adoptChildDuringConstruction(const std::shared_ptr<UIViewController>& child) {
    precondition(child != nullptr && child->m_parent == nullptr,
                 "a container's first child already has a parent");
    child->m_parent = this;
    m_children.push_back(child);
}

// A static local's initialiser runs once, so the window hooks are installed with the first
// controller made. Both constructors call this, which puts the hooks in place before a window can
// be given a root controller. The hooks serve every window and therefore work from the window
// passed in, not from a controller.
void UIViewController::installWindowSupport() {
    static const bool installed = [] {
        UIWindow::setRootViewControllerInstaller([](UIWindow& window,
                                                    const std::shared_ptr<UIViewController>& previous,
                                                    const std::shared_ptr<UIViewController>& next) {
            // The old root is taken out only while its view is directly in this window; a view
            // that has been moved elsewhere in the meantime is left where it is.
            if (previous && previous->isViewLoaded() && previous->m_view->superview().get() == &window) {
                previous->beginAppearanceTransition(false, false);
                previous->m_view->removeFromSuperview();
                previous->endAppearanceTransition();
            }
            if (next) {
                auto view = next->view();
                view->setFrame(window.bounds());
                view->setAutoresizingMask(UIViewAutoresizing::flexibleWidth |
                                          UIViewAutoresizing::flexibleHeight);
                window.addSubview(view);
                // Layout and guides are settled before viewWillAppear runs, so it sees final
                // sizes. Nothing is animated here, which is why begin and end follow each other.
                view->layoutIfNeeded();
                next->updateLayoutGuides();
                next->beginAppearanceTransition(true, false);
                next->endAppearanceTransition();
            }
        });
        UIWindow::setTouchInterceptor([](UIWindow& window, Point point) {
            // While a popover shows, a touch outside it is a tap outside the popover.
            auto top = topPresented(window);
            // Only the controller on top counts, so a popover with something presented over it
            // does not catch the touch. One that is already going, or whose view is in another
            // window, does not either.
            if (!top || !top->m_presentation ||
                top->m_presentation->style != UIModalPresentationStyle::popover || top->m_beingDismissed ||
                !top->m_popover || !top->isViewLoaded() || top->m_view->window().get() != &window) {
                return false;
            }
            if (top->m_view->pointInside(top->m_view->convertFrom(point, nullptr))) {
                return false;
            }
            top->m_popover->userTapOutside();
            return true;
        });
        UIWindow::setKeyHolder([](UIWindow& window) -> std::optional<std::shared_ptr<UIResponder>> {
            // What is presented on top keeps the keys as it keeps the touches, never letting
            // them reach a responder beneath it, whichever screen that is. An alert gives them
            // to its fields, or to nothing.
            auto top = topPresented(window);
            // The two empty answers differ: nullopt makes no claim on the keys, while an optional
            // holding a null pointer claims them and gives them to nothing.
            if (!top || top->m_beingDismissed) {
                return std::nullopt;
            }
            auto alert = std::dynamic_pointer_cast<UIAlertController>(top);
            if (alert && alert->isViewLoaded() && alert->m_view->window().get() == &window) {
                return alert->keyResponder();
            }
            // Any other presented screen (covering its presenter or not, a popover too) gives
            // them to the responder inside it, or to nothing while what responds is beneath it:
            // a screen without a field takes no keys, and the field it covers gets none.
            auto current = window.firstResponder();
            if (isWithinView(std::dynamic_pointer_cast<UIView>(current), top->m_view)) {
                return current;
            }
            return std::shared_ptr<UIResponder>();
        });
        UIWindow::setEscapeHandler([](UIWindow& window) {
            // The controller presented last is on top of everything else; what it shows
            // (its own drawers, its navigation stack) closes before the controller itself.
            auto top = topPresented(window);
            auto shown = top ? top : window.rootViewController();
            if (shown && shown->userPressEscape()) {
                return true;
            }
            // A top controller on its way out is not dismissed again; the key press is reported as
            // not handled.
            if (!top || top->m_beingDismissed) {
                return false;
            }
            if (auto alert = std::dynamic_pointer_cast<UIAlertController>(top)) {
                return alert->userCancel();
            }
            if (top->m_presentation && top->m_presentation->style == UIModalPresentationStyle::popover &&
                top->m_popover) {
                return top->m_popover->userTapOutside();
            }
            top->dismiss(true);
            return true;
        });
        return true;
    }();
    (void)installed;
}

// Passes the key down to the children whose views are inside this one, the last added first, and
// stops at the first that uses it. The list is a copy, so a child may remove itself while it
// answers.
bool UIViewController::userPressEscape() {
    const auto shown = childrenForAppearanceForwarding();
    for (auto child = shown.rbegin(); child != shown.rend(); ++child) {
        if ((*child)->userPressEscape()) {
            return true;
        }
    }
    return false;
}

// Follows the chain from the root controller to its last link. Null means that nothing is
// presented; a caller that also wants the root has to fall back to it, as the escape handler does.
std::shared_ptr<UIViewController> UIViewController::topPresented(const UIWindow& window) {
    auto root = window.rootViewController();
    if (!root) {
        return nullptr;
    }
    std::shared_ptr<UIViewController> top;
    for (auto c = root->presentedViewController(); c; c = c->presentedViewController()) {
        top = c;
    }
    return top;
}

// --- view ------------------------------------------------------------------------------------

std::shared_ptr<UIView> UIViewController::view() {
    loadViewIfNeeded();
    return m_view;
}

void UIViewController::setView(std::shared_ptr<UIView> view) {
    if (m_view && m_view != view) {
        m_view->setViewController(nullptr);
    }
    // This copy keeps the old view alive until the guides have been taken off it. The same guide
    // objects then move to the new view, so guides handed out earlier remain the controller's own.
    const auto previous = m_view;
    m_view = std::move(view);
    if (m_view) {
        m_view->setViewController(shared_from_this());
    }
    // The guides belong to the view, whichever it is.
    if (m_topGuide && previous != m_view) {
        for (const auto& guide : {m_topGuide, m_bottomGuide}) {
            if (previous) {
                previous->removeLayoutGuide(guide);
            }
            if (m_view) {
                m_view->addLayoutGuide(guide);
            }
        }
    }
}

void UIViewController::loadViewIfNeeded() {
    if (m_view) {
        return;
    }
    // Without this check, a loadView that reads view() would call itself without end.
    precondition(!m_loadingView, "a controller's view was asked for while it loads");
    m_loadingView = true;
    // The flag is cleared on failure too, so a later request for the view can try again instead of
    // failing the check above.
    try {
        loadView();
    } catch (...) {
        m_loadingView = false;
        throw;
    }
    m_loadingView = false;
    precondition(m_view != nullptr, "loadView did not set a view");
    m_view->setViewController(shared_from_this());
    // The guides exist and have their frames before the embed segues and viewDidLoad run, so both
    // can tie views to them. If a nib already asked for the guides, this keeps those.
    makeLayoutGuides();
    m_view->addLayoutGuide(m_topGuide);
    m_view->addLayoutGuide(m_bottomGuide);
    updateLayoutGuides();
    runEmbedSegues();
    viewDidLoad();
}

void UIViewController::loadView() {
    if (m_nibName) {
        auto bundle = m_nibBundle ? m_nibBundle : Bundle::main();
        precondition(bundle != nullptr, "a nib was asked for without a main bundle");
        auto found = ResourceRegistry::shared()->find(kNibKind, bundle->name(), *m_nibName);
        // Two types can be registered under the nib kind. The pointer form of any_cast gives null
        // when the type does not match, so the code tries a ControllerNib first, then a UINib
        // factory, and fails only when neither fits.
        if (const auto* nib = found ? std::any_cast<ControllerNib>(&*found) : nullptr) {
            auto view = (*nib)(*this);
            precondition(view != nullptr, "a controller's nib made no view");
            // The view is set before awakeFromNib, so code that runs there can already reach the
            // controller from it.
            setView(view);
            view->awakeFromNib();
            return;
        }
        if (const auto* factory = found ? std::any_cast<UINib::Factory>(&*found) : nullptr) {
            auto views = UINib(*m_nibName, *factory).instantiate(self());
            precondition(!views.empty() && views.front() != nullptr, "a controller's nib made no view");
            setView(views.front());
            return;
        }
        fatal("Could not load NIB in bundle \"" + bundle->name() + "\" with name '" + *m_nibName + "'");
    }
    setView(UIView::make(UIScreen::main().bounds()));
}

void UIViewController::registerNib(const std::string& bundleName, const std::string& name,
                                   ControllerNib nib) {
    ResourceRegistry::shared()->add(kNibKind, bundleName, name, std::move(nib));
}

// --- appearance ------------------------------------------------------------------------------

void UIViewController::viewWillAppear(bool) {}
void UIViewController::viewDidAppear(bool) {}
void UIViewController::viewWillDisappear(bool) {}
void UIViewController::viewDidDisappear(bool) {}

void UIViewController::viewWillTransition(
    Size size, const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator) {
    // A copy is walked because a child may add or remove siblings while it answers. All children
    // are told, including those whose views are not loaded or not shown.
    const auto children = m_children;
    for (const auto& child : children) {
        child->viewWillTransition(size, coordinator);
    }
}

std::vector<std::shared_ptr<UIViewController>> UIViewController::childrenForAppearanceForwarding() const {
    std::vector<std::shared_ptr<UIViewController>> result;
    if (!m_view) {
        return result;
    }
    for (const auto& child : m_children) {
        // Only a child whose view lies inside this one takes part in appearance. In a tab bar
        // controller that leaves out the tabs whose views installSelectedView has removed.
        if (child->m_view && child->m_view->isDescendant(m_view.get())) {
            result.push_back(child);
        }
    }
    return result;
}

// Moves the state to appearing or disappearing and calls the will method, first here and then on
// the children. A call for the direction already under way or reached is ignored. A transition may
// turn round halfway: from disappearing, a call with true leads to appearing, with no
// viewDidDisappear in between.
void UIViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
    if (isAppearing) {
        if (m_appearance == AppearanceState::appeared || m_appearance == AppearanceState::appearing) {
            return;
        }
        // Loading comes first, so that viewDidLoad has run before viewWillAppear.
        loadViewIfNeeded();
        m_appearance = AppearanceState::appearing;
        m_appearanceAnimated = animated;
        viewWillAppear(animated);
    } else {
        if (m_appearance == AppearanceState::disappeared || m_appearance == AppearanceState::disappearing) {
            return;
        }
        m_appearance = AppearanceState::disappearing;
        m_appearanceAnimated = animated;
        // The focus is noted before viewWillDisappear and before the view leaves its window, since
        // either may end it. restoreFocus uses it when the screen comes back.
        m_focusWhenLeft = focusInView();
        viewWillDisappear(animated);
    }
    for (const auto& child : childrenForAppearanceForwarding()) {
        child->beginAppearanceTransition(isAppearing, animated);
    }
    if (isAppearing) {
        containerWillAppear(animated);
    }
}

// Covers a child whose view is added to or removed from a container that is already on screen.
// Adding it begins the appearance here and ownViewDidMoveToWindow ends it once the move is done.
// If the container is itself in transition, its own calls reach the child, so nothing is begun.
void UIViewController::ownViewWillMoveToWindow(bool inWindow) {
    const auto container = parent();
    if (!container || !container->shouldAutomaticallyForwardAppearanceMethods() ||
        container->appearanceState() != AppearanceState::appeared) {
        return;
    }
    const auto from = inWindow ? AppearanceState::disappeared : AppearanceState::appeared;
    // Another state means that someone has already begun a transition for this child, and that
    // caller will end it.
    if (m_appearance != from) {
        return;
    }
    beginAppearanceTransition(inWindow, false);
    m_appearanceFollowsWindowMove = true;
}

void UIViewController::ownViewWillLayoutSubviews() {
    viewWillLayoutSubviews();
    // The guides are refreshed after the hook, so a change made in viewWillLayoutSubviews, such as
    // hiding a bar, counts in this pass.
    updateLayoutGuides();
}

void UIViewController::ownViewDidLayoutSubviews() {
    viewDidLayoutSubviews();
}

void UIViewController::ownViewDidMoveToWindow(bool) {
    // The flag ensures that this ends only a transition begun by ownViewWillMoveToWindow, not one
    // that a container runs itself.
    if (m_appearanceFollowsWindowMove) {
        m_appearanceFollowsWindowMove = false;
        endAppearanceTransition();
    }
}

// Ends whichever transition is under way and calls the did method here, then on the children.
// Without a transition under way it returns, so an unmatched call changes nothing.
void UIViewController::endAppearanceTransition() {
    const bool appeared = m_appearance == AppearanceState::appearing;
    if (appeared) {
        m_appearance = AppearanceState::appeared;
        viewDidAppear(m_appearanceAnimated);
    } else if (m_appearance == AppearanceState::disappearing) {
        m_appearance = AppearanceState::disappeared;
        viewDidDisappear(m_appearanceAnimated);
    } else {
        return;
    }
    for (const auto& child : childrenForAppearanceForwarding()) {
        child->endAppearanceTransition();
    }
    // viewDidAppear or a child may have started the next transition meanwhile, so the state is
    // read again before the keyboard is taken.
    if (appeared && m_appearance == AppearanceState::appeared) {
        restoreFocus();
    }
}

std::shared_ptr<UIResponder> UIViewController::focusInView() const {
    auto window = m_view ? m_view->window() : nullptr;
    if (!window) {
        return nullptr;
    }
    auto current = window->firstResponder();
    // An alert showing over the screen holds the keys for what had them when it came.
    if (auto alert = std::dynamic_pointer_cast<UIAlertController>(topPresented(*window));
        alert && alert->m_presentation && alert->m_view) {
        // When one of the alert's fields has the keys, the responder that had them before the
        // alert is examined instead. A screen that leaves beneath an alert thus still remembers
        // its own field.
        if (isWithinView(std::dynamic_pointer_cast<UIView>(current), alert->m_view)) {
            current = alert->m_presentation->focusBefore.lock();
        }
    }
    return isWithinView(std::dynamic_pointer_cast<UIView>(current), m_view) ? current : nullptr;
}

void UIViewController::restoreFocus() {
    // The saved focus is used once: it is cleared at once, whether or not it can be restored. It
    // counts only if its view still exists inside this one and this one is in a window.
    auto saved = m_focusWhenLeft.lock();
    m_focusWhenLeft.reset();
    auto window = m_view ? m_view->window() : nullptr;
    if (!window || !isWithinView(std::dynamic_pointer_cast<UIView>(saved), m_view)) {
        return;
    }
    auto current = window->firstResponder();
    if (!current) {
        (void)saved->becomeFirstResponder();
        return;
    }
    // An alert showing now holds the keys: they come back here as it goes, unless what had them
    // when it came is still in the window to take them.
    auto alert = std::dynamic_pointer_cast<UIAlertController>(topPresented(*window));
    if (alert && alert->m_presentation && !alert->m_beingDismissed &&
        isWithinView(std::dynamic_pointer_cast<UIView>(current), alert->m_view)) {
        auto before = alert->m_presentation->focusBefore.lock();
        // Writing to the alert's record defers the restoration: giveFocusBack reads it when the
        // alert is dismissed.
        if (!before || before->responderWindow() != window) {
            alert->m_presentation->focusBefore = saved;
        }
    }
}

// --- identity and navigation -----------------------------------------------------------------

void UIViewController::setTitle(std::optional<std::string> title) {
    m_title = std::move(title);
    navigationItem()->title = m_title;
}

// Made on first use with the title known by then; setTitle writes later titles through to it.
std::shared_ptr<UINavigationItem> UIViewController::navigationItem() {
    if (!m_navigationItem) {
        m_navigationItem = std::make_shared<UINavigationItem>(m_title);
    }
    return m_navigationItem;
}

void UIViewController::setToolbarItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool animated) {
    m_toolbarItems = std::move(items);
    if (auto navigation = navigationController();
        navigation && navigation->topViewController().get() == this) {
        navigation->toolbar()->setItems(m_toolbarItems, animated);
    }
}

// The search climbs through containers, starting at the parent. A presented controller has no
// parent, so it does not find the navigation controller of the screen beneath it.
std::shared_ptr<UINavigationController> UIViewController::navigationController() const {
    for (auto ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto navigation = std::dynamic_pointer_cast<UINavigationController>(ancestor)) {
            return navigation;
        }
    }
    return nullptr;
}

std::shared_ptr<UITabBarController> UIViewController::tabBarController() const {
    for (auto ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        if (auto tabs = std::dynamic_pointer_cast<UITabBarController>(ancestor)) {
            return tabs;
        }
    }
    return nullptr;
}

// --- containment -----------------------------------------------------------------------------

void UIViewController::addChild(const std::shared_ptr<UIViewController>& child) {
    precondition(child != nullptr, "addChild of no controller");
    precondition(child.get() != this, "a controller cannot be its own child");
    // Adding a child again changes nothing, not even its place in the list.
    if (child->parent().get() == this) {
        return;
    }
    // A cycle would make each loop that climbs through the parents run for ever.
    for (auto ancestor = parent(); ancestor; ancestor = ancestor->parent()) {
        precondition(ancestor != child, "a controller cannot become the child of its own descendant");
    }
    if (child->parent()) {
        // Moving to another container: what the child asked for stays with it.
        child->willMove(nullptr);
        // detachFromParent is used instead of removeFromParent, because the latter would also take
        // away the questions asked for this child.
        child->detachFromParent();
        child->didMove(nullptr);
    }
    // Only willMove is sent here. The caller sends didMove once the child's view is in place, as
    // the embed segue does.
    child->willMove(self());
    child->m_parent = this;
    m_children.push_back(child);
}

// The counterpart of addChild: the caller sends willMove(nullptr) beforehand, and this sends
// didMove(nullptr).
void UIViewController::removeFromParent() {
    if (m_parent == nullptr) {
        return;
    }
    // The parent's list may hold the last reference to this controller, so one is kept until the
    // method returns.
    auto keep = self();
    // The bottom of the chain has to be found while the parent link still stands; after the
    // detachment the climb would end at this controller.
    auto bottom = presentationChainBottom();
    detachFromParent();
    questionsLeave(bottom);
    didMove(nullptr);
}

void UIViewController::detachFromParent() {
    if (m_parent == nullptr) {
        return;
    }
    auto keep = self();
    auto& siblings = m_parent->m_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), keep), siblings.end());
    m_parent = nullptr;
}

void UIViewController::willMove(const std::shared_ptr<UIViewController>&) {}
void UIViewController::didMove(const std::shared_ptr<UIViewController>&) {}

// --- presentation ----------------------------------------------------------------------------

std::shared_ptr<UIViewController> UIViewController::presentedViewController() const {
    // A child answers for its containers: if the navigation controller round it presents
    // something, the child reports that too.
    for (const UIViewController* c = this; c; c = c->m_parent) {
        if (c->m_presented) {
            return c->m_presented;
        }
    }
    return nullptr;
}

std::shared_ptr<UIViewController> UIViewController::presentingViewController() const {
    for (const UIViewController* c = this; c; c = c->m_parent) {
        if (auto presenter = c->m_presenting.lock()) {
            return presenter;
        }
    }
    return nullptr;
}

// Made on first use, and given out only while the style is popover. presentAskedFor calls this for
// its effect, so that effectiveStyle finds a popover controller to ask.
std::shared_ptr<UIPopoverPresentationController> UIViewController::popoverPresentationController() {
    if (m_presentationStyle != UIModalPresentationStyle::popover) {
        return nullptr;
    }
    if (!m_popover) {
        m_popover = std::make_shared<UIPopoverPresentationController>(self());
    }
    return m_popover;
}

std::shared_ptr<UIViewController> UIViewController::presentationSource(UIModalPresentationStyle style) {
    auto source = self();
    const bool currentContext = style == UIModalPresentationStyle::currentContext ||
                                style == UIModalPresentationStyle::overCurrentContext;
    // Climbs to the outermost container, except that the two context styles stop at the first
    // controller that defines a context. For a screen in a navigation controller inside tabs, full
    // screen is presented by the tabs; currentContext is presented by the navigation controller if
    // that one defines the context.
    for (auto c = source; c; c = c->parent()) {
        source = c;
        if (currentContext && c->definesPresentationContext) {
            break;
        }
    }
    return source;
}

UIModalPresentationStyle UIViewController::effectiveStyle() const {
    if (m_presentationStyle == UIModalPresentationStyle::popover && m_popover) {
        return m_popover->adaptivePresentationStyle();
    }
    if (m_presentationStyle == UIModalPresentationStyle::popover) {
        return UIModalPresentationStyle::fullScreen;
    }
    return m_presentationStyle;
}

bool UIViewController::coversPresenter(const UIViewController& presented) {
    // Once presented, the recorded style decides; before that, the style the controller would get
    // now. The two styles below hide the presenter, so it gets appearance calls; under the others
    // it counts as still in sight and gets none.
    const auto style =
        presented.m_presentation ? presented.m_presentation->style : presented.effectiveStyle();
    return style == UIModalPresentationStyle::fullScreen || style == UIModalPresentationStyle::currentContext;
}

Rect UIViewController::presentedFrame(const UIView* window) const {
    const Rect screen = window ? window->bounds() : UIScreen::main().bounds();
    if (m_presentation && m_presentation->style == UIModalPresentationStyle::popover && m_popover) {
        return m_popover->frameInWindow(popoverArea(window));
    }
    return screen;
}

Rect UIViewController::popoverArea(const UIView* window) {
    const Rect bounds = window ? window->bounds() : UIScreen::main().bounds();
    // A keyboard shown in the window stays in front of everything: a popover stays above it.
    const auto* shownIn = dynamic_cast<const UIWindow*>(window);
    if (auto panel = shownIn ? shownIn->keyboardPanel() : nullptr; panel && panel->frame().height() > 0) {
        // In a window 667 high, a keyboard whose top is at 451 leaves an area 451 high. The clamp
        // keeps the area inside the window: a panel still below the edge, with its top at 700,
        // leaves the full 667.
        const CGFloat bottom = std::clamp(panel->frame().minY(), bounds.minY(), bounds.maxY());
        return Rect{bounds.minX(), bounds.minY(), bounds.width(), bottom - bounds.minY()};
    }
    return bounds;
}

void UIViewController::present(const std::shared_ptr<UIViewController>& controller, bool animated,
                               std::function<void()> completion) {
    presentAskedFor(controller, animated, std::move(completion), {});
}

// Checks the request, finds the presenter, then refuses, queues or starts the presentation.
// `screen` is the screen an alert belongs to; it comes in filled when a waiting alert is presented
// after all, so that the alert stays tied to the screen that first asked for it.
void UIViewController::presentAskedFor(const std::shared_ptr<UIViewController>& controller, bool animated,
                                       std::function<void()> completion,
                                       std::weak_ptr<UIViewController> screen) {
    precondition(controller != nullptr, "present of no controller");
    // m_presenting is cleared only when a dismissal has ended, so a controller still on its way
    // out cannot be presented again.
    precondition(controller->m_presentation == nullptr && controller->m_presenting.expired(),
                 "Application tried to present modally a controller that is already being presented");
    precondition(controller->parent() == nullptr,
                 "Application tried to present modally a controller that is the child of another controller");
    if (controller->m_presentationStyle == UIModalPresentationStyle::popover) {
        controller->popoverPresentationController();
    }
    auto presenter = presentationSource(controller->m_presentationStyle);
    auto alert = std::dynamic_pointer_cast<UIAlertController>(controller);
    if (alert && screen.expired()) {
        screen = asker();
    }
    // An alert asked for by an alert that shows waits for it like one asked for under it.
    const bool overAShownAlert = alert && std::dynamic_pointer_cast<UIAlertController>(presenter) &&
                                 presenter->m_presentation && !presenter->m_beingDismissed;
    if (presenter->m_presented || overAShownAlert) {
        // overAShownAlert is true only for alerts. Another controller therefore gets here only
        // when the presenter's m_presented is set, and the log message can read it.
        if (!alert) {
            Logger::shared().log(LogLevel::Warning, "Attempt to present " + controller->className() + " on " +
                                                        presenter->className() +
                                                        " which is already presenting " +
                                                        presenter->m_presented->className());
            return;
        }
        // An alert is not turned away: it waits for the alert on top to go, or comes over the
        // screen that covers the one that asks for it.
        auto top = presenter;
        // The climb ends at the last link of the chain. If that is a shown alert, the new one
        // joins its queue; otherwise the new alert is presented from there.
        while (top->m_presented) {
            top = top->m_presented;
        }
        if (std::dynamic_pointer_cast<UIAlertController>(top) && top->m_presentation) {
            top->m_presentation->waitingAlerts.push_back(
                WaitingAlert{alert, animated, std::move(completion), std::move(screen)});
            return;
        }
        presenter = top;
    }

    auto presentation = std::make_shared<Presentation>();
    presentation->style = controller->effectiveStyle();
    presentation->animated = animated;
    presentation->completion = std::move(completion);
    if (alert) {
        presentation->askedFor = std::move(screen);
    }
    // The links are set before the view loads and before any appearance method runs. Code called
    // from those that asks the same presenter for another controller then finds it taken.
    controller->m_presentation = presentation;
    controller->m_presenting = presenter;
    controller->m_beingPresented = true;
    presenter->m_presented = controller;
    if (alert) {
        presenter->m_presentedAlerts.push_back(alert);
    }
    presentation->presenterCovered = coversPresenter(*controller);

    auto window = presenter->isViewLoaded() ? presenter->m_view->window() : nullptr;
    if (window) {
        // Read before the new view is loaded or added, because either may move the first
        // responder.
        presentation->focusBefore = window->firstResponder();
    }
    auto view = controller->view();
    view->setFrame(controller->presentedFrame(window.get()));

    controller->beginAppearanceTransition(true, animated);
    if (presentation->presenterCovered) {
        presenter->beginAppearanceTransition(false, animated);
    }

    // The callbacks of a presentation do not keep the controller alive; the presenter does that
    // through m_presented. If the controller has gone by then, they do nothing.
    std::weak_ptr<UIViewController> weakPresented = controller;
    auto delegate = presentation->style == UIModalPresentationStyle::popover
                        ? nullptr
                        : controller->transitioningDelegate();
    auto animator =
        delegate ? delegate->animationControllerForPresented(controller, presenter, self()) : nullptr;
    if (animator) {
        auto container = UIView::make(window ? window->bounds() : UIScreen::main().bounds());
        if (window) {
            window->addSubview(container);
        }
        presentation->container = container;
        presentation->animator = animator;
        // The context is stored before the animator starts, so that an animator that finishes at
        // once finds the state complete. The controller's view is not added to the window on this
        // path: placing it in the container is the animator's part.
        presentation->context = std::make_shared<UIViewControllerContextTransitioning>(
            container, presenter, controller, animated, false, [weakPresented](bool completed) {
                if (auto presented = weakPresented.lock()) {
                    presented->finishPresentation(completed);
                }
            });
        animator->animateTransition(presentation->context);
        return;
    }

    if (window) {
        if (presentation->style == UIModalPresentationStyle::popover) {
            // A negative inset enlarges the frame: a popover of 300 by 150 at (100, 200) gets an
            // outline of 302 by 152 at (99, 199). The outline is added before the view, so it lies
            // behind.
            presentation->outline = UIView::make(view->frame().insetBy(-kPopoverOutline, -kPopoverOutline));
            presentation->outline->setBackgroundColor(UIColor::separator());
            presentation->outline->layer()->setCornerRadius(kPopoverOutline);
            presentation->outline->setUserInteractionEnabled(false);
            if (auto arrow = controller->m_popover->arrowInWindow(popoverArea(window.get()))) {
                addPopoverArrow(*presentation->outline, *arrow,
                                view->backgroundColor().value_or(UIColor::white()));
            }
            window->addSubview(presentation->outline);
        }
        window->addSubview(view);
    }
    // Only now is the view in its window, whose safe area the guides depend on.
    controller->updateLayoutGuides();
    auto finish = [weakPresented](bool) {
        if (auto presented = weakPresented.lock()) {
            presented->finishPresentation(true);
        }
    };
    if (!animated) {
        // Even without animation the end is posted, so present returns before viewDidAppear and
        // the completion run.
        post([finish] { finish(true); });
        return;
    }
    if (controller->modalTransitionStyle == UIModalTransitionStyle::crossDissolve ||
        presentation->style == UIModalPresentationStyle::popover) {
        auto outline = presentation->outline;
        view->setAlpha(0);
        if (outline) {
            outline->setAlpha(0);
        }
        UIView::animate(
            kTransitionDuration,
            [view, outline] {
                view->setAlpha(1);
                if (outline) {
                    outline->setAlpha(1);
                }
            },
            finish);
    } else {
        const Rect target = view->frame();
        // The view starts one height lower and slides up: for a target at y 0 with height 667, it
        // starts at y 667.
        view->setFrame(target.offsetBy(0, target.size.height));
        UIView::animate(
            kTransitionDuration, [view, target] { view->setFrame(target); }, finish);
    }
}

std::vector<std::shared_ptr<UIAlertController>> UIViewController::waitingAlerts() const {
    std::vector<std::shared_ptr<UIAlertController>> alerts;
    if (m_presentation) {
        for (const auto& waiting : m_presentation->waitingAlerts) {
            // A question whose screen has been destroyed will never come.
            if (onlyTellsSomething(*waiting.alert) || !waiting.screen.expired()) {
                alerts.push_back(waiting.alert);
            }
        }
    }
    return alerts;
}

// Walks down through stacked alerts to the first controller that is not an alert. A question asked
// from an alert's button thus belongs to the screen beneath and goes when that screen goes. If a
// link has already been cut, the last alert reached is returned.
std::shared_ptr<UIViewController> UIViewController::screenUnder(
    const std::shared_ptr<UIViewController>& presenter) {
    auto screen = presenter;
    while (std::dynamic_pointer_cast<UIAlertController>(screen)) {
        auto below = screen->m_presenting.lock();
        if (!below) {
            break;
        }
        screen = below;
    }
    return screen;
}

std::shared_ptr<UIViewController> UIViewController::asker() {
    return screenUnder(self());
}

// True when `going` is `screen` or one of its containers. A screen goes with its navigation
// controller, but the navigation controller does not go with the screen.
bool UIViewController::isWithin(const UIViewController& screen, const UIViewController& going) {
    for (const UIViewController* c = &screen; c != nullptr; c = c->m_parent) {
        if (c == &going) {
            return true;
        }
    }
    return false;
}

// Alternates two climbs, to the outermost container and then to its presenter, until there is no
// presenter. The result is where a walk along m_presented can start.
std::shared_ptr<UIViewController> UIViewController::presentationChainBottom() {
    auto bottom = self();
    for (;;) {
        while (auto container = bottom->parent()) {
            bottom = container;
        }
        auto presenter = bottom->m_presenting.lock();
        if (!presenter) {
            return bottom;
        }
        bottom = presenter;
    }
}

// Called when this controller has left its container. It removes the questions asked for it or for
// a screen inside it, both those waiting and those shown, and keeps the messages. The link to the
// old parent is no longer needed, since isWithin climbs from the asking screen up to this
// controller.
void UIViewController::questionsLeave(const std::shared_ptr<UIViewController>& chainBottom) {
    std::shared_ptr<UIViewController> lowestShown;
    for (auto c = chainBottom; c; c = c->m_presented) {
        auto alert = std::dynamic_pointer_cast<UIAlertController>(c);
        if (!alert || !alert->m_presentation) {
            continue;
        }
        std::erase_if(alert->m_presentation->waitingAlerts, [this](const WaitingAlert& waiting) {
            if (onlyTellsSomething(*waiting.alert)) {
                return false;
            }
            auto screen = waiting.screen.lock();
            return !screen || isWithin(*screen, *this);
        });
        auto askedFor = alert->m_presentation->askedFor.lock();
        // Only the lowest such question is noted, because dismissing it also takes what it
        // presents. The loop still goes on to the end, as alerts further up have queues of their
        // own to clear.
        if (!lowestShown && !onlyTellsSomething(*alert) && !alert->m_beingDismissed && askedFor &&
            isWithin(*askedFor, *this)) {
            lowestShown = alert;
        }
    }
    // A question shown for the leaving screen goes, with what is over it; the alerts that wait
    // for it come then.
    if (auto presenter = lowestShown ? lowestShown->m_presenting.lock() : nullptr) {
        presenter->dismiss(false);
    }
}

// Works on the whole chain that a dismissal takes away. If a sheet goes with an alert over it, a
// question waiting there for the sheet is dropped, while one waiting there for the screen beneath
// the sheet is kept and presented afterwards.
void UIViewController::dropQuestionsGoingWith(UIViewController& from) {
    std::vector<const UIViewController*> going;
    for (auto* c = &from; c != nullptr; c = c->m_presented.get()) {
        going.push_back(c);
    }
    for (auto* c = &from; c != nullptr; c = c->m_presented.get()) {
        if (!c->m_presentation) {
            continue;
        }
        std::erase_if(c->m_presentation->waitingAlerts, [&going](const WaitingAlert& waiting) {
            if (onlyTellsSomething(*waiting.alert)) {
                return false;
            }
            auto screen = waiting.screen.lock();
            return !screen || std::any_of(going.begin(), going.end(), [&screen](const UIViewController* g) {
                return isWithin(*screen, *g);
            });
        });
    }
}

// Collects the queues from the bottom of the chain upwards and empties them. The nested dismissals
// that follow then find nothing to present too early.
std::vector<UIViewController::WaitingAlert> UIViewController::takeWaitingAlerts(UIViewController& from) {
    std::vector<WaitingAlert> waiting;
    for (auto* c = &from; c != nullptr && c->m_presentation; c = c->m_presented.get()) {
        auto& mine = c->m_presentation->waitingAlerts;
        std::move(mine.begin(), mine.end(), std::back_inserter(waiting));
        mine.clear();
    }
    return waiting;
}

// Unlinks the messages that lie above `from` and returns them from the lowest up; `from` itself is
// not examined. Their Presentation and view are left alone, so they stay on screen and can be
// dismissed later.
std::vector<std::shared_ptr<UIAlertController>> UIViewController::takeUnansweredMessages(
    UIViewController& from) {
    std::vector<std::shared_ptr<UIAlertController>> messages;
    auto* below = &from;
    while (auto above = below->m_presented) {
        auto alert = std::dynamic_pointer_cast<UIAlertController>(above);
        if (!alert || !onlyTellsSomething(*alert) || alert->m_beingDismissed) {
            below = above.get();
            continue;
        }
        // What the message presents is now presented by what presented the message.
        below->m_presented = alert->m_presented;
        if (alert->m_presented) {
            alert->m_presented->m_presenting = alert->m_presenting;
        }
        alert->m_presented.reset();
        alert->m_presenting.reset();
        messages.push_back(alert);
    }
    return messages;
}

// Puts the messages back on the end of the presenter's chain in the same order, setting both links
// for each. dismiss calls this after it has unlinked the controller that is going, so the messages
// do not land on top of that one.
void UIViewController::keepMessagesOver(std::vector<std::shared_ptr<UIAlertController>> messages,
                                        const std::shared_ptr<UIViewController>& presenter) {
    auto below = presenter;
    while (below->m_presented) {
        below = below->m_presented;
    }
    for (auto& message : messages) {
        message->m_presenting = below;
        below->m_presented = message;
        below = message;
    }
}

void UIViewController::presentWaitingAlerts(std::vector<WaitingAlert> waiting,
                                            const std::shared_ptr<UIViewController>& asker) {
    if (!asker) {
        return;
    }
    for (auto& alert : waiting) {
        // A question whose screen has been destroyed meanwhile has nobody to answer.
        if (!onlyTellsSomething(*alert.alert) && alert.screen.expired()) {
            continue;
        }
        // Each alert takes the normal path, which rebuilds the queue. Of A, B and C, A is shown,
        // and B and C find it on top and wait for it; when A goes, B is shown and C waits for B.
        asker->presentAskedFor(alert.alert, alert.animated, std::move(alert.completion),
                               std::move(alert.screen));
    }
}

void UIViewController::finishPresentation(bool completed) {
    auto presentation = m_presentation;
    // A second call does nothing. This happens when dismiss has ended the presentation early and
    // the animation's own callback arrives later.
    if (!presentation || !m_beingPresented) {
        return;
    }
    m_beingPresented = false;
    auto presenter = m_presenting.lock();
    presentation->context.reset();
    presentation->animator.reset();
    if (completed) {
        endAppearanceTransition();
        if (presenter && presentation->presenterCovered) {
            presenter->endAppearanceTransition();
        }
        // Moved out before it is called, because a completion that dismisses this controller
        // stores another completion in the same field.
        if (auto completion = std::move(presentation->completion)) {
            completion();
        }
        return;
    }
    // The animator gave up: the controller is not presented after all.
    beginAppearanceTransition(false, presentation->animated);
    if (m_view) {
        m_view->removeFromSuperview();
    }
    if (presentation->container) {
        presentation->container->removeFromSuperview();
    }
    if (presentation->outline) {
        presentation->outline->removeFromSuperview();
    }
    endAppearanceTransition();
    if (presenter) {
        if (presenter->m_presented.get() == this) {
            presenter->m_presented.reset();
        }
        // The presenter has been told that it will disappear and is still in that state. It now
        // gets viewWillAppear and viewDidAppear, without a viewDidDisappear. The caller's
        // completion is not run for a presentation that was given up.
        if (presentation->presenterCovered) {
            presenter->beginAppearanceTransition(true, presentation->animated);
            presenter->endAppearanceTransition();
        }
    }
    m_presenting.reset();
    m_presentation.reset();
}

// Dismisses what this controller presents or, if it presents nothing, the nearest presented
// controller among itself and its containers. Called on a screen inside a presented navigation
// controller, it thus closes the navigation controller. With nothing to dismiss, or with a
// dismissal under way, it returns without running the completion.
void UIViewController::dismiss(bool animated, std::function<void()> completion) {
    std::shared_ptr<UIViewController> dismissed = m_presented;
    if (!dismissed) {
        for (auto c = self(); c; c = c->parent()) {
            if (c->m_presentation) {
                dismissed = c;
                break;
            }
        }
    }
    if (!dismissed || dismissed->m_beingDismissed || !dismissed->m_presentation) {
        return;
    }
    auto presenter = dismissed->m_presenting.lock();
    // The questions that wait for one of the controllers going now and were asked for one of
    // them go with them.
    dropQuestionsGoingWith(*dismissed);
    // A message showing over the controllers going now, which nobody has answered, does not go
    // with them: it is taken out of their chain and stays over their presenter.
    std::vector<std::shared_ptr<UIAlertController>> kept;
    if (presenter && !std::dynamic_pointer_cast<UIAlertController>(dismissed)) {
        kept = takeUnansweredMessages(*dismissed);
    }
    // The alerts that waited for one of the controllers going now come once they have all gone.
    auto waiting = takeWaitingAlerts(*dismissed);
    // Read before the steps below, which can run callers' code; the waiting alerts are presented
    // through this window.
    const auto window = dismissed->m_view ? dismissed->m_view->window() : nullptr;
    // What the dismissed controller presents goes first, at once.
    if (dismissed->m_presented) {
        // The same method runs again for each controller further up, from the top down in effect.
        // The waiting alerts were collected above, so these inner calls do not present them while
        // their elders are still going.
        dismissed->dismiss(false, nullptr);
    }
    auto presentation = dismissed->m_presentation;
    // Ending the presentation first keeps the calls in order: viewDidAppear comes before
    // viewWillDisappear, and the completion of present runs before the next lines replace it.
    if (dismissed->m_beingPresented) {
        // Dismissed before its presentation ended: that presentation ends here.
        dismissed->finishPresentation(true);
    }
    presentation->completion = std::move(completion);
    presentation->animated = animated;
    dismissed->m_beingDismissed = true;
    if (presenter && presenter->m_presented == dismissed) {
        // The presenter lets go at the start, so it can present something else while this one is
        // still moving out. m_presenting stays until finishDismissal, which needs it.
        presenter->m_presented.reset();
    }
    if (!kept.empty()) {
        keepMessagesOver(std::move(kept), presenter);
    }
    if (std::dynamic_pointer_cast<UIAlertController>(dismissed)) {
        // Done before the transition starts, because giveFocusBack finds the window through the
        // alert's view.
        giveFocusBack(*dismissed, presentation->focusBefore.lock());
    }

    dismissed->beginAppearanceTransition(false, animated);
    if (presenter && presentation->presenterCovered) {
        presenter->beginAppearanceTransition(true, animated);
    }
    // By now the controller that is going has left the chain, so the alerts cannot land on it.
    // Asking through the window's root lets presentAskedFor climb to whatever is on top; without a
    // window the presenter is asked, and without either the alerts are dropped.
    presentWaitingAlerts(std::move(waiting), window ? window->rootViewController() : presenter);

    auto delegate = presentation->style == UIModalPresentationStyle::popover
                        ? nullptr
                        : dismissed->transitioningDelegate();
    auto animator = delegate ? delegate->animationControllerForDismissed(dismissed) : nullptr;
    if (animator) {
        auto interaction = delegate->interactionControllerForDismissal(animator);
        auto container = presentation->container;
        // A presentation that ran without an animator has no container, so one is made for the way
        // out and recorded for finishDismissal to remove.
        if (!container) {
            auto window = dismissed->m_view ? dismissed->m_view->window() : nullptr;
            container = UIView::make(window ? window->bounds() : UIScreen::main().bounds());
            if (window) {
                window->addSubview(container);
            }
            presentation->container = container;
        }
        presentation->animator = animator;
        presentation->context = std::make_shared<UIViewControllerContextTransitioning>(
            container, dismissed, presenter, animated, interaction != nullptr,
            // The transition holds the dismissed controller until it ends, so that its view and
            // the container leave the window even when nothing else holds it any more; ending
            // the transition drops the context, and this hold with it.
            [dismissed](bool completed) { dismissed->finishDismissal(completed); });
        // A transition that ends at once clears the stored context, so this copy keeps it alive
        // until the call below returns.
        auto context = presentation->context;
        if (interaction) {
            interaction->startInteractiveTransition(context);
        } else {
            animator->animateTransition(context);
        }
        return;
    }

    // The transition keeps the dismissed controller alive until it ends, so that its view
    // leaves the window even when nothing else holds the controller any more.
    auto finish = [dismissed](bool) { dismissed->finishDismissal(true); };
    if (!animated || !dismissed->m_view) {
        // Posted for the same reason as in presentAskedFor: viewDidDisappear and the completion do
        // not run inside dismiss.
        post([finish] { finish(true); });
        return;
    }
    auto view = dismissed->m_view;
    if (dismissed->modalTransitionStyle == UIModalTransitionStyle::crossDissolve ||
        presentation->style == UIModalPresentationStyle::popover) {
        UIView::animate(
            kTransitionDuration, [view] { view->setAlpha(0); }, finish);
    } else {
        const Rect start = view->frame();
        UIView::animate(
            kTransitionDuration, [view, start] { view->setFrame(start.offsetBy(0, start.size.height)); },
            finish);
    }
}

void UIViewController::finishDismissal(bool completed) {
    auto presentation = m_presentation;
    // Only a dismissal under way can end, so a repeated callback has no effect.
    if (!presentation || !m_beingDismissed) {
        return;
    }
    m_beingDismissed = false;
    auto presenter = m_presenting.lock();
    presentation->context.reset();
    presentation->animator.reset();
    if (!completed) {
        // The user took the dismissal back: the controller stays presented.
        if (presenter && !presenter->m_presented) {
            presenter->m_presented = self();
        }
        // The state goes from disappearing back through appearing to appeared, and the presenter,
        // if it was covered, goes the opposite way below. The completion is dropped, since the
        // dismissal did not happen.
        beginAppearanceTransition(true, presentation->animated);
        endAppearanceTransition();
        if (presenter && presentation->presenterCovered) {
            presenter->beginAppearanceTransition(false, presentation->animated);
            presenter->endAppearanceTransition();
        }
        presentation->completion = nullptr;
        return;
    }
    auto keep = self();
    // The window is read before the view leaves it, as the focus check further down still needs
    // it.
    const auto window = m_view ? m_view->window() : nullptr;
    if (m_view) {
        m_view->removeFromSuperview();
        // The animation has left the view transparent or below the screen. Both are undone, so
        // that the controller can be presented again. presentedFrame reads the recorded style, so
        // this has to come before m_presentation is cleared.
        m_view->setAlpha(1);
        m_view->setFrame(presentedFrame(nullptr));
    }
    if (presentation->container) {
        presentation->container->removeFromSuperview();
    }
    if (presentation->outline) {
        presentation->outline->removeFromSuperview();
    }
    endAppearanceTransition();
    if (presenter && presentation->presenterCovered) {
        presenter->endAppearanceTransition();
    }
    // A presenter left in sight did not go and come back: the keys go back to what had them
    // when this came, if nothing holds them now. (An alert gave them back as it began to go.)
    if (window && !presentation->presenterCovered && !std::dynamic_pointer_cast<UIAlertController>(keep) &&
        !window->firstResponder()) {
        if (auto before = presentation->focusBefore.lock(); before && before->responderWindow() == window) {
            (void)before->becomeFirstResponder();
        }
    }
    // Both links are cleared before the completion runs. They are what presentAskedFor checks, so
    // the completion may present this same controller again.
    m_presenting.reset();
    m_presentation.reset();
    if (presentation->completion) {
        presentation->completion();
    }
}

// --- layout guides ---------------------------------------------------------------------------

void UIViewController::makeLayoutGuides() {
    // The guides are made once and kept when the view is replaced; setView moves them over.
    if (m_topGuide) {
        return;
    }
    m_topGuide = std::make_shared<UILayoutGuide>();
    m_topGuide->identifier = "UIViewControllerTopLayoutGuide";
    m_bottomGuide = std::make_shared<UILayoutGuide>();
    m_bottomGuide->identifier = "UIViewControllerBottomLayoutGuide";
}

std::shared_ptr<UILayoutGuide> UIViewController::topLayoutGuide() {
    // While the view loads, a nib may tie its views to the guides; they join the view it makes.
    if (!m_loadingView) {
        loadViewIfNeeded();
    }
    makeLayoutGuides();
    updateLayoutGuides();
    return m_topGuide;
}

std::shared_ptr<UILayoutGuide> UIViewController::bottomLayoutGuide() {
    // Called for its effect: it loads the view if needed, and makes and updates both guides.
    topLayoutGuide();
    return m_bottomGuide;
}

// Works out how much of the view the status bar, the other bars and the safe area cover, and
// applies it to the guides and to a scrolling root view. It has to be called again when one of
// these changes; each layout pass of the view does so.
void UIViewController::updateLayoutGuides() {
    if (!m_view) {
        return;
    }
    auto window = m_view->window();
    const EdgeInsets safe = window ? window->windowSafeAreaInsets() : EdgeInsets{};
    // The larger of the two counts, not their sum: a safe area of 0 gives 20 and one of 44 gives
    // 44. A navigation bar 44 high then makes 64 or 88. At the bottom, a safe area of 34 and a tab
    // bar of 49 make 83.
    CGFloat top = prefersStatusBarHidden() ? safe.top : std::max(kStatusBarHeight, safe.top);
    CGFloat bottom = safe.bottom;
    if (auto navigation = navigationController()) {
        if (!navigation->isNavigationBarHidden()) {
            top += navigation->navigationBar()->bounds().size.height;
        }
        if (!navigation->isToolbarHidden()) {
            bottom += navigation->toolbar()->bounds().size.height;
        }
    }
    if (auto tabs = tabBarController()) {
        if (!tabs->tabBar()->isHidden()) {
            bottom += tabs->tabBar()->bounds().size.height;
        }
    }
    // A screen of a navigation stack whose view scrolls runs under the bars; its content starts
    // below them. (A screen embedded in another keeps the insets its container gives it.)
    if (auto scroll = std::dynamic_pointer_cast<UIScrollView>(m_view)) {
        CGFloat barsTop = 0;
        CGFloat barsBottom = 0;
        if (auto navigation = navigationController();
            navigation && parent() == navigation && !navigation->isNavigationBarHidden()) {
            barsTop = top + (navigationItem()->searchController ? UINavigationBar::kSearchFieldHeight : 0);
            barsBottom = navigation->isToolbarHidden() ? 0 : bottom;
        }
        // Set even when the values are zero, so that a scroll view loses its insets once the
        // navigation bar is hidden.
        scroll->setSystemContentInset({barsTop, 0, barsBottom, 0});
    }
    if (!m_topGuide) {
        return;
    }
    const Rect bounds = m_view->bounds();
    // Setting a guide's frame marks the view for layout, so only a change is set.
    const Rect topFrame{0, 0, bounds.size.width, top};
    // The bottom guide's frame is measured from the lower edge: in a view 667 high with 49
    // covered, it starts at 618.
    const Rect bottomFrame{0, bounds.size.height - bottom, bounds.size.width, bottom};
    if (!(m_topGuide->layoutFrame() == topFrame)) {
        m_topGuide->setLayoutFrame(topFrame);
    }
    if (!(m_bottomGuide->layoutFrame() == bottomFrame)) {
        m_bottomGuide->setLayoutFrame(bottomFrame);
    }
}

// --- segues ----------------------------------------------------------------------------------

void UIViewController::performSegue(const std::string& identifier, const std::shared_ptr<NSObject>& sender) {
    precondition(m_storyboard != nullptr, "performSegue on a controller that no storyboard made");
    // The segue is looked up before shouldPerformSegue is asked, so an unknown identifier fails
    // even if the controller would have declined.
    const auto* segueTemplate = m_storyboard->segueTemplate(m_sceneId, identifier);
    if (segueTemplate == nullptr) {
        fatal("Receiver (" + className() + ") has no segue with identifier '" + identifier + "'");
    }
    if (!shouldPerformSegue(identifier, sender)) {
        return;
    }
    auto destination = m_storyboard->instantiateViewController(segueTemplate->destination);
    // No container view is passed, so a segue of the embed kind run by its identifier stops at the
    // check in UIStoryboardSegue::perform.
    auto segue = std::make_shared<UIStoryboardSegue>(identifier, self(), destination, segueTemplate->kind);
    // prepare comes before perform, so the source can hand data to the destination before it is
    // shown.
    prepare(*segue, sender);
    segue->perform();
}

void UIViewController::runEmbedSegues() {
    if (!m_storyboard) {
        return;
    }
    for (const auto& segueTemplate : m_storyboard->segueTemplates(m_sceneId)) {
        if (segueTemplate.kind != UIStoryboardSegue::Kind::embed) {
            continue;
        }
        // containerView searches this controller's view, so this method has to run after loadView
        // has set it. Embed segues are not put to shouldPerformSegue, and prepare gets no sender.
        precondition(static_cast<bool>(segueTemplate.containerView),
                     "an embed segue without a container view");
        auto destination = m_storyboard->instantiateViewController(segueTemplate.destination);
        UIStoryboardSegue segue(segueTemplate.identifier, self(), destination, segueTemplate.kind,
                                segueTemplate.containerView(*this));
        prepare(segue, nullptr);
        segue.perform();
    }
}

const std::vector<UIStoryboardPrototype>& UIViewController::storyboardPrototypes() const {
    // A reference is returned, so the empty list has to outlive the call; a static one serves all
    // controllers without a storyboard.
    static const std::vector<UIStoryboardPrototype> none;
    return m_storyboard ? m_storyboard->prototypes(m_sceneId) : none;
}

// --- responder -------------------------------------------------------------------------------

std::shared_ptr<UIResponder> UIViewController::nextResponder() const {
    // An event goes on to the view round this one, then to the parent controller. The presenter is
    // asked only when the view has no superview and there is no parent.
    if (m_view) {
        if (auto superview = m_view->superview()) {
            return superview;
        }
    }
    if (auto owner = parent()) {
        return owner;
    }
    return m_presenting.lock();
}

std::shared_ptr<UIWindow> UIViewController::responderWindow() const {
    return m_view ? m_view->window() : nullptr;
}

// Unlike topPresented, this starts with the root itself and returns it when nothing is presented;
// it is null only for a window without a root controller.
std::shared_ptr<UIViewController> topViewController(const UIWindow& window) {
    auto top = window.rootViewController();
    while (top && top->presentedViewController()) {
        top = top->presentedViewController();
    }
    return top;
}

}  // namespace pf
