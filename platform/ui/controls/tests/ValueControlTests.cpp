#include <gtest/gtest.h>

#include <limits>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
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

class ValueControlTest : public test::VirtualClockTest {};

TEST_F(ValueControlTest, switchSetInCodeSendsNothingAndTheToggleSendsValueChanged) {
    auto control = UIView::make<UISwitch>();
    auto log = test::ActionLog::listening(*control);
    control->setOn(true);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_TRUE(test::toggleSwitch(control));
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(log->calls, (std::vector<std::string>{"valueChanged"}));
    control->setEnabled(false);
    EXPECT_FALSE(test::toggleSwitch(control));
    EXPECT_FALSE(control->isOn());
    EXPECT_EQ(log->calls.size(), 1u);
    EXPECT_EQ(control->frame().size, UISwitch::kSize);
}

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
    EXPECT_EQ(stepper->minimumValue(), 0);
    EXPECT_EQ(stepper->maximumValue(), 100);
    EXPECT_EQ(stepper->stepValue(), 1);
    EXPECT_EQ(stepper->value(), 0);
    // Raising the maximum first lets the minimum follow.
    EXPECT_TRUE(stepper->setMaximumValue(200));
    EXPECT_TRUE(stepper->setMinimumValue(150));
}

TEST_F(ValueControlTest, stepperButtonsClampAndReportOnlyRealChanges) {
    auto stepper = UIView::make<UIStepper>();
    ASSERT_TRUE(stepper->setMaximumValue(10));
    ASSERT_TRUE(stepper->setStepValue(4));
    auto log = test::ActionLog::listening(*stepper);
    EXPECT_TRUE(test::pressPlus(stepper));
    EXPECT_TRUE(test::pressPlus(stepper));
    EXPECT_TRUE(test::pressPlus(stepper));  // 8 → 10, clamped
    EXPECT_EQ(stepper->value(), 10);
    EXPECT_FALSE(test::pressPlus(stepper));  // at the maximum: no event
    EXPECT_EQ(log->calls.size(), 3u);
    EXPECT_TRUE(test::pressMinus(stepper));
    EXPECT_EQ(stepper->value(), 6);
    stepper->setEnabled(false);
    EXPECT_FALSE(test::pressMinus(stepper));
    EXPECT_EQ(stepper->value(), 6);
    EXPECT_EQ(log->calls.size(), 4u);
}

TEST_F(ValueControlTest, datePickerClampsWhenTheDateOrABoundChanges) {
    struct Case {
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
    picker->setMaximumDate(std::nullopt);
    picker->setMinimumDate(Date(450));
    EXPECT_EQ(picker->date(), Date(450));
}

TEST_F(ValueControlTest, pickClampsThenSendsValueChanged) {
    auto picker = UIView::make<UIDatePicker>();
    picker->setMaximumDate(Date(1000));
    auto log = test::ActionLog::listening(*picker);
    Date seen;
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
    EXPECT_TRUE(test::pickDate(picker, Date(5000)));
    EXPECT_EQ(seen, Date(1000));
    EXPECT_EQ(log->calls, (std::vector<std::string>{"valueChanged"}));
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
    spinner->startAnimating();
    spinner->stopAnimating();
    EXPECT_FALSE(spinner->isHidden());
    EXPECT_EQ(UIActivityIndicatorView(UIActivityIndicatorView::Style::whiteLarge).intrinsicContentSize(),
              (Size{37, 37}));
}

TEST_F(ValueControlTest, progressIsClampedToTheUnitRange) {
    UIProgressView progress;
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
    EXPECT_EQ(effect->contentView(), content);
    EXPECT_EQ(effect->subviews().front(), content);
    effect->setFrame({0, 0, 80, 40});
    effect->layoutIfNeeded();
    EXPECT_EQ(content->frame(), (Rect{0, 0, 80, 40}));
    auto input = UIView::make<UIInputView>(Rect{0, 0, 320, 44}, UIInputView::Style::keyboard);
    EXPECT_FALSE(input->allowsSelfSizing());
    EXPECT_EQ(input->inputViewStyle(), UIInputView::Style::keyboard);
}

TEST_F(ValueControlTest, selfSizingAccessoryGivesTheKeyboardTheHeightOfItsContent) {
    auto window = UIView::make<UIWindow>(UIScreen::main().bounds());
    window->makeKeyAndVisible();
    auto field = UIView::make<UITextField>(Rect{10, 10, 200, 30});
    window->addSubview(field);
    // A bar whose frame says 100 points while its content asks for a 44-point-high label.
    auto bar = UIView::make<UIInputView>(Rect{0, 0, 320, 100}, UIInputView::Style::keyboard);
    auto label = UIView::make<UILabel>();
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
    field->resignFirstResponder();

    bar->setAllowsSelfSizing(true);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(keyboard.frame().height(), 216 + 44);  // the content's height
    EXPECT_EQ(keyboard.frame().maxY(), UIScreen::main().bounds().maxY());
}

}  // namespace
}  // namespace pf
