/*
 * Checks the nk:: helpers for screens against the platform's own controllers: bar heights and the
 * areas left over, pushes, child embedding, modals, storyboards, notifications and table
 * backgrounds. ControllerHelpersTest supplies a key window, a capture of traced lines and, through
 * its base, a virtual clock. A test calls a helper and then moves the clock by hand, so it can
 * look at the state in the middle of an animation as well as after it. StoryboardHelpersTest adds
 * two in-memory bundles, one standing for the host and one for a library.
 */
#include <gtest/gtest.h>

#include "NKExtensions/ui/NKNavBarContainerQuery.hpp"
#include "NKExtensions/ui/UIStoryboardHelpers.hpp"
#include "NKExtensions/ui/UITableViewControllerHelpers.hpp"
#include "NKExtensions/ui/UIViewControllerHelpers.hpp"
#include "NKExtensions/ui/UIWindowHelpers.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/controllers/UITabBarController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using pf::Rect;
using pf::UINavigationController;
using pf::UIViewController;

// Compared with the captured trace by equality, so both texts must match the helper's output
// character for character, odd spelling included.
constexpr const char* kModalLine =
    "You are trying to present a controller below a modal controller ... The modal will be dismissed";
constexpr const char* kNotTopLine =
    "You are trying to push a controller not from the top controller .. This is strange... This will be "
    "ignored "
    "assumming this is an unwanted behavior";

// GoogleTest builds a new instance for each test, so each one starts with a new window that has no
// root controller yet.
class ControllerHelpersTest : public pf::test::VirtualClockTest {
protected:
    // The window's default initializer runs before this body, although the member is declared
    // further down.
    ControllerHelpersTest() { window->makeKeyAndVisible(); }
    static std::shared_ptr<UIViewController> screen() { return std::make_shared<UIViewController>(); }

    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(Rect{0, 0, 320, 568});
    pf::test::TraceCapture out;
};

// --- bar heights -----------------------------------------------------------------------------

TEST_F(ControllerHelpersTest, navigationBarCountsWithTheStatusBarOnlyWhenVisibleAndTranslucent) {
    struct Case {
        bool hidden;
        bool translucent;
        pf::CGFloat expected;
    };
    // 64 is the 44-point bar plus the 20-point status bar. Hiding the bar or making it opaque is
    // enough on its own to bring the result to 0.
    for (const Case& c : {Case{false, true, 64}, Case{true, true, 0}, Case{false, false, 0}}) {
        auto top = screen();
        auto navigation = std::make_shared<UINavigationController>(top);
        navigation->setNavigationBarHidden(c.hidden);
        navigation->navigationBar()->setTranslucent(c.translucent);
        EXPECT_EQ(nk::navBarHeight(*top), c.expected) << c.hidden << c.translucent;
    }
    // With no navigation controller there is no bar to measure, and the answer is 0 rather than a
    // failure.
    EXPECT_EQ(nk::navBarHeight(*screen()), 0);
}

TEST_F(ControllerHelpersTest, areasWithoutBarsStartFromTheViewsBounds) {
    auto top = screen();
    auto navigation = std::make_shared<UINavigationController>(top);
    // The origin of 30 must not leak into either result: 568 - 64 leaves a height of 504, and the
    // frame starts at 64, not at 94.
    top->view()->setFrame(Rect{0, 30, 320, 568});
    EXPECT_EQ(nk::boundsWithoutBars(*top), (Rect{0, 0, 320, 504}));
    EXPECT_EQ(nk::frameWithoutBars(*top), (Rect{0, 64, 320, 504}));

    // A visible translucent toolbar and tab bar count with their own heights.
    navigation->setToolbarHidden(false);
    EXPECT_EQ(nk::toolBarHeight(*top), 44);
    auto tabs = std::make_shared<pf::UITabBarController>();
    // The screen joins the tab controller only through its navigation controller, and its tab bar
    // must still be found.
    tabs->setViewControllers({navigation});
    EXPECT_EQ(nk::tabBarHeight(*top), 49);
    EXPECT_EQ(nk::boundsWithoutBars(*top), (Rect{0, 0, 320, 568 - 64 - 49 - 44}));
    // The bar objects still exist once hidden, so the heights have to follow visibility and not
    // mere presence.
    tabs->tabBar()->setHidden(true);
    navigation->setToolbarHidden(true);
    EXPECT_EQ(nk::tabBarHeight(*top), 0);
    EXPECT_EQ(nk::toolBarHeight(*top), 0);
    // The navigation controller sits inside a tab controller here, yet its own view is the answer,
    // not the tab controller's.
    EXPECT_EQ(nk::topView(*top), navigation->view());
    auto alone = screen();
    EXPECT_EQ(nk::topView(*alone), alone->view());
}

TEST_F(ControllerHelpersTest, innerViewSitsBetweenTheLayoutGuides) {
    auto host = screen();
    window->setRootViewController(host);
    auto inner = pf::UIView::make(Rect{0, 0, 10, 10});
    host->view()->addSubview(inner);
    // Left on, the autoresizing mask would turn the 10 by 10 frame into constraints that compete
    // with the four added by the helper.
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    nk::addInnerContraintsToView(*host, inner);
    EXPECT_EQ(host->view()->constraints().size(), 4u);
    // The new constraints move nothing until a layout pass. After it the view starts below the
    // 20-point status bar, which leaves 568 - 20 = 548.
    host->view()->layoutIfNeeded();
    EXPECT_EQ(inner->frame(), (Rect{0, 20, 320, 548}));
}

// --- push ------------------------------------------------------------------------------------

TEST_F(ControllerHelpersTest, pushFromTheTopIsAlwaysAnimated) {
    auto top = screen();
    auto navigation = std::make_shared<UINavigationController>(top);
    auto next = screen();
    // The last argument asks for no animation, yet the recorded push is animated: the flag has no
    // effect on this path.
    nk::push(*top, next, false);
    EXPECT_EQ(navigation->topViewController(), next);
    ASSERT_EQ(navigation->pushes().size(), 1u);
    EXPECT_TRUE(navigation->pushes()[0].animated);
    EXPECT_TRUE(out.lines().empty());
}

TEST_F(ControllerHelpersTest, pushUnderAModalDismissesItFirstThenPushes) {
    auto top = screen();
    auto navigation = std::make_shared<UINavigationController>(top);
    window->setRootViewController(navigation);
    auto modal = screen();
    top->present(modal, false);
    // Lets the presentation finish, so the push meets a settled modal and not one still in
    // transition.
    clock.runAll();
    auto next = screen();
    nk::push(*top, next, false);
    EXPECT_EQ(out.lines(), (std::vector<std::string>{kModalLine}));
    // Checked before the clock moves: the dismissal has only begun while the new screen is already
    // on the stack, so the push does not wait for the modal to go.
    EXPECT_TRUE(modal->isBeingDismissed());
    EXPECT_EQ(navigation->topViewController(), next);
    clock.runAll();
    EXPECT_EQ(top->presentedViewController(), nullptr);
}

TEST_F(ControllerHelpersTest, pushFromAnywhereButTheTopIsRefusedWithALine) {
    auto root = screen();
    auto navigation = std::make_shared<UINavigationController>(root);
    auto top = screen();
    navigation->pushViewController(top, false);
    auto child = screen();
    nk::addChildViewController(top, child, top->view());

    nk::push(*root, screen());      // not the top
    nk::push(*child, screen());     // embedded: the top is its parent
    nk::push(*screen(), screen());  // no navigation controller
    // Each refused push traces its own line, hence three copies, and the stack keeps just the root
    // and the top.
    EXPECT_EQ(out.lines(), (std::vector<std::string>(3, kNotTopLine)));
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

// Adds no members: being a controller and a container query at once is what the navigation lookup
// looks for in a parent.
struct BarContainer : UIViewController, nk::NKNavBarContainerQuery {};

TEST_F(ControllerHelpersTest, navigationControllerComesFromANavBarContainerParent) {
    auto container = std::make_shared<BarContainer>();
    auto embedded = screen();
    container->addChild(embedded);
    // A container that is on no stack: the child falls back to its own (none either).
    EXPECT_EQ(nk::nkNavigationController(*embedded), nullptr);

    auto navigation = std::make_shared<UINavigationController>(container);
    // The answer changes though the child was not touched, so the lookup is made at each call and
    // not stored when the child is added.
    EXPECT_EQ(nk::nkNavigationController(*embedded), navigation);
    EXPECT_EQ(nk::nkNavigationController(*container), navigation);

    // Another kind of parent: the controller's own navigation controller.
    auto plainParent = screen();
    auto other = std::make_shared<UINavigationController>(plainParent);
    auto nested = screen();
    plainParent->addChild(nested);
    EXPECT_EQ(nk::nkNavigationController(*nested), other);

    // Two levels inside a container: only the direct parent counts.
    auto deeper = screen();
    embedded->addChild(deeper);
    EXPECT_EQ(nk::nkNavigationController(*deeper), navigation);  // its own, through the ancestors
}

// --- children --------------------------------------------------------------------------------

TEST_F(ControllerHelpersTest, childEmbeddingFillsTheContainerAndCompletesAtOnceWithoutAnimation) {
    auto host = screen();
    auto container = pf::UIView::make(Rect{0, 0, 200, 100});
    host->view()->addSubview(container);
    auto child = screen();
    bool completed = false;
    nk::addChildViewController(host, child, container, false, [&] { completed = true; });
    // The clock has not moved: without animation the completion runs before the helper returns.
    EXPECT_TRUE(completed);
    EXPECT_EQ(child->parent(), host);
    EXPECT_EQ(child->view()->superview(), container);
    // The helper switches this off itself, so a caller need not prepare the child's view.
    EXPECT_FALSE(child->view()->translatesAutoresizingMaskIntoConstraints());
    ASSERT_EQ(container->constraints().size(), 4u);
    container->layoutIfNeeded();
    EXPECT_EQ(child->view()->frame(), (Rect{0, 0, 200, 100}));
}

TEST_F(ControllerHelpersTest, animatedEmbeddingFadesInAndRemovalLeavesTheViewInvisible) {
    auto host = screen();
    auto child = screen();
    bool completed = false;
    nk::addChildViewController(host, child, host->view(), true, [&] { completed = true; });
    EXPECT_FALSE(completed);
    // The two steps bracket the fade: still running at 0.29 s, finished by 0.31 s, with the
    // completion tied to its end.
    clock.advance(0.29);
    EXPECT_FALSE(completed);
    clock.advance(0.02);
    EXPECT_TRUE(completed);
    EXPECT_EQ(child->view()->alpha(), 1);

    bool removed = false;
    nk::removeChildViewController(child, true, [&] { removed = true; });
    // An animated removal detaches the child only when the fade ends, so code that reads the
    // parent right after the call still sees the host.
    EXPECT_EQ(child->parent(), host);
    clock.runAll();
    EXPECT_TRUE(removed);
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_EQ(child->view()->superview(), nullptr);
    // Nothing puts the alpha back after the fade-out, which matters to a caller that keeps the
    // controller for reuse.
    EXPECT_EQ(child->view()->alpha(), 0);

    // Embedded again without animation it stays invisible; with animation it comes back.
    nk::addChildViewController(host, child, host->view(), false, nullptr);
    EXPECT_EQ(child->view()->alpha(), 0);
    nk::removeChildViewController(child);
    // Removal without animation detaches at once, with no clock step.
    EXPECT_EQ(child->parent(), nullptr);
    nk::addChildViewController(host, child, host->view(), true, nullptr);
    // Read without moving the clock: the property takes its final value when the animation starts,
    // not when it ends.
    EXPECT_EQ(child->view()->alpha(), 1);
}

// --- presentation ----------------------------------------------------------------------------

TEST_F(ControllerHelpersTest, presentAndDismissShortcutsAreAnimated) {
    auto root = screen();
    window->setRootViewController(root);
    auto modal = screen();
    nk::presentController(*root, modal);
    EXPECT_EQ(root->presentedViewController(), modal);
    // Stopping part way shows that the shortcut animates: an unanimated presentation would leave
    // no transition to observe here.
    clock.advance(0.1);
    EXPECT_TRUE(modal->isBeingPresented());
    clock.runAll();
    // Performed on the modal itself, yet it ends the presentation that the root started.
    nk::dismissControllerSelector().perform(*modal, *modal);
    EXPECT_TRUE(modal->isBeingDismissed());
    clock.advance(0.1);
    EXPECT_TRUE(modal->isBeingDismissed());
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ControllerHelpersTest, topViewControllerFollowsPresentationsButNotContainers) {
    // The key window has no root controller yet, so null is an ordinary answer that callers must
    // handle.
    EXPECT_EQ(nk::topViewController(), nullptr);
    auto tabs = std::make_shared<pf::UITabBarController>();
    auto first = screen();
    tabs->setViewControllers({std::make_shared<UINavigationController>(first)});
    window->setRootViewController(tabs);
    // The visible screen lies two containers down, but the tab controller is returned because
    // containers are not entered.
    EXPECT_EQ(nk::topViewController(), tabs);
    auto sheet = screen();
    tabs->present(sheet, false);
    EXPECT_EQ(nk::topViewController(), sheet);
}

// --- storyboards -----------------------------------------------------------------------------

class StoryboardHelpersTest : public ControllerHelpersTest {
protected:
    // Both bundles are already built by their member initializers when this body runs. The host
    // becomes the main bundle; the library is only registered.
    StoryboardHelpersTest() {
        pf::Bundle::setMain(main);
        pf::Bundle::registerBundle(library);
    }
    // Both scenes give controllers with the same title, so the title tells which bundle supplied
    // one. The bundle argument must be a name used below, "Host" or "Lib".
    static void define(const std::string& bundle, const std::string& name, const std::string& title,
                       bool withInitial = true) {
        pf::UIStoryboard::Definition definition;
        // The title is captured by value because the factory outlives this call inside the
        // registered definition.
        auto make = [title] {
            auto made = std::make_shared<UIViewController>();
            made->setTitle(title);
            return made;
        };
        definition.scenes["first"] = {make, {}, {}};
        definition.scenes["second"] = {make, {}, {}};
        if (withInitial) {
            definition.initialScene = "first";
        }
        pf::UIStoryboard::registerStoryboard(bundle, name, definition);
    }
    std::shared_ptr<pf::Bundle> main = pf::Bundle::inMemory("Host", "com.example.host");
    std::shared_ptr<pf::Bundle> library = pf::Bundle::inMemory("Lib", "com.example.lib");
};

TEST_F(StoryboardHelpersTest, libraryCopyWinsWhenItShipsOneElseTheHostsIsUsed) {
    define("Host", "Shared", "host");
    define("Host", "HostOnly", "host");
    define("Lib", "Shared", "library");
    EXPECT_TRUE(nk::existsInBundleFor("Shared", library));
    EXPECT_FALSE(nk::existsInBundleFor("HostOnly", library));
    // A null bundle answers false, even though the main bundle has a storyboard of that name.
    EXPECT_FALSE(nk::existsInBundleFor("Shared", nullptr));

    EXPECT_EQ(nk::controller("Shared", std::nullopt, library)->title(), "library");
    EXPECT_EQ(nk::controller("HostOnly", "second", library)->title(), "host");
    // With no library given the host's copy is opened, although the library ships one of the same
    // name.
    EXPECT_EQ(nk::controller("Shared")->title(), "host");
    auto made = nk::controller("Shared", "second", library);
    // The controller comes back with its view not yet loaded, so a caller can still configure it
    // first.
    EXPECT_FALSE(made->isViewLoaded());
    EXPECT_EQ(made->storyboard()->bundle(), library);
}

TEST_F(StoryboardHelpersTest, firstControllerOpensTheGivenBundleWithoutATest) {
    define("Host", "Main", "host");
    define("Lib", "Main", "library");
    EXPECT_EQ(nk::firstController("Main")->title(), "host");
    EXPECT_EQ(nk::firstController("Main", library)->title(), "library");
    // There is no fallback to the host here, unlike in controller(): a storyboard absent from the
    // given bundle throws.
    EXPECT_THROW(nk::firstController("HostOnly", library), pf::ProgrammingError);
}

TEST_F(StoryboardHelpersTest, aStoryboardWithoutInitialSceneIsAProgrammingError) {
    define("Host", "Scenes", "host", false);
    EXPECT_THROW(nk::controller("Scenes"), pf::ProgrammingError);
    EXPECT_THROW(nk::firstController("Scenes"), pf::ProgrammingError);
    // Naming a scene avoids the need for an initial one, but an unknown name throws just as a
    // missing initial scene does.
    EXPECT_EQ(nk::controller("Scenes", "second")->title(), "host");
    EXPECT_THROW(nk::controller("Scenes", "absent"), pf::ProgrammingError);
}

// --- notifications ---------------------------------------------------------------------------

struct Listener : UIViewController {
    std::vector<std::string> heard;
    // Records names in order of arrival, so one handler can serve several notifications and a test
    // can check their sequence.
    void onChange(nk::NotificationMessage& message) { heard.push_back(message.notification.name); }
};

TEST_F(ControllerHelpersTest, defaultNotificationsReachTheSelectorUntilRemoved) {
    auto listener = std::make_shared<Listener>();
    auto center = pf::NotificationCenter::defaultCenter();
    nk::addDefaultNotification(listener, PF_SELECTOR(Listener, onChange), "KeyboardInputSizeChanged");
    nk::addDefaultNotification(listener, PF_SELECTOR(Listener, onChange), "showCustomController");
    // A registration of the same screen made another way.
    auto other =
        center->addObserver(std::weak_ptr<const void>(listener), "other",
                            [&](const pf::Notification&) { listener->heard.push_back("by other means"); });
    center->post("KeyboardInputSizeChanged", 220.0);
    center->post("showCustomController", std::string("Host"));
    center->post("other");
    EXPECT_EQ(listener->heard, (std::vector<std::string>{"KeyboardInputSizeChanged", "showCustomController",
                                                         "by other means"}));

    // Removal goes by observer, not by selector, so the block registration is dropped too. Its
    // token is still in scope, so the silence below comes from this call.
    nk::removeDefautNotificationObserver(listener);
    listener->heard.clear();
    center->post("KeyboardInputSizeChanged", 220.0);
    center->post("showCustomController", std::string("Host"));
    center->post("other");
    EXPECT_TRUE(listener->heard.empty());
}

TEST_F(ControllerHelpersTest, aScreenThatGoesAwayHearsNothing) {
    auto listener = std::make_shared<Listener>();
    nk::addDefaultNotification(listener, PF_SELECTOR(Listener, onChange), "ping");
    std::weak_ptr<Listener> weak = listener;
    // Drops the last strong reference: a registration that owned the listener would keep it alive
    // and fail the next check.
    listener.reset();
    EXPECT_TRUE(weak.expired());
    pf::NotificationCenter::defaultCenter()->post("ping");
}

// --- table background ------------------------------------------------------------------------

TEST_F(ControllerHelpersTest, tableBackgroundImageSitsBehindAndNoImageKeepsTheCurrentOne) {
    auto table = std::make_shared<pf::UITableViewController>();
    table->view()->setFrame(Rect{0, 0, 320, 400});
    auto existing = pf::UIView::make(Rect{0, 0, 1, 1});
    table->tableView()->setBackgroundView(existing);
    // Passing no image leaves an existing background in place and does not clear it.
    nk::setBackgroundImage(*table, std::nullopt);
    EXPECT_EQ(table->tableView()->backgroundView(), existing);

    nk::setBackgroundImage(*table, pf::UIImage());
    auto imageView = std::dynamic_pointer_cast<pf::UIImageView>(table->tableView()->backgroundView());
    // The cast gives null for any other kind of view, and the assertion stops the test before the
    // pointer is used.
    ASSERT_NE(imageView, nullptr);
    EXPECT_TRUE(imageView->image().has_value());
    // The size comes from the table, and the negative z position keeps the image behind layers at
    // the default of 0.
    EXPECT_EQ(imageView->frame(), (Rect{0, 0, 320, 400}));
    EXPECT_EQ(imageView->layer()->zPosition(), -1.0);
}

}  // namespace
