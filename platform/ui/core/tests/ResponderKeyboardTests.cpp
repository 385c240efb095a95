/*
 * Checks who holds the keyboard focus and in which order the parties hear of it. Delegates,
 * control targets and notification observers write to one shared log, so a test can compare the
 * whole sequence across all three. A change of focus first asks the delegates, then reports the
 * end and the beginning of editing, and last shows or hides the shared system keyboard. Many tests
 * clear the log or the collected user info after a first step, so that only the step under test
 * remains.
 */
#include <gtest/gtest.h>

#include <any>
#include <string>
#include <vector>

#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/KeyboardDriver.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIWindow.hpp"

using namespace pf;

namespace {

using EventLog = std::vector<std::string>;

// Answers the should questions from flags that a test can flip between steps. Each question is
// logged before it is answered, so a refused one is recorded too.
class LoggingDelegate : public UITextFieldDelegate {
public:
    LoggingDelegate(EventLog& log, std::string name) : m_log(log), m_name(std::move(name)) {}
    bool allowBegin = true;
    bool allowEnd = true;
    std::optional<bool> textFieldShouldBeginEditing(UITextField&) override {
        m_log.push_back(m_name + " shouldBegin");
        return allowBegin;
    }
    void textFieldDidBeginEditing(UITextField&) override { m_log.push_back(m_name + " didBegin"); }
    std::optional<bool> textFieldShouldEndEditing(UITextField&) override {
        m_log.push_back(m_name + " shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(UITextField&) override { m_log.push_back(m_name + " didEnd"); }

private:
    EventLog& m_log;
    std::string m_name;
};

// Gives control events a line in the same log, so their place among delegate calls and
// notifications can be checked.
class EventTarget : public NSObject {
public:
    EventTarget(EventLog& log, std::string text) : m_log(log), m_text(std::move(text)) {}
    void fire() { m_log.push_back(m_text); }

private:
    EventLog& m_log;
    std::string m_text;
};

// An input accessory that lets the keyboard click play.
class ClickingBar : public UIView {
public:
    using UIView::UIView;
    bool enableInputClicksWhenVisible() const override { return true; }
};

class ResponderTest : public test::VirtualClockTest {
protected:
    ResponderTest() {
        window->makeKeyAndVisible();
        window->addSubview(first);
        window->addSubview(second);
        first->setDelegate(firstDelegate);
        second->setDelegate(secondDelegate);
        // Names go to the shared log, while infos collects the user info of notifications alone.
        // An index into infos thus skips delegate calls and control events: after first begins
        // editing, infos[1] is will-show.
        for (const char* name :
             {kUIKeyboardWillShowNotification, kUIKeyboardDidShowNotification,
              kUIKeyboardWillHideNotification, kUIKeyboardDidHideNotification,
              kUITextFieldTextDidBeginEditingNotification, kUITextFieldTextDidEndEditingNotification}) {
            tokens.push_back(
                NotificationCenter::defaultCenter()->addObserver({}, name, [this](const Notification& n) {
                    log.push_back(n.name);
                    infos.push_back(n.userInfo);
                }));
        }
        // Only the first field has targets, so editing in second adds no control event lines.
        first->addTarget(firstEvents, PF_SELECTOR(EventTarget, fire), UIControlEvents::editingDidBegin);
        first->addTarget(firstEnd, PF_SELECTOR(EventTarget, fire), UIControlEvents::editingDidEnd);
    }

    // Has to stay ahead of the delegates and targets below: they hold references to it, and
    // members are destroyed in reverse order, so the log goes after them.
    EventLog log;
    std::vector<UserInfo> infos;
    std::vector<ObservationToken> tokens;
    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(UIScreen::main().bounds());
    std::shared_ptr<UITextField> first = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    std::shared_ptr<UITextField> second = UIView::make<UITextField>(Rect{10, 60, 200, 30});
    std::shared_ptr<LoggingDelegate> firstDelegate = std::make_shared<LoggingDelegate>(log, "first");
    std::shared_ptr<LoggingDelegate> secondDelegate = std::make_shared<LoggingDelegate>(log, "second");
    std::shared_ptr<EventTarget> firstEvents = std::make_shared<EventTarget>(log, "first editingDidBegin");
    std::shared_ptr<EventTarget> firstEnd = std::make_shared<EventTarget>(log, "first editingDidEnd");
};

}  // namespace

TEST_F(ResponderTest, becomingFirstRespondsInThePlatformOrder) {
    ASSERT_TRUE(first->becomeFirstResponder());
    EXPECT_EQ(log, (EventLog{"first shouldBegin", "first didBegin", "first editingDidBegin",
                             "UITextFieldTextDidBeginEditingNotification", "UIKeyboardWillShowNotification",
                             "UIKeyboardDidShowNotification"}));
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_TRUE(first->isEditing());
    EXPECT_TRUE(SystemKeyboard::shared().isVisible());
}

TEST_F(ResponderTest, handOverAsksTheNewFieldFirstAndKeepsTheKeyboardUp) {
    first->becomeFirstResponder();
    log.clear();
    ASSERT_TRUE(second->becomeFirstResponder());
    // The newcomer is asked before the current field, so its refusal leaves the current one
    // undisturbed. The keyboard is announced again with will-show and did-show, but no hide comes
    // in between.
    EXPECT_EQ(log, (EventLog{"second shouldBegin", "first shouldEnd", "first didEnd", "first editingDidEnd",
                             "UITextFieldTextDidEndEditingNotification", "second didBegin",
                             "UITextFieldTextDidBeginEditingNotification", "UIKeyboardWillShowNotification",
                             "UIKeyboardDidShowNotification"}));
    EXPECT_EQ(window->firstResponder(), second);
    EXPECT_FALSE(first->isFirstResponder());
}

TEST_F(ResponderTest, refusalsStopTheHandOver) {
    first->becomeFirstResponder();
    firstDelegate->allowEnd = false;
    // second is willing here, but first will not let go, and that one refusal keeps the focus
    // where it was.
    EXPECT_FALSE(second->becomeFirstResponder());
    EXPECT_TRUE(first->isFirstResponder());
    secondDelegate->allowBegin = false;
    firstDelegate->allowEnd = true;
    log.clear();
    EXPECT_FALSE(second->becomeFirstResponder());
    EXPECT_EQ(log, EventLog{"second shouldBegin"});  // the current one is not even asked
    EXPECT_TRUE(first->isFirstResponder());
}

TEST_F(ResponderTest, resigningMirrorsBecoming) {
    first->becomeFirstResponder();
    log.clear();
    ASSERT_TRUE(first->resignFirstResponder());
    EXPECT_EQ(log, (EventLog{"first shouldEnd", "first didEnd", "first editingDidEnd",
                             "UITextFieldTextDidEndEditingNotification", "UIKeyboardWillHideNotification",
                             "UIKeyboardDidHideNotification"}));
    EXPECT_FALSE(SystemKeyboard::shared().isVisible());
    EXPECT_EQ(window->firstResponder(), nullptr);
}

TEST_F(ResponderTest, keyboardUserInfoCarriesFrameDurationAndCurve) {
    first->becomeFirstResponder();
    ASSERT_EQ(infos.size(), 3u);  // did-begin-editing, will-show, did-show
    const UserInfo& willShow = infos[1];
    const Rect screen = UIScreen::main().bounds();
    const Rect end = std::any_cast<Rect>(willShow.at(kUIKeyboardFrameEndUserInfoKey));
    // The keyboard is a strip along the bottom of the screen, 216 points high and full width.
    EXPECT_EQ(end, (Rect{0, screen.height() - 216, screen.width(), 216}));
    EXPECT_EQ(std::any_cast<double>(willShow.at(kUIKeyboardAnimationDurationUserInfoKey)), 0.25);
    // any_cast needs the exact stored type, so the curve has to be stored as a 64-bit unsigned
    // number; a plain int would make this throw.
    EXPECT_EQ(std::any_cast<std::uint64_t>(willShow.at(kUIKeyboardAnimationCurveUserInfoKey)), 7u);

    // willShow refers to an element of infos and must not be used after this.
    infos.clear();
    first->resignFirstResponder();
    ASSERT_EQ(infos.size(), 3u);  // did-end-editing, will-hide, did-hide
    const Rect hidden = std::any_cast<Rect>(infos[1].at(kUIKeyboardFrameEndUserInfoKey));
    // The hidden keyboard's frame starts at the bottom edge, just off the screen.
    EXPECT_EQ(hidden.minY(), screen.height());
}

TEST_F(ResponderTest, userInfoKeysCanBeLeftOut) {
    // Set before the keyboard shows, because the notifications posted then carry the result: no
    // frame, no duration, and 3 as the curve. A key that is left out is absent, not present with
    // an empty value.
    test::setKeyboardUserInfo(false, std::nullopt, 3);
    first->becomeFirstResponder();
    ASSERT_EQ(infos.size(), 3u);
    const UserInfo& willShow = infos[1];
    EXPECT_EQ(willShow.count(kUIKeyboardFrameEndUserInfoKey), 0u);
    EXPECT_EQ(willShow.count(kUIKeyboardAnimationDurationUserInfoKey), 0u);
    EXPECT_EQ(std::any_cast<std::uint64_t>(willShow.at(kUIKeyboardAnimationCurveUserInfoKey)), 3u);
}

TEST_F(ResponderTest, testsCanSetTheEndFrameTheNotificationsCarry) {
    const Rect chosen{0, 300, 375, 367};
    test::setKeyboardEndFrame(chosen);
    first->becomeFirstResponder();
    ASSERT_EQ(infos.size(), 3u);
    for (std::size_t i : {1u, 2u}) {  // will-show, did-show
        EXPECT_EQ(std::any_cast<Rect>(infos[i].at(kUIKeyboardFrameEndUserInfoKey)), chosen);
    }
    // The keyboard itself keeps the frame of its keys.
    EXPECT_EQ(SystemKeyboard::shared().frame().height(), 216);
    // Goes back to the frame derived from the screen, so did-hide reports the bottom edge again.
    test::setKeyboardEndFrame(std::nullopt);
    infos.clear();
    first->resignFirstResponder();
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(std::any_cast<Rect>(infos.back().at(kUIKeyboardFrameEndUserInfoKey)).minY(),
              UIScreen::main().bounds().maxY());
}

TEST_F(ResponderTest, accessoryChangesOnScreenOnlyOnBecomingOrReload) {
    auto bar = UIView::make<ClickingBar>(Rect{0, 0, 375, 44});
    first->setInputAccessoryView(bar);
    first->becomeFirstResponder();
    auto& keyboard = SystemKeyboard::shared();
    EXPECT_EQ(keyboard.shownAccessoryView(), bar);
    EXPECT_EQ(keyboard.frame().height(), 216 + 44);

    auto other = UIView::make(Rect{0, 0, 375, 60});
    first->setInputAccessoryView(other);
    EXPECT_EQ(keyboard.shownAccessoryView(), bar);  // not yet
    log.clear();
    first->reloadInputViews();
    EXPECT_EQ(first->reloadInputViewsCount(), 1);
    EXPECT_EQ(keyboard.shownAccessoryView(), other);
    // The height goes from 216 + 44 = 260 to 216 + 60 = 276, and the change is announced as
    // another show although the keyboard is already up.
    EXPECT_EQ(log,
              (EventLog{"UIKeyboardWillShowNotification", "UIKeyboardDidShowNotification"}));  // new height
}

TEST_F(ResponderTest, inputClickPlaysOnlyWhileAnAccessoryEnablesIt) {
    // No accessory is up yet, so this press counts as a request but stays silent. The second press
    // finds a bar that allows clicks, which makes two requests and one click.
    test::pressKeyWithClick();
    first->setInputAccessoryView(UIView::make<ClickingBar>(Rect{0, 0, 375, 44}));
    first->becomeFirstResponder();
    test::pressKeyWithClick();
    EXPECT_EQ(SystemKeyboard::shared().inputClickRequests(), 2);
    EXPECT_EQ(SystemKeyboard::shared().inputClicksPlayed(), 1);
}

TEST_F(ResponderTest, frameTrackersHearShowMoveAndHide) {
    // Keeps each report as a pair of frame and visibility; showing, moving and hiding give one
    // report apiece.
    struct Tracker : KeyboardFrameTracker {
        std::vector<std::pair<Rect, bool>> seen;
        void keyboardFrameDidChange(const Rect& f, bool visible) override { seen.emplace_back(f, visible); }
    };
    auto tracker = std::make_shared<Tracker>();
    SystemKeyboard::shared().addFrameTracker(tracker);
    first->becomeFirstResponder();
    test::moveKeyboard(Rect{0, 600, 375, 67});
    first->resignFirstResponder();
    ASSERT_EQ(tracker->seen.size(), 3u);
    EXPECT_TRUE(tracker->seen[0].second);
    EXPECT_EQ(tracker->seen[1].first, (Rect{0, 600, 375, 67}));
    EXPECT_FALSE(tracker->seen[2].second);
}

TEST_F(ResponderTest, detachedFieldCannotBecomeFirstResponder) {
    auto loose = UIView::make<UITextField>();
    // A field outside a window has no window to hold it as first responder.
    EXPECT_FALSE(loose->becomeFirstResponder());
    EXPECT_FALSE(SystemKeyboard::shared().isVisible());
}

TEST_F(ResponderTest, removingTheFirstResponderFromTheWindowResignsWithoutAsking) {
    first->becomeFirstResponder();
    firstDelegate->allowEnd = false;
    // A field that has left the window cannot keep the focus, so the delegate's refusal has no say
    // here, unlike in a handover.
    first->removeFromSuperview();
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_FALSE(first->isEditing());
    EXPECT_FALSE(SystemKeyboard::shared().isVisible());
}

TEST_F(ResponderTest, endEditingAsksUnlessForced) {
    first->becomeFirstResponder();
    firstDelegate->allowEnd = false;
    // Without force the delegate's no is respected and the call returns false; with force the same
    // no is passed over.
    EXPECT_FALSE(window->endEditing(false));
    EXPECT_TRUE(first->isFirstResponder());
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(first->isFirstResponder());
}

TEST_F(ResponderTest, tappingAFieldMakesItFirstResponder) {
    test::tap(second);
    EXPECT_TRUE(second->isFirstResponder());
}

TEST_F(ResponderTest, editableTextViewShowsTheKeyboardAndAReadOnlyOneDoesNot) {
    auto textView = UIView::make<UITextView>(Rect{0, 100, 300, 100});
    window->addSubview(textView);
    textView->setEditable(false);
    // The refusal comes from the view's own state, and the same view accepts as soon as it is made
    // editable.
    EXPECT_FALSE(textView->becomeFirstResponder());
    textView->setEditable(true);
    EXPECT_TRUE(textView->becomeFirstResponder());
    EXPECT_TRUE(SystemKeyboard::shared().isVisible());
}
