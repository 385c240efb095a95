#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DORavuZuzodad/text/NFBNumberTextFieldCell.hpp"
#include "DORavuZuzodad/text/tests/TextRowsTestSupport.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/testkit/ui/RenderedText.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"

namespace nfbtest {
namespace {

// Measured as drawn: the taps aim at the glyphs in the window's picture.
class FormCaretTest : public TextRowsTest {
protected:
    FormCaretTest() {
        pf::Locale::setCurrent(pf::Locale("fr_FR"));
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
    }
};

// A typo in a form's text row fixed where it stands, as a person does it at the window: a tap
// on the row starts editing it, a tap in its text puts the caret there, the keys move it, and what is typed,
// pasted or erased there is what the row holds; in Latin, right-to-left and a text of many pieces.
TEST_F(FormCaretTest, aTypoInATextRowIsFixedWhereItStands) {
    const std::string many = std::string(3000, 'x') + "yz";
    struct Case {
        std::string title;
        std::vector<std::string> steps;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"helo world", {"caret 3", "type l"}, "hell|o world"},
        {"hello wrld", {"caret 10", "left", "left", "left", "type o"}, "hello wo|rld"},
        {"one three", {"caret 4", "type two "}, "one two |three"},
        {"xhello", {"caret 2", "home", "delete"}, "|hello"},
        {"helllo", {"caret 3", "backspace"}, "he|llo"},
        {"שלם", {"caret 3", "right", "type ו"}, "שלו|ם"},
        {"مرحا", {"caret 1", "left", "left", "type ب"}, "مرحب|ا"},
        {many, {"caret 5", "end", "left", "type Q"}, std::string(3000, 'x') + "yQ|z"},
        {many, {"caret 5", "end", "home", "delete"}, "|" + std::string(2999, 'x') + "yz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.substr(0, 20));
        auto row = std::make_shared<NFBTextFieldRow>(c.title, "Placeholder", std::nullopt, nullptr);
        show(screen, {section({row})});
        screen->setState(NFBStateMode::editMode());
        window->layoutIfNeeded();
        auto field = cell(0)->textField;
        pf::test::play(*window, {"caret 0"}, field.get());
        ASSERT_TRUE(field->isFirstResponder()) << "the tap on the row starts editing it";
        pf::test::play(*window, c.steps, field.get());
        ASSERT_TRUE(field->isFirstResponder());
        EXPECT_TRUE(pf::test::caretStandsAt(*window, *field, c.expected));
        std::string held = c.expected;
        held.erase(held.find('|'), 1);
        EXPECT_EQ(row->title, held) << "every edit is written into the row";
    }
}

// The number row's field, in its edit format from the tap that starts editing: a digit
// erased and another typed in the middle make the row's number.
TEST_F(FormCaretTest, aDigitInTheMiddleOfANumberRowIsFixedWhereItStands) {
    auto row = std::make_shared<NFBNumberTextFieldRow>(125.5, std::nullopt, "Amount", std::nullopt, 0, 2, 15,
                                                       nullptr);
    show(screen, {section({row})});
    screen->setState(NFBStateMode::editMode());
    window->layoutIfNeeded();
    auto field = cell<NFBNumberTextFieldCell>(0)->textField;
    pf::test::play(*window, {"caret 0", "caret 2"}, field.get());
    ASSERT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(pf::test::caretStandsAt(*window, *field, "12|5,5"));
    pf::test::play(*window, {"backspace", "type 3", "end", "left", "delete", "type 7"}, field.get());
    EXPECT_TRUE(pf::test::caretStandsAt(*window, *field, "135,7|"));
    EXPECT_EQ(row->number, 135.7);
    pf::test::play(*window, {"home", "right", "delete", "caret 2", "type 0"}, field.get());
    EXPECT_TRUE(pf::test::caretStandsAt(*window, *field, "150|,7"));
    EXPECT_EQ(row->number, 150.7);
}

}  // namespace
}  // namespace nfbtest
