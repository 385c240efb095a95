// Every sample bot plays to its end in the host, answered as a person answers it: the welcome
// bot with its hand-over to the survey (its photo taken from the photo library, its account
// linked in the host's screen), the survey again on the launcher's initial context with the
// questions it lets one skip skipped, and the store's weather bot once downloaded. (The tour
// plays in DemoTourTests, the store's recipes bot in DemoBotServerTests.) Answers that turn
// the wheels come with the tours.
#include <gtest/gtest.h>

#include <string>

#include "apps/demo_host/tests/DemoHostFixture.hpp"

namespace demo_host::test {
namespace {

// The survey's wheels answered as they start (birth date, visit date, distance, altitude,
// commute, rating); the rating bar is tapped at its place at the window's bottom.
constexpr const char* kSurveyWheelsAsTheyStart = R"(tap "Friday, January 1, 2021"
wait-until input
tap "Friday, January 1, 2021"
wait-until input
tap "0 m"
wait-until input
tap "0 m"
wait-until input
tap "0 min"
wait-until input
tap @187,639
wait-until input
)";

const std::string kWelcomeThenSurvey = R"(wait-until text "Welcome"
wait-until idle
tap "Welcome"
wait-until input
type "Ada"
tap #send
wait-until input
tap "Great"
wait-until input
tap "Music"
wait-until idle
tap #send
wait-until input
)" + std::string(kSurveyWheelsAsTheyStart) +
                                       R"(tap "Yes"
wait-until input
tap "Music"
tap "Reading"
wait-until idle
tap #send
wait-until input
tap "▦"
wait-until text "Photos"
wait-until idle
tap #photo.2
wait-until input
tap "Link my account"
wait-until text "Send"
wait-until idle
tap #demo.hostInput.field
type "ada-42"
tap "Send"
wait-until end-of-bot
shot end
)";

TEST_F(HeadlessTest, theWelcomeBotHandsOverToTheSurveyAndBothPlayToTheirEnd) {
    ASSERT_EQ(run(kWelcomeThenSurvey, "out"), 0) << log.str();
    EXPECT_NE(log.str().find("shows its input screen \"accountLink\""), std::string::npos) << log.str();
    const std::string end = read(dir / "out" / "end.txt");
    EXPECT_NE(end.find("\"Thank you, Ada! The survey is over.\""), std::string::npos) << end;
    EXPECT_NE(end.find("\"ada-42\""), std::string::npos) << end;
    EXPECT_NE(end.find("\"Music, Reading\""), std::string::npos) << end;
}

const std::string kSurveyOnTheInitialContext = R"(wait-until text "Survey"
wait-until idle
tap "{}"
wait-until text "Initial context"
wait-until idle
type "{\"name\": {\"value\": \"Grace\"}}"
key escape
wait-until text "Merrow Demo"
wait-until idle
tap "Survey"
wait-until input
)" + std::string(kSurveyWheelsAsTheyStart) + R"(tap "No"
wait-until input
tap "Sport"
wait-until idle
tap #send
wait-until input
tap "Skip"
wait-until input
tap "Not now"
wait-until end-of-bot
shot end
)";

TEST_F(HeadlessTest, theSurveyStartsFromTheLaunchersInitialContextAndItsSkipsShowTheirTexts) {
    ASSERT_EQ(run(kSurveyOnTheInitialContext, "out"), 0) << log.str();
    const std::string end = read(dir / "out" / "end.txt");
    EXPECT_NE(end.find("\"Thank you, Grace! The survey is over.\""), std::string::npos) << end;
    EXPECT_NE(end.find("\"No photo\""), std::string::npos) << end;
    EXPECT_NE(end.find("\"Not now\""), std::string::npos) << end;
    EXPECT_EQ(end.find("fakeDatahack"), std::string::npos) << end;
}

constexpr const char* kWeather = R"(wait-until idle
tap "+"
wait-until text "Weather"
wait-until idle
tap "Weather"
wait-until text "Merrow Demo"
wait-until idle
tap "Weather"
wait-until input
tap "Yes"
wait-until end-of-bot
shot end
tap "Test"
wait-until text "3 buttons only"
wait-until idle
tap "3 buttons only"
wait-until input
shot test-input
)";

// Once the bot has ended, an input of the Test menu is an input shown on screen too.
TEST_F(HeadlessTest, theStoresWeatherBotPlaysToItsEndOnceDownloaded) {
    ASSERT_EQ(run(kWeather, "out"), 0) << log.str();
    const std::string end = read(dir / "out" / "end.txt");
    EXPECT_NE(end.find("\"Noted. Have a good day!\""), std::string::npos) << end;
    const std::string input = read(dir / "out" / "test-input.txt");
    EXPECT_NE(input.find("\"Running\""), std::string::npos) << input;
}

}  // namespace
}  // namespace demo_host::test
