/*
 * Tests amount filtering on its own, then the amount, currency and chainable text fields, mostly
 * inside a key window. The filter table serves twice, once through nk::filterTypedAmount and once
 * by pasting into an amount field, so the field must agree with the function. The formatting tests
 * follow the editing cycle: gaining focus turns the shown number into a plain decimal, typing is
 * filtered, and losing focus formats it again. The chain tests press Return and watch either the
 * focus or a recording delegate.
 */
#include <gtest/gtest.h>

#include "NKExtensions/widgets/AmountTypingFilter.hpp"
#include "NKExtensions/widgets/NKAmountTextField.hpp"
#include "NKExtensions/widgets/NKCCYTextField.hpp"
#include "NKExtensions/widgets/NKChainableTextField.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

struct FilterCase {
    const char* typed;
    int limit;
    std::optional<std::string> expected;  // none: the text is not assigned
};

const FilterCase kFilterCases[] = {
    {"12.345", 2, "12.34"},
    {"12.34.", 2, "12.34"},
    {"1.2.5", 2, "1.25"},
    {"12.", 0, "12"},
    {"1.5", 0, "15"},
    {"12abc", 2, std::nullopt},
    {"1.2.3.45", 2, "1.34"},
    {"1.2.3.45", 3, "1.2.345"},
    {".567", 2, ".56"},
    {"12.3", 2, "12.3"},
    {"", 2, std::nullopt},
    {"1.ab", 1, "1.a"},
    {"1.e\u0301x", 1, "1.e\u0301"},
};

TEST(AmountTypingFilter, tableOfTypedTexts) {
    for (const auto& c : kFilterCases) {
        EXPECT_EQ(nk::filterTypedAmount(c.typed, ".", c.limit), c.expected)
            << c.typed << " limit " << c.limit;
    }
    EXPECT_EQ(nk::filterTypedAmount("12,345", ",", 2), "12,34");
    EXPECT_EQ(nk::filterTypedAmount("12.345", "", 2), std::nullopt);
}

class TextFieldsTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    void SetUp() override { window->makeKeyAndVisible(); }

    // Returns the field it was given, so a test can create and attach it in one expression. Fields
    // are attached before they are asked to take the focus.
    template <class F>
    std::shared_ptr<F> inWindow(std::shared_ptr<F> field) {
        window->addSubview(field);
        return field;
    }
};

TEST_F(TextFieldsTest, amountFieldFiltersTypingThroughItsEditingEvents) {
    // The same table, typed into a field whose edit formatter allows each limit.
    for (const auto& c : kFilterCases) {
        if (std::string(c.typed).empty()) {
            continue;
        }
        auto field = inWindow(pf::UIView::make<NKAmountTextField>(pf::Rect{0, 0, 200, 30}));
        field->setMaximumFractionDigits(c.limit);
        ASSERT_TRUE(field->becomeFirstResponder());
        pf::test::paste(*field, c.typed);
        // No expected value means that the filter assigns nothing, so the pasted text must stand
        // as it is.
        EXPECT_EQ(field->text(), c.expected.value_or(c.typed)) << c.typed << " limit " << c.limit;
        field->removeFromSuperview();
    }
}

TEST_F(TextFieldsTest, amountFieldMadeInCodeIsPlainUntilALimitIsWritten) {
    auto field = inWindow(pf::UIView::make<NKAmountTextField>(pf::Rect{0, 0, 200, 30}));
    EXPECT_FALSE(field->actions(field, pf::UIControlEvents::editingChanged));
    EXPECT_NE(field->keyboardType(), pf::UIKeyboardType::decimalPad);
    ASSERT_TRUE(field->becomeFirstResponder());
    // No editing action is registered yet, so even text with two separators passes unfiltered.
    pf::test::type(*field, "1.2.3");
    EXPECT_EQ(field->text(), "1.2.3");

    // Writing the limit is what switches the field on: both formatters, the keypad and the editing
    // actions follow from it. A second write must not register the actions again, or an event
    // would be handled twice.
    field->setMaximumFractionDigits(2);
    EXPECT_EQ(field->readFormater().maximumFractionDigits(), 2);
    EXPECT_EQ(field->editFormater().maximumFractionDigits(), 2);
    EXPECT_EQ(field->keyboardType(), pf::UIKeyboardType::decimalPad);
    EXPECT_EQ(field->actions(field, pf::UIControlEvents::editingChanged),
              std::vector<std::string>{"textFieldEditingChanged"});
    field->setMaximumFractionDigits(2);
    EXPECT_EQ(field->actions(field, pf::UIControlEvents::editingDidBegin)->size(), 1u) << "registered once";
}

TEST_F(TextFieldsTest, amountFieldGroupsWhenNotEditedAndUngroupsWhileEdited) {
    auto field = inWindow(pf::UIView::make<NKAmountTextField>(pf::Rect{0, 0, 200, 30}));
    field->awakeFromNib();
    field->setText("1,234.5");
    EXPECT_EQ(field->numberValue(), 1234.5);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->text(), "1234.5");
    // 1234.5 followed by 6 gives 1234.56, which is grouped when the field loses the focus.
    pf::test::type(*field, "6");
    field->resignFirstResponder();
    EXPECT_EQ(field->text(), "1,234.56");

    // Text that is not a number survives both focus changes unaltered and yields no value.
    field->setText("abc");
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->text(), "abc");
    field->resignFirstResponder();
    EXPECT_EQ(field->text(), "abc");
    EXPECT_FALSE(field->numberValue());
}

TEST_F(TextFieldsTest, currencyFieldStartsInEurosWithTheCurrencysDigits) {
    auto field = NKCCYTextField::make(pf::Rect{0, 0, 200, 30});
    EXPECT_EQ(field->currencyCode(), "EUR");
    EXPECT_EQ(field->currencyFormatter().currencyCode(), "EUR");
    EXPECT_EQ(field->minimumFractionDigits(), 2);
    EXPECT_EQ(field->maximumFractionDigits(), 2);
    EXPECT_EQ(field->internalNumberFormatter().maximumFractionDigits(), 2);
    EXPECT_EQ(field->locale(), "en_US");
    EXPECT_EQ(field->keyboardType(), pf::UIKeyboardType::decimalPad);
}

TEST_F(TextFieldsTest, currencyFieldShowsCurrencyFormWhenNotEditedAndDecimalWhileEdited) {
    auto field = inWindow(NKCCYTextField::make(pf::Rect{0, 0, 200, 30}));
    field->setValue(1234.5, "USD");
    EXPECT_EQ(field->text(), "$1,234.50");
    EXPECT_EQ(field->internalNumberFormatter().currencyCode(), "USD");
    EXPECT_EQ(field->numberValue(), 1234.5);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->text(), "1234.50");
    // 1234.507 is cut back to 1234.50, so the 7 is lost. One backspace then leaves 1234.5, and the
    // 9 makes it 1234.59.
    pf::test::type(*field, "7");
    EXPECT_EQ(field->text(), "1234.50") << "the filter cuts to the currency's two digits";
    pf::test::backspace(*field, 1);
    pf::test::type(*field, "9");
    field->resignFirstResponder();
    EXPECT_EQ(field->text(), "$1,234.59");
}

TEST_F(TextFieldsTest, currencyFieldSettingsApplyAtTheNextEventOnly) {
    auto field = inWindow(NKCCYTextField::make(pf::Rect{0, 0, 200, 30}));
    field->setValue(12.5, "EUR");
    const auto shown = field->text();
    EXPECT_EQ(shown, "€12.50");
    // None of these three setters redraws the text; the next setValue() does. With one digit
    // allowed, 12.25 lies half way between 12.2 and 12.3 and goes to the even digit, shown with
    // the French comma and a no-break space before the sign.
    field->setLocale("fr_FR");
    field->setMaximumFractionDigits(1);
    field->setMinimumFractionDigits(1);
    EXPECT_EQ(field->text(), shown);
    field->setValue(12.25, "EUR");
    EXPECT_EQ(field->text(), "12,2\u00A0€");
    EXPECT_EQ(field->maximumFractionDigits(), 1);
}

// Keeps the reporting fields by address, in call order, so a test can check both which one
// reported and how often.
class RecordingChainDelegate : public NKChainableTextFieldDelegate {
public:
    void chainableTextFieldDidEndOnExit(NKChainableTextField& field) override { ended.push_back(&field); }
    std::vector<NKChainableTextField*> ended;
};

TEST_F(TextFieldsTest, returnMovesTheFocusAlongTheChainAndTheLastTellsItsDelegate) {
    auto a = inWindow(NKChainableTextField::make());
    auto b = inWindow(NKChainableTextField::make());
    auto c = inWindow(NKChainableTextField::make());
    auto delegate = std::make_shared<RecordingChainDelegate>();
    a->setNextField(b);
    b->setNextField(c);
    // The first field gets the delegate too, to show that having one is not enough: only the field
    // at the end of the chain reports.
    a->setChainableDelegate(delegate);
    c->setChainableDelegate(delegate);
    ASSERT_TRUE(a->becomeFirstResponder());
    pf::test::pressReturn(*a);
    EXPECT_TRUE(b->isFirstResponder());
    pf::test::pressReturn(*b);
    EXPECT_TRUE(c->isFirstResponder());
    pf::test::pressReturn(*c);
    EXPECT_EQ(delegate->ended, std::vector<NKChainableTextField*>{c.get()}) << "a has a next field";
}

TEST_F(TextFieldsTest, aReleasedNextFieldSendsTheReturnToTheDelegate) {
    auto a = inWindow(NKChainableTextField::make());
    auto delegate = std::make_shared<RecordingChainDelegate>();
    a->setChainableDelegate(delegate);
    {
        auto b = NKChainableTextField::make();
        // The chain does not own its next field. b is destroyed at the end of this block,
        // nextField() turns null, and a then behaves as the last field.
        a->setNextField(b);
    }
    EXPECT_EQ(a->nextField(), nullptr);
    ASSERT_TRUE(a->becomeFirstResponder());
    pf::test::pressReturn(*a);
    EXPECT_EQ(delegate->ended.size(), 1u);

    // With neither a next field nor a delegate, Return has nobody to tell: the recorded count
    // stays at 1, though the action is registered all the same.
    auto lone = inWindow(NKChainableTextField::make());
    ASSERT_TRUE(lone->becomeFirstResponder());
    pf::test::pressReturn(*lone);
    EXPECT_EQ(delegate->ended.size(), 1u);
    EXPECT_EQ(lone->actions(lone, pf::UIControlEvents::editingDidEndOnExit),
              std::vector<std::string>{"editingDidEndOnExit"});
}

}  // namespace
