// Every sample bot plays to its end in the host, answered as a person answers it: the welcome
// bot with its hand-over to the survey (its photo taken from the photo library, its account
// linked in the host's screen), the survey again on the launcher's initial context with the
// questions it lets one skip skipped, and once more with the account typed as the host's screen
// opens, and the store's weather bot once downloaded. (The tour
// plays in DemoTourTests, the store's recipes bot in DemoBotServerTests.) Answers that turn
// the wheels come with the tours.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/runtime/Bundle.hpp"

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

// The host takes a sample bot's uuid from the file's top-level members alone, so the file is
// decoded whole once, by the registration: a file whose nodes do not decode is left out with the
// registration's own reason, and one without a uuid is left out as having none.
TEST_F(HeadlessTest, aSampleBotsUuidIsReadFromItsTopLevelMembersAlone) {
    namespace fs = std::filesystem;
    const fs::path source = pf::Bundle::resourcesRoot();
    const fs::path root = dir / "resources";
    fs::create_directories(root / "bots");
    for (const auto& entry : fs::directory_iterator(source)) {
        if (entry.path().filename() != "bots") {
            fs::create_directory_symlink(entry.path(), root / entry.path().filename());
        }
    }
    for (const auto& entry : fs::directory_iterator(source / "bots")) {
        fs::create_symlink(entry.path(), root / "bots" / entry.path().filename());
    }
    std::ofstream(root / "bots" / "broken.json")
        << R"({"id":"broken-1","uuid":"broken","name":"Broken","build":1,"majorVersion":1,"apiVersion":3,)"
           R"("nodes":[{"id":"n1", oops)";
    std::ofstream(root / "bots" / "nameless.json")
        << R"({"nodes":[{"uuid":"inner"}],"id":"nameless-1","build":1,"apiVersion":3})";
    pf::Bundle::setResourcesRoot(root);
    const int status = run("wait-until text \"Welcome\"\nwait-until idle\n", "out");
    pf::Bundle::setResourcesRoot({});
    EXPECT_EQ(status, 0) << log.str();
    EXPECT_NE(log.str().find("the sample bot broken.json is left out: broken.json is not a valid bot file: "),
              std::string::npos)
        << log.str();
    EXPECT_NE(log.str().find("the sample bot nameless.json has no uuid; left out"), std::string::npos)
        << log.str();
    EXPECT_EQ(log.str().find("the sample bot welcome.json"), std::string::npos) << log.str();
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

// The survey's account question answered in the host's own screen ("Link my account"), typed
// as soon as the screen shows, without a click in its field: the field takes the keys as the
// screen comes in, and the bot is sent what was typed.
const std::string kAccountTypedAtOnce = R"(wait-until text "Survey"
wait-until idle
tap "Survey"
wait-until input
)" + std::string(kSurveyWheelsAsTheyStart) +
                                        R"(tap "No"
wait-until input
tap "Sport"
wait-until idle
tap #send
wait-until input
tap "Skip"
wait-until input
tap "Link my account"
wait-until text "Send"
type "ada-42"
wait-until idle
shot host-screen
tap "Send"
wait-until end-of-bot
shot end
)";

TEST_F(HeadlessTest, theHostsAccountScreenTakesTheKeysTypedAsItOpens) {
    ASSERT_EQ(run(kAccountTypedAtOnce, "out"), 0) << log.str();
    const std::string shown = read(dir / "out" / "host-screen.txt");
    EXPECT_NE(shown.find("\"ada-42\""), std::string::npos) << shown;
    const std::string end = read(dir / "out" / "end.txt");
    EXPECT_NE(end.find("\"ada-42\""), std::string::npos) << end;
    EXPECT_EQ(end.find("(no answer)"), std::string::npos) << end;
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
