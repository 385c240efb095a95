/*
 * Checks a distance keyboard built on the wheel screen, with either kilometre and metre wheels or
 * a single metre wheel. Row ids are grouped number texts; a selection of them is read back as
 * metres, stored in the keyboard and formatted for the bar, and a tap sends metres and text
 * together. A whole-metre start distance without a matching row is still shown and sent until a
 * wheel turns. Most turns are made by row id, while one test uses notches, taps and drags.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/pickers/OVDistanceInputKeyboard.hpp"
#include "Merrow/pickers/tests/WheelKeyboardFixture.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"

namespace {

using DistanceInputKeyboard = OVDistanceInputKeyboard;
using Mode = ov::DistanceMode;
using DistanceInputIds = std::vector<std::string>;

// A whole number below a million as the English decimal style writes it ("9,900").
std::string grouped(long n) {
    auto text = std::to_string(n);
    // One comma is enough below a million: 9900 has four digits, so it goes in at index 1 and
    // gives "9,900". Three digits or fewer stay as they are.
    if (text.size() > 3) {
        text.insert(text.size() - 3, ",");
    }
    return text;
}

// 0, step, … up to `last`, as the wheels write them.
DistanceInputIds numbers(long step, long last) {
    DistanceInputIds ids;
    // `last` is included when it is a multiple of the step, so numbers(100, 900) has ten rows. The
    // step must be positive, or the loop does not end.
    for (long n = 0; n <= last; n += step) {
        ids.push_back(grouped(n));
    }
    return ids;
}

class DistanceInputTest : public ov::test::WheelKeyboardTest {
protected:
    std::shared_ptr<DistanceInputKeyboard> shown(Mode mode, double distance) {
        auto keyboard = std::make_shared<DistanceInputKeyboard>(mode, distance);
        placeAndSettle(keyboard);
        return keyboard;
    }

    void expectOneAnswer(double metres, const std::string& text) {
        expectOneAnswerOf<OVMessageContent::Distance>(metres, text);
    }
};

TEST_F(DistanceInputTest, theColumnsOfEachMode) {
    // The first argument bounds the kilometres and the second is the metre step: rows run from 0
    // to 999 km and from 0 to 900 m, since 1,000 m would be a further kilometre.
    DistanceInputKeyboard kmMeter(Mode::kmMeter(1000, 100), 0);
    auto columns = kmMeter.pickerModel();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(rowIds(*columns[0]), numbers(1, 999)) << "whole kilometres, the bound itself left out";
    EXPECT_EQ(rowIds(*columns[1]), numbers(100, 900));
    EXPECT_EQ(columns[0]->width, 100);
    EXPECT_EQ(columns[1]->width, 100);
    EXPECT_FALSE(columns[0]->infinite);
    EXPECT_TRUE(columns[1]->infinite) << "the metre wheel turns endlessly";
    EXPECT_EQ(unitBeside(*columns[0], "999"), "km");
    EXPECT_EQ(unitBeside(*columns[1], "900"), "m");

    // With bound 10000 and step 100 the last row is 9,900, so here too the bound is left out. The
    // start of 1000 becomes the id "1,000", comma included, because ids are the grouped texts.
    DistanceInputKeyboard meter(Mode::meter(10000, 100), 1000);
    columns = meter.pickerModel();
    ASSERT_EQ(columns.size(), 1u);
    EXPECT_EQ(rowIds(*columns[0]), numbers(100, 9900));
    EXPECT_EQ(columns[0]->width, 150);
    EXPECT_FALSE(columns[0]->infinite);
    EXPECT_EQ(columns[0]->currentSelectionId, "1,000");
    EXPECT_EQ(unitBeside(*columns[0], "1,000"), "m");
}

TEST_F(DistanceInputTest, aSelectionReadsAsMetresAndIsWrittenInKilometresFromOneKilometreOn) {
    struct Case {
        Mode mode;
        DistanceInputIds selection;
        double metres;
        std::string text;
    };
    const auto km = Mode::kmMeter(100, 10);
    // Pairs are summed as kilometres times 1000 plus metres: 12 and 50 give 12050. Parts that are
    // not whole numbers, such as "x" and "0.5", count as 0, while the comma in "1,000" is
    // accepted. The 999 km case shows that reading does not check the mode's bound of 100.
    for (const auto& c : {
             Case{km, {"0", "900"}, 900, "900 m"},
             Case{km, {"1", "0"}, 1000, "1 km"},
             Case{km, {"1", "500"}, 1500, "1.5 km"},
             Case{km, {"12", "50"}, 12050, "12.05 km"},
             Case{km, {"999", "900"}, 999900, "999.9 km"},
             Case{km, {"1", "x"}, 1000, "1 km"},
             Case{km, {"1", "0.5"}, 1000, "1 km"},
             Case{Mode::meter(10000, 100), {"1,000"}, 1000, "1,000 m"},
             Case{Mode::meter(10000, 100), {"9,900"}, 9900, "9,900 m"},
         }) {
        SCOPED_TRACE(c.text);
        DistanceInputKeyboard keyboard(c.mode, 0);
        EXPECT_EQ(keyboard.distanceFromComponent(c.selection), c.metres);
        EXPECT_EQ(keyboard.formattedStr(c.selection), c.text);
        EXPECT_EQ(keyboard.distance, c.metres) << "the formatted selection is kept";
    }
    DistanceInputKeyboard longNames(km, 0);
    longNames.titleFormaterStyle = pf::LengthFormatter::UnitStyle::Long;
    EXPECT_EQ(longNames.formattedStr({"1", "500"}), "1.5 kilometers");
    EXPECT_EQ(longNames.formattedStr({"0", "10"}), "10 meters");
}

TEST_F(DistanceInputTest, theWheelsStartOnTheStartDistanceAndEachTurnIsShownAndSentInMetres) {
    auto keyboard = shown(Mode::kmMeter(100, 10), 1000);
    EXPECT_EQ(keyboard->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    EXPECT_EQ(wheelScreen(keyboard->mainController)->parent(), screen);
    EXPECT_EQ(selectedIds(keyboard->mainController), (DistanceInputIds{"1", "0"}));
    EXPECT_EQ(barText(keyboard->mainController), "1 km");

    turnTo(keyboard->mainController, 1, "500");
    EXPECT_EQ(barText(keyboard->mainController), "1.5 km");
    // The metre wheel still rests on 500, so the result is 12 * 1000 + 500 = 12500 metres.
    turnTo(keyboard->mainController, 0, "12");
    EXPECT_EQ(barText(keyboard->mainController), "12.5 km") << "a turn of one wheel reads both";
    ASSERT_TRUE(tapBar(keyboard->mainController));
    expectOneAnswer(12500, "12.5 km");
}

TEST_F(DistanceInputTest, aPersonsNotchesTapsAndDragsOnTheWheelsAreShownInTheBarAndSent) {
    auto keyboard = shown(Mode::kmMeter(100, 100), 1000);
    auto picker = wheel(keyboard->mainController);
    ASSERT_TRUE(picker);
    // The middle of each wheel's selection band, in the window.
    auto band = [&](long component) {
        const pf::Rect frame = picker->columnView(component)->frame();
        return pf::test::windowPoint(*picker, {frame.midX(), frame.midY()});
    };
    const pf::CGFloat row = NKOverlayPicker::kRowHeight;

    ASSERT_TRUE(pf::test::scrollWheel(*window, band(0), {0, 40}));  // one notch down the km wheel
    clock.advance(1);
    EXPECT_EQ(barText(keyboard->mainController), "2 km");
    pf::test::tapAt(*window, {band(1).x, band(1).y + 2 * row});  // the row two below the band
    clock.advance(1);
    EXPECT_EQ(barText(keyboard->mainController), "2.2 km");
    // A drag of three rows up on the km wheel, resting before the finger lifts.
    const pf::Point from = band(0);
    // The three rows are counted from the second point at +69, not from the touch at +80, so the
    // kilometre wheel goes from 2 to 5.
    pf::test::dragThrough(*window, {{from.x, from.y + 80},
                                    {from.x, from.y + 69},
                                    {from.x, from.y + 30},
                                    {from.x, from.y + 69 - 3 * row}});
    clock.advance(1);
    EXPECT_EQ(barText(keyboard->mainController), "5.2 km");
    ASSERT_TRUE(tapBar(keyboard->mainController));
    expectOneAnswer(5200, "5.2 km");
}

TEST_F(DistanceInputTest, theMetreModeWritesMetresWhateverTheDistance) {
    auto keyboard = shown(Mode::meter(10000, 100), 1000);
    EXPECT_EQ(selectedIds(keyboard->mainController), (DistanceInputIds{"1,000"}));
    EXPECT_EQ(barText(keyboard->mainController), "1,000 m");
    turnTo(keyboard->mainController, 0, "2,500");
    ASSERT_TRUE(tapBar(keyboard->mainController));
    expectOneAnswer(2500, "2,500 m");
}

TEST_F(DistanceInputTest, aStartDistanceOffTheWheelsIsShownAndSentUntilTheWheelsTurn) {
    struct Case {
        Mode mode;
        double start;
        DistanceInputIds underTheWheels;
        double sent;
        std::string text;
    };
    // For 1234 the kilometre part 1 has a row but 234 does not, so that wheel rests on 0 while
    // 1234 itself is sent. For 1500.5 the metre part 500.5 is not a whole number and reads as 0,
    // leaving 1000.
    for (const auto& c : {
             // Metres off the step: the endless metre wheel rests on a row of 0.
             Case{Mode::kmMeter(100, 100), 1234, {"1", "0"}, 1234, "1.234 km"},
             // Kilometres beyond the wheel: it rests on its first row.
             Case{Mode::kmMeter(10, 100), 25000, {"0", "0"}, 25000, "25 km"},
             Case{Mode::meter(5000, 50), 5025, {"0"}, 5025, "5,025 m"},
             // A fraction of a metre reads back as 0 metres.
             Case{Mode::kmMeter(100, 10), 1500.5, {"1", "0"}, 1000, "1 km"},
         }) {
        SCOPED_TRACE(c.text);
        answers.clear();
        auto keyboard = shown(c.mode, c.start);
        EXPECT_EQ(selectedIds(keyboard->mainController), c.underTheWheels);
        EXPECT_EQ(barText(keyboard->mainController), c.text);
        ASSERT_TRUE(tapBar(keyboard->mainController));
        expectOneAnswer(c.sent, c.text);
    }
}

TEST_F(DistanceInputTest, aKeyboardShownAgainStartsFromTheLastSelectionItFormatted) {
    auto keyboard = shown(Mode::kmMeter(100, 10), 0);
    auto first = keyboard->mainController;
    // Each turn goes through the formatter, which stores the distance in the keyboard: 3 km and 20
    // m leave 3020, replacing the start value 0 for the next show.
    turnTo(first, 0, "3");
    turnTo(first, 1, "20");
    keyboard->hide();
    EXPECT_EQ(first->parent(), nullptr);
    clock.advance(1);
    EXPECT_TRUE(slot->container->subviews().empty());

    placeAndSettle(keyboard);
    EXPECT_NE(keyboard->mainController, first);
    EXPECT_EQ(selectedIds(keyboard->mainController), (DistanceInputIds{"3", "20"}));
    EXPECT_EQ(barText(keyboard->mainController), "3.02 km");
}

TEST_F(DistanceInputTest, withoutKeyboardOrClosureNothingIsSentAndTheBarIsCleared) {
    DistanceInputKeyboard alone(Mode::meter(1000, 10), 0);
    alone.send({"10"});
    EXPECT_TRUE(answers.empty());

    auto keyboard = shown(Mode::meter(1000, 10), 50);
    auto shownScreen = keyboard->mainController;
    // The fixture's pointer is cleared together with the local one, so the keyboard goes away
    // while shownScreen keeps its controller alive and turnable.
    currentKeyboard = nullptr;
    keyboard.reset();
    turnTo(shownScreen, 0, "60");
    EXPECT_EQ(barText(shownScreen), "");
    ASSERT_TRUE(tapBar(shownScreen));
    EXPECT_TRUE(answers.empty());
}

TEST_F(DistanceInputTest, aModeWithoutValuesForAWheelOrAnEndlessDistanceStopsTheProgram) {
    // In order: no kilometre rows, a zero metre step, a step longer than a kilometre, a zero step,
    // a step above the bound, and a zero bound.
    for (const auto& mode : {Mode::kmMeter(0, 100), Mode::kmMeter(10, 0), Mode::kmMeter(10, 1001),
                             Mode::meter(100, 0), Mode::meter(100, 101), Mode::meter(0, 1)}) {
        auto keyboard = std::make_shared<DistanceInputKeyboard>(mode, 0);
        // The slot is set first so that the exception comes from the mode and not from a missing
        // slot. Construction itself accepts the values.
        keyboard->setInputView(slot);
        EXPECT_THROW(keyboard->show(screen, answerClosure()), pf::ProgrammingError);
    }
    auto endless = std::make_shared<DistanceInputKeyboard>(Mode::meter(100, 10),
                                                           std::numeric_limits<double>::infinity());
    endless->setInputView(slot);
    EXPECT_THROW(endless->show(screen, answerClosure()), pf::ProgrammingError);

    // Mode and distance are valid here, so only the missing slot is left to raise the error, in
    // show() as in hide().
    auto noSlot = std::make_shared<DistanceInputKeyboard>(Mode::meter(100, 10), 0);
    EXPECT_THROW(noSlot->show(screen, answerClosure()), pf::ProgrammingError);
    EXPECT_THROW(noSlot->hide(), pf::ProgrammingError);
}

}  // namespace
