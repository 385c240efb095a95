/*
 * Checks the life of view controllers: loading, appearance, containment, nibs, storyboards, layout
 * guides, presentation and rotation. Many tests drive the fixture's window or a parent controller
 * and compare takeLog() with an exact list of callbacks, so a wrong order or an extra call fails
 * as surely as a missing one. Each takeLog() covers just the events noted since the one before it,
 * which is why several set-ups end with a call whose result is dropped. Tests of nibs and
 * storyboards first register a bundle or make it the main one, then register their factories under
 * that bundle's name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/controllers/UIViewControllerTransitionCoordinator.hpp"
#include "platform/ui/controllers/tests/ControllerTestSupport.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"

namespace pf::test {
namespace {

using Strings = std::vector<std::string>;

// Adds nothing to ControllerTest but a suite name of its own; the window, log and clock used below
// come from the base.
class ViewControllerTest : public ControllerTest {};

TEST_F(ViewControllerTest, viewLoadsLazilyOnceThroughLoadViewThenViewDidLoad) {
    auto screen = controller("a");
    // Has to be asked before view(), because view() is itself what triggers loading.
    EXPECT_FALSE(screen->isViewLoaded());
    EXPECT_TRUE(log->empty());
    auto view = screen->view();
    EXPECT_TRUE(screen->isViewLoaded());
    EXPECT_EQ(screen->view(), view);
    // The third request for the view. Only the first may load it, so the log below holds a single
    // loadView and viewDidLoad pair.
    screen->loadViewIfNeeded();
    EXPECT_EQ(takeLog(), (Strings{"a.loadView", "a.viewDidLoad"}));
    EXPECT_EQ(view->viewController(), screen);
    // The controller follows its root view in the responder chain, so events the view leaves
    // unhandled go on to the controller.
    EXPECT_EQ(view->nextResponder(), screen);
}

TEST_F(ViewControllerTest, rootControllerAppearsInTheWindowFillingIt) {
    auto first = controller("first");
    window->setRootViewController(first);
    EXPECT_EQ(takeLog(), (Strings{"first.loadView", "first.viewDidLoad", "first.viewWillAppear",
                                  "first.viewDidAppear"}));
    EXPECT_EQ(first->view()->frame(), window->bounds());
    EXPECT_EQ(first->view()->window(), window);

    auto second = controller("second");
    window->setRootViewController(second);
    // The outgoing controller finishes disappearing before the incoming one even loads its view,
    // so the callbacks of the two do not interleave.
    EXPECT_EQ(takeLog(), (Strings{"first.viewWillDisappear", "first.viewDidDisappear", "second.loadView",
                                  "second.viewDidLoad", "second.viewWillAppear", "second.viewDidAppear"}));
    EXPECT_EQ(first->view()->superview(), nullptr);
}

// Both controllers are children of the parent, but only one has its view in the parent's view
// tree. Being a child is not enough to receive appearance callbacks; the view has to be inside as
// well.
TEST_F(ViewControllerTest, appearanceIsForwardedToChildrenWhoseViewsAreInside) {
    auto parent = controller("parent");
    auto inside = controller("inside");
    auto outside = controller("outside");
    parent->addChild(inside);
    parent->view()->addSubview(inside->view());
    inside->didMove(parent);
    parent->addChild(outside);
    // Loads the outside view so that its silence below comes from its place outside the tree and
    // not from the view never having been made.
    outside->loadViewIfNeeded();
    takeLog();

    window->setRootViewController(parent);
    // The will step reaches parent and child before the did step starts, and the parent comes
    // first in both.
    EXPECT_EQ(takeLog(), (Strings{"parent.viewWillAppear", "inside.viewWillAppear", "parent.viewDidAppear",
                                  "inside.viewDidAppear"}));
    // A repeated step changes nothing.
    parent->beginAppearanceTransition(true, false);
    // The parent has already appeared, so asking it to appear again notes nothing for it or for
    // its child.
    EXPECT_TRUE(log->empty());
}

TEST_F(ViewControllerTest, aChildEmbeddedInAShownParentAppearsAndDisappearsWithItsView) {
    auto parent = controller("parent");
    window->setRootViewController(parent);
    auto child = controller("child");
    parent->addChild(child);
    takeLog();

    // The argument child->view() is evaluated before addSubview runs, so the child loads
    // completely first and appears as a result of being inserted into a shown view.
    parent->view()->addSubview(child->view());
    EXPECT_EQ(takeLog(), (Strings{"child.loadView", "child.viewDidLoad", "child.viewWillAppear",
                                  "child.viewDidAppear"}));
    EXPECT_EQ(child->appearanceState(), UIViewController::AppearanceState::appeared);

    child->view()->removeFromSuperview();
    EXPECT_EQ(takeLog(), (Strings{"child.viewWillDisappear", "child.viewDidDisappear"}));

    // A parent that is not shown leaves its child's appearance to its own.
    window->setRootViewController(nullptr);
    // With no root controller the parent has disappeared, so inserting the child's view again
    // leaves the child in the disappeared state that the removal above gave it.
    parent->view()->addSubview(child->view());
    EXPECT_EQ(child->appearanceState(), UIViewController::AppearanceState::disappeared);
}

// Containment splits its notices between caller and controller. addChild sends willMove(parent)
// and removeFromParent sends didMove(nil); the caller sends the other two, didMove(parent) after
// adding and willMove(nullptr) before removing. The log would show a doubled entry if the
// controller sent those as well.
TEST_F(ViewControllerTest, containmentCallsWillMoveOnAddAndDidMoveOnRemove) {
    auto parent = controller("parent");
    auto child = controller("child");
    parent->addChild(child);
    EXPECT_EQ(child->parent(), parent);
    ASSERT_EQ(parent->children().size(), 1u);
    child->didMove(parent);
    child->willMove(nullptr);
    child->removeFromParent();
    EXPECT_EQ(child->parent(), nullptr);
    EXPECT_TRUE(parent->children().empty());
    EXPECT_EQ(takeLog(), (Strings{"child.willMove(parent)", "child.didMove(parent)", "child.willMove(nil)",
                                  "child.didMove(nil)"}));
}

TEST_F(ViewControllerTest, addingAChildOfAnotherParentMovesIt) {
    auto a = controller("a");
    auto b = controller("b");
    auto child = controller("child");
    a->addChild(child);
    // No removeFromParent comes first: adding to the second parent has to take the child out of
    // the first one's list.
    b->addChild(child);
    EXPECT_TRUE(a->children().empty());
    EXPECT_EQ(child->parent(), b);
    // b is the child's parent by now, so this would close a cycle in the containment tree; it is
    // refused with an exception.
    EXPECT_THROW(child->addChild(b), ProgrammingError);
}

TEST_F(ViewControllerTest, aChildOutlivingItsParentHasNoParent) {
    auto child = controller("child");
    {
        // This scope holds the parent's only strong reference in the test. If the child kept its
        // parent alive, parent() would still return it after the brace.
        auto parent = controller("parent");
        parent->addChild(child);
    }
    EXPECT_EQ(child->parent(), nullptr);
}

TEST_F(ViewControllerTest, titleAlsoNamesTheNavigationItem) {
    auto screen = controller("a");
    screen->setTitle("Inbox");
    EXPECT_EQ(screen->navigationItem()->title, "Inbox");
}

TEST_F(ViewControllerTest, nibMakesTheViewAndWakesIt) {
    struct NibView : UIView {
        bool awoken = false;
        void awakeFromNib() override { awoken = true; }
    };
    auto bundle = Bundle::inMemory("Lib", "com.example.lib");
    Bundle::registerBundle(bundle);
    std::shared_ptr<NibView> made;
    // The factory is found by bundle name and nib name. It receives the controller that is
    // loading, so it can connect to its owner before the view is handed back; the title set here
    // is checked below to prove it.
    UIViewController::registerNib("Lib", "Screen", [&made](UIViewController& owner) {
        made = std::make_shared<NibView>();
        owner.setTitle("owner connected");
        return made;
    });
    auto screen = std::make_shared<UIViewController>("Screen", bundle);
    EXPECT_EQ(screen->view(), made);
    // awakeFromNib is sent by the loading code, since the factory itself does not call it.
    EXPECT_TRUE(made->awoken);
    EXPECT_EQ(screen->title(), "owner connected");

    auto missing = std::make_shared<UIViewController>("Absent", bundle);
    // Constructing a controller with an unknown nib name succeeds; the error comes when the view
    // is first needed.
    EXPECT_THROW(missing->view(), ProgrammingError);
}

TEST_F(ViewControllerTest, everyKindOfRootViewReportsItsLayoutPassesToItsController) {
    // Notes the layout callbacks with the width of the one subview at that moment: the will
    // comes before the subviews are placed, the did after.
    struct Noting : UIViewController {
        using UIViewController::UIViewController;
        std::vector<std::string> events;
        std::shared_ptr<UIView> inner;
        void viewWillLayoutSubviews() override { note("will"); }
        void viewDidLayoutSubviews() override { note("did"); }
        // Writes -1 while there is no inner view, which is the case during the first view() call.
        // The cast to int makes the text "320" instead of "320.000000".
        void note(const std::string& what) {
            events.push_back(what + " " + std::to_string(int(inner ? inner->frame().width() : -1)));
        }
    };
    auto bundle = Bundle::inMemory("Scenes", "com.example.scenes");
    Bundle::registerBundle(bundle);
    UIViewController::registerNib("Scenes", "Plain", [](UIViewController&) { return UIView::make(); });
    UIStoryboard::Definition definition;
    definition.scenes["scene"] = {[bundle] { return std::make_shared<Noting>("Plain", bundle); }, {}, {}};
    UIStoryboard::registerStoryboard("Scenes", "Main", definition);
    // Three ways to get a controller whose root view comes from a different source: the default
    // view, a nib, and a nib reached through a storyboard scene. The same expectations run on all
    // of them.
    const std::vector<std::pair<std::string, std::function<std::shared_ptr<Noting>()>>> cases = {
        {"made in code", [] { return std::make_shared<Noting>(); }},
        {"from a nib", [bundle] { return std::make_shared<Noting>("Plain", bundle); }},
        {"from a storyboard scene",
         [bundle] {
             return std::dynamic_pointer_cast<Noting>(
                 UIStoryboard::open("Main", bundle)->instantiateViewController("scene"));
         }},
    };
    for (const auto& [kind, make] : cases) {
        SCOPED_TRACE(kind);
        auto screen = make();
        // The storyboard case ends in a dynamic cast, which gives null if the scene made another
        // type; stopping here avoids dereferencing it.
        ASSERT_NE(screen, nullptr);
        auto root = screen->view();
        screen->inner = UIView::make();
        // Without this the view's frame would be turned into constraints of its own, which would
        // compete with the ones added below.
        screen->inner->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(screen->inner);
        std::map<std::string, NSLayoutItem> views{{"inner", screen->inner}};
        // Pins both edges without a gap, so the inner width equals the root's width after each
        // layout pass: 320 in the window, then 200.
        root->addConstraints(NSLayoutConstraint::constraints("H:|[inner]|", 0, {}, views));
        root->addConstraints(NSLayoutConstraint::constraints("V:|[inner]|", 0, {}, views));
        window->setRootViewController(screen);
        window->layoutIfNeeded();
        EXPECT_EQ(screen->inner->frame().width(), 320);
        // Drops the events of the first layout so that the comparison below covers the resize
        // alone.
        screen->events.clear();

        root->setFrame(Rect{0, 0, 200, 100});
        window->layoutIfNeeded();
        // The will callback still sees the old inner width of 320, since the constraints have not
        // been applied to the new root frame; the did callback sees 200. One pair also shows that
        // a single pass ran.
        EXPECT_EQ(screen->events, (Strings{"will 320", "did 200"}));
        window->setRootViewController(nullptr);
    }
}

TEST_F(ViewControllerTest, storyboardMakesScenesAndRunsEmbedSeguesWhenTheViewLoads) {
    struct Host : LoggingController {
        using LoggingController::LoggingController;
        // Made together with the controller, so it exists by the time the embed segue asks for it
        // during view loading.
        std::shared_ptr<UIView> container = UIView::make(Rect{0, 0, 100, 50});
        void viewDidLoad() override { note("viewDidLoad"); }
        void prepare(UIStoryboardSegue& segue, const std::shared_ptr<NSObject>&) override {
            note("prepare " + segue.identifier().value_or("") + " -> " + segue.destination()->className());
        }
    };
    auto bundle = Bundle::inMemory("Host", "com.example.host");
    Bundle::setMain(bundle);
    UIStoryboard::Definition definition;
    definition.scenes["host"] = {
        [this] { return std::make_shared<Host>("host", log); },
        {{"embedChild", "child", UIStoryboardSegue::Kind::embed,
          [](UIViewController& source) { return static_cast<Host&>(source).container; }}},
        {}};
    definition.scenes["child"] = {
        [this] { return std::make_shared<LoggingController>("child", log); }, {}, {}};
    definition.initialScene = "host";
    UIStoryboard::registerStoryboard("Host", "Main", definition);

    // No bundle is passed, so the name is looked up in the main bundle set above.
    auto storyboard = UIStoryboard::open("Main");
    auto host = std::dynamic_pointer_cast<Host>(storyboard->instantiateInitialViewController());
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->storyboard(), storyboard);
    // Making the scene must neither load its view nor run its segues; both wait for the load
    // below.
    EXPECT_FALSE(host->isViewLoaded());
    EXPECT_TRUE(log->empty());

    host->loadViewIfNeeded();
    // The embed segue runs between the host's loadView and its viewDidLoad, so embedded children
    // are already in place when viewDidLoad runs. The child loads its view between its willMove
    // and didMove.
    EXPECT_EQ(takeLog(), (Strings{"host.loadView", "host.prepare embedChild -> LoggingController",
                                  "child.willMove(parent)", "child.loadView", "child.viewDidLoad",
                                  "child.didMove(parent)", "host.viewDidLoad"}));
    ASSERT_EQ(host->children().size(), 1u);
    EXPECT_EQ(host->children()[0]->view()->superview(), host->container);
    // The child's view takes the full bounds of the container, 100 by 50.
    EXPECT_EQ(host->children()[0]->view()->frame(), (Rect{0, 0, 100, 50}));

    // Unknown scene, storyboard and segue names all throw instead of returning null.
    EXPECT_THROW(storyboard->instantiateViewController("absent"), ProgrammingError);
    EXPECT_THROW(UIStoryboard::open("Absent"), ProgrammingError);
    EXPECT_THROW(host->performSegue("absent", nullptr), ProgrammingError);
}

TEST_F(ViewControllerTest, storyboardWithoutInitialSceneGivesNone) {
    Bundle::setMain(Bundle::inMemory("Host", "com.example.host"));
    UIStoryboard::registerStoryboard("Host", "Scenes", {});
    // A storyboard that names no initial scene is valid and gives null, unlike an unknown name,
    // which throws.
    EXPECT_EQ(UIStoryboard::open("Scenes")->instantiateInitialViewController(), nullptr);
}

TEST_F(ViewControllerTest, layoutGuidesFollowTheStatusBarAndLetAViewSitBetweenThem) {
    window->setSafeAreaInsets(EdgeInsets{44, 0, 34, 0});
    auto screen = controller("a");
    window->setRootViewController(screen);
    EXPECT_EQ(screen->topLayoutGuide()->layoutFrame(), (Rect{0, 0, 320, 44}));
    // The window is 568 points high, so a bottom inset of 34 puts the guide at 568 - 34 = 534.
    EXPECT_EQ(screen->bottomLayoutGuide()->layoutFrame(), (Rect{0, 534, 320, 34}));

    auto inner = UIView::make();
    inner->setTranslatesAutoresizingMaskIntoConstraints(false);
    screen->view()->addSubview(inner);
    // Maps the names used in the format strings below to their items; layout guides can stand
    // there next to views.
    std::map<std::string, NSLayoutItem> views{
        {"top", screen->topLayoutGuide()}, {"bottom", screen->bottomLayoutGuide()}, {"inner", inner}};
    screen->view()->addConstraints(NSLayoutConstraint::constraints("H:|-0-[inner]-0-|", 0, {}, views));
    screen->view()->addConstraints(
        NSLayoutConstraint::constraints("V:[top]-0-[inner]-0-[bottom]", 0, {}, views));
    screen->view()->layoutIfNeeded();
    // The view starts under the top guide at 44 and ends at the bottom guide at 534, which leaves
    // 534 - 44 = 490 points of height.
    EXPECT_EQ(inner->frame(), (Rect{0, 44, 320, 490}));
}

TEST_F(ViewControllerTest, topViewControllerFollowsPresentedControllers) {
    auto root = controller("root");
    EXPECT_EQ(topViewController(*window), nullptr);
    window->setRootViewController(root);
    EXPECT_EQ(topViewController(*window), root);
    auto modal = controller("modal");
    root->present(modal, false);
    auto second = controller("second");
    modal->present(second, false);
    // The search follows the chain of presented controllers to its end, from root over modal to
    // second, and does not stop at the first one.
    EXPECT_EQ(topViewController(*window), second);
}

}  // namespace
}  // namespace pf::test

namespace pf::test {
namespace {

TEST_F(ViewControllerTest, sizeTransitionReachesChildrenAndRunsTheirAlongsideAnimations) {
    struct Sized : LoggingController {
        using LoggingController::LoggingController;
        void viewWillTransition(
            Size size, const std::shared_ptr<UIViewControllerTransitionCoordinator>& coordinator) override {
            note("willTransition " + std::to_string(int(size.width)) + "x" +
                 std::to_string(int(size.height)));
            // Registered before the base is called, so the parent's blocks enter the coordinator
            // ahead of the child's and run in that order.
            coordinator->animateAlongsideTransition([this] { note("alongside"); },
                                                    [this] { note("completed"); });
            // The base implementation passes the transition on to the children; without this call
            // the child would note nothing.
            LoggingController::viewWillTransition(size, coordinator);
        }
    };
    auto parent = std::make_shared<Sized>("parent", log);
    auto child = std::make_shared<Sized>("child", log);
    parent->addChild(child);
    parent->view()->addSubview(child->view());
    child->didMove(parent);
    window->setRootViewController(parent);
    takeLog();

    rotateWindow(*window, Size{568, 320});
    // The alongside blocks have run by the time rotateWindow returns, while the completions are
    // still waiting for the clock. The parent's view already has its final frame at this point.
    EXPECT_EQ(takeLog(), (Strings{"parent.willTransition 568x320", "child.willTransition 568x320",
                                  "parent.alongside", "child.alongside"}));
    EXPECT_EQ(parent->view()->frame(), (Rect{0, 0, 568, 320}));
    // Runs the fixture's clock to the end of the animation, which releases the completion blocks.
    clock.runAll();
    EXPECT_EQ(takeLog(), (Strings{"parent.completed", "child.completed"}));
}

}  // namespace
}  // namespace pf::test
