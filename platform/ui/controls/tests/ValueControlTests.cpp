/*
 * Checks how switches, steppers, date pickers and a few simpler views keep their values, and which
 * control events go out when a setter or a touch changes them. The fixture gives each test its own
 * key window. Tests that need touches put a control in it, attach an action log, then compare the
 * logged event names with the value the control ends on. Touches come from the control drivers or
 * are sent straight to the window, and a held button repeats as a test advances the inherited
 * clock. The other tests work on controls and views that are in no window.
 */
#include <gtest/gtest.h>

#include <limits>

#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controls/UIActivityIndicatorView.hpp"
#include "platform/ui/controls/UIDatePicker.hpp"
#include "platform/ui/controls/UIInputView.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIProgressView.hpp"
#include "platform/ui/controls/UIStepper.hpp"
#include "platform/ui/controls/UISwitch.hpp"
#include "platform/ui/controls/UIVisualEffectView.hpp"
#include "platform/ui/controls/tests/ControlsTestSupport.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {
namespace {

// Controls shown in a window, where a person's touches reach them.
class ValueControlTest : public test::VirtualClockTest {
protected:
    // The window's member initializer runs before this body even though it is declared further
    // down, so the window already exists here.
    ValueControlTest() { window->makeKeyAndVisible(); }

    // Places a control at `origin` with a zero size, so the control must bring its own size or be
    // given a frame before touches can land on it. The window holds it as a subview until a test
    // removes it.
    template <class Control>
    std::shared_ptr<Control> shown(Point origin) {
        auto control = UIView::make<Control>(Rect{origin, Size{}});
        window->addSubview(control);
        return control;
    }

    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
};

TEST_F(ValueControlTest, switchSetInCodeSendsNothingAndTheToggleSendsValueChanged) {
    auto control = shown<UISwitch>({100, 100});
    auto log = test::ActionLog::listening(*control);
    control->setOn(true);
    EXPECT_TRUE(log->calls.empty());
    // The switch was set on above, so this toggle turns it off.
    EXPECT_TRUE(test::toggleSwitch(control));
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"touchDown", "valueChanged", "touchUpInside"}));
    // A disabled switch ignores the toggle: the driver returns false, the state stays off and the
    // log keeps its three entries.
    control->setEnabled(false);
    EXPECT_FALSE(test::toggleSwitch(control));
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(log->calls.size(), 3u);
    // The frame was created with an empty size, so this match shows that the switch imposes its
    // own.
    EXPECT_EQ(control->frame().size, UISwitch::kSize);
}

TEST_F(ValueControlTest, aSwitchFollowsATapOrADragAcrossIt) {
    // The switch spans x 100…151, y 100…131 of the window.
    struct Case {
        bool startOn;
        std::vector<Point> finger;  // window points, from landing to lifting
        bool endsOn;
        // Counts valueChanged alone; the touch events that come with a gesture are left out.
        int events;
    };
    const Case cases[] = {
        {false, {{125, 115}}, true, 1},                           // a tap flips it
        {true, {{110, 115}}, false, 1},                           // anywhere on it
        {false, {{104, 115}, {120, 115}, {147, 115}}, true, 1},   // dragged across to on
        {true, {{147, 115}, {130, 115}, {104, 115}}, false, 1},   // and back to off
        {true, {{104, 115}, {147, 115}}, true, 0},                // dragged to where it is
        {false, {{104, 115}, {147, 115}, {180, 160}}, true, 1},   // lifted past its edge
        {false, {{104, 115}, {140, 115}, {110, 115}}, false, 0},  // there and back again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finger.back().x);
        auto control = shown<UISwitch>({100, 100});
        control->setOn(c.startOn);
        auto log = test::ActionLog::listening(*control);
        test::dragThrough(*window, c.finger);
        EXPECT_EQ(control->isOn(), c.endsOn);
        EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "valueChanged"), c.events);
        // The next case puts its switch at the same spot, so this one has to go or two would
        // overlap under the finger.
        control->removeFromSuperview();
    }
}

// A setter returns true when it accepts its argument, even if the value is then clamped. Here 150
// becomes 100, a maximum of 50 pulls that down to 50, -20 stops at the minimum of -10, and a
// minimum of 5 lifts -10 to 5.
TEST_F(ValueControlTest, stepperClampsItsValueAndFollowsItsBounds) {
    auto stepper = UIView::make<UIStepper>();
    EXPECT_TRUE(stepper->setValue(150));
    EXPECT_EQ(stepper->value(), 100);
    EXPECT_TRUE(stepper->setMaximumValue(50));
    EXPECT_EQ(stepper->value(), 50);
    EXPECT_TRUE(stepper->setMinimumValue(-10));
    EXPECT_TRUE(stepper->setValue(-20));
    EXPECT_EQ(stepper->value(), -10);
    EXPECT_TRUE(stepper->setMinimumValue(5));
    EXPECT_EQ(stepper->value(), 5);
}

TEST_F(ValueControlTest, stepperRefusesCrossedBoundsBadStepsAndNonFiniteNumbers) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    auto stepper = UIView::make<UIStepper>();
    // Bounds 0…100: a minimum at or above 100 and a maximum at or below 0 are refused.
    EXPECT_FALSE(stepper->setMinimumValue(100));
    EXPECT_FALSE(stepper->setMinimumValue(150));
    EXPECT_FALSE(stepper->setMaximumValue(0));
    EXPECT_FALSE(stepper->setMaximumValue(-1));
    EXPECT_FALSE(stepper->setMaximumValue(inf));
    EXPECT_FALSE(stepper->setMinimumValue(nan));
    EXPECT_FALSE(stepper->setValue(nan));
    EXPECT_FALSE(stepper->setStepValue(0));
    EXPECT_FALSE(stepper->setStepValue(-1));
    // Each refused call must leave the stepper untouched, so the starting bounds, step and value
    // are all still in place.
    EXPECT_EQ(stepper->minimumValue(), 0);
    EXPECT_EQ(stepper->maximumValue(), 100);
    EXPECT_EQ(stepper->stepValue(), 1);
    EXPECT_EQ(stepper->value(), 0);
    // Raising the maximum first lets the minimum follow.
    EXPECT_TRUE(stepper->setMaximumValue(200));
    // The same 150 was refused earlier, when the maximum was 100; below 200 it is valid.
    EXPECT_TRUE(stepper->setMinimumValue(150));
}

TEST_F(ValueControlTest, stepperButtonsClampAndReportOnlyRealChanges) {
    auto stepper = shown<UIStepper>({100, 100});
    ASSERT_TRUE(stepper->setMaximumValue(10));
    ASSERT_TRUE(stepper->setStepValue(4));
    auto log = test::ActionLog::listening(*stepper);
    // Captures the log by reference and counts anew on each call, so it can be asked again after
    // further presses.
    auto changes = [&] { return std::count(log->calls.begin(), log->calls.end(), "valueChanged"); };
    // With a step of 4 and a maximum of 10, the three presses give 4, 8 and 10. The last moves by
    // only 2 but is still a change, so it returns true and sends an event.
    EXPECT_TRUE(test::pressPlus(stepper));
    EXPECT_TRUE(test::pressPlus(stepper));
    EXPECT_TRUE(test::pressPlus(stepper));  // 8 → 10, clamped
    EXPECT_EQ(stepper->value(), 10);
    EXPECT_FALSE(test::pressPlus(stepper));  // at the maximum: no event
    EXPECT_EQ(changes(), 3);
    EXPECT_TRUE(test::pressMinus(stepper));
    EXPECT_EQ(stepper->value(), 6);
    stepper->setEnabled(false);
    EXPECT_FALSE(test::pressMinus(stepper));
    EXPECT_EQ(stepper->value(), 6);
    // Three changes going up and one going down; the press at the maximum and the press while
    // disabled add nothing.
    EXPECT_EQ(changes(), 4);
}

TEST_F(ValueControlTest, aStepperHeldDownRepeatsOnTheClockUntilItsBoundOrTheFingerLeaves) {
    auto stepper = shown<UIStepper>({100, 100});  // − at x 100…147, + at 147…194
    ASSERT_TRUE(stepper->setMaximumValue(5));
    auto log = test::ActionLog::listening(*stepper);
    window->sendTouch(UITouch::Phase::began, {170, 116});
    EXPECT_EQ(stepper->value(), 1) << "a step as the finger lands";
    // Stops just short of the delay to show that the repeat does not come early; the next 0.01
    // completes it.
    clock.advance(UIStepper::kAutorepeatDelay - 0.01);
    EXPECT_EQ(stepper->value(), 1);
    clock.advance(0.01);
    EXPECT_EQ(stepper->value(), 2) << "held, it steps again";
    clock.advance(UIStepper::kAutorepeatInterval);
    EXPECT_EQ(stepper->value(), 3);
    // Ten more intervals would carry 3 up to 13, so ending on 5 shows that the bound holds.
    clock.advance(10 * UIStepper::kAutorepeatInterval);
    EXPECT_EQ(stepper->value(), 5) << "and stops at its maximum";
    window->sendTouch(UITouch::Phase::ended, {170, 116});
    // One event for each step from 0 to 5; the intervals that pass at the maximum send none.
    EXPECT_EQ(std::count(log->calls.begin(), log->calls.end(), "valueChanged"), 5);

    // Held on −, then slid off it: the repeat stops there.
    window->sendTouch(UITouch::Phase::began, {120, 116});
    // Landing on − takes 5 to 4, and the full delay takes it to 3.
    clock.advance(UIStepper::kAutorepeatDelay);
    EXPECT_EQ(stepper->value(), 3);
    // The finger is now over +, yet the value does not rise either: a touch that began on one
    // button does not start the other.
    window->sendTouch(UITouch::Phase::moved, {170, 116});
    clock.advance(1);
    EXPECT_EQ(stepper->value(), 3);
    window->sendTouch(UITouch::Phase::ended, {170, 116});
    // Lifted: no more steps.
    window->sendTouch(UITouch::Phase::began, {120, 116});
    window->sendTouch(UITouch::Phase::ended, {120, 116});
    clock.advance(1);
    // Landing gave the single step from 3 to 2, and the second that passed after the lift added
    // none.
    EXPECT_EQ(stepper->value(), 2);
}

TEST_F(ValueControlTest, datePickerClampsWhenTheDateOrABoundChanges) {
    struct Case {
        // An empty optional means that the bound is never set on the picker.
        std::optional<double> minimum;
        std::optional<double> maximum;
        double date;
        double expected;
    };
    for (const Case& c : {Case{100, 200, 150, 150}, Case{100, 200, 50, 100}, Case{100, 200, 250, 200},
                          Case{std::nullopt, 200, 250, 200}, Case{100, std::nullopt, 50, 100},
                          // A minimum after the maximum: the maximum is ignored.
                          Case{300, 200, 250, 300}, Case{300, 200, 400, 400}}) {
        auto picker = UIView::make<UIDatePicker>();
        // The date goes in before the bounds, so the first check sees the bounds clamp a date
        // already held. With 300, 200 and 400, the minimum leaves 400 alone and the lower maximum
        // is ignored, so 400 stays.
        picker->setDate(Date(c.date));
        if (c.minimum) {
            picker->setMinimumDate(Date(*c.minimum));
        }
        if (c.maximum) {
            picker->setMaximumDate(Date(*c.maximum));
        }
        EXPECT_EQ(picker->date().timeIntervalSince1970(), c.expected)
            << c.minimum.value_or(-1) << " " << c.maximum.value_or(-1) << " " << c.date;
        // Setting the date afterwards clamps the same way.
        picker->setDate(Date(c.date));
        EXPECT_EQ(picker->date().timeIntervalSince1970(), c.expected);
    }
}

TEST_F(ValueControlTest, datePickerBoundsClampTheCurrentDateWhenTheyMove) {
    auto picker = UIView::make<UIDatePicker>();
    picker->setDate(Date(500));
    picker->setMaximumDate(Date(400));
    EXPECT_EQ(picker->date(), Date(400));
    // Removing the maximum must not bring 500 back. If the picker remembered it, the minimum of
    // 450 would leave 500 and the last check would fail.
    picker->setMaximumDate(std::nullopt);
    picker->setMinimumDate(Date(450));
    EXPECT_EQ(picker->date(), Date(450));
}

TEST_F(ValueControlTest, pickClampsThenSendsValueChanged) {
    // Pins the current zone so that the test does not depend on the zone of the machine running
    // it.
    TimeZone::setCurrent(TimeZone::utc());
    auto picker = shown<UIDatePicker>({0, 200});
    picker->setFrame({0, 200, 320, UIDatePicker::kHeight});
    picker->setMaximumDate(Date(1000));
    auto log = test::ActionLog::listening(*picker);
    Date seen;
    // Reads the date from inside the action, which shows that the clamp has happened by the time
    // the event is sent. `out` points at the local `seen`, which must outlive any call to read().
    struct Reader : NSObject {
        Date* out;
        std::shared_ptr<UIDatePicker> picker;
        void read() { *out = picker->date(); }
    };
    auto reader = std::make_shared<Reader>();
    reader->out = &seen;
    reader->picker = picker;
    picker->addTarget(reader, Selector("read", &Reader::read), UIControlEvents::valueChanged);
    picker->setDate(Date(10));
    EXPECT_TRUE(log->calls.empty());
    // Picks 5000, past the maximum of 1000, so both the reader and the picker should end up with
    // 1000.
    EXPECT_TRUE(test::pickDate(picker, Date(5000)));
    EXPECT_EQ(seen, Date(1000));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"valueChanged"}));
    // The reader owns the picker and is also its target, so this reference is dropped to leave no
    // ownership cycle.
    reader->picker.reset();
}

TEST_F(ValueControlTest, activityIndicatorShowsOnlyWhileTurning) {
    auto spinner = UIView::make<UIActivityIndicatorView>(UIActivityIndicatorView::Style::gray);
    EXPECT_TRUE(spinner->isHidden());
    EXPECT_EQ(spinner->color(), UIColor::gray());
    spinner->startAnimating();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_FALSE(spinner->isHidden());
    spinner->stopAnimating();
    EXPECT_TRUE(spinner->isHidden());
    spinner->setHidesWhenStopped(false);
    // The earlier stop left the spinner hidden. Starting shows it again, so the final check
    // depends on what the second stop does.
    spinner->startAnimating();
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_EQ(UIActivityIndicatorView(UIActivityIndicatorView::Style::whiteLarge).intrinsicContentSize(),
              (Size{37, 37}));
}

TEST_F(ValueControlTest, progressIsClampedToTheUnitRange) {
    UIProgressView progress;
    // NaN compares false with both ends of the range, so an ordinary clamp would let it through;
    // the last pair requires 0 instead.
    for (auto [in, out] : {std::pair{0.5f, 0.5f}, std::pair{-1.0f, 0.0f}, std::pair{2.0f, 1.0f},
                           std::pair{std::numeric_limits<float>::quiet_NaN(), 0.0f}}) {
        progress.setProgress(in);
        EXPECT_EQ(progress.progress(), out) << in;
    }
}

TEST_F(ValueControlTest, visualEffectContentViewFillsTheView) {
    auto effect = UIView::make<UIVisualEffectView>(UIBlurEffect{UIBlurEffect::Style::dark});
    effect->setFrame({0, 0, 50, 30});
    auto content = effect->contentView();
    // Asking again must return the same view, since callers add their own subviews to it.
    EXPECT_EQ(effect->contentView(), content);
    EXPECT_EQ(effect->subviews().front(), content);
    effect->setFrame({0, 0, 80, 40});
    // Runs layout at once, so the content's frame can be checked without waiting for a later pass.
    effect->layoutIfNeeded();
    EXPECT_EQ(content->frame(), (Rect{0, 0, 80, 40}));
    auto input = UIView::make<UIInputView>(Rect{0, 0, 320, 44}, UIInputView::Style::keyboard);
    EXPECT_FALSE(input->allowsSelfSizing());
    EXPECT_EQ(input->inputViewStyle(), UIInputView::Style::keyboard);
}

TEST_F(ValueControlTest, selfSizingAccessoryGivesTheKeyboardTheHeightOfItsContent) {
    // Hides the fixture's window with one that has the screen's bounds.
    auto window = UIView::make<UIWindow>(UIScreen::main().bounds());
    window->makeKeyAndVisible();
    auto field = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    window->addSubview(field);
    // A bar whose frame says 100 points while its content asks for a 44-point-high label.
    auto bar = UIView::make<UIInputView>(Rect{0, 0, 320, 100}, UIInputView::Style::keyboard);
    auto label = UIView::make<UILabel>();
    // Otherwise the label's frame would be turned into constraints that compete with those
    // activated below.
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    label->setText("suggestion");
    bar->addSubview(label);
    NSLayoutConstraint::activate({label->topAnchor().constraint(bar->topAnchor()),
                                  label->bottomAnchor().constraint(bar->bottomAnchor()),
                                  label->leadingAnchor().constraint(bar->leadingAnchor()),
                                  label->trailingAnchor().constraint(bar->trailingAnchor()),
                                  label->heightAnchor().constraint(44.0)});
    field->setInputAccessoryView(bar);

    auto& keyboard = SystemKeyboard::shared();
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(keyboard.frame().height(), 216 + 100);  // the frame's height
    // The field gives up focus and takes it again, so the keyboard comes up anew with the changed
    // setting.
    field->resignFirstResponder();

    bar->setAllowsSelfSizing(true);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(keyboard.frame().height(), 216 + 44);  // the content's height
    // The bottom edge stays on the screen's edge, so the shorter bar lowers the keyboard's top by
    // 56 points.
    EXPECT_EQ(keyboard.frame().maxY(), UIScreen::main().bounds().maxY());
}

}  // namespace
}  // namespace pf
