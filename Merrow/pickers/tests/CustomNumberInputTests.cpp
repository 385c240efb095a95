/*
 * Tests the number wheel keyboard: which values its single column holds, where it starts, which
 * unit follows a value, and what the bar shows and sends. Some checks query a bare keyboard, while
 * others place it through the wheel fixture, turn the wheel and tap the bar, then look for a
 * single answer. A value travels as a row id, a string that is turned back into a whole number for
 * the label and the answer. Extreme 64-bit ranges check that stepping and rounding don't overflow.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/pickers/OVCustomNumberInputKeyboard.hpp"
#include "Merrow/pickers/tests/WheelKeyboardFixture.hpp"
#include "platform/runtime/Error.hpp"

namespace {

using Keyboard = OVCustomNumberInputKeyboard;
using Ids = std::vector<std::string>;

class CustomNumberInputTest : public ov::test::WheelKeyboardTest {
protected:
    // Returns only once the keyboard is on screen and settled, so wheel and bar can be read at
    // once.
    std::shared_ptr<Keyboard> shown(std::int64_t value, std::int64_t min, std::int64_t max, std::int64_t step,
                                    std::string unit, std::optional<std::string> plural = std::nullopt) {
        auto keyboard = std::make_shared<Keyboard>(value, min, max, step, std::move(unit), std::move(plural));
        placeAndSettle(keyboard);
        return keyboard;
    }

    // Fixes the kind of content to a number; the fixture's template does the comparison of value
    // and text.
    void expectOneAnswer(double value, const std::string& text) {
        expectOneAnswerOf<OVMessageContent::Number>(value, text);
    }
};

TEST_F(CustomNumberInputTest, theWheelHoldsTheValuesFromMinimumByStepUpToTheMaximum) {
    struct Case {
        std::int64_t min, max, step;
        Ids rows;
        std::string start;  // the row the wheel starts on for the start value 0
    };
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    // The maximum is a limit, not a guaranteed row: 1 to 10 by 4 gives 1, 5, 9, as 13 would pass
    // it. A minimum above the maximum, or a step of zero or less, gives no rows, and the start
    // stays at 0. In the last case, the step after top - 1 would overflow, so the wheel has to end
    // without taking it.
    for (const auto& c : {
             Case{-20, 50, 10, {"-20", "-10", "0", "10", "20", "30", "40", "50"}, "0"},
             Case{1, 10, 4, {"1", "5", "9"}, "1"},
             Case{3, 3, 1, {"3"}, "3"},
             Case{5, 3, 1, {}, "0"},
             Case{0, 10, 0, {}, "0"},
             Case{0, 10, -2, {}, "0"},
             Case{top - 3,
                  top,
                  2,
                  {std::to_string(top - 3), std::to_string(top - 1)},
                  std::to_string(top - 3)},
         }) {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " by " + std::to_string(c.step));
        auto keyboard = std::make_shared<Keyboard>(0, c.min, c.max, c.step, "km");
        const auto columns = keyboard->pickerModel();
        ASSERT_EQ(columns.size(), 1u);
        EXPECT_EQ(rowIds(*columns[0]), c.rows);
        // The rows are optional; when unset, the loop simply has nothing to check.
        for (const auto& item : columns[0]->rows.value_or(NKPickerColumn::Items{})) {
            EXPECT_EQ(item->title, item->id);
            EXPECT_EQ(columns[0]->labelClosure(item), "km") << "every value is followed by the unit";
        }
        EXPECT_EQ(columns[0]->width, 200);
        EXPECT_FALSE(columns[0]->infinite);
        EXPECT_EQ(columns[0]->currentSelectionId, c.start);
    }
}

TEST_F(CustomNumberInputTest, onlyZeroTakesTheSingularUnit) {
    struct Case {
        std::string text;
        std::optional<std::string> plural;
        std::string unit;
    };
    // Text that is not a whole number, such as "x" or "2.5", counts as 0 and so takes the
    // singular. Without a plural, the one unit serves for 20 as well.
    for (const auto& c : {Case{"0", "jambonnaux", "jambon"}, Case{"1", "jambonnaux", "jambonnaux"},
                          Case{"-1", "jambonnaux", "jambonnaux"}, Case{"20", "jambonnaux", "jambonnaux"},
                          Case{"x", "jambonnaux", "jambon"}, Case{"2.5", "jambonnaux", "jambon"},
                          Case{"20", std::nullopt, "jambon"}}) {
        SCOPED_TRACE(c.text);
        Keyboard keyboard(0, 0, 100, 2, "jambon", c.plural);
        EXPECT_EQ(keyboard.unitLabel(c.text), c.unit);
    }
    Keyboard keyboard(0, 0, 100, 2, "jambon", "jambonnaux");
    EXPECT_EQ(keyboard.formattedStr({"20"}), "20 jambonnaux");
    EXPECT_EQ(keyboard.formattedStr({"0"}), "0 jambon");
    EXPECT_EQ(keyboard.formattedStr({"abc"}), "0 jambon") << "not a whole number reads as 0";
    // An empty selection also reads as 0.
    EXPECT_EQ(keyboard.formattedStr({}), "0 jambon");
    EXPECT_EQ(keyboard.component(-1500), (Ids{"-1500"}));
    // Together with the line above, this shows that a negative value survives the way to a row id
    // and back.
    EXPECT_EQ(keyboard.valueFromComponent({"-1500"}), -1500);
}

TEST_F(CustomNumberInputTest, theWheelStartsOnTheStartValueAndEachTurnIsShownAndSent) {
    auto keyboard = shown(20, 0, 100, 2, "jambon", "jambonnaux");
    EXPECT_EQ(keyboard->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    EXPECT_TRUE(keyboard->sendClosure());
    EXPECT_EQ(wheelScreen(keyboard->mainController)->parent(), screen);
    // Rows count from 0, so 20 on a wheel from 0 by 2 is row 10.
    EXPECT_EQ(wheel(keyboard->mainController)->selectedRowInComponent(0), 10);
    EXPECT_EQ(barText(keyboard->mainController), "20 jambonnaux");

    // Goes to 0 and then to 2, so the bar must change its unit both ways.
    turnTo(keyboard->mainController, 0, "0");
    EXPECT_EQ(barText(keyboard->mainController), "0 jambon");
    turnTo(keyboard->mainController, 0, "2");
    EXPECT_EQ(barText(keyboard->mainController), "2 jambonnaux");
    ASSERT_TRUE(tapBar(keyboard->mainController));
    expectOneAnswer(2, "2 jambonnaux");
    EXPECT_EQ(keyboard->value, 20) << "the start value never changes";
}

TEST_F(CustomNumberInputTest, aStartValueOffTheWheelStartsOnTheNearestValueWhichIsShownAndSent) {
    struct Case {
        const char* what;
        std::int64_t value, min, max, step;
        std::int64_t start;  // the value on the wheel, on the bar and sent without a turn
    };
    const std::int64_t top = std::numeric_limits<std::int64_t>::max();
    const std::int64_t bottom = std::numeric_limits<std::int64_t>::min();
    // Ties go to the lower value: 3 lies two from both 1 and 5 and gives 1. With 1 to 10 by 4, a
    // start of 10 gives 9, the last real row. The widest wheel holds bottom, -1 and top - 1, and
    // the distance from bottom to top doesn't fit a signed 64-bit number, so the nearest row can't
    // be found by plain subtraction.
    for (const auto& c : {
             Case{"a rating from 1 to 5 asked from 0", 0, 1, 5, 1, 1},
             Case{"below the minimum", -40, 5, 50, 5, 5},
             Case{"above the maximum", 90, 5, 50, 5, 50},
             Case{"above a maximum off the steps", 10, 1, 10, 4, 9},
             Case{"between two values, nearer the lower", 6, 1, 10, 4, 5},
             Case{"between two values, nearer the upper", 8, 1, 10, 4, 9},
             Case{"halfway between two values", 3, 1, 10, 4, 1},
             Case{"on a value", 20, 0, 100, 10, 20},
             Case{"on the minimum", 5, 5, 50, 5, 5},
             Case{"on the maximum", 50, 5, 50, 5, 50},
             Case{"below a wheel across the whole range", bottom, bottom, top, top, bottom},
             Case{"above a wheel across the whole range", top, bottom, top, top, top - 1},
         }) {
        SCOPED_TRACE(c.what);
        // Each case expects exactly one answer, so those of the previous case must go.
        answers.clear();
        auto keyboard = shown(c.value, c.min, c.max, c.step, "pts", "points");
        EXPECT_EQ(keyboard->startValue(), c.start);
        EXPECT_EQ(selectedIds(keyboard->mainController), (Ids{std::to_string(c.start)}));
        const std::string text = std::to_string(c.start) + (c.start == 0 ? " pts" : " points");
        EXPECT_EQ(barText(keyboard->mainController), text);
        ASSERT_TRUE(tapBar(keyboard->mainController));
        // A double can't hold the largest values exactly, so the expected number is rounded by the
        // cast while the text keeps every digit.
        expectOneAnswer(static_cast<double>(c.start), text);
        EXPECT_EQ(keyboard->value, c.value) << "the start value itself never changes";
    }
}

TEST_F(CustomNumberInputTest, aWheelWithoutValuesShowsAndSendsTheStartValue) {
    // The minimum of 50 is above the maximum of 5, so there are no rows and no selection. The
    // start value of 7 is then sent unchanged, although it lies outside both limits.
    auto keyboard = shown(7, 50, 5, 5, "pts", "points");
    EXPECT_EQ(wheel(keyboard->mainController)->selectedRowInComponent(0), -1);
    EXPECT_EQ(barText(keyboard->mainController), "7 points");
    ASSERT_TRUE(tapBar(keyboard->mainController));
    expectOneAnswer(7, "7 points");
}

TEST_F(CustomNumberInputTest, withoutKeyboardOrClosureNothingIsSentAndTheBarIsCleared) {
    // This keyboard was never shown and so has no closure to answer through; sending must do
    // nothing.
    Keyboard alone(3, 0, 10, 1, "u");
    alone.send({"3"});
    EXPECT_TRUE(answers.empty());

    auto keyboard = shown(3, 0, 10, 1, "u", "us");
    auto shownScreen = keyboard->mainController;
    // The screen and column are kept apart from the keyboard, so they can still be used once it is
    // gone.
    auto column = wheelScreen(shownScreen)->pickerModel.at(0);
    // The fixture's pointer and the local one are both released, so the closures left on the
    // screen find no keyboard.
    currentKeyboard = nullptr;
    keyboard.reset();
    EXPECT_EQ(unitBeside(*column, "4"), "");
    turnTo(shownScreen, 0, "4");
    EXPECT_EQ(barText(shownScreen), "");
    // The bar still accepts the tap; it just has nothing to send.
    ASSERT_TRUE(tapBar(shownScreen));
    EXPECT_TRUE(answers.empty());
}

TEST_F(CustomNumberInputTest, showingAgainAfterHidingStartsFromTheStartValue) {
    auto keyboard = shown(4, 0, 10, 1, "u", "us");
    auto first = keyboard->mainController;
    turnTo(first, 0, "9");
    keyboard->hide();
    // The screen leaves its parent at once, but the container is checked only after the clock has
    // moved on.
    EXPECT_EQ(first->parent(), nullptr);
    clock.advance(1);
    EXPECT_TRUE(slot->container->subviews().empty());

    placeAndSettle(keyboard);
    // Showing again builds a new screen, so the earlier turn to 9 is lost and the start value
    // counts again.
    EXPECT_NE(keyboard->mainController, first);
    EXPECT_EQ(barText(keyboard->mainController), "4 us");
    EXPECT_EQ(selectedIds(keyboard->mainController), (Ids{"4"}));
}

TEST_F(CustomNumberInputTest, showingOrHidingWithoutASlotStopsTheProgram) {
    // Built without being placed, so it has no slot, which both calls require.
    auto keyboard = std::make_shared<Keyboard>(0, 0, 10, 1, "u");
    EXPECT_THROW(keyboard->show(screen, answerClosure()), pf::ProgrammingError);
    EXPECT_THROW(keyboard->hide(), pf::ProgrammingError);
}

}  // namespace
