/*
 * Exercises a date keyboard end to end: it is placed in a slot, its screen loads a date picker
 * above a bar, and a tap on the bar delivers an answer holding the date and its formatted text.
 * The start date feeds the picker, the bar and the answer; a pick then replaces the screen's date.
 * Bounds restrict the picker alone, so a start date outside them is still what gets sent. The
 * fixture fixes locale and time zone because the expected strings depend on both.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "Merrow/pickers/DateInputFormatters.hpp"
#include "Merrow/pickers/OVDateInputKeyboard.hpp"
#include "Merrow/pickers/OVDateInputViewController.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using DateScreen = OVDateInputViewController;

// Tuesday 3 March 2026, 15:07 UTC, and Friday 25 December 2026, 09:30 UTC.
constexpr pf::Date kMarch3(1772550420);
constexpr pf::Date kChristmas(1798191000);
// ICU writes a narrow no-break space before the day period.
const std::string kNarrowSpace = "\u202F";

class DateInputTest : public ov::test::InputSlotTest {
protected:
    DateInputTest() {
        // Both settings are global, and the formatters read them at each use. Setting them for
        // every fixture keeps the French case from leaking into later tests.
        pf::Locale::setCurrent(pf::Locale("en_US"));
        pf::TimeZone::setCurrent(pf::TimeZone::utc());
    }

    std::shared_ptr<OVDateInputKeyboard> shownKeyboard(OVDateInputMode mode, pf::Date start,
                                                       std::optional<pf::Date> minDate = std::nullopt,
                                                       std::optional<pf::Date> maxDate = std::nullopt) {
        // A bound left out is passed on as nullopt, which leaves that side open. After
        // placeAndSettle the keyboard's mainController and its loaded picker can be used.
        auto keyboard = std::make_shared<OVDateInputKeyboard>(mode, start, minDate, maxDate);
        placeAndSettle(keyboard);
        return keyboard;
    }

    static std::shared_ptr<DateScreen> screenOf(const OVDateInputKeyboard& keyboard) {
        // Yields null when the keyboard has no controller yet or one of another type. Showing
        // again creates a new controller, so fetch the screen afresh after each show.
        return std::dynamic_pointer_cast<DateScreen>(keyboard.mainController);
    }
    static std::shared_ptr<pf::UIDatePicker> pickerOf(const OVDateInputKeyboard& keyboard) {
        return screenOf(keyboard)->datePicker.lock();
    }
    static std::optional<std::string> barText(const OVDateInputKeyboard& keyboard) {
        return screenOf(keyboard)->button->label->text();
    }
    static bool tapBar(const OVDateInputKeyboard& keyboard) {
        return pf::test::tapButton(screenOf(keyboard)->button->fakeButton);
    }
};

TEST_F(DateInputTest, theFormattersWriteTheStylesOfEachKind) {
    EXPECT_EQ(ov::formatDefaultTime(kMarch3), "3:07" + kNarrowSpace + "PM");
    EXPECT_EQ(ov::formatDefaultDate(kMarch3), "Tuesday, March 3, 2026");
    EXPECT_EQ(ov::formatDefaultDateAndTime(kMarch3), "Mar 3, 2026, 3:07" + kNarrowSpace + "PM");

    // 15:07 UTC is 16:07 in Paris on 3 March, before summer time starts. The French style uses the
    // 24-hour clock, so there is no day period.
    pf::Locale::setCurrent(pf::Locale("fr_FR"));
    pf::TimeZone::setCurrent(pf::TimeZone("Europe/Paris"));
    EXPECT_EQ(ov::formatDefaultTime(kMarch3), "16:07") << "the current locale and zone, read at each use";
    EXPECT_EQ(ov::formatDefaultDate(kMarch3), "mardi 3 mars 2026");
}

TEST_F(DateInputTest, eachModeSetsThePickerAndAnswersWithTheStartDateAsTheBarShowsIt) {
    struct Case {
        OVDateInputMode mode;
        pf::UIDatePicker::Mode pickerMode;
        std::string text;
    };
    for (const auto& c :
         {Case{OVDateInputMode::time, pf::UIDatePicker::Mode::time, "3:07" + kNarrowSpace + "PM"},
          Case{OVDateInputMode::date, pf::UIDatePicker::Mode::date, "Tuesday, March 3, 2026"},
          Case{OVDateInputMode::dateAndTime, pf::UIDatePicker::Mode::dateAndTime,
               "Mar 3, 2026, 3:07" + kNarrowSpace + "PM"}}) {
        SCOPED_TRACE(c.text);
        // All three modes share one fixture, so earlier answers are cleared to let the size check
        // see only this mode's tap.
        answers.clear();
        auto keyboard = shownKeyboard(c.mode, kMarch3);
        EXPECT_EQ(keyboard->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
        auto dateScreen = screenOf(*keyboard);
        ASSERT_TRUE(dateScreen);
        EXPECT_EQ(dateScreen->parent(), screen);
        EXPECT_EQ(pickerOf(*keyboard)->datePickerMode(), c.pickerMode);
        EXPECT_EQ(pickerOf(*keyboard)->date(), kMarch3);
        EXPECT_EQ(barText(*keyboard), c.text);
        EXPECT_EQ(dateScreen->dateFormatter().string(kMarch3), c.text);

        ASSERT_TRUE(tapBar(*keyboard));
        ASSERT_EQ(answers.size(), 1u);
        const auto* date = answers[0].content.as<OVMessageContent::Date>();
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->date, kMarch3);
        EXPECT_EQ(date->formattedValue, c.text);
        EXPECT_EQ(answers[0].contextCount, 0u);
        EXPECT_FALSE(answers[0].withSendingOption);
        EXPECT_FALSE(keyboard->sendClosure()) << "the answer closure goes to the screen only";
    }
}

TEST_F(DateInputTest, aPickedDateBecomesTheBarsTextAndTheAnswer) {
    auto keyboard = shownKeyboard(OVDateInputMode::date, kMarch3);
    // 25 December 09:30 is picked, but the date mode takes only the day: with the start's 15:07
    // the expected date is 25 December 15:07 UTC.
    ASSERT_TRUE(pf::test::pickDate(pickerOf(*keyboard), kChristmas));
    // The date wheels turn the day; the time of day stays the start date's.
    const pf::Date christmas = pf::test::dayAtTimeOf(kChristmas, kMarch3);
    EXPECT_EQ(barText(*keyboard), "Friday, December 25, 2026");
    EXPECT_EQ(screenOf(*keyboard)->currentDate, christmas);
    ASSERT_TRUE(tapBar(*keyboard));
    // The conversation screen switches the slot off after an answer; the screen itself stays
    // ready to answer again.
    slot->setUserInteractionEnabled(true);
    ASSERT_TRUE(tapBar(*keyboard));
    ASSERT_EQ(answers.size(), 2u);
    for (const auto& answer : answers) {
        const auto* date = answer.content.as<OVMessageContent::Date>();
        ASSERT_NE(date, nullptr);
        EXPECT_EQ(date->date, christmas);
        EXPECT_EQ(date->formattedValue, "Friday, December 25, 2026");
    }
}

TEST_F(DateInputTest, theBoundsGoToThePickerAsGivenAndNoneLeavesASideOpen) {
    struct Case {
        std::optional<pf::Date> minDate;
        std::optional<pf::Date> maxDate;
    };
    for (const auto& c : {Case{std::nullopt, std::nullopt}, Case{kMarch3, std::nullopt},
                          Case{std::nullopt, kChristmas}, Case{kMarch3, kChristmas}}) {
        auto keyboard = shownKeyboard(OVDateInputMode::dateAndTime, kMarch3, c.minDate, c.maxDate);
        EXPECT_EQ(pickerOf(*keyboard)->minimumDate(), c.minDate);
        EXPECT_EQ(pickerOf(*keyboard)->maximumDate(), c.maxDate);
    }
    // Open sides let the user go anywhere; a bound keeps the pick inside.
    auto open = shownKeyboard(OVDateInputMode::date, kMarch3);
    // Date(0) is 1 January 1970, 00:00 UTC. Keeping the start's time of day makes 15:07 on that
    // day the current date.
    ASSERT_TRUE(pf::test::pickDate(pickerOf(*open), pf::Date(0)));
    EXPECT_EQ(screenOf(*open)->currentDate, pf::test::dayAtTimeOf(pf::Date(0), kMarch3));
    auto bounded = shownKeyboard(OVDateInputMode::date, kMarch3, kMarch3, std::nullopt);
    // The lower bound is the start date itself, so a pick in 1970 ends at 3 March 15:07. The
    // return value is not asserted; only the resulting date counts.
    pf::test::pickDate(pickerOf(*bounded), pf::Date(0));
    EXPECT_EQ(screenOf(*bounded)->currentDate, kMarch3);
}

TEST_F(DateInputTest, aStartDateOutsideTheBoundsIsShownAndSentUntilTheWheelTurns) {
    // Days ahead while the future is not allowed: the picker rests on its bound.
    auto keyboard = shownKeyboard(OVDateInputMode::date, kChristmas, std::nullopt, kMarch3);
    // The picker is limited to 3 March, but the screen keeps 25 December as its own date. The bar
    // and the answer use the screen's date, so the picker's adjustment at load must not be taken
    // for a pick.
    EXPECT_EQ(pickerOf(*keyboard)->date(), kMarch3);
    EXPECT_EQ(barText(*keyboard), "Friday, December 25, 2026");
    ASSERT_TRUE(tapBar(*keyboard));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].content.as<OVMessageContent::Date>()->date, kChristmas);
}

TEST_F(DateInputTest, showingAgainAfterHidingStartsFromTheStartDate) {
    auto keyboard = shownKeyboard(OVDateInputMode::date, kMarch3);
    // Keeping the old screen in `first` also keeps its address occupied, so the pointer comparison
    // after the second show cannot meet a reused one.
    auto first = screenOf(*keyboard);
    // This pick changes only the old screen's date; the keyboard's own currentDate stays at 3
    // March and seeds the next screen.
    pf::test::pickDate(pickerOf(*keyboard), kChristmas);

    keyboard->hide();
    EXPECT_EQ(first->parent(), nullptr) << "detached at once";
    EXPECT_EQ(keyboard->mainController, first) << "kept until the next show";
    clock.advance(1);
    EXPECT_TRUE(slot->container->subviews().empty()) << "slid out";

    placeAndSettle(keyboard);
    EXPECT_NE(screenOf(*keyboard), first);
    EXPECT_EQ(pickerOf(*keyboard)->date(), kMarch3);
    EXPECT_EQ(barText(*keyboard), "Tuesday, March 3, 2026");
    EXPECT_EQ(keyboard->currentDate, kMarch3);
}

TEST_F(DateInputTest, theScreenStoresItsArgumentsAndIgnoresATapWithoutClosure) {
    auto dateScreen = DateScreen::controller(OVDateInputMode::time, kMarch3, kMarch3, kChristmas,
                                             "Pick a time", std::nullopt);
    EXPECT_FALSE(dateScreen->isViewLoaded());
    EXPECT_EQ(dateScreen->storyboard()->name(), "InputPicker");
    EXPECT_EQ(dateScreen->mode, OVDateInputMode::time);
    EXPECT_EQ(dateScreen->currentDate, kMarch3);
    EXPECT_EQ(dateScreen->minDate, kMarch3);
    EXPECT_EQ(dateScreen->maxDate, kChristmas);
    EXPECT_EQ(dateScreen->placeHolder, "Pick a time");

    // The first view() call loads the screen; 395 is 667 - 272, and layout then divides the 272
    // points into 216 and 56.
    dateScreen->view()->setFrame(pf::Rect{0, 395, 375, 272});
    window->addSubview(dateScreen->view());
    window->layoutIfNeeded();
    EXPECT_EQ(pf::ViewTreeDump::line(*dateScreen->datePicker.lock()), "UIDatePicker (0 0 375 216)");
    EXPECT_EQ(pf::ViewTreeDump::line(*dateScreen->inputPlaceHolder.lock()), "UIView (0 216 375 56)");
    EXPECT_EQ(dateScreen->button->frame(), (pf::Rect{0, 0, 375, 56}));
    EXPECT_EQ(pf::ViewTreeDump::dump(*dateScreen->view()).find("Pick a time"), std::string::npos)
        << "the placeholder is not shown";
    EXPECT_EQ(dateScreen->button->label->textColor(), theme->mainTintColor);
    // The tap is delivered, hence true, but without a send closure no answer follows.
    EXPECT_TRUE(pf::test::tapButton(dateScreen->button->fakeButton));
    EXPECT_TRUE(answers.empty());
}

TEST_F(DateInputTest, theBarAndThePickerDoNothingOnceTheScreenIsGone) {
    // The closure writes to this vector by reference, so the vector has to live as long as the bar
    // can call it.
    std::vector<pf::Date> sent;
    auto dateScreen =
        DateScreen::controller(OVDateInputMode::date, kMarch3, std::nullopt, std::nullopt, "",
                               [&](const OVMessageContent& content, const std::vector<OVContextObject>&,
                                   const std::shared_ptr<OVMessageSendingOption>&) {
                                   sent.push_back(content.as<OVMessageContent::Date>()->date);
                               });
    dateScreen->view();
    // The screen's view stays on screen (the window holds it) while its controller goes.
    dateScreen->view()->setFrame(pf::Rect{0, 395, 375, 272});
    window->addSubview(dateScreen->view());
    auto bar = dateScreen->button;
    auto picker = dateScreen->datePicker.lock();
    dateScreen.reset();
    // The picker itself still accepts the pick, so true is expected; the change just has no screen
    // left to go to.
    EXPECT_TRUE(pf::test::pickDate(picker, kChristmas));
    bar->sendClosure();
    EXPECT_TRUE(sent.empty());
}

TEST_F(DateInputTest, showingOrHidingWithoutASlotStopsTheProgram) {
    auto keyboard =
        std::make_shared<OVDateInputKeyboard>(OVDateInputMode::date, kMarch3, std::nullopt, std::nullopt);
    // No slot was assigned, so both calls fail as a programming error instead of silently doing
    // nothing. hide() is called here on a keyboard that did not get as far as showing.
    EXPECT_THROW(keyboard->show(screen, answerClosure()), pf::ProgrammingError);
    EXPECT_THROW(keyboard->hide(), pf::ProgrammingError);
}

}  // namespace
