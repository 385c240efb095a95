#include <gtest/gtest.h>

#include "apps/demo_host/tests/DemoHostFixture.hpp"

namespace demo_host::test {
namespace {

// The welcome bot opened from the launcher, its first question answered through the keyboard
// and the send button.
constexpr const char* kAnswerName = R"(# the launcher, then the first question of the welcome bot
wait-until text "Welcome"
shot launcher
tap "Welcome"
wait-until input
type "Ada"
tap #send
wait-until text "Nice to meet you, Ada. How do you feel today?"
wait-until input
shot mood
tap "Great"
wait-until idle
)";

TEST_F(HeadlessTest, answersTheWelcomeBotFromTheLauncherAndDrawsTheSameShotsEveryRun) {
    ASSERT_EQ(run(kAnswerName, "first"), 0) << log.str();
    EXPECT_NE(log.str().find("a conversation screen loaded"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("the user answered"), std::string::npos) << log.str();

    const std::string mood = read(dir / "first" / "mood.txt");
    EXPECT_NE(mood.find("\"Ada\""), std::string::npos) << mood;
    EXPECT_NE(mood.find("\"Great\""), std::string::npos) << mood;
    EXPECT_NE(read(dir / "first" / "launcher.txt").find("\"Merrow Demo\""), std::string::npos);

    ASSERT_EQ(run(kAnswerName, "second"), 0) << log.str();
    for (const std::string shot : {"launcher", "mood"}) {
        SCOPED_TRACE(shot);
        const std::string picture = read(dir / "first" / (shot + ".png"));
        EXPECT_GT(picture.size(), 1000u);
        EXPECT_EQ(picture, read(dir / "second" / (shot + ".png")));
        EXPECT_EQ(read(dir / "first" / (shot + ".txt")), read(dir / "second" / (shot + ".txt")));
    }
}

TEST_F(HeadlessTest, aStepThatCannotBeDoneEndsTheRunNamingItsLine) {
    struct Case {
        std::string script;
        std::string failure;
    };
    const Case cases[] = {
        {"wait 1\ntap \"Nobody\"\n", "line 2: tap \"Nobody\": no view that a touch reaches shows it"},
        {"tap #nowhere\n", "line 1: tap #nowhere: no view that a touch reaches shows it"},
        {"wait-until text \"Never shown\" 2\nshot never\n",
         "line 1: wait-until text \"Never shown\": did not happen within 2 s"},
        // The launcher shows no conversation: no question ever waits for an answer.
        {"\n\nwait-until input 1\n", "line 3: wait-until input: did not happen within 1 s"},
        {"jump\n", "line 1: unknown step \"jump\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        EXPECT_EQ(run(c.script, "failing"), 1);
        EXPECT_NE(log.str().find(c.failure), std::string::npos) << log.str();
        EXPECT_FALSE(std::filesystem::exists(dir / "failing" / "never.png"));
    }
}

// A script is a regular file of steps of at most kMaxScriptBytes: a folder, a device (an
// endless one too), a missing file and a longer file end the run with a line that names it and
// status 1, before the host starts; a file of the largest size is read.
TEST_F(HeadlessTest, aScriptThatIsNotAFileOfStepsEndsTheRunWithALine) {
    const auto longest = dir / "longest.script";
    const std::string line = "# a comment that fills the script to its largest size\n";
    std::string text;
    while (text.size() + line.size() <= kMaxScriptBytes) {
        text += line;
    }
    text += std::string(kMaxScriptBytes - text.size() - 1, '#') + "\n";
    std::ofstream(longest, std::ios::binary) << text;
    const auto longer = dir / "longer.script";
    std::ofstream(longer, std::ios::binary) << text << '\n';
    ASSERT_EQ(std::filesystem::file_size(longest), kMaxScriptBytes);

    struct Case {
        std::string script;
        std::string said;
    };
    const Case cases[] = {
        {dir.string(), "refused to read " + dir.string() + ": not a regular file"},
        {"/dev/zero", "refused to read /dev/zero: not a regular file"},
        {(dir / "missing").string(),
         "cannot open " + (dir / "missing").string() + ": No such file or directory"},
        {longer.string(), "refused to read " + longer.string() + ": larger than 1048576 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        Options options;
        options.headless = true;
        options.script = c.script;
        options.out = (dir / "never").string();
        std::ostringstream said;
        EXPECT_EQ(runHeadless(options, said), 1);
        EXPECT_EQ(said.str(), "demo_host: The script cannot be read: " + c.said + ".\n");
        EXPECT_FALSE(std::filesystem::exists(dir / "never"));
    }
    Options options;
    options.script = longest.string();
    auto steps = loadSteps(options);
    ASSERT_TRUE(steps.ok()) << steps.error().localizedDescription;
    EXPECT_TRUE(steps->empty());
}

}  // namespace
}  // namespace demo_host::test
