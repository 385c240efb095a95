/*
 * Checks a keyboard that enters a duration with wheels for hours, minutes and, when asked,
 * seconds. The first tests work on the keyboard object alone: its columns, the split of a duration
 * into row ids, and the sum and text made from a selection. The later ones show it in the
 * fixture's slot, turn wheels, read the bar and tap it to send. Until a wheel turns, the bar and
 * the answer come from the start duration; after that they come from the selected rows.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/pickers/OVDurationInputKeyboard.hpp"
#include "Merrow/pickers/tests/WheelKeyboardFixture.hpp"
#include "platform/runtime/Error.hpp"

namespace {

using DurationInputKeyboard = OVDurationInputKeyboard;
using DurationInputIds = std::vector<std::string>;

// The end is left out: upTo(60) runs from "0" to "59". Zero or a negative end gives no ids.
DurationInputIds upTo(int end) {
    DurationInputIds ids;
    for (int n = 0; n < end; ++n) {
        ids.push_back(std::to_string(n));
    }
    return ids;
}

class DurationInputTest : public ov::test::WheelKeyboardTest {
protected:
    // The duration is in seconds and the upper limit in whole hours. The keyboard is returned
    // already placed and settled, so a test can turn its wheels at once.
    std::shared_ptr<DurationInputKeyboard> shown(double duration, std::int64_t maxHours, bool showSeconds) {
        auto keyboard = std::make_shared<DurationInputKeyboard>(duration, maxHours, showSeconds);
        placeAndSettle(keyboard);
        return keyboard;
    }

    // Pins the answer to the duration kind of content, so the same number sent as another kind
    // would fail.
    void expectOneAnswer(double seconds, const std::string& text) {
        expectOneAnswerOf<OVMessageContent::Duration>(seconds, text);
    }
};

TEST_F(DurationInputTest, theColumnsAreHoursMinutesAndSecondsWhenAsked) {
    // 3725 seconds is 1 hour, 2 minutes and 5 seconds (3600 + 120 + 5), so each column gets a
    // different selected id and swapped columns would show.
    DurationInputKeyboard withSeconds(3725, 72, true);
    auto columns = withSeconds.pickerModel();
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(rowIds(*columns[0]), upTo(72));
    EXPECT_EQ(rowIds(*columns[1]), upTo(60));
    EXPECT_EQ(rowIds(*columns[2]), upTo(60));
    EXPECT_EQ((std::vector<bool>{columns[0]->infinite, columns[1]->infinite, columns[2]->infinite}),
              (std::vector<bool>{false, true, true}));
    EXPECT_EQ((DurationInputIds{*columns[0]->currentSelectionId, *columns[1]->currentSelectionId,
                                *columns[2]->currentSelectionId}),
              (DurationInputIds{"1", "2", "5"}));
    for (const auto& column : columns) {
        EXPECT_EQ(column->width, 95);
        EXPECT_EQ(column->textAlignement, pf::NSTextAlignment::right) << "the column's default";
    }
    EXPECT_EQ(withSeconds.component(3725), (DurationInputIds{"1", "2", "5"}));
    // The split does not depend on the wheels: 100 hours comes out as "100" although the hours
    // column ends at 71.
    EXPECT_EQ(withSeconds.component(100 * 3600), (DurationInputIds{"100", "0", "0"}))
        << "hours are not limited to 24";

    DurationInputKeyboard withoutSeconds(3725, 5, false);
    columns = withoutSeconds.pickerModel();
    ASSERT_EQ(columns.size(), 2u);
    EXPECT_EQ(rowIds(*columns[0]), upTo(5));
    // Without a seconds column the 5 left-over seconds are dropped, not rounded into the minutes.
    EXPECT_EQ(withoutSeconds.component(3725), (DurationInputIds{"1", "2"}));
}

TEST_F(DurationInputTest, theUnitWordBesideEachWheelFollowsTheSelectedNumber) {
    // The limit itself is not offered, so 1001 is the smallest that gives the hours column a row
    // "1000" for the last case.
    DurationInputKeyboard keyboard(0, 1001, true);
    const auto columns = keyboard.pickerModel();
    struct Case {
        std::size_t column;
        std::string id;
        std::string word;
    };
    for (const auto& c : {Case{0, "1", "hour"}, Case{0, "2", "hours"}, Case{0, "0", "hours"},
                          Case{1, "1", "min"}, Case{1, "45", "min"}, Case{2, "1", "s"}, Case{2, "30", "s"},
                          // The formatter groups the thousands: the number stays in the word.
                          Case{0, "1000", "1,000hours"}}) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(unitBeside(*columns[c.column], c.id), c.word);
    }
}

TEST_F(DurationInputTest, aSelectionReadsAsWholeSecondsAndIsWrittenInShortUnits) {
    struct Case {
        bool showSeconds;
        DurationInputIds selection;
        double seconds;
        std::string text;
    };
    // Zero parts are left out of the text unless the whole duration is zero, and 25 hours turns
    // into a day and an hour. An id that is not a number counts as 0, so "x" and "5" give 300
    // seconds.
    for (const auto& c : {
             Case{false, {"1", "30"}, 5400, "1 hr, 30 min"},
             Case{false, {"25", "0"}, 90000, "1 day, 1 hr"},
             Case{false, {"0", "0"}, 0, "0 min"},
             Case{false, {"x", "5"}, 300, "5 min"},
             Case{true, {"0", "1", "30"}, 90, "1 min, 30 sec"},
             Case{true, {"2", "0", "7"}, 7207, "2 hr, 7 sec"},
         }) {
        SCOPED_TRACE(c.text);
        answers.clear();
        auto keyboard = std::make_shared<DurationInputKeyboard>(0, 72, c.showSeconds);
        EXPECT_EQ(keyboard->formattedStr(c.selection), c.text);
        keyboard->setSendClosure(answerClosure());
        keyboard->send(c.selection);
        expectOneAnswer(c.seconds, c.text);
    }
}

TEST_F(DurationInputTest, aTapBeforeAnyTurnSendsTheStartDurationInTheWheelsUnits) {
    struct Case {
        bool showSeconds;
        double sent;
        std::string text;
    };
    // Both cases start from 90 seconds. Without a seconds wheel the 30 seconds are lost from the
    // answer too, not merely from the text, so 60 is sent.
    for (const auto& c : {Case{false, 60, "1 min"}, Case{true, 90, "1 min, 30 sec"}}) {
        SCOPED_TRACE(c.text);
        answers.clear();
        auto keyboard = shown(90, 72, c.showSeconds);
        EXPECT_EQ(keyboard->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
        EXPECT_EQ(wheelScreen(keyboard->mainController)->parent(), screen);
        EXPECT_EQ(barText(keyboard->mainController), c.text);
        ASSERT_TRUE(tapBar(keyboard->mainController));
        expectOneAnswer(c.sent, c.text);
    }
}

TEST_F(DurationInputTest, eachTurnIsShownAndSentAndTheMinuteWheelWrapsAround) {
    auto keyboard = shown(0, 3, false);
    auto picker = wheel(keyboard->mainController);
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 3) << "the hours wheel stops at 0 and 2";
    turnTo(keyboard->mainController, 1, "59");
    EXPECT_EQ(barText(keyboard->mainController), "59 min");
    // Steps by row instead of by id in order to go past 59. The wheel must have a further row
    // there, and the hour stays at 0 because wrapping carries nothing over.
    pf::test::simulateUserSelect(picker, picker->selectedRowInComponent(1) + 1, 1);
    EXPECT_EQ(selectedIds(keyboard->mainController), (DurationInputIds{"0", "0"})) << "59 is followed by 0";
    turnTo(keyboard->mainController, 0, "2");
    turnTo(keyboard->mainController, 1, "15");
    EXPECT_EQ(barText(keyboard->mainController), "2 hr, 15 min");
    ASSERT_TRUE(tapBar(keyboard->mainController));
    // 2 * 3600 + 15 * 60 = 8100.
    expectOneAnswer(8100, "2 hr, 15 min");
}

TEST_F(DurationInputTest, aStartBeyondTheHoursWheelIsSentWholeUntilAWheelTurns) {
    // The hours wheel offers 0 to 4, so the 7 hours have no row and the wheel stands at 0, while
    // the bar and the answer still use the full 25260 seconds.
    auto keyboard = shown(7 * 3600 + 60, 5, false);
    EXPECT_EQ(wheel(keyboard->mainController)->selectedRowInComponent(0), 0) << "7 is not among the hours";
    EXPECT_EQ(barText(keyboard->mainController), "7 hr, 1 min");
    ASSERT_TRUE(tapBar(keyboard->mainController));
    expectOneAnswer(25260, "7 hr, 1 min");

    answers.clear();
    // Switches the slot's interaction on again, so that the same keyboard can take a second tap
    // after its first answer.
    slot->setUserInteractionEnabled(true);
    // Turning the minutes alone makes the whole selection count, including the hours wheel's 0, so
    // the 7 hours disappear and 120 seconds remain.
    turnTo(keyboard->mainController, 1, "2");
    EXPECT_EQ(barText(keyboard->mainController), "2 min") << "the hours now come from the wheel";
    ASSERT_TRUE(tapBar(keyboard->mainController));
    expectOneAnswer(120, "2 min");
}

TEST_F(DurationInputTest, aNumberOfHoursBelowOneStillOffersTheHourZero) {
    // Zero and a negative limit must both leave a single row, since an empty hours column would
    // have nothing to select.
    for (const std::int64_t maxHours : {0, -3}) {
        SCOPED_TRACE(maxHours);
        answers.clear();
        auto keyboard = shown(0, maxHours, false);
        EXPECT_EQ(rowIds(*wheelScreen(keyboard->mainController)->pickerModel.at(0)), (DurationInputIds{"0"}));
        turnTo(keyboard->mainController, 1, "20");
        EXPECT_EQ(selectedIds(keyboard->mainController), (DurationInputIds{"0", "20"}));
        ASSERT_TRUE(tapBar(keyboard->mainController));
        expectOneAnswer(1200, "20 min");
    }
}

TEST_F(DurationInputTest, showingAgainAfterHidingStartsFromTheStartDuration) {
    auto keyboard = shown(3600 + 120, 10, false);
    // Holding the first controller keeps it alive after hide(), for the checks on it and for a
    // reliable comparison with the one made by the second showing.
    auto first = keyboard->mainController;
    turnTo(first, 0, "4");
    keyboard->hide();
    EXPECT_EQ(first->parent(), nullptr);
    // The controller loses its parent at once, but the slot's views are expected gone only after
    // the clock has moved on.
    clock.advance(1);
    EXPECT_TRUE(slot->container->subviews().empty());

    placeAndSettle(keyboard);
    EXPECT_NE(keyboard->mainController, first);
    // The turn to 4 hours is forgotten: 3720 seconds gives 1 and 2 again.
    EXPECT_EQ(selectedIds(keyboard->mainController), (DurationInputIds{"1", "2"}));
    EXPECT_EQ(barText(keyboard->mainController), "1 hr, 2 min");
}

TEST_F(DurationInputTest, withoutKeyboardOrClosureNothingIsSentAndTheBarIsCleared) {
    DurationInputKeyboard alone(0, 5, false);
    alone.send({"1", "0"});
    EXPECT_TRUE(answers.empty());

    auto keyboard = shown(60, 5, false);
    auto shownScreen = keyboard->mainController;
    // The fixture's reference and the local one must both go for the keyboard to be released,
    // while shownScreen keeps its screen alive. Turning a wheel then clears the bar, and a tap is
    // still accepted but sends nothing.
    currentKeyboard = nullptr;
    keyboard.reset();
    turnTo(shownScreen, 1, "5");
    EXPECT_EQ(barText(shownScreen), "");
    ASSERT_TRUE(tapBar(shownScreen));
    EXPECT_TRUE(answers.empty());
}

TEST_F(DurationInputTest, aKeyboardWithoutItsValuesOrSlotStopsTheProgram) {
    // Made without a duration or limits, but given a slot, so the missing values are the only
    // reason for show() to throw.
    auto unset = std::make_shared<DurationInputKeyboard>();
    unset->setInputView(slot);
    EXPECT_THROW(unset->show(screen, answerClosure()), pf::ProgrammingError);
    // A failed show() must not leave the closure behind.
    EXPECT_FALSE(unset->sendClosure());

    // The reverse case: the values are there but no slot was set, which stops hide() as well as
    // show().
    auto noSlot = std::make_shared<DurationInputKeyboard>(0, 5, false);
    EXPECT_THROW(noSlot->show(screen, answerClosure()), pf::ProgrammingError);
    EXPECT_THROW(noSlot->hide(), pf::ProgrammingError);
}

}  // namespace
