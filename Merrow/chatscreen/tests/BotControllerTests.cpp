/*
 * Drives the bot conversation screen through its two kinds of input, a keyboard in the slot and a
 * picker in the drawer, and checks the footer, scrolls, drawer and answers that follow. The
 * fixture shows a fresh screen in the window for every test, so its views are loaded before the
 * body runs. Tests hand inputs to setInput, make the fakes answer or post height notices, and read
 * back the screen's state and the recorded answers. Animations and delayed scrolls run on the
 * fixture's clock, so a test calls settle() or advances the clock before it looks at their
 * results.
 */
#include <gtest/gtest.h>

#include "Merrow/chatinputs/InputSizeHelpers.hpp"
#include "Merrow/chatscreen/ChatScreenConstants.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/lists/UITableView.hpp"

using namespace chatscreen_test;

namespace {

// The base screen with a recording bubble list and a recording answer sink.
class TestBotScreen : public OVBotController {
public:
    using OVBotController::OVBotController;
    // The record the bubble list writes to, shared with the list by makeBubbleController; null
    // until the screen has built its list.
    std::shared_ptr<BubbleRecord> bubbles;
    // One answer as it looked on arrival. slotInteractive is sampled inside the userDidInput call,
    // so it tells whether the slot was already off then, which a check made after the call could
    // not.
    struct Received {
        std::string content;
        std::size_t contextCount;
        bool slotInteractive;
    };
    std::vector<Received> received;
    int endBots = 0;

    // The base version throws, so a screen that takes answers has to override this. It reads
    // keyboardInputView, so the view must be loaded before an answer comes in.
    void userDidInput(const OVMessageContent& input, const std::vector<OVContextObject>& contextObjects,
                      const std::shared_ptr<OVMessageSendingOption>&) override {
        received.push_back(
            {input.logDescription(), contextObjects.size(), keyboardInputView->isUserInteractionEnabled()});
    }
    void endBot() override { ++endBots; }

protected:
    // shared_from_this() needs a shared_ptr that already owns the screen, so the view must not
    // load before make_shared has returned. The pointer is cast to OVBotController first, and from
    // there to the delegate interface.
    std::shared_ptr<OVBubbleViewController> makeBubbleController() override {
        auto list = std::make_shared<RecordingBubbleList>();
        list->delegate = std::static_pointer_cast<OVBubbleViewControllerDelegate>(
            std::static_pointer_cast<OVBotController>(shared_from_this()));
        bubbles = list->record;
        return list;
    }

public:
    // The unchecked cast holds because makeBubbleController above makes a RecordingBubbleList.
    // Call it only once the screen has loaded, as it dereferences bubbleController.
    RecordingBubbleList& list() const { return static_cast<RecordingBubbleList&>(*bubbleController); }
};

class BotControllerTest : public ChatScreenTest {
protected:
    std::shared_ptr<TestBotScreen> screen =
        std::make_shared<TestBotScreen>(std::string(ov::kChatMessageSceneId), ov::MerrowBundle());

    // Making the screen the root and laying out the window loads its view, which builds the bubble
    // list and the drawer that the tests dereference without a check.
    BotControllerTest() {
        window->setRootViewController(screen);
        window->layoutIfNeeded();
    }

    pf::UITableView& table() { return *screen->bubbleController->tableView; }
    pf::CGFloat footerHeight() {
        return table().tableFooterView() ? table().tableFooterView()->frame().height() : -1;
    }
};

TEST_F(BotControllerTest, loadingBuildsTheBubbleListInAClosedDrawerWithAOnePointFooter) {
    auto drawer = screen->pulleyController;
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->primaryContentViewController(), screen->bubbleController);
    EXPECT_EQ(drawer->parent(), screen);
    EXPECT_EQ(drawer->view()->superview().get(), screen->chatContainerView.get());
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::closed);
    // typeid on the dereferenced pointer compares the exact dynamic type, so any subclass, such as
    // a real drawer input, would fail here: the drawer starts with a bare placeholder.
    EXPECT_EQ(typeid(*drawer->drawerContentViewController()), typeid(pf::UIViewController));
    // The table stretches its footer across its width.
    EXPECT_EQ(table().tableFooterView()->frame().origin, (pf::Point{0, 0}));
    EXPECT_EQ(table().tableFooterView()->frame().size.height, 1);
    EXPECT_EQ(screen->lastKeyboardHeight, 1.0);
    EXPECT_FALSE(screen->isKeyboardVisible());
}

// Both cases run on the same pushed screen, so the second also checks that the list and the drawer
// move up when the bar goes away. With the bar shown the top is 20 points of status bar plus 44 of
// navigation bar, 64; hidden, it is 20.
TEST_F(BotControllerTest, onANavigationStackTheListAndTheDrawerStartUnderTheBars) {
    auto pushed = std::make_shared<TestBotScreen>(std::string(ov::kChatMessageSceneId), ov::MerrowBundle());
    auto navigation = std::make_shared<pf::UINavigationController>(pushed);
    window->setRootViewController(navigation);
    window->layoutIfNeeded();
    struct Case {
        bool barHidden;
        pf::CGFloat top;  // the status bar, and the navigation bar under it when shown
    };
    for (const Case& c : {Case{false, 64}, Case{true, 20}}) {
        SCOPED_TRACE(c.barHidden ? "bar hidden" : "bar shown");
        navigation->setNavigationBarHidden(c.barHidden);
        window->layoutIfNeeded();
        const auto& list = *pushed->bubbleController->tableView;
        // Converting to a null view gives window coordinates, so the check holds however deeply
        // the list is nested in the container and the drawer.
        const pf::Rect inWindow = list.convert(list.bounds(), nullptr);
        EXPECT_EQ(inWindow.minY(), c.top) << "the first bubble shows whole under the bars";
        EXPECT_EQ(inWindow.maxY(), 667);
        const auto drawer = pushed->pulleyController->view();
        EXPECT_EQ(drawer->convert(drawer->bounds(), nullptr).minY(), c.top)
            << "an open drawer stops under the bars";
    }
}

TEST_F(BotControllerTest, theDrawerTakesTheThemeTimingAndAFlatLook) {
    auto drawer = screen->pulleyController;
    EXPECT_EQ(drawer->initialDrawerPosition, OVDrawerPosition::closed);
    EXPECT_EQ(drawer->drawerBackgroundVisualEffectView, nullptr);
    EXPECT_EQ(drawer->drawerCornerRadius, 0);
    EXPECT_EQ(drawer->shadowOpacity, 0);
    EXPECT_EQ(drawer->animationDuration, theme->animationDuration);
    EXPECT_EQ(drawer->animationSpringDamping, theme->animationSpringDamping);
    EXPECT_EQ(drawer->animationSpringInitialVelocity, theme->animationSpringInitialVelocity);
    EXPECT_NE(drawer->feedbackGenerator, nullptr);
}

// The three values are set on the drawer after loading, so the recorded animation shows that the
// drawer reads its own fields at the time of the move and not a copy taken when it was set up.
TEST_F(BotControllerTest, theDrawerMovesWithTheThemesSpring) {
    auto drawer = screen->pulleyController;
    drawer->animationDuration = 0.7;
    drawer->animationSpringDamping = 0.4;
    drawer->animationSpringInitialVelocity = 0.2;
    // The recorder is shared and may already hold records. Requiring more than this count makes
    // sure that back() below is a move made by this call.
    const auto before = pf::AnimationRecorder::shared().records().size();
    drawer->showHideTagPicker();
    const auto& records = pf::AnimationRecorder::shared().records();
    ASSERT_GT(records.size(), before);
    const auto& move = records.back();
    EXPECT_EQ(move.kind, pf::AnimationRecord::Kind::spring);
    EXPECT_DOUBLE_EQ(move.duration, 0.7);
    EXPECT_DOUBLE_EQ(move.damping, 0.4);
    EXPECT_DOUBLE_EQ(move.velocity, 0.2);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
}

// A height of 200 gives a spacer of 200 + 8 = 208 under both system versions. An object that is
// not a pf::CGFloat, or no object, gives 0 and not 8: the gap is added only to a real height. The
// scroll is still asked for in those cases.
TEST_F(BotControllerTest, theInputHeightBecomesAFooterSpacerAndAScrollJustAfter) {
    // The list reaches the bottom of the window: the spacer is the input's height and the
    // space kept above the input, whatever the system version.
    struct Case {
        int osMajor;
        // std::any matches the exact type only, so the heights in the table are wrapped in
        // pf::CGFloat; a plain int 200 would not be read as one.
        std::any object;
        pf::CGFloat footer;
    };
    const std::vector<Case> cases{{13, pf::CGFloat(200), 208},
                                  {10, pf::CGFloat(200), 208},
                                  {13, std::string("tall"), 0},
                                  {13, std::any(), 0}};
    for (const auto& c : cases) {
        pf::PlatformInfo::current().osMajor = c.osMajor;
        auto& list = screen->list();
        const auto footerScrolls = list.footerScrolls();
        pf::NotificationCenter::defaultCenter()->post(ov::NotificationKeyboardInputSizeChanged, c.object);
        EXPECT_EQ(screen->lastKeyboardHeight, c.footer);
        EXPECT_EQ(table().tableFooterView()->frame().size.height, c.footer);
        EXPECT_EQ(table().tableFooterView()->frame().width(), screen->view()->frame().width());
        // The two steps bracket the delay: no scroll after 9 ms, a scroll under way after 11 ms.
        // The scroll must not start in the same turn as the footer change.
        clock.advance(0.009);
        EXPECT_FALSE(list.isAnimatingScroll);
        clock.advance(0.002);
        // An animated scroll to the last row (no input is shown), not to the footer.
        EXPECT_TRUE(list.isAnimatingScroll);
        EXPECT_EQ(list.footerScrolls(), footerScrolls);
        // Lets the animated scroll finish; otherwise isAnimatingScroll would still be true at the
        // start of the next case and its first check would fail.
        settle();
    }
}

// The spacer is the input's height plus 8, less the bottom inset the list already has, and not
// below 0. With an inset of 34 that is 200 + 8 - 34 = 174; with 250 it would be -42 and becomes 0.
// The second case shows that a safe area by itself takes nothing off: only the list's own inset
// counts.
TEST_F(BotControllerTest, theSpacerFillsThePartOfTheListThatTheInputCovers) {
    // The input's height counts from the window's bottom; the spacer covers only what of it
    // lies over the list's visible content, and keeps 8 points above the input.
    struct Case {
        const char* what;
        pf::CGFloat safeBottom;
        pf::CGFloat listBottomInset;
        pf::CGFloat footer;
    };
    for (const auto& c : {Case{"a list down to the window's bottom", 0, 0, 208},
                          Case{"a safe area the list does not inset its content by", 34, 0, 208},
                          Case{"a list that insets its content by the safe area", 34, 34, 174},
                          Case{"an input lower than what the list keeps free", 0, 250, 0}}) {
        SCOPED_TRACE(c.what);
        window->setSafeAreaInsets(pf::EdgeInsets{0, 0, c.safeBottom, 0});
        table().setContentInset(pf::EdgeInsets{0, 0, c.listBottomInset, 0});
        window->layoutIfNeeded();
        pf::NotificationCenter::defaultCenter()->post(ov::NotificationKeyboardInputSizeChanged,
                                                      pf::CGFloat(200));
        EXPECT_EQ(screen->lastKeyboardHeight, c.footer);
        settle();
    }
}

// Going from slot to drawer has to undo the keyboard fully: it is hidden once, the slot fades to 0
// and currentKeyboardInput is cleared. The drawer then both holds the picker and is partly raised.
TEST_F(BotControllerTest, aDrawerInputReplacesAShownKeyboard) {
    auto keyboard = std::make_shared<FakeKeyboard>();
    screen->setInput(keyboard, true);
    settle();
    EXPECT_EQ(keyboard->shows, 1);
    EXPECT_EQ(screen->keyboardInputView->alpha(), 1.0);
    EXPECT_EQ(keyboard->inputView(), screen->keyboardInputView);

    auto picker = std::make_shared<FakeDrawerInput>();
    screen->setInput(picker, true);
    settle();
    EXPECT_EQ(keyboard->hides, 1);
    EXPECT_EQ(screen->keyboardInputView->alpha(), 0.0);
    EXPECT_EQ(screen->currentKeyboardInput, nullptr);
    EXPECT_EQ(screen->currentPulleyDetailController, picker);
    EXPECT_EQ(screen->pulleyController->drawerContentViewController(), picker);
    EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(screen->pulleyController->drawerView()->frame().height(), 220);
}

// The closed drawer keeps the picker as its content, so drawerContentViewController does not tell
// whether a drawer input is in use; currentPulleyDetailController does, and it is null here.
TEST_F(BotControllerTest, aKeyboardClosesTheDrawerAndLeavesItsContentInPlace) {
    auto picker = std::make_shared<FakeDrawerInput>();
    screen->setInput(picker, false);
    auto keyboard = std::make_shared<FakeKeyboard>();
    screen->setInput(keyboard, false);
    settle();
    EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::closed);
    EXPECT_EQ(screen->currentPulleyDetailController, nullptr);
    EXPECT_EQ(screen->pulleyController->drawerContentViewController(), picker);
    EXPECT_EQ(screen->currentKeyboardInput, keyboard);
    EXPECT_EQ(keyboard->shows, 1);
    EXPECT_EQ(screen->keyboardInputView->alpha(), 1.0);
    EXPECT_TRUE(screen->keyboardInputView->isUserInteractionEnabled());
}

// Passing null clears the slot but, unlike passing a keyboard, does not close the drawer. The
// drawer is opened by hand first so that a move would show. isKeyboardVisible() is false even with
// the drawer open, as it goes by the inputs and not by the drawer's position.
TEST_F(BotControllerTest, noInputHidesTheSlotAndLeavesTheDrawerWhereItIs) {
    screen->pulleyController->setDrawerPosition(OVDrawerPosition::open, false);
    screen->setInput(nullptr, true);
    EXPECT_EQ(screen->keyboardInputView->alpha(), 0.0);
    EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::open);
    EXPECT_FALSE(screen->isKeyboardVisible());
}

// The screen does not skip an input that is already current: the second call hides it and shows it
// again, which makes one hide between two shows.
TEST_F(BotControllerTest, showingTheSameKeyboardAgainHidesItFirst) {
    auto keyboard = std::make_shared<FakeKeyboard>();
    screen->setInput(keyboard, true);
    settle();
    screen->setInput(keyboard, true);
    settle();
    EXPECT_EQ(keyboard->hides, 1);
    EXPECT_EQ(keyboard->shows, 2);
}

// An input of the host's own kind makes the slot visible and touchable, but the screen neither
// records it as the current keyboard nor puts a view into the container.
TEST_F(BotControllerTest, aHostInputInTheSlotLeavesItVisibleButEmpty) {
    auto custom = std::make_shared<FakeCustomInput>();
    screen->setInput(custom, true);
    EXPECT_EQ(screen->keyboardInputView->alpha(), 1.0);
    EXPECT_TRUE(screen->keyboardInputView->isUserInteractionEnabled());
    EXPECT_EQ(screen->currentKeyboardInput, nullptr);
    EXPECT_TRUE(screen->keyboardInputView->container->subviews().empty());
}

// The slot is turned off before userDidInput runs, so the handler may set the next input, which
// turns the slot on again, without that being undone afterwards. The keyboard stays current after
// its answer; only touches are stopped.
TEST_F(BotControllerTest, aKeyboardAnswerTurnsTheSlotOffBeforeItArrives) {
    auto keyboard = std::make_shared<FakeKeyboard>();
    screen->setInput(keyboard, true);
    settle();
    keyboard->answer(OVMessageContent::text("hello"), {OVContextObject("name", pf::Value("hello"))});
    ASSERT_EQ(screen->received.size(), 1u);
    EXPECT_EQ(screen->received[0].content, OVMessageContent::text("hello").logDescription());
    EXPECT_EQ(screen->received[0].contextCount, 1u);
    EXPECT_FALSE(screen->received[0].slotInteractive);
    EXPECT_FALSE(screen->keyboardInputView->isUserInteractionEnabled());
    EXPECT_EQ(screen->currentKeyboardInput, keyboard);
}

// An answer does not close the drawer or clear its input. Whoever handles the answer moves on by
// calling setInput again.
TEST_F(BotControllerTest, aDrawerAnswerLeavesTheSlotAndTheDrawerAlone) {
    auto picker = std::make_shared<FakeDrawerInput>();
    screen->setInput(picker, false);
    picker->answer(OVMessageContent::text("Running"));
    ASSERT_EQ(screen->received.size(), 1u);
    EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(screen->currentPulleyDetailController, picker);
}

// The local pointers keep both inputs alive after the screen is gone. The screen can expire only
// if neither input holds it strongly, and the late answers then run the inputs' callbacks with no
// screen behind them. The test passes by reaching its end without a crash.
TEST_F(BotControllerTest, answersAfterTheScreenHasGoneAreDropped) {
    auto keyboard = std::make_shared<FakeKeyboard>();
    auto picker = std::make_shared<FakeDrawerInput>();
    screen->setInput(picker, false);
    screen->setInput(keyboard, false);
    settle();
    std::weak_ptr<TestBotScreen> weak = screen;
    window->setRootViewController(nullptr);
    // The window and the fixture each hold the screen, so both must let go; settle() then runs the
    // delayed work that could still hold it.
    screen.reset();
    settle();
    ASSERT_TRUE(weak.expired());
    keyboard->answer(OVMessageContent::text("late"));
    picker->answer(OVMessageContent::text("late"));
}

// Setting an input opens a question and its first answer closes it. The keyboard's second answer
// is dropped, yet the picker set afterwards is heard once more, so the total goes from 1 to 2 and
// not to 4.
TEST_F(BotControllerTest, eachQuestionTakesOneAnswerWhateverTheInputSends) {
    auto keyboard = std::make_shared<FakeKeyboard>();
    screen->setInput(keyboard, true);
    settle();
    keyboard->answer(OVMessageContent::text("first"));
    keyboard->answer(OVMessageContent::text("second"));
    ASSERT_EQ(screen->received.size(), 1u);
    EXPECT_EQ(screen->received[0].content, OVMessageContent::text("first").logDescription());

    auto picker = std::make_shared<FakeDrawerInput>();
    screen->setInput(picker, false);
    picker->answer(OVMessageContent::text("Red"));
    picker->answer(OVMessageContent::text("Blue"));
    ASSERT_EQ(screen->received.size(), 2u) << "two taps in one turn give one answer";
    EXPECT_EQ(screen->received[1].content, OVMessageContent::text("Red").logDescription());
}

// An answer counts only while its sender is the current input. Both ways of losing that place are
// tried: being replaced by the picker, and being removed with null.
TEST_F(BotControllerTest, anInputThatWasReplacedOrRemovedAnswersNothing) {
    auto keyboard = std::make_shared<FakeKeyboard>();
    auto picker = std::make_shared<FakeDrawerInput>();
    screen->setInput(keyboard, true);
    screen->setInput(picker, false);
    settle();
    keyboard->answer(OVMessageContent::text("from the slot turned off"));
    EXPECT_TRUE(screen->received.empty());
    screen->setInput(nullptr, false);
    picker->answer(OVMessageContent::text("from the closed drawer"));
    EXPECT_TRUE(screen->received.empty());

    // The same question shown again takes its answer.
    auto again = std::make_shared<FakeKeyboard>();
    // Shows that the dropped answers did not use up anything: an input set after them is heard as
    // usual.
    screen->setInput(again, true);
    settle();
    again->answer(OVMessageContent::text("now"));
    EXPECT_EQ(screen->received.size(), 1u);
}

// Two loaded screens receive the same notices, and each must tell by the sender whether a notice
// is its own. The keyboard's 200 gives 208 and the picker's 230 gives 238, on the first screen
// only.
TEST_F(BotControllerTest, onlyTheHeightNoticesOfItsOwnInputsMoveTheFooter) {
    auto other = std::make_shared<TestBotScreen>(std::string(ov::kChatMessageSceneId), ov::MerrowBundle());
    other->loadViewIfNeeded();
    auto keyboard = std::make_shared<FakeKeyboard>();
    screen->setInput(keyboard, true);
    settle();
    const auto otherFooter = other->lastKeyboardHeight;

    ov::postInputHeight(*keyboard->screen, 200);
    EXPECT_EQ(screen->lastKeyboardHeight, 208) << "the input's screen is this screen's child";
    EXPECT_EQ(other->lastKeyboardHeight, otherFooter);

    auto picker = std::make_shared<FakeDrawerInput>();
    screen->setInput(picker, false);
    ov::postInputHeight(*picker, 230);
    EXPECT_EQ(screen->lastKeyboardHeight, 238);
    EXPECT_EQ(other->lastKeyboardHeight, otherFooter);

    // A notice of an input that is not shown any more, or of no input of this screen, is ignored.
    ov::postInputHeight(*keyboard->screen, 300);
    // A controller that belongs to no screen. The height stays at 238, where 300 would have made
    // it 308.
    ov::postInputHeight(*std::make_shared<pf::UIViewController>(), 300);
    EXPECT_EQ(screen->lastKeyboardHeight, 238);
}

// The opposite of an open drawer with no input: here the drawer is closed but its input is still
// set, so it counts as shown.
TEST_F(BotControllerTest, aDrawerInputCountsAsShownWhereverTheDrawerWasMoved) {
    screen->setInput(std::make_shared<FakeDrawerInput>(), false);
    screen->pulleyController->setDrawerPosition(OVDrawerPosition::closed, false);
    EXPECT_TRUE(screen->isKeyboardVisible());
}

// The target, footer or last row, is fixed when scrollToLastRow is called, not when the delay
// ends. Each half changes the input in between, so a choice made at firing time would give the
// other target.
TEST_F(BotControllerTest, theScrollKindIsChosenWhenTheScrollIsAskedFor) {
    screen->setInput(std::make_shared<FakeDrawerInput>(), false);
    screen->scrollToLastRow(false, 0.5);
    screen->setInput(nullptr, false);
    auto& list = screen->list();
    const auto footerScrolls = list.footerScrolls();
    // The delay is 0.5: nothing may have happened at 0.4, and the scroll must have run by 0.6.
    clock.advance(0.4);
    EXPECT_EQ(list.footerScrolls(), footerScrolls);
    clock.advance(0.2);
    // Asked while the drawer input was shown: to the footer, above the input.
    EXPECT_EQ(list.footerScrolls(), footerScrolls + 1);
    EXPECT_FALSE(list.isAnimatingScroll);

    screen->setInput(std::make_shared<FakeDrawerInput>(), false);
    // Counted after the input is set and before the scroll is asked for, so any footer scroll made
    // by the rest of this half would show.
    const auto before = list.footerScrolls();
    screen->setInput(nullptr, false);
    screen->scrollToLastRow(true, 0.5);
    screen->setInput(std::make_shared<FakeDrawerInput>(), false);
    clock.advance(0.6);
    // Asked while nothing was shown: to the last row, animated.
    EXPECT_EQ(list.footerScrolls(), before);
    EXPECT_TRUE(list.isAnimatingScroll);
}

// The footer goes only when more than its own height lies below the visible area. At offset 299
// that is 1000 - 299 - 600 = 101, over 100, so it is removed; at 300 it is exactly 100 and stays.
// The last two cases have 400 below and would lose it too, but insertFooterView being false, or an
// input being shown, keeps it.
TEST_F(BotControllerTest, scrollingRemovesTheFooterOnlyWhenItIsWhollyOutOfView) {
    struct Case {
        bool insertFooterView;
        bool inputShown;
        pf::CGFloat offsetY;
        bool removed;
    };
    // Content 1000 high in a 600-point frame with a 100-point footer: below the visible area
    // lie 1000 - offset - 600 points, of which the footer takes 100.
    const std::vector<Case> cases{{true, false, 299, true},
                                  {true, false, 300, false},
                                  {true, false, 400, false},
                                  {false, false, 0, false},
                                  {true, true, 0, false}};
    for (const auto& c : cases) {
        screen->insertFooterView = c.insertFooterView;
        screen->setInput(c.inputShown ? std::make_shared<FakeDrawerInput>() : nullptr, false);
        // Put back for each case, since an earlier case may have removed it. The offsets come from
        // a separate scroll view, so the table's own content does not affect the sums.
        table().setTableFooterView(pf::UIView::make(pf::Rect{0, 0, 375, 100}));
        auto scrolled = pf::UIView::make<pf::UIScrollView>(pf::Rect{0, 0, 375, 600});
        scrolled->setContentSize(pf::Size{375, 1000});
        scrolled->setContentOffset(pf::Point{0, c.offsetY});
        screen->scrollViewDidScroll(*scrolled);
        EXPECT_EQ(table().tableFooterView() == nullptr, c.removed) << "offset " << c.offsetY;
    }
}

TEST_F(BotControllerTest, theEndOfBotButtonEndsTheBotAndTheAvatarOnlyWritesALine) {
    screen->chatCellButtonPressed("message-1");
    EXPECT_EQ(screen->endBots, 1);
    // Capture starts after the button press, so the expected single line can only come from the
    // avatar call.
    pf::test::TraceCapture console;
    screen->avatarWasPressed();
    EXPECT_EQ(console.lines(), std::vector<std::string>{"avatarWasPressed"});
}

// In the base class the end-of-bot press passes by simply returning, while an answer throws: a
// subclass may leave endBot() alone but must supply userDidInput.
TEST_F(BotControllerTest, theBaseEndOfBotDoesNothingAndItsAnswerSinkMustBeOverridden) {
    auto base = std::make_shared<OVBotController>(std::string(ov::kChatMessageSceneId), ov::MerrowBundle());
    base->loadViewIfNeeded();
    base->chatCellButtonPressed("message-1");
    EXPECT_THROW(base->userDidInput(OVMessageContent::text("x"), {}, nullptr), pf::ProgrammingError);
}

TEST_F(BotControllerTest, retryingAFailedMessageSetsItTypingAgain) {
    auto conversation = storedConversation();
    auto message = append(conversation, "oops", true, "error");
    // A bot message whose host work failed, ending a conversation whose bot plays.
    ASSERT_TRUE(store()
                    ->write([&] {
                        // With startNewBot off and a node id on the message, the retry puts the
                        // status back from "error" to "typing".
                        conversation->setStartNewBot(false);
                        message->setNodeId("profile");
                    })
                    .ok());
    screen->shouldRetrySendingMessage(message->id());
    EXPECT_EQ(message->status(), "typing");
    // An id that matches no stored message must be passed over without a throw.
    screen->shouldRetrySendingMessage("no-such-message");
}

TEST_F(BotControllerTest, theDrawerSwitchAlternatesBetweenClosedAndPartiallyRevealed) {
    screen->setInput(std::make_shared<FakeDrawerInput>(), false);
    auto drawer = screen->pulleyController;
    // Setting the input raised the drawer, so it is closed by hand to start the switch from a
    // known position.
    drawer->setDrawerPosition(OVDrawerPosition::closed, false);
    drawer->showHideTagPicker();
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    drawer->showHideTagPicker();
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::closed);
}

}  // namespace
