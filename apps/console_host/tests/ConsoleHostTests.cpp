#include <gtest/gtest.h>

#include <sstream>

#include "apps/console_host/ConsoleHost.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

using console_host::ConsoleHost;
using console_host::Options;

namespace {

class ConsoleHostTest : public pf::test::VirtualClockTest {
protected:
    // Runs the host on `answers` in virtual time; returns its exit status and fills `transcript`.
    int play(const std::string& answers, std::string& transcript, const std::string& bot = "welcome") {
        std::istringstream in(answers);
        std::ostringstream out;
        auto host = std::make_shared<ConsoleHost>(in, out);
        Options options;
        options.answersFile = "(test)";
        options.botUuid = bot;
        const int status = host->run(options);
        transcript = out.str();
        return status;
    }

    static bool contains(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
};

const std::string kAnswers = "Ann\n1\n2\n1990-01-01\n2026-06-15\n12.5\n350\n1800\n4\n1\n1,2\nskip\nlinked\n";

}  // namespace

TEST_F(ConsoleHostTest, playsTheWelcomeBotAndTheSurveyOnAnAnswersFile) {
    std::string transcript;
    EXPECT_EQ(play(kAnswers, transcript), 0) << transcript;
    for (const char* part : {
             "[   0.80] bot is typing... (",
             "asks: a text (text), e.g. \"Your name\"",
             "bot: Nice to meet you, Ann. How do you feel today?",
             "    1. Great\n",
             "bot: Wonderful! Let me fetch your profile.",
             "[host] runs the task \"loadProfile\"",
             "[host] supplies the options of \"topic\"",
             "bot: Your level is gold. Which topic interests you?",
             "you: Food",
             "[host] context \"topic\" saved",
             "asks: a number (duration)",
             "you: Music, Sport",
             "bot: Thank you, Ann! The survey is over.\n",
             "(the conversation is over)",
         }) {
        EXPECT_TRUE(contains(transcript, part)) << part << "\n---\n" << transcript;
    }
    // The greeting is one of its two variants, typed for the time its length gives.
    EXPECT_TRUE(contains(transcript, "(0.85 s)\n[   1.65] bot: Hello! I am the Merrow sample bot.") ||
                contains(transcript, "(0.70 s)\n[   1.50] bot: Hi there! Welcome to Merrow."))
        << transcript;
}

TEST_F(ConsoleHostTest, playsTheTourBotToItsEnd) {
    std::string transcript;
    EXPECT_EQ(
        play("1\n2\nann@example.com\nA quiet day.\n1990-01-01\n2026-12-24\n4\n12.5\n350\n1800\n1,2\n2\n1,"
             "3\nskip\nlinked\n",
             transcript, "tour"),
        0)
        << transcript;
    for (const char* part : {
             "bot: Shall we begin?",
             "you: Summer",
             "asks: a text (email)",
             "[host] supplies the options of \"topics\"",
             "you: https://bots.example.com/tour/forest.png",
             "you: Music, Reading",
             "[host] runs the task \"findPhoto\"",
             "bot: https://bots.example.com/tour/photo.png",
             "bot: That was the whole tour. Thank you!",
             "(the conversation is over)",
         }) {
        EXPECT_TRUE(contains(transcript, part)) << part << "\n---\n" << transcript;
    }
}

TEST_F(ConsoleHostTest, asksAgainAfterAnAnswerItCannotUseAndStopsWhenTheAnswersRunOut) {
    std::string transcript;
    EXPECT_EQ(play("Ann\n7\n", transcript), 2);
    EXPECT_TRUE(contains(transcript, "Type one option number. Please answer again.")) << transcript;
    EXPECT_TRUE(contains(transcript, "(no more answers)")) << transcript;
}

TEST_F(ConsoleHostTest, anUnregisteredBotIsReported) {
    std::string transcript;
    EXPECT_EQ(play("", transcript, "nobody"), 1);
    EXPECT_TRUE(contains(transcript, "This bot uuid:\nnobody\nis not registered.")) << transcript;
}

TEST(ConsoleHostArguments, parsesItsOptionsAndRejectsOthers) {
    std::string error;
    auto options = console_host::parseArguments({"--answers", "a.txt", "--bot", "survey", "--logs"}, error);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->answersFile, "a.txt");
    EXPECT_EQ(options->botUuid, "survey");
    EXPECT_TRUE(options->logs);
    EXPECT_TRUE(console_host::parseArguments({"--help"}, error)->help);
    EXPECT_FALSE(console_host::parseArguments({"--answers"}, error));
    EXPECT_EQ(error, "The option --answers needs a value.");
    EXPECT_FALSE(console_host::parseArguments({"--fast"}, error));
    EXPECT_EQ(error, "Unknown option: --fast. See --help.");
    EXPECT_NE(console_host::usage().find("--answers FILE"), std::string::npos);
}
