/*
 * Runs keyboard and paste input through the number field alone and through whole number rows on a
 * screen, and checks the text shown, the number parsed and what the host is told. In the row tests
 * a change passes in one direction: the field cleans its text, the cell parses what is left, the
 * row stores an optional double, and the callback receives it. Expected texts depend on the
 * current locale, which is global state, so the fixtures set it before building a field or a row.
 * Rows take input only after the screen enters edit mode and the row is then selected for editing.
 */
#include <gtest/gtest.h>

#include <any>
#include <cstdint>
#include <string>
#include <vector>

#include "DORavuZuzodad/text/NFBNumberTextFieldCell.hpp"
#include "DORavuZuzodad/text/tests/TextRowsTestSupport.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"

namespace nfbtest {
namespace {

// A number field woken as from a nib, first responder in a window, in a comma-decimal locale.
class NumberFieldTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    std::shared_ptr<NFBNumberTextField> field;

    // The locale comes first, so whatever the field reads from it on creation or waking is already
    // French. awakeFromNib is called by hand because make builds the field without a nib.
    NumberFieldTest() {
        pf::Locale::setCurrent(pf::Locale("fr_FR"));
        window->makeKeyAndVisible();
        field = NFBNumberTextField::make(pf::Rect{0, 0, 200, 30});
        field->awakeFromNib();
        window->addSubview(field);
    }
};

// One field serves all cases, so each case sets its limits, text and caret anew before a single
// input.
TEST_F(NumberFieldTest, everyChangeIsCleanedOnTheSpot) {
    struct Case {
        const char* what;
        int minFraction;
        int maxFraction;
        int maxChar;
        std::string start;
        std::int64_t caret;  // -1: at the end
        bool pasted;
        std::string input;
        std::string expected;
    };
    // Length is cut from the end, not at the caret: 9 typed at offset 2 gives the 16 characters
    // 1293456789012345, and the final 5 goes. With three separators, 1,2,3,4 first loses its last
    // comma and becomes 1,2,34. If only one fraction digit is allowed, the pieces 1 and 34 give
    // 1,3, where cutting 1,234 would have given 1,2. With room for ten digits the result is 1,234.
    const Case cases[] = {
        {"no fraction drops every separator", 0, 0, 10, "", -1, true, "12,5", "125"},
        {"the fraction is cut", 0, 2, 10, "", -1, false, "3,14159", "3,14"},
        {"a short fraction stays", 0, 2, 10, "", -1, false, "3,1", "3,1"},
        {"a 16th character at the end goes", 0, 10, 15, "123456789012345", -1, false, "6", "123456789012345"},
        {"one typed in the middle pushes the last out", 0, 10, 15, "123456789012345", 2, false, "9",
         "129345678901234"},
        {"the field's own limit is 10", 0, 0, 10, "1234567890", -1, false, "1", "1234567890"},
        {"a second separator at the end goes", 0, 10, 15, "12,5", -1, false, ",", "12,5"},
        {"typed in the middle, the last one goes", 0, 10, 15, "12,5", 1, false, ",", "1,25"},
        {"three at once: the last goes, then first and last pieces", 0, 1, 15, "", -1, true, "1,2,3,4",
         "1,3"},
        {"three at once with room for the fraction: one separator stays", 0, 10, 15, "", -1, true, "1,2,3,4",
         "1,234"},
    };
    for (const auto& c : cases) {
        field->setMinimumFractionDigits(c.minFraction);
        field->setMaximumFractionDigits(c.maxFraction);
        field->setMaximumChar(c.maxChar);
        field->setText(c.start);
        ASSERT_TRUE(field->becomeFirstResponder());
        if (c.caret >= 0) {
            // Equal start and end make an empty selection, which is a caret; a wider range would
            // be replaced by the input.
            field->setSelectedTextRange(pf::UITextRange{{c.caret}, {c.caret}});
        }
        // A paste reaches the field as one change, typing as one change per character. Only a
        // paste can therefore present several separators at once; typed, the second would be
        // dropped before the third arrives.
        if (c.pasted) {
            pf::test::paste(*field, c.input);
        } else {
            pf::test::type(*field, c.input);
        }
        EXPECT_EQ(field->text(), c.expected) << c.what;
        field->resignFirstResponder();
    }
}

// Without fraction digits no separator is needed, so the pad without one is enough. The setter
// alone must switch the keyboard, as no editing begins here.
TEST_F(NumberFieldTest, theKeyboardFollowsTheFractionDigits) {
    field->setMaximumFractionDigits(0);
    EXPECT_EQ(field->keyboardType(), pf::UIKeyboardType::numberPad);
    field->setMaximumFractionDigits(2);
    EXPECT_EQ(field->keyboardType(), pf::UIKeyboardType::decimalPad);
}

TEST_F(NumberFieldTest, aCurrencyShowsTheReadFormatOutOfEditingAndAPlainNumberWhileEditing) {
    field->setMinimumFractionDigits(2);
    field->setMaximumFractionDigits(2);
    field->setCCYValue(1234.5, "EUR");
    const std::string read = field->text();
    // The expectation comes from the field's own formatter, so the test does not fix the spacing
    // or symbol position of the currency format. The euro sign is checked separately.
    EXPECT_EQ(read, *field->readFormater.string(1234.5));
    EXPECT_NE(read.find("€"), std::string::npos);
    EXPECT_EQ(field->numberValue(), 1234.5);

    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(field->text(), "1234,50");
    EXPECT_EQ(field->numberValue(), 1234.5) << "the edit formatter reads what the read one cannot";
    // Four backspaces turn 1234,50 into 123, and the 7 makes 1237, which is reformatted as
    // currency when editing ends.
    pf::test::backspace(*field, 4);
    pf::test::type(*field, "7");
    field->resignFirstResponder();
    EXPECT_EQ(field->text(), *field->readFormater.string(1237));

    field->setText("abc");
    // The field has already resigned, so the end-of-editing handler is called directly to meet
    // text that no formatter can read.
    field->textFieldEditingDidEnd(*field);
    EXPECT_EQ(field->text(), "abc") << "text that does not read stays as typed";
    EXPECT_EQ(field->numberValue(), std::nullopt);

    // A missing amount empties the text, yet the currency code passed with it is still taken over.
    field->setCCYValue(std::nullopt, "USD");
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->currencyCode(), "USD");
    field->setDoubleValue(std::nullopt);
    EXPECT_EQ(field->text(), "");
}

class NumberRowTest : public TextRowsTest {
protected:
    NumberRowTest() { pf::Locale::setCurrent(pf::Locale("fr_FR")); }
};

TEST_F(NumberRowTest, theRowsNumberIsShownReadAndEveryChangeWritesTheParsedNumber) {
    std::vector<std::optional<double>> reported;
    auto row = std::make_shared<NFBNumberTextFieldRow>(
        12.5, std::nullopt, "Amount", std::nullopt, 0, 2, 15, [&](const std::any& v) {
            // An empty any stands for no number. A filled one must hold exactly a double,
            // otherwise any_cast throws and the test fails.
            reported.push_back(v.has_value() ? std::optional(std::any_cast<double>(v)) : std::nullopt);
        });
    row->validation = std::vector{NFBValidationRow::isNotEmpty()};
    show(screen, {section({row})});
    auto c = cell<NFBNumberTextFieldCell>(0);
    auto& field = dynamic_cast<NFBNumberTextField&>(*c->textField);
    EXPECT_EQ(field.text(), "12,5");
    EXPECT_EQ(field.maximumFractionDigits(), 2);
    EXPECT_EQ(field.maximumChar(), 15);
    EXPECT_EQ(field.keyboardType(), pf::UIKeyboardType::decimalPad)
        << "the number keyboard replaces the mode's";

    screen->setState(NFBStateMode::editMode());
    screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
    // The first 9 fills the second fraction digit, 12,59; the two that follow would make a third
    // and are cut.
    pf::test::type(field, "999");
    EXPECT_EQ(field.text(), "12,59") << "cleaned before the cell reads it";
    EXPECT_EQ(row->number, 12.59);
    // Five backspaces remove all of 12,59, so the row goes back to no number rather than to zero.
    pf::test::backspace(field, 5);
    EXPECT_EQ(row->number, std::nullopt);
    EXPECT_FALSE(row->title) << "the number row never writes its title";
    // Checked before front and back, which are undefined on an empty vector. The exact count is
    // left open, so a key whose character is cut may report or not.
    ASSERT_GE(reported.size(), 2u);
    EXPECT_EQ(reported.front(), 12.59);
    EXPECT_EQ(reported.back(), std::nullopt);

    // Ending the edit leaves the emptied row with the message of its isNotEmpty rule.
    screen->deselectAll(std::nullopt);
    EXPECT_EQ(row->currentErrorMessage, DORavuZuzodadLocalizedString("nfb.validation.isEmpty"));
}

TEST_F(NumberRowTest, onlyFiniteNumbersThatFitTheFieldReachTheRowAndTheHost) {
    struct Case {
        const char* locale;
        std::string pasted;
        std::optional<double> number;
    };
    // Exponents are understood, but the number must fit the row's 15 characters written out: 1E3
    // is 1000 and passes, while 1E20 needs 21 digits and gives no number although it is finite. In
    // French, 1,2,3,4 is first cleaned to 1,234 and so reads as 1.234.
    const Case cases[] = {
        {"fr_FR", "NaN", std::nullopt},
        {"fr_FR", "\u221E", std::nullopt},
        {"fr_FR", "-\u221E", std::nullopt},
        {"en_US", "NaN", std::nullopt},
        {"en_US", "\u221E", std::nullopt},
        {"en_US", "1e308", std::nullopt},
        {"en_US", "1E308", std::nullopt},
        {"en_US", "1E20", std::nullopt},
        {"en_US", "1E3", 1000},
        {"fr_FR", "1,2,3,4", 1.234},
        {"fr_FR", "12,5", 12.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.locale) + " " + c.pasted);
        pf::Locale::setCurrent(pf::Locale(c.locale));
        // A new screen and row per case keep the previous locale's cell and text out of the next
        // one.
        screen = std::make_shared<TextEditScreen>(pf::UITableViewStyle::grouped);
        std::vector<std::optional<double>> reported;
        auto row = std::make_shared<NFBNumberTextFieldRow>();
        row->valueChangedBlock = [&](const std::any& v) {
            reported.push_back(v.has_value() ? std::optional(std::any_cast<double>(v)) : std::nullopt);
        };
        show(screen, {section({row})});
        auto& field = dynamic_cast<NFBNumberTextField&>(*cell<NFBNumberTextFieldCell>(0)->textField);
        screen->setState(NFBStateMode::editMode());
        screen->setRowInEditMode(pf::IndexPath::forRow(0, 0));
        pf::test::paste(field, c.pasted);
        EXPECT_EQ(row->number, c.number);
        // A paste that yields no number must still be reported, as an empty value, so the host
        // does not keep an old one.
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported.back(), c.number);
        screen->deselectAll(std::nullopt);
        EXPECT_LE(nk::length(field.text()), 15) << field.text();
        // After editing ends, the text left in the field must read back as the number the row
        // holds.
        EXPECT_EQ(field.numberValue(), c.number);
    }
}

// Fraction digits a host fills in from its stored settings may lie outside what a formatter
// shows: the row is shown with the nearest count, and each count outside is named on an error
// line.
TEST_F(NumberRowTest, fractionDigitsOutsideWhatAFormatterShowsAreTakenAtTheNearestEnd) {
    const struct {
        int minFraction, maxFraction;
        int shownMin, shownMax;
        std::vector<std::string> lines;
    } cases[] = {
        {0, 2, 0, 2, {}},
        {-1, 2, 0, 2, {"its minimumFraction -1 is not between 0 and 100; 0 is used"}},
        {0, 101, 0, 100, {"its maximumFraction 101 is not between 0 and 100; 100 is used"}},
        {INT32_MIN,
         INT32_MAX,
         0,
         100,
         {"its minimumFraction -2147483648 is not between 0 and 100; 0 is used",
          "its maximumFraction 2147483647 is not between 0 and 100; 100 is used"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.minFraction) + " " + std::to_string(c.maxFraction));
        screen = std::make_shared<TextEditScreen>(pf::UITableViewStyle::grouped);
        auto row = std::make_shared<NFBNumberTextFieldRow>(12.5, std::nullopt, "Amount", std::nullopt,
                                                           c.minFraction, c.maxFraction, 15, nullptr);
        // Capturing starts after the row is built, so the expected lines have to come from showing
        // it.
        pf::test::LogCapture logs;
        show(screen, {section({row})});
        auto& field = dynamic_cast<NFBNumberTextField&>(*cell<NFBNumberTextFieldCell>(0)->textField);
        EXPECT_EQ(field.minimumFractionDigits(), c.shownMin);
        EXPECT_EQ(field.maximumFractionDigits(), c.shownMax);
        // One fraction digit fits each upper limit used here, and a minimum of 0 adds no zeros, so
        // all cases show the same text.
        EXPECT_EQ(field.text(), "12,5");
        // Comparing the count first also catches extra lines; the case within range must log
        // nothing.
        ASSERT_EQ(logs.entries().size(), c.lines.size());
        for (const auto& line : c.lines) {
            EXPECT_TRUE(logs.contains("NFBNumberTextFieldRow: " + line)) << line;
        }
    }
}

TEST_F(NumberRowTest, defaultsOfTheRowAndItsInitialiser) {
    NFBNumberTextFieldRow plain;
    EXPECT_EQ(plain.maximumFraction, 10);
    EXPECT_EQ(plain.maximumChar, 15);
    EXPECT_EQ(plain.nkfIdentifier(), "NFBNumberTextFieldCell");
    // The short initialiser allows no fraction digits, unlike the default constructor's ten, so a
    // row made this way takes whole numbers until maximumFraction is raised.
    NFBNumberTextFieldRow made(std::nullopt, "p", std::nullopt, nullptr);
    EXPECT_EQ(made.maximumFraction, 0);
    EXPECT_EQ(made.placeholder, "p");
}

// The row is shown but not edited, so its field must use the currency format and not the plain
// one.
TEST_F(NumberRowTest, aCurrencyRowShowsTheCurrencyFormat) {
    auto row =
        std::make_shared<NFBNumberTextFieldRow>(1234.5, "EUR", std::nullopt, std::nullopt, 2, 2, 15, nullptr);
    show(screen, {section({row})});
    auto& field = dynamic_cast<NFBNumberTextField&>(*cell<NFBNumberTextFieldCell>(0)->textField);
    EXPECT_EQ(field.text(), *field.readFormater.string(1234.5));
    EXPECT_EQ(field.currencyCode(), "EUR");
}

}  // namespace
}  // namespace nfbtest
