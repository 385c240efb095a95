#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/UIControl.hpp"
#include "platform/ui/core/UIPanGestureRecognizer.hpp"
#include "platform/ui/core/UIScrollView.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/values/Text.hpp"

using namespace pf;

namespace {

// Records the touches it gets, with its name.
class WindowEventTouchView : public UIView {
public:
    WindowEventTouchView(const Rect& frame, std::vector<std::string>* log, std::string name)
        : UIView(frame), m_log(log), m_name(std::move(name)) {}
    void touchesBegan(const TouchSet&) override { m_log->push_back(m_name + ".began"); }
    void touchesMoved(const TouchSet&) override { m_log->push_back(m_name + ".moved"); }
    void touchesEnded(const TouchSet&) override { m_log->push_back(m_name + ".ended"); }
    void touchesCancelled(const TouchSet&) override { m_log->push_back(m_name + ".cancelled"); }

private:
    std::vector<std::string>* m_log;
    std::string m_name;
};

// Sends its hits to another view.
class ForwardingView : public WindowEventTouchView {
public:
    using WindowEventTouchView::WindowEventTouchView;
    std::shared_ptr<UIView> target;
    std::shared_ptr<UIView> hitTest(Point point) override {
        return UIView::hitTest(point) ? target : nullptr;
    }
};

// Takes touches 20 points beyond its bounds on every side.
class WideView : public WindowEventTouchView {
public:
    using WindowEventTouchView::WindowEventTouchView;
    bool pointInside(Point point) const override { return bounds().insetBy(-20, -20).contains(point); }
};

// Names the control events it sends and its highlight as each goes out.
class EventControl : public UIControl {
public:
    using UIControl::UIControl;
    std::vector<std::string> events;
    void sendActions(UIControlEvents e) override {
        static const std::vector<std::pair<UIControlEvents, std::string>> names{
            {UIControlEvents::touchDown, "down"},           {UIControlEvents::touchDragInside, "in"},
            {UIControlEvents::touchDragOutside, "out"},     {UIControlEvents::touchDragEnter, "enter"},
            {UIControlEvents::touchDragExit, "exit"},       {UIControlEvents::touchUpInside, "upInside"},
            {UIControlEvents::touchUpOutside, "upOutside"}, {UIControlEvents::touchCancel, "cancel"}};
        for (const auto& [event, name] : names) {
            if (e == event) {
                events.push_back(name + (isHighlighted() ? "*" : ""));
            }
        }
        UIControl::sendActions(e);
    }
};

class WindowEventScrollLog : public UIScrollViewDelegate {
public:
    std::vector<std::string> calls;
    void scrollViewWillBeginDragging(UIScrollView&) override { calls.push_back("willBeginDragging"); }
    void scrollViewDidEndDragging(UIScrollView&, bool decelerate) override {
        calls.push_back(decelerate ? "didEndDragging decelerate" : "didEndDragging");
    }
    void scrollViewWillBeginDecelerating(UIScrollView&) override { calls.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(UIScrollView&) override { calls.push_back("didEndDecelerating"); }
};

// Names the states of the pans it hears, with their translation (window points) and whether
// the wheel drove them; as the pans' delegate it keeps drags whose direction `keeps` accepts
// from scroll views and lets a wheel turn begin only when `wheel` says so.
class WindowEventPanLog : public NSObject, public UIGestureRecognizerDelegate {
public:
    std::vector<std::string> events;
    std::function<bool(Point)> keeps = [](Point) { return false; };
    bool wheel = true;
    void pan(UIPanGestureRecognizer& r) {
        static const std::vector<std::pair<UIGestureRecognizerState, std::string>> names{
            {UIGestureRecognizerState::began, "began"},
            {UIGestureRecognizerState::changed, "changed"},
            {UIGestureRecognizerState::ended, "ended"},
            {UIGestureRecognizerState::cancelled, "cancelled"}};
        for (const auto& [state, name] : names) {
            if (r.state() == state) {
                const Point t = r.translation(nullptr);
                events.push_back((r.isScrollWheel() ? "wheel " : "") + name + " " +
                                 std::to_string(static_cast<int>(t.y)));
            }
        }
    }
    std::optional<bool> gestureRecognizerShouldBegin(UIGestureRecognizer& r) override {
        auto* pan = dynamic_cast<UIPanGestureRecognizer*>(&r);
        return pan && pan->isScrollWheel() ? std::optional<bool>(wheel) : std::nullopt;
    }
    std::optional<bool> gestureRecognizerShouldPrecedeScrollView(UIGestureRecognizer&, UIScrollView&,
                                                                 Point translation) override {
        return keeps(translation);
    }
};

class WindowEventTest : public test::VirtualClockTest {
protected:
    std::vector<std::string> log;
    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});

    std::shared_ptr<WindowEventTouchView> add(const std::shared_ptr<UIView>& parent, const Rect& frame,
                                              const std::string& name) {
        auto view = UIView::make<WindowEventTouchView>(frame, &log, name);
        parent->addSubview(view);
        return view;
    }

    // A scroll view filling the window with 2000 points of content and a touch-logging view in it.
    std::shared_ptr<UIScrollView> scrollWithContent() {
        auto scroll = UIView::make<UIScrollView>(window->bounds());
        scroll->setContentSize({320, 2000});
        window->addSubview(scroll);
        add(scroll, Rect{0, 0, 320, 2000}, "content");
        return scroll;
    }
};

// Records each edit its field or text view is asked to make, and refuses those that would make
// the text longer than `maxUnits` UTF-16 units, as a field with a length limit does.
class EditRecorder : public UITextFieldDelegate, public UITextViewDelegate {
public:
    std::vector<std::string> asked;
    std::int64_t maxUnits = 1000;

    std::optional<bool> textField(UITextField& field, Range range, const std::string& replacement) override {
        return allowed(field.utf16Text().size(), range, replacement);
    }
    std::optional<bool> textView(UITextView& view, Range range, const std::string& replacement) override {
        return allowed(static_cast<std::size_t>(text::utf16Length(view.text())), range, replacement);
    }

private:
    bool allowed(std::size_t units, Range range, const std::string& replacement) {
        asked.push_back(std::to_string(range.loc) + "+" + std::to_string(range.len) + " " + replacement);
        return static_cast<std::int64_t>(units) - range.len + text::utf16Length(replacement) <= maxUnits;
    }
};

}  // namespace

TEST_F(WindowEventTest, theTouchGoesToTheFrontmostViewThatTakesTouchesUnderThePoint) {
    struct Case {
        std::string name;
        std::function<void(UIView& front)> change;
        std::string touched;
    };
    const std::vector<Case> cases{
        {"visible", [](UIView&) {}, "front"},
        {"hidden", [](UIView& v) { v.setHidden(true); }, "back"},
        {"transparent", [](UIView& v) { v.setAlpha(0.005); }, "back"},
        {"faint but visible", [](UIView& v) { v.setAlpha(0.05); }, "front"},
        {"interaction off", [](UIView& v) { v.setUserInteractionEnabled(false); }, "back"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        for (const auto& v : std::vector<std::shared_ptr<UIView>>(window->subviews())) {
            v->removeFromSuperview();
        }
        add(window, Rect{0, 0, 200, 200}, "back");
        auto front = add(window, Rect{50, 50, 100, 100}, "front");
        c.change(*front);
        test::tapAt(*window, {100, 100});
        EXPECT_EQ(log, (std::vector<std::string>{c.touched + ".began", c.touched + ".ended"}));
    }
}

TEST_F(WindowEventTest, overriddenHitTestAndPointInsideDecideTheTouchedView) {
    auto target = add(window, Rect{0, 300, 50, 50}, "target");
    auto forwarding = UIView::make<ForwardingView>(Rect{0, 0, 100, 100}, &log, "forwarding");
    forwarding->target = target;
    window->addSubview(forwarding);
    auto wide = UIView::make<WideView>(Rect{200, 0, 50, 50}, &log, "wide");
    window->addSubview(wide);

    test::tapAt(*window, {10, 10});
    test::tapAt(*window, {260, 60});  // outside wide's bounds, inside its reach
    test::tapAt(*window, {290, 90});  // beyond it
    EXPECT_EQ(log, (std::vector<std::string>{"target.began", "target.ended", "wide.began", "wide.ended"}));
}

TEST_F(WindowEventTest, aControlTracksTheFingerOutAndBackInAndFiresTouchUpInside) {
    auto control = UIView::make<EventControl>(Rect{100, 100, 100, 40});
    window->addSubview(control);
    test::dragThrough(*window, {{150, 120}, {150, 200}, {150, 125}});
    EXPECT_EQ(control->events,
              (std::vector<std::string>{"down*", "exit", "out", "enter*", "in*", "upInside"}));
    EXPECT_FALSE(control->isHighlighted());

    control->events.clear();
    test::dragThrough(*window, {{150, 120}, {150, 200}});
    EXPECT_EQ(control->events, (std::vector<std::string>{"down*", "exit", "out", "upOutside"}));

    control->events.clear();
    test::dragCancelled(*window, {{150, 120}, {152, 121}});
    EXPECT_EQ(control->events, (std::vector<std::string>{"down*", "in*", "cancel"}));
    EXPECT_FALSE(control->isHighlighted());
}

TEST_F(WindowEventTest, aDragPastTheSlopMovesTheScrollViewAndCancelsTheTouchedView) {
    auto scroll = scrollWithContent();
    auto delegate = std::make_shared<WindowEventScrollLog>();
    scroll->setDelegate(delegate);

    test::dragThrough(*window, {{100, 400}, {100, 395}, {100, 380}, {100, 300}});
    // The content follows the finger from where the scroll view took over (at y 380).
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 80}));
    EXPECT_EQ(log, (std::vector<std::string>{"content.began", "content.moved", "content.cancelled"}));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willBeginDragging", "didEndDragging"}));
    EXPECT_FALSE(scroll->isDecelerating());

    // A small wobble stays a touch of the content.
    log.clear();
    test::dragThrough(*window, {{100, 400}, {104, 396}});
    EXPECT_EQ(log, (std::vector<std::string>{"content.began", "content.moved", "content.ended"}));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 80}));
}

TEST_F(WindowEventTest, aReleaseWithVelocityCoastsOnTheClockAndATouchStopsIt) {
    auto scroll = scrollWithContent();
    auto delegate = std::make_shared<WindowEventScrollLog>();
    scroll->setDelegate(delegate);

    test::dragThrough(*window, {{100, 400}, {100, 370}, {100, 340}}, {0, -1});  // 1 pt/ms upwards
    const Point released = scroll->contentOffset();
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"willBeginDragging", "didEndDragging decelerate",
                                                         "willBeginDecelerating"}));
    clock.advance(0.1);
    const Point early = scroll->contentOffset();
    EXPECT_GT(early.y, released.y);
    clock.advance(0.1);
    EXPECT_GT(scroll->contentOffset().y, early.y);
    // It slows down: the second tenth covers less than the first.
    EXPECT_LT(scroll->contentOffset().y - early.y, early.y - released.y);

    // A finger on the coasting content stops it where it is, and that touch goes to the content.
    log.clear();
    test::tapAt(*window, {100, 200});
    const Point stopped = scroll->contentOffset();
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");
    EXPECT_EQ(log, (std::vector<std::string>{"content.began", "content.ended"}));
    clock.advance(1);
    EXPECT_EQ(scroll->contentOffset(), stopped);

    // Left alone, it comes to rest at the target of the release, within the content.
    delegate->calls.clear();
    test::dragThrough(*window, {{100, 400}, {100, 370}, {100, 340}}, {0, -20});
    clock.advance(10);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(scroll->contentOffset(), scroll->maximumContentOffset());
    EXPECT_EQ(delegate->calls.back(), "didEndDecelerating");
}

TEST_F(WindowEventTest, aFingerThatRestsBeforeLiftingLetsGoWithoutVelocity) {
    auto scroll = scrollWithContent();
    window->sendTouch(UITouch::Phase::began, {100, 400}, 0.0);
    window->sendTouch(UITouch::Phase::moved, {100, 350}, 0.016);
    window->sendTouch(UITouch::Phase::moved, {100, 300}, 0.033);
    window->sendTouch(UITouch::Phase::ended, {100, 300}, 0.5);
    EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(WindowEventTest, theWheelScrollsTheInnermostScrollViewUnderThePointerThatCanMove) {
    auto outer = scrollWithContent();
    auto inner = UIView::make<UIScrollView>(Rect{0, 0, 320, 100});
    inner->setContentSize({320, 150});
    outer->addSubview(inner);

    EXPECT_TRUE(test::scrollWheel(*window, {10, 50}, {0, 40}));
    EXPECT_EQ(inner->contentOffset(), (Point{0, 40}));
    EXPECT_TRUE(test::scrollWheel(*window, {10, 50}, {0, 40}));  // inner stops at its end
    EXPECT_EQ(inner->contentOffset(), (Point{0, 50}));
    EXPECT_EQ(outer->contentOffset(), (Point{0, 0}));
    EXPECT_TRUE(test::scrollWheel(*window, {10, 50}, {0, 40}));  // then the outer one moves
    EXPECT_EQ(outer->contentOffset(), (Point{0, 40}));
    EXPECT_TRUE(test::scrollWheel(*window, {10, 300}, {0, -100}));  // outside the inner one
    EXPECT_EQ(outer->contentOffset(), (Point{0, 0}));
    EXPECT_FALSE(test::scrollWheel(*window, {10, 300}, {0, -10}));
}

TEST_F(WindowEventTest, aPanWhoseDelegateKeepsTheDragHoldsTheScrollViewStillToTheEnd) {
    auto scroll = scrollWithContent();
    scroll->setContentOffset({0, 100});
    auto pans = std::make_shared<WindowEventPanLog>();
    pans->keeps = [](Point translation) { return translation.y > 0; };  // drags down
    auto pan = std::make_shared<UIPanGestureRecognizer>(pans, PF_SELECTOR(WindowEventPanLog, pan));
    pan->setDelegate(pans);
    window->addGestureRecognizer(pan);

    // Down, then back up past where it landed: the pan keeps the whole drag.
    test::dragThrough(*window, {{100, 200}, {100, 215}, {100, 240}, {100, 150}});
    EXPECT_EQ(pans->events, (std::vector<std::string>{"began 15", "changed 40", "changed -50", "ended -50"}));
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 100}));
    EXPECT_EQ(log.back(), "content.cancelled");

    // Up: the scroll view takes the drag and the pan never begins.
    pans->events.clear();
    test::dragThrough(*window, {{100, 200}, {100, 185}, {100, 160}});
    EXPECT_TRUE(pans->events.empty());
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 125}));
}

TEST_F(WindowEventTest, theWheelDrivesAPanThatFollowsItWhereNoScrollViewInsideMoves) {
    auto holder = add(window, Rect{0, 0, 320, 300}, "holder");
    auto scroll = UIView::make<UIScrollView>(Rect{0, 0, 320, 100});
    scroll->setContentSize({320, 150});
    holder->addSubview(scroll);
    auto pans = std::make_shared<WindowEventPanLog>();
    auto pan = std::make_shared<UIPanGestureRecognizer>(pans, PF_SELECTOR(WindowEventPanLog, pan));
    pan->setDelegate(pans);
    holder->addGestureRecognizer(pan);

    // Not following the wheel, the pan hears nothing.
    EXPECT_FALSE(test::scrollWheel(*window, {10, 200}, {0, 40}));
    pan->followsScrollWheel = true;
    struct Case {
        Point at;
        Point delta;
        bool delegateLets;
        bool taken;
        std::vector<std::string> events;
        CGFloat offset;
    };
    const std::vector<Case> cases{
        {{10, 50}, {0, 40}, true, true, {}, 40},                                      // the scroll view moves
        {{10, 50}, {0, 40}, true, true, {}, 50},                                      // to its end
        {{10, 50}, {0, 40}, true, true, {"wheel began -40", "wheel ended -40"}, 50},  // then the pan
        {{10, 200}, {0, -30}, true, true, {"wheel began 30", "wheel ended 30"}, 50},  // beside it
        {{10, 200}, {0, -30}, false, false, {}, 50},                                  // refused
    };
    for (const auto& c : cases) {
        pans->events.clear();
        pans->wheel = c.delegateLets;
        EXPECT_EQ(test::scrollWheel(*window, c.at, c.delta), c.taken);
        EXPECT_EQ(pans->events, c.events);
        EXPECT_EQ(scroll->contentOffset().y, c.offset);
        EXPECT_EQ(pan->state(), UIGestureRecognizerState::possible);
    }
}

TEST_F(WindowEventTest, typedTextAndEditingKeysGoToTheFirstResponder) {
    auto field = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    window->addSubview(field);
    window->makeKeyAndVisible();
    EXPECT_FALSE(test::typeText(*window, "ignored"));
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(test::typeText(*window, "héllo 👋🏽"));
    EXPECT_EQ(field->text(), "héllo 👋🏽");
    EXPECT_TRUE(test::pressKey(*window, UIKey::backspace));
    EXPECT_EQ(field->text(), "héllo ");
    EXPECT_TRUE(test::pressKey(*window, UIKey::returnKey));
    EXPECT_FALSE(test::pressKey(*window, UIKey::escape));  // no controller layer here
}

TEST_F(WindowEventTest, textFromTheKeyboardIsOneEditCheckedAsAWhole) {
    // A paste or an input method's commit: the input is asked once about the whole text, and
    // takes it or refuses it whole, as its rules say.
    auto recorder = std::make_shared<EditRecorder>();
    auto field = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    auto view = UIView::make<UITextView>(Rect{10, 50, 200, 100});
    field->setDelegate(recorder);
    view->setDelegate(recorder);
    window->addSubview(field);
    window->addSubview(view);
    window->makeKeyAndVisible();
    struct Case {
        std::shared_ptr<UIResponder> input;
        std::int64_t maxUnits;
        std::vector<std::string> typed;
        std::string expected;
        std::vector<std::string> asked;
    };
    const std::vector<Case> cases = {
        {field, 1000, {"ab", "cd 👋🏽"}, "abcd 👋🏽", {"0+0 ab", "2+0 cd 👋🏽"}},
        {field, 4, {"ab", "cde"}, "ab", {"0+0 ab", "2+0 cde"}},
        {view, 1000, {"ab", "cd 👋🏽"}, "abcd 👋🏽", {"0+0 ab", "2+0 cd 👋🏽"}},
        {view, 4, {"abcde", "abc"}, "abc", {"0+0 abcde", "0+0 abc"}},
    };
    for (const Case& c : cases) {
        field->setText("");
        view->setText("");
        recorder->asked.clear();
        recorder->maxUnits = c.maxUnits;
        ASSERT_TRUE(c.input->becomeFirstResponder());
        for (const std::string& typed : c.typed) {
            EXPECT_TRUE(test::typeText(*window, typed));
        }
        EXPECT_EQ(c.input == field ? field->text() : view->text(), c.expected);
        EXPECT_EQ(recorder->asked, c.asked);
    }
}

// A text view taller in text than in frame scrolls as a person expects: typing keeps the
// caret's line in view, the wheel and a finger scroll back, a view that shrinks while editing
// keeps the caret in view, and a text that gets shorter leaves no blank below it. Fake
// metrics: 5 points a character and 12 a line at 10 points, 8 points of inset above and below.
TEST_F(WindowEventTest, aTextViewFollowsTheCaretAndScrollsByTheWheelAndAFinger) {
    auto view = UIView::make<UITextView>(Rect{10, 10, 110, 100});
    view->setFont(UIFont::system(10));
    window->addSubview(view);
    window->makeKeyAndVisible();
    test::tapAt(*window, {60, 60});
    ASSERT_TRUE(view->isFirstResponder()) << "a tap starts editing";
    auto caretLineShows = [&] {
        const CGFloat bottom = view->contentSize().height;  // the caret's line, then the inset
        return view->contentOffset().y + view->bounds().height() >= bottom &&
               view->contentOffset().y <= bottom - 8 - 12;
    };
    for (int line = 1; line <= 12; ++line) {
        if (line > 1) {
            ASSERT_TRUE(test::pressKey(*window, UIKey::returnKey));
            EXPECT_TRUE(caretLineShows()) << "the empty line " << line;
        }
        ASSERT_TRUE(test::typeText(*window, "line " + std::to_string(line)));
        window->layoutIfNeeded();
        EXPECT_EQ(view->contentSize().height, 8 + 12 * line + 8);
        EXPECT_TRUE(caretLineShows()) << "line " << line;
    }
    const CGFloat end = 8 + 12 * 12 + 8 - 100;
    EXPECT_EQ(view->contentOffset().y, end);

    EXPECT_TRUE(test::scrollWheel(*window, {60, 60}, {0, -25}));
    EXPECT_EQ(view->contentOffset().y, end - 25);
    EXPECT_TRUE(test::scrollWheel(*window, {60, 60}, {0, -500}));
    EXPECT_EQ(view->contentOffset().y, 0);
    EXPECT_FALSE(test::scrollWheel(*window, {60, 60}, {0, -10})) << "the text's top is its end";
    test::dragThrough(*window, {{60, 90}, {60, 70}, {60, 50}, {60, 40}});
    clock.advance(1);
    EXPECT_GT(view->contentOffset().y, 20) << "the text followed the finger up";
    EXPECT_LE(view->contentOffset().y, 50);
    EXPECT_TRUE(view->isFirstResponder());

    // Shrunk while editing (a bar that stops growing), the caret's line still shows.
    view->setFrame(Rect{10, 10, 110, 60});
    window->layoutIfNeeded();
    EXPECT_TRUE(caretLineShows());
    EXPECT_EQ(view->contentOffset().y, 8 + 12 * 12 + 8 - 60);

    // Deleting down to two lines: the text fits and shows from its top.
    for (int i = 0; i < 73; ++i) {
        ASSERT_TRUE(test::pressKey(*window, UIKey::backspace));
    }
    window->layoutIfNeeded();
    EXPECT_EQ(view->text(), "line 1\nline 2");
    EXPECT_EQ(view->contentOffset().y, 0);
}

// Typing inside a word at the bottom of a text view: the letters typed carry the word, and the
// caret in it, onto the next line, although the text up to the caret still fits on its line.
// That next line comes into view; a caret on the first line scrolls back to it. Fake metrics:
// 20 characters a line, 12 points a line, 8 points of inset above and below, 3 lines shown.
TEST_F(WindowEventTest, typingInsideAWordThatWrapsShowsTheCaretsNewLine) {
    auto view = UIView::make<UITextView>(Rect{10, 10, 110, 8 + 12 * 3 + 8});
    view->setFont(UIFont::system(10));
    window->addSubview(view);
    window->makeKeyAndVisible();
    test::tapAt(*window, {60, 30});
    ASSERT_TRUE(view->isFirstResponder());
    for (int line = 1; line <= 4; ++line) {
        ASSERT_TRUE(test::typeText(*window, "line " + std::to_string(line)));
        ASSERT_TRUE(test::pressKey(*window, UIKey::returnKey));
    }
    ASSERT_TRUE(test::typeText(*window, "aaaaaaaaaa bbbbbccc"));
    window->layoutIfNeeded();
    ASSERT_EQ(view->contentSize().height, 8 + 12 * 5 + 8);
    ASSERT_EQ(view->contentOffset().y, 8 + 12 * 5 + 8 - view->bounds().height());

    // The caret between "bbbbb" and "ccc"; two letters make the word too long for line 5.
    view->setSelectedRange({static_cast<std::int64_t>(view->text().size()) - 3, 0});
    ASSERT_TRUE(test::typeText(*window, "xx"));
    window->layoutIfNeeded();
    EXPECT_EQ(view->text().substr(view->text().size() - 21), "aaaaaaaaaa bbbbbxxccc");
    EXPECT_EQ(view->contentSize().height, 8 + 12 * 6 + 8);
    const CGFloat caretLineBottom = 8 + 12 * 6;
    EXPECT_GE(view->contentOffset().y + view->bounds().height(), caretLineBottom)
        << "the caret's line is in view";
    EXPECT_LE(view->contentOffset().y, caretLineBottom - 12);

    // Typed on the first line, the view goes back to the first line.
    view->setSelectedRange({4, 0});
    ASSERT_TRUE(test::typeText(*window, "s"));
    EXPECT_EQ(view->text().substr(0, 7), "lines 1");
    EXPECT_LE(view->contentOffset().y, 8);
}
