/*
 * Drives modal presentation through a real window and a clock the test moves by hand. The usual
 * shape is to call present or dismiss, assert the links that change inside the call, then run the
 * clock and assert what a finished transition leaves behind. Controllers and test completions
 * write to the same log, so one list of strings proves their order relative to each other. The
 * custom transition tests replace the built-in animation with objects that just store the
 * transition context, and the test ends the transition through it. Popover and alert tests start
 * from the same root controller and add simulated taps.
 */
#include <gtest/gtest.h>

#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"
#include "platform/ui/controllers/UIViewControllerAnimatedTransitioning.hpp"
#include "platform/ui/controllers/UIViewControllerContextTransitioning.hpp"
#include "platform/ui/controllers/UIViewControllerInteractiveTransitioning.hpp"
#include "platform/ui/controllers/UIViewControllerTransitioningDelegate.hpp"
#include "platform/ui/controllers/tests/ControllerTestSupport.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/UITextField.hpp"

namespace pf::test {
namespace {

using Strings = std::vector<std::string>;

class PresentationTest : public ControllerTest {
protected:
    PresentationTest() {
        root = controller("root");
        window->setRootViewController(root);
        // Empties the log of what root wrote while it was being installed, so the expected lists
        // below start with the test's own actions.
        takeLog();
    }
    std::shared_ptr<LoggingController> root;
};

TEST_F(PresentationTest, presentChangesStateAtOnceAndCompletesOnTheMainLoop) {
    auto modal = controller("modal");
    bool completed = false;
    root->present(modal, false, [&] {
        log->push_back("completion");
        completed = true;
    });
    // Both links and the view's place in the window are set inside present, before the clock
    // moves. What waits for the main loop is the did-appear half and the completion, even with
    // animation off.
    EXPECT_EQ(root->presentedViewController(), modal);
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_TRUE(modal->isBeingPresented());
    EXPECT_FALSE(completed);
    // The modal's view goes straight into the window beside root's view, not inside it.
    EXPECT_EQ(modal->view()->superview(), window);
    clock.runUntilIdle();
    EXPECT_TRUE(completed);
    EXPECT_FALSE(modal->isBeingPresented());
    // The arriving controller hears before the leaving one in both the will and the did phase, and
    // the completion runs after all four callbacks.
    EXPECT_EQ(takeLog(), (Strings{"modal.loadView", "modal.viewDidLoad", "modal.viewWillAppear",
                                  "root.viewWillDisappear", "modal.viewDidAppear", "root.viewDidDisappear",
                                  "completion"}));
}

TEST_F(PresentationTest, dismissIsBeingDismissedUntilItsCompletion) {
    auto modal = controller("modal");
    root->present(modal, true);
    clock.runAll();
    takeLog();
    // Set from inside the completion, so it proves the being-dismissed flag is already cleared
    // when the completion runs, not just some time later.
    bool dismissedSeen = false;
    modal->dismiss(true, [&] {
        dismissedSeen = !modal->isBeingDismissed();
        log->push_back("completion");
    });
    EXPECT_TRUE(modal->isBeingDismissed());
    // The presenter lets go of the modal as soon as dismissal starts, while the animation still
    // has its full length to run.
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // The two steps add up to 0.3 seconds, the length of the default animation. After 0.29 the
    // dismissal must still be in progress, and the last 0.01 must end it.
    clock.advance(0.29);
    EXPECT_TRUE(modal->isBeingDismissed());
    clock.advance(0.01);
    EXPECT_TRUE(dismissedSeen);
    EXPECT_EQ(modal->presentingViewController(), nullptr);
    EXPECT_EQ(modal->view()->superview(), nullptr);
    // In this dismissal the leaving controller comes first in each phase. Of the four callbacks,
    // just viewWillAppear carries the animated mark in the log.
    EXPECT_EQ(takeLog(), (Strings{"modal.viewWillDisappear", "root.viewWillAppear(animated)",
                                  "modal.viewDidDisappear", "root.viewDidAppear", "completion"}));
}

TEST_F(PresentationTest, dismissOnThePresenterDismissesWhatItPresents) {
    auto modal = controller("modal");
    root->present(modal, false);
    clock.runAll();
    bool done = false;
    // Root is not presented by anyone, so its dismiss is passed on to the modal it shows. The
    // completion handed to root still runs.
    root->dismiss(false, [&] { done = true; });
    clock.runAll();
    EXPECT_TRUE(done);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, aDismissedControllerHeldByNothingElseStillLeavesTheWindow) {
    // The unanimated case is covered as well because it also finishes on a later turn of the
    // clock, leaving a gap in which the modal could be destroyed too early.
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated);
        std::weak_ptr<UIViewController> weakModal;
        {
            auto modal = controller("modal");
            weakModal = modal;
            root->present(modal, false);
            clock.runAll();
            // The local pointer dies at the end of this block with the dismissal still pending, so
            // from there on the transition has to keep the controller alive by itself.
            modal->dismiss(animated);
        }
        EXPECT_FALSE(weakModal.expired()) << "the transition holds it";
        // The two subviews are root's view and the modal's view, which stays until the clock
        // completes the dismissal.
        EXPECT_EQ(window->subviews().size(), 2u);
        clock.runAll();
        EXPECT_TRUE(weakModal.expired());
        EXPECT_EQ(window->subviews().size(), 1u) << "only the root's view stays";
    }
}

TEST_F(PresentationTest, presentingFromAChildPresentsFromTheOutermostParent) {
    auto child = controller("child");
    root->addChild(child);
    auto modal = controller("modal");
    child->present(modal, false);
    // The request climbs from the child to root, which becomes the presenter. Asking the child for
    // its presented controller still finds the modal, so code inside a child need not know who
    // really presented it.
    EXPECT_EQ(modal->presentingViewController(), root);
    EXPECT_EQ(child->presentedViewController(), modal);
}

TEST_F(PresentationTest, presentingWhileAlreadyPresentingIsIgnored) {
    auto first = controller("first");
    auto second = controller("second");
    bool secondCompleted = false;
    root->present(first, false);
    // The second request is dropped, not queued: its completion has still not run after the clock
    // has run everything out. Callers cannot count on a completion when something is already
    // showing.
    root->present(second, false, [&] { secondCompleted = true; });
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), first);
    EXPECT_FALSE(secondCompleted);
    // Presenting the very controller that is already on show is treated as a programming error and
    // throws, unlike a request for a different one.
    EXPECT_THROW(root->present(first, false), ProgrammingError);
}

TEST_F(PresentationTest, defaultAnimatedTransitionRecordsTheCrossDissolve) {
    auto modal = controller("modal");
    modal->modalTransitionStyle = UIModalTransitionStyle::crossDissolve;
    root->present(modal, true);
    // The record can be read without moving the clock, so the animation is registered during
    // present.
    auto record = AnimationRecorder::shared().lastTouching(modal->view(), "alpha");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->duration, 0.3);
    // Casting to const void pointer with dynamic_cast gives the address of the whole object,
    // whichever base class the pointer is typed as. The lookup uses that address as the key for
    // the view.
    EXPECT_EQ(record->change(dynamic_cast<const void*>(modal->view().get()), "alpha")->to,
              AnimatableValue(1.0));
}

// An animator that leaves completion to the test, and an interaction that does the same.
struct ManualAnimator : UIViewControllerAnimatedTransitioning {
    // A strong reference that outlives the transition. A test that checks whether controllers are
    // freed has to reset it first.
    std::shared_ptr<UIViewControllerContextTransitioning> context;
    double transitionDuration(const std::shared_ptr<UIViewControllerContextTransitioning>&) override {
        return 0.5;
    }
    void animateTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& c) override {
        context = c;
        // The arriving view is added to the container here, and the check covers a transition that
        // supplies no such view. Nothing is animated and completeTransition is not called, so the
        // transition stays open.
        if (auto to = c->view(UITransitionContextKey::to)) {
            c->containerView()->addSubview(to);
        }
    }
};
struct ManualInteraction : UIViewControllerInteractiveTransitioning {
    std::shared_ptr<UIViewControllerContextTransitioning> context;
    void startInteractiveTransition(const std::shared_ptr<UIViewControllerContextTransitioning>& c) override {
        // Storing the context is the whole start. Progress, finish and cancel are then calls the
        // test makes on it.
        context = c;
    }
};
struct Transitions : UIViewControllerTransitioningDelegate {
    // The same two animators are returned for each request, so after present or dismiss the test
    // can read the context from the one it expects to have been used.
    std::shared_ptr<ManualAnimator> presenter = std::make_shared<ManualAnimator>();
    std::shared_ptr<ManualAnimator> dismisser = std::make_shared<ManualAnimator>();
    // Null unless a test fills it in before calling dismiss. Null makes the dismissal run through
    // the dismisser, while a value hands the context to the interaction instead.
    std::shared_ptr<ManualInteraction> interaction;
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForPresented(
        const std::shared_ptr<UIViewController>&, const std::shared_ptr<UIViewController>&,
        const std::shared_ptr<UIViewController>&) override {
        return presenter;
    }
    std::shared_ptr<UIViewControllerAnimatedTransitioning> animationControllerForDismissed(
        const std::shared_ptr<UIViewController>&) override {
        return dismisser;
    }
    std::shared_ptr<UIViewControllerInteractiveTransitioning> interactionControllerForDismissal(
        const std::shared_ptr<UIViewControllerAnimatedTransitioning>&) override {
        return interaction;
    }
};

class CustomTransitionTest : public PresentationTest {
protected:
    CustomTransitionTest() {
        viewer = controller("viewer");
        viewer->setModalPresentationStyle(UIModalPresentationStyle::custom);
        viewer->setTransitioningDelegate(transitions);
    }
    // Member initializers run before the constructor body, so this object already exists when the
    // body passes it to the viewer, although it is declared further down.
    std::shared_ptr<Transitions> transitions = std::make_shared<Transitions>();
    std::shared_ptr<LoggingController> viewer;
};

TEST_F(CustomTransitionTest, animatorGetsAWindowSizedContainerAndEndsThePresentation) {
    bool completed = false;
    root->present(viewer, true, [&] { completed = true; });
    // The animator has been given its context by the time present returns, with no clock movement
    // needed.
    auto context = transitions->presenter->context;
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->containerView()->frame(), window->bounds());
    EXPECT_EQ(context->containerView()->superview(), window);
    EXPECT_EQ(context->viewController(UITransitionContextKey::from), root);
    EXPECT_EQ(context->viewController(UITransitionContextKey::to), viewer);
    EXPECT_EQ(context->view(UITransitionContextKey::to), viewer->view());
    // Running the clock dry does not end the presentation, even though the animator reports a
    // duration of 0.5 seconds. The completion waits for completeTransition.
    clock.runAll();
    EXPECT_FALSE(completed);
    context->completeTransition(true);
    clock.runAll();
    EXPECT_TRUE(completed);
    // Root has no entries here: with the custom style the presenter gets no disappear callbacks,
    // in contrast to the default style tested above.
    EXPECT_EQ(takeLog(), (Strings{"viewer.loadView", "viewer.viewDidLoad", "viewer.viewWillAppear(animated)",
                                  "viewer.viewDidAppear"}));
    // A context can be completed once. A second call throws instead of running the completion
    // again.
    EXPECT_THROW(context->completeTransition(true), ProgrammingError);
}

TEST_F(CustomTransitionTest, interactiveDismissalMustFinishBeforeItCompletes) {
    transitions->interaction = std::make_shared<ManualInteraction>();
    root->present(viewer, true);
    // The presentation has to be ended by hand first, otherwise the dismissal would begin while
    // the viewer is still arriving.
    transitions->presenter->context->completeTransition(true);
    clock.runAll();

    bool dismissed = false;
    viewer->dismiss(true, [&] { dismissed = true; });
    auto context = transitions->interaction->context;
    ASSERT_NE(context, nullptr);
    EXPECT_TRUE(context->isInteractive());
    // With an interaction supplied, the dismissing animator is not started, so the context is
    // reached through the interaction.
    EXPECT_EQ(transitions->dismisser->context, nullptr);
    context->updateInteractiveTransition(0.4);
    EXPECT_EQ(context->percentComplete(), 0.4);
    // While the interaction is open, completing throws. The order is update, then finish or
    // cancel, then completeTransition.
    EXPECT_THROW(context->completeTransition(true), ProgrammingError);
    context->finishInteractiveTransition();
    context->completeTransition(true);
    clock.runAll();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(viewer->view()->superview(), nullptr);
}

TEST_F(CustomTransitionTest, aViewerHeldByNothingElseLeavesTheWindowWithItsContainer) {
    root->present(viewer, true);
    transitions->presenter->context->completeTransition(true);
    clock.runAll();

    bool dismissed = false;
    viewer->dismiss(true, [&] { dismissed = true; });
    // The weak pointer is taken before the fixture's own reference is dropped, so it can later
    // show whether anything else still keeps the viewer alive.
    std::weak_ptr<UIViewController> weakViewer = viewer;
    viewer.reset();
    auto context = transitions->dismisser->context;
    ASSERT_NE(context, nullptr);
    // The animator's copy goes now and the local one at the end. If either stayed, the test itself
    // could be what keeps the viewer alive and the last check would prove nothing.
    transitions->dismisser->context.reset();
    context->completeTransition(true);
    clock.runAll();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(context->containerView()->superview(), nullptr)
        << "the transition's container leaves the window";
    context.reset();
    EXPECT_TRUE(weakViewer.expired());
}

TEST_F(CustomTransitionTest, cancelledDismissalLeavesTheViewerPresented) {
    transitions->interaction = std::make_shared<ManualInteraction>();
    root->present(viewer, true);
    transitions->presenter->context->completeTransition(true);
    clock.runAll();
    takeLog();

    bool dismissed = false;
    viewer->dismiss(true, [&] { dismissed = true; });
    auto context = transitions->interaction->context;
    context->updateInteractiveTransition(0.2);
    // Reporting a cancelled outcome is no exception to the rule: completing with false also throws
    // until the interaction has been cancelled.
    EXPECT_THROW(context->completeTransition(false), ProgrammingError);
    context->cancelInteractiveTransition();
    EXPECT_TRUE(context->transitionWasCancelled());
    context->completeTransition(false);
    clock.runAll();
    // The completion given to dismiss belongs to a dismissal that happened, so a cancelled one
    // leaves it uncalled even after the clock has run out.
    EXPECT_FALSE(dismissed);
    EXPECT_FALSE(viewer->isBeingDismissed());
    EXPECT_EQ(root->presentedViewController(), viewer);
    EXPECT_EQ(viewer->presentingViewController(), root);
    // The cancelled viewer gets viewWillDisappear, then the appear pair to bring it back, and no
    // viewDidDisappear. Code that undoes its work in viewWillAppear therefore stays balanced.
    EXPECT_EQ(takeLog(), (Strings{"viewer.viewWillDisappear", "viewer.viewWillAppear(animated)",
                                  "viewer.viewDidAppear"}));
}

struct PopoverDelegate : UIPopoverPresentationControllerDelegate {
    // Answering none keeps the popover a popover instead of adapting it to full screen.
    std::optional<UIModalPresentationStyle> answer = UIModalPresentationStyle::none;
    int dismissals = 0;
    std::optional<UIModalPresentationStyle> adaptivePresentationStyle(
        UIPopoverPresentationController&) override {
        return answer;
    }
    void popoverPresentationControllerDidDismissPopover(UIPopoverPresentationController&) override {
        ++dismissals;
    }
};

TEST_F(PresentationTest, popoverStaysAPopoverAnchoredBelowItsSourceAndOutsideTapDismissesIt) {
    // The source spans x 100 to 140 and y 200 to 220, so its centre is at x 120 and its bottom at
    // 220. A menu 200 wide centred on it starts at 120 - 100 = 20, which is the x expected below.
    auto source = UIView::make(Rect{100, 200, 40, 20});
    root->view()->addSubview(source);
    auto menu = controller("menu");
    menu->setModalPresentationStyle(UIModalPresentationStyle::popover);
    menu->preferredContentSize = Size{200, 100};
    // The popover controller is available as soon as the style is popover, so delegate, source
    // view and source rect can all be set before the menu is presented.
    auto popover = menu->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    auto delegate = std::make_shared<PopoverDelegate>();
    popover->setDelegate(delegate);
    popover->setSourceView(source);
    popover->sourceRect = source->bounds();
    root->present(menu, true);
    clock.runAll();
    // Below the source, with room for the arrow between them.
    EXPECT_EQ(menu->view()->frame(),
              (Rect{20, 220 + UIPopoverPresentationController::kArrowHeight, 200, 100}));
    // The presenter stays on screen under a popover.
    EXPECT_EQ(root->appearanceState(), UIViewController::AppearanceState::appeared);

    // The tap is accepted straight away, but the delegate is told after the dismissal has run its
    // course, so the count is still 0 until the clock moves.
    EXPECT_TRUE(tapOutsidePopover(menu));
    EXPECT_EQ(delegate->dismissals, 0);
    clock.runAll();
    EXPECT_EQ(delegate->dismissals, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(PresentationTest, popoverWithoutANoneAnswerAdaptsToFullScreen) {
    auto menu = controller("menu");
    // No delegate is set, so nothing asks for the popover to be kept and the menu fills the
    // window.
    menu->setModalPresentationStyle(UIModalPresentationStyle::popover);
    root->present(menu, false);
    EXPECT_EQ(menu->view()->frame(), window->bounds());
    // A controller left at its default style has no popover controller, so callers must check for
    // null.
    EXPECT_EQ(controller("plain")->popoverPresentationController(), nullptr);
}

class AlertTest : public PresentationTest {};

TEST_F(AlertTest, actionsKeepTheirOrderAndTappingDismissesBeforeTheHandler) {
    auto alert =
        std::make_shared<UIAlertController>("Delete?", "It cannot be undone.", UIAlertControllerStyle::alert);
    std::vector<std::string> order;
    alert->addAction(std::make_shared<UIAlertAction>("Cancel", UIAlertActionStyle::cancel));
    // The handler is stored in an action that the alert owns. Capturing the alert strongly would
    // form a cycle, so it keeps a weak pointer and locks it when it runs.
    alert->addAction(std::make_shared<UIAlertAction>(
        "Delete", UIAlertActionStyle::destructive, [&, weak = std::weak_ptr(alert)](UIAlertAction& action) {
            order.push_back(*action.title());
            order.push_back(weak.lock()->isBeingDismissed() ? "dismissing" : "not dismissing");
        }));
    root->present(alert, true);
    clock.runAll();
    ASSERT_EQ(root->presentedAlerts().size(), 1u);
    EXPECT_EQ(root->presentedAlerts()[0], alert);
    // The presenter stays on screen under an alert.
    EXPECT_EQ(root->appearanceState(), UIViewController::AppearanceState::appeared);

    // The handler runs within the tap, before the clock moves, and already sees the alert being
    // dismissed. A handler must not assume that the alert is gone.
    EXPECT_TRUE(tapAlertAction(alert, "Delete"));
    EXPECT_EQ(order, (Strings{"Delete", "dismissing"}));
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // A title that matches no action throws, whereas a tap on a disabled action just returns
    // false.
    EXPECT_THROW(tapAlertAction(alert, "Absent"), ProgrammingError);
}

TEST_F(AlertTest, disabledActionIgnoresTheTap) {
    auto alert = std::make_shared<UIAlertController>("T", std::nullopt, UIAlertControllerStyle::actionSheet);
    auto action = std::make_shared<UIAlertAction>("OK", UIAlertActionStyle::default_,
                                                  [](UIAlertAction&) { FAIL() << "handler ran"; });
    action->setEnabled(false);
    alert->addAction(action);
    root->present(alert, false);
    // The refused tap neither runs the handler nor starts a dismissal, so the alert stays up.
    EXPECT_FALSE(tapAlertAction(alert, 0));
    EXPECT_EQ(root->presentedViewController(), alert);
}

TEST_F(AlertTest, textFieldsOnlyOnAlertsAndConfiguredAtOnce) {
    auto alert = std::make_shared<UIAlertController>("Name", std::nullopt, UIAlertControllerStyle::alert);
    // The configuration callback runs during addTextField, so the placeholder can be read although
    // the alert is never presented.
    alert->addTextField([](UITextField& field) { field.setPlaceholder("First name"); });
    alert->addTextField();
    ASSERT_EQ(alert->textFields().size(), 2u);
    EXPECT_EQ(alert->textFields()[0]->placeholder(), "First name");
    auto sheet = std::make_shared<UIAlertController>("S", std::nullopt, UIAlertControllerStyle::actionSheet);
    EXPECT_THROW(sheet->addTextField(), ProgrammingError);
}

// Outside a window, an alert asked for while the presenter's alert shows waits for it and is
// then presented by that presenter; a second one asked meanwhile waits for the first.
TEST_F(AlertTest, outsideAWindowAnAlertAskedForWhileAnotherShowsComesFromThePresenterWhenItGoes) {
    auto screen = controller("screen");
    // The screen is never put in a window, so its view is loaded by hand.
    screen->loadViewIfNeeded();
    auto alert = [](const std::string& title) {
        auto made = std::make_shared<UIAlertController>(title, std::nullopt, UIAlertControllerStyle::alert);
        made->addAction(std::make_shared<UIAlertAction>("OK", UIAlertActionStyle::default_));
        return made;
    };
    auto first = alert("first");
    auto second = alert("second");
    auto third = alert("third");
    // All three requests arrive before the clock moves. Inside a window a second controller is
    // dropped, as tested above, but here the later alerts are kept and wait in the order they were
    // asked for.
    screen->present(first, false);
    screen->present(second, false);
    screen->present(third, false);
    clock.runAll();
    EXPECT_EQ(screen->presentedViewController(), first);
    EXPECT_FALSE(second->presentingViewController());

    EXPECT_TRUE(tapAlertAction(first, "OK"));
    // The next alert takes over during the tap itself, with no clock movement. The third still has
    // no presenter, so one tap releases one waiting alert.
    EXPECT_EQ(screen->presentedViewController(), second);
    EXPECT_FALSE(third->presentingViewController());
    clock.runAll();
    EXPECT_TRUE(tapAlertAction(second, "OK"));
    EXPECT_EQ(screen->presentedViewController(), third);
    // The list is a history: it still holds the first two alerts after their dismissal, in the
    // order shown.
    EXPECT_EQ(screen->presentedAlerts(),
              (std::vector<std::shared_ptr<UIAlertController>>{first, second, third}));
}

TEST_F(AlertTest, viewHoldsTheRepresentativeTree) {
    auto alert = std::make_shared<UIAlertController>("Title", "Message", UIAlertControllerStyle::alert);
    alert->addAction(std::make_shared<UIAlertAction>("One", UIAlertActionStyle::default_));
    // Loading the view before the second action and the new message are added makes the test prove
    // that an existing tree is updated, not just built correctly once.
    alert->loadViewIfNeeded();
    alert->addAction(std::make_shared<UIAlertAction>("Two", UIAlertActionStyle::cancel));
    alert->setAttributedMessage(AttributedString("Bold message"));
    ASSERT_NE(alert->effectView(), nullptr);
    EXPECT_TRUE(alert->effectView()->isDescendant(alert->view().get()));
    EXPECT_EQ(alert->titleLabel()->text(), "Title");
    EXPECT_EQ(alert->messageLabel()->text(), "Bold message");
    ASSERT_EQ(alert->actionLabels().size(), 2u);
    // The cancel action keeps the position in which it was added.
    EXPECT_EQ(alert->actionLabels()[1]->text(), "Two");
    for (const auto& label : {alert->titleLabel(), alert->messageLabel(), alert->actionLabels()[0]}) {
        EXPECT_TRUE(label->isDescendant(alert->effectView().get()));
    }
}

}  // namespace
}  // namespace pf::test
