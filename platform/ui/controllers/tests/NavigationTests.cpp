/*
 * Exercises navigation and tab bar controllers through the events their children log and the
 * geometry they give them. Pushing, popping or selecting a tab swaps the visible child, and the
 * fixture's log records the view and parent callbacks in order, together with the delegate's
 * entries. Tests call takeLog() after the setup to drop its entries, so the next comparison covers
 * a single transition. The frames assume a 320 by 568 window with a status bar 20 high, a
 * navigation bar and toolbar of 44 and a tab bar of 49; the layout guides and scroll insets follow
 * from those numbers.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UITabBarController.hpp"
#include "platform/ui/controllers/tests/ControllerTestSupport.hpp"
#include "platform/ui/core/UIScrollView.hpp"

namespace pf::test {
namespace {

using Strings = std::vector<std::string>;

struct CountingNavigation : UINavigationController {
    using UINavigationController::UINavigationController;
    // Within this type the counter hides the base class's pushes() method, which the delegate test
    // calls on a plain UINavigationController.
    int pushes = 0;
    void pushViewController(const std::shared_ptr<UIViewController>& controller, bool animated) override {
        ++pushes;
        // Forwarding keeps the real push working, so the count is the one difference from the
        // base.
        UINavigationController::pushViewController(controller, animated);
    }
};

struct ShowLog : UINavigationControllerDelegate {
    // Handed the fixture's log, so the delegate's lines land among the controllers' own and their
    // relative order can be compared.
    EventLog log;
    explicit ShowLog(EventLog l) : log(std::move(l)) {}
    void navigationControllerWillShow(UINavigationController&, const std::shared_ptr<UIViewController>& shown,
                                      bool animated) override {
        // The title is dereferenced without a check, so a controller shown to this delegate must
        // have one; titled() sees to that.
        log->push_back("willShow " + *shown->title() + (animated ? " animated" : ""));
    }
};

class NavigationTest : public ControllerTest {
protected:
    // Uses one name both as the prefix of the controller's log entries and as its title, which
    // ShowLog prints.
    std::shared_ptr<LoggingController> titled(const std::string& name) {
        auto c = controller(name);
        c->setTitle(name);
        return c;
    }
};

TEST_F(NavigationTest, rootInitialiserSetsTheStackWithoutPushing) {
    auto root = titled("root");
    auto navigation = std::make_shared<CountingNavigation>(root);
    EXPECT_EQ(navigation->pushes, 0);
    EXPECT_EQ(navigation->viewControllers(), (std::vector<std::shared_ptr<UIViewController>>{root}));
    // The parent link and the bar's top item are in place as soon as the navigation controller is
    // built, before it enters a window.
    EXPECT_EQ(root->parent(), navigation);
    EXPECT_EQ(root->navigationController(), navigation);
    EXPECT_EQ(navigation->navigationBar()->topItem(), root->navigationItem());
}

TEST_F(NavigationTest, delegateHearsOfTheRootWhenShownThenOfEachPush) {
    auto root = titled("root");
    auto navigation = std::make_shared<UINavigationController>(root);
    auto delegate = std::make_shared<ShowLog>(log);
    // Set before the window takes the controller, because the root is announced at that moment and
    // a later delegate would miss it.
    navigation->setDelegate(delegate);
    window->setRootViewController(navigation);
    auto next = titled("next");
    navigation->pushViewController(next, true);
    // The delegate is called between a screen's viewWillAppear and its viewDidAppear. The push
    // opens with willMove and ends with didMove, and next loads its view only after root has begun
    // to disappear. Root is shown without animation, so its entries carry no suffix, while the
    // push passes true and marks next's.
    EXPECT_EQ(takeLog(), (Strings{"root.loadView", "root.viewDidLoad", "root.viewWillAppear", "willShow root",
                                  "root.viewDidAppear", "next.willMove(parent)", "root.viewWillDisappear",
                                  "next.loadView", "next.viewDidLoad", "next.viewWillAppear(animated)",
                                  "willShow next animated", "root.viewDidDisappear", "next.viewDidAppear",
                                  "next.didMove(parent)"}));
    EXPECT_EQ(navigation->topViewController(), next);
    EXPECT_EQ(next->view()->superview(), navigation->view());
    // The covered controller stays in the stack but its view leaves the hierarchy, so the top
    // screen's view alone is attached.
    EXPECT_EQ(root->view()->superview(), nullptr);
    // The screen fills the whole of the navigation view and runs under the bar, which is why
    // content needs the layout guide or an inset.
    EXPECT_EQ(next->view()->frame(), navigation->view()->bounds());
    // The root given to the constructor is not recorded as a push, so the list holds just next.
    ASSERT_EQ(navigation->pushes().size(), 1u);
    EXPECT_TRUE(navigation->pushes()[0].animated);
}

TEST_F(NavigationTest, popMarksThePoppedControllerAsMovingFromItsParent) {
    auto root = titled("root");
    auto navigation = std::make_shared<UINavigationController>(root);
    window->setRootViewController(navigation);
    auto next = titled("next");
    navigation->pushViewController(next, false);
    // Discards the entries from showing root and pushing next, leaving the pop alone to be
    // compared.
    takeLog();

    EXPECT_EQ(navigation->popViewController(true), next);
    // The moving flag is logged with viewWillDisappear and is gone by the time the pop returns.
    // The parent callbacks enclose the sequence, with nil in place of a parent.
    EXPECT_EQ(takeLog(), (Strings{"next.willMove(nil)", "next.viewWillDisappear(movingFromParent)",
                                  "root.viewWillAppear(animated)", "next.viewDidDisappear",
                                  "root.viewDidAppear", "next.didMove(nil)"}));
    EXPECT_FALSE(next->isMovingFromParent());
    EXPECT_EQ(next->parent(), nullptr);
    // The last controller cannot be popped: with root alone on the stack the call returns null and
    // changes nothing.
    EXPECT_EQ(navigation->popViewController(true), nullptr);
    // A controller may be on the stack once, so pushing root while it is already there throws.
    EXPECT_THROW(navigation->pushViewController(root, false), ProgrammingError);
}

TEST_F(NavigationTest, barsAndLayoutGuides) {
    auto root = titled("root");
    auto navigation = std::make_shared<UINavigationController>(root);
    EXPECT_TRUE(navigation->navigationBar()->isTranslucent());
    EXPECT_TRUE(navigation->isToolbarHidden());
    window->setRootViewController(navigation);
    EXPECT_EQ(navigation->navigationBar()->frame(), (Rect{0, 20, 320, 44}));
    // The guide reaches the bottom of the navigation bar: 20 for the status bar plus 44 gives 64.
    // With the bar hidden, the 20 remains.
    EXPECT_EQ(root->topLayoutGuide()->layoutFrame().size.height, 64);
    navigation->setNavigationBarHidden(true);
    EXPECT_EQ(root->topLayoutGuide()->layoutFrame().size.height, 20);
    navigation->setToolbarHidden(false);
    // The toolbar sits at the foot of the 568-high window, so the guide starts at 568 - 44 = 524.
    EXPECT_EQ(root->bottomLayoutGuide()->layoutFrame(), (Rect{0, 524, 320, 44}));
}

TEST_F(NavigationTest, aScrollingScreenOfTheStackRunsUnderTheBarWithItsContentBelowIt) {
    auto list = std::make_shared<UIViewController>();
    // The scroll view is the controller's own view, which is the case where the bars become a
    // content inset and the frame stays full height.
    list->setView(UIView::make<UIScrollView>(Rect{0, 0, 320, 568}));
    auto navigation = std::make_shared<UINavigationController>(list);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    auto scroll = std::static_pointer_cast<UIScrollView>(list->view());
    EXPECT_EQ(scroll->frame(), (Rect{0, 0, 320, 568}));
    EXPECT_EQ(scroll->adjustedContentInset().top, 64);
    EXPECT_EQ(scroll->contentOffset().y, -64) << "at rest, the content's top shows below the bar";
    // Hiding the bar gives the room back, and the content follows while it rests at its top.
    navigation->setNavigationBarHidden(true);
    window->layoutIfNeeded();
    // The inset falls to 0, not to the 20 of the status bar, so it differs here from the top
    // layout guide in the test above.
    EXPECT_EQ(scroll->adjustedContentInset().top, 0);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    // A screen's own content inset adds to the bars'.
    scroll->setContentInset({10, 0, 0, 0});
    navigation->setNavigationBarHidden(false);
    window->layoutIfNeeded();
    // The bars' 64 and the screen's own 10 add up to 74.
    EXPECT_EQ(scroll->adjustedContentInset().top, 74);
}

TEST_F(NavigationTest, aNibTiesItsViewsToTheTopLayoutGuideWhileItMakesTheView) {
    auto bundle = Bundle::inMemory("Guides", "com.example.guides");
    Bundle::registerBundle(bundle);
    // Filled in by the nib's closure, so it is null until the controller loads its view.
    std::shared_ptr<UIView> content;
    UIViewController::registerNib("Guides", "Screen", [&content](UIViewController& owner) {
        auto root = UIView::make(Rect{0, 0, 320, 568});
        content = UIView::make();
        // Turned off so that the constraints below alone decide the frame; the view starts with no
        // frame of its own.
        content->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(content);
        // The closure asks for the owner's guide while the owner still has no view. The guide must
        // therefore exist beforehand and be attached to the returned root later, as the
        // owningView() check confirms.
        root->addConstraints({content->topAnchor().constraint(owner.topLayoutGuide()->bottomAnchor()),
                              root->bottomAnchor().constraint(content->bottomAnchor()),
                              content->leadingAnchor().constraint(root->leadingAnchor()),
                              root->trailingAnchor().constraint(content->trailingAnchor())});
        return root;
    });
    auto screen = std::make_shared<UIViewController>("Screen", bundle);
    auto navigation = std::make_shared<UINavigationController>(screen);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    EXPECT_EQ(screen->topLayoutGuide()->owningView(), screen->view());
    // The content runs from the guide's bottom to the root's: 568 - 64 = 504 high. Once the bar is
    // hidden it is 568 - 20 = 548, with no constraint changed by the test.
    EXPECT_EQ(content->frame(), (Rect{0, 64, 320, 504})) << "below the status and navigation bars";
    navigation->setNavigationBarHidden(true);
    window->layoutIfNeeded();
    EXPECT_EQ(content->frame(), (Rect{0, 20, 320, 548})) << "below the status bar only";
}

TEST_F(NavigationTest, popToRootLeavesOnlyTheRoot) {
    auto root = titled("root");
    auto navigation = std::make_shared<UINavigationController>(root);
    auto a = titled("a");
    auto b = titled("b");
    navigation->pushViewController(a, false);
    navigation->pushViewController(b, false);
    auto popped = navigation->popToRootViewController(false);
    // The removed controllers come back in stack order, lowest first, not in the order they would
    // be popped one at a time.
    EXPECT_EQ(popped, (std::vector<std::shared_ptr<UIViewController>>{a, b}));
    EXPECT_EQ(navigation->topViewController(), root);
    EXPECT_EQ(a->parent(), nullptr);
}

struct Target : NSObject {
    int taps = 0;
    void tapped() { ++taps; }
};

TEST_F(NavigationTest, barButtonItemsKeepTheirKindAndSendTheirActionOnlyWhileEnabled) {
    auto target = std::make_shared<Target>();
    auto done =
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::done, target, PF_SELECTOR(Target, tapped));
    // Has neither target nor action, so the tap further down can only be answered through
    // primaryAction.
    auto titledItem = std::make_shared<UIBarButtonItem>(std::optional<std::string>("Send"),
                                                        UIBarButtonItemStyle::done, nullptr, std::nullopt);
    EXPECT_EQ(done->systemItem(), UIBarButtonSystemItem::done);
    EXPECT_EQ(titledItem->title(), "Send");
    EXPECT_EQ(titledItem->systemItem(), std::nullopt);
    EXPECT_TRUE(tapBarButtonItem(done));
    done->setEnabled(false);
    // A disabled item reports the tap as not handled and sends nothing, so the count stays at 1
    // from the tap before.
    EXPECT_FALSE(tapBarButtonItem(done));
    EXPECT_EQ(target->taps, 1);

    int closureTaps = 0;
    titledItem->primaryAction = [&](UIBarButtonItem&) { ++closureTaps; };
    EXPECT_TRUE(tapBarButtonItem(titledItem));
    EXPECT_EQ(closureTaps, 1);

    // The target is weak: once it is gone the tap does nothing.
    auto weakTarget = std::make_shared<Target>();
    auto item = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::add, weakTarget,
                                                  PF_SELECTOR(Target, tapped));
    // Drops the one strong reference the test holds; the item does not keep its target alive.
    weakTarget.reset();
    EXPECT_FALSE(tapBarButtonItem(item));

    UINavigationItem navItem;
    auto first = std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::save, nullptr, std::nullopt);
    navItem.rightBarButtonItems = {first, done};
    // The single-item getter reads the front of the list, so first is returned although done is
    // also there.
    EXPECT_EQ(navItem.rightBarButtonItem(), first);
    // Setting null clears the whole list, done included, and leaves no null entry behind.
    navItem.setRightBarButtonItem(nullptr);
    EXPECT_TRUE(navItem.rightBarButtonItems.empty());
    EXPECT_EQ(UIToolbar().frame(), (Rect{0, 0, 300, 44}));
}

TEST_F(NavigationTest, tabBarControllerShowsTheSelectedControllerAboveItsBar) {
    auto tabs = std::make_shared<UITabBarController>();
    auto a = titled("a");
    auto b = titled("b");
    tabs->setViewControllers({a, b});
    window->setRootViewController(tabs);
    EXPECT_EQ(a->tabBarController(), tabs);
    // The bar occupies the bottom 49 points, so it starts at 568 - 49 = 519, and the selected
    // screen's bottom guide has the same height.
    EXPECT_EQ(tabs->tabBar()->frame(), (Rect{0, 519, 320, 49}));
    EXPECT_EQ(a->bottomLayoutGuide()->layoutFrame().size.height, 49);
    takeLog();
    tabs->setSelectedIndex(1);
    // Controller b loads its view when it is first selected, not when it joins the tabs. No
    // willMove or didMove appears, because both controllers were already children.
    EXPECT_EQ(takeLog(), (Strings{"a.viewWillDisappear", "b.loadView", "b.viewDidLoad", "b.viewWillAppear",
                                  "a.viewDidDisappear", "b.viewDidAppear"}));
}

}  // namespace
}  // namespace pf::test

namespace pf::test {
namespace {

TEST_F(NavigationTest, pushedControllerThatHidesTheBottomBarHidesTheTabBarUntilPopped) {
    auto root = titled("root");
    auto navigation = std::make_shared<UINavigationController>(root);
    auto tabs = std::make_shared<UITabBarController>();
    tabs->setViewControllers({navigation});
    window->setRootViewController(tabs);
    auto details = titled("details");
    // Set before the push, since the request belongs to the pushed controller and takes effect as
    // it enters the stack.
    details->hidesBottomBarWhenPushed = true;
    auto more = titled("more");

    navigation->pushViewController(details, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // With the tab bar hidden the guide shrinks from 49 to 0, so the content can reach the bottom
    // edge.
    EXPECT_EQ(details->bottomLayoutGuide()->layoutFrame().size.height, 0);
    // A controller pushed above it keeps the bar hidden.
    navigation->pushViewController(more, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    // The first pop removes more and leaves details on the stack, which still asks for a hidden
    // bar. The second removes details, and the bar and its 49 points return.
    navigation->popViewController(false);
    navigation->popViewController(false);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    EXPECT_EQ(root->bottomLayoutGuide()->layoutFrame().size.height, 49);

    // A bar hidden by the screen's own code stays hidden after the pop.
    tabs->tabBar()->setHidden(true);
    // Details has left the stack, so it can be pushed again. The bar is already hidden this time,
    // and the pop must undo only a hiding that the push itself caused.
    navigation->pushViewController(details, false);
    navigation->popViewController(false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
}

}  // namespace
}  // namespace pf::test
