// A question answered in a screen of the host that opens by itself, after a delay the bot file
// gives: a delay below zero or beyond what the main loop can wait asks for the host's screen
// at once, with one warning that says so, and the conversation goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/sdk/tests/BotFileScreenFixture.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace sdk_test;

namespace {

// One question answered in the host's screen "Scan", opened `displayAfter` seconds after it is
// asked.
std::string scanBot(const std::string& uuid, const std::string& displayAfter) {
    return R"({
  "id": ")" +
           uuid + R"(-1", "uuid": ")" + uuid +
           R"(", "name": "Scan", "build": 1, "majorVersion": 1, "apiVersion": 3,
  "isAbActivated": false, "defaultLanguageCode": "en",
  "nodes": [{"id": "ask", "sequence": 1, "messageId": "m-ask", "inputId": "i-scan", "endType": "default"}],
  "messages": [{"id": "m-ask", "textId": "ab-ask", "type": "text"}],
  "abTestingStrings": [{"id": "ab-ask", "localizedStringIds": ["ls-ask"]}],
  "rules": [],
  "inputs": [{"type": "customController", "contextKey": "scan", "id": "i-scan",
              "params": "{\"controllerId\": \"Scan\", \"autoDisplay\": true, \"displayAfter\": )" +
           displayAfter + R"(}"}],
  "localizedStrings": [{"id": "ls-ask", "stringTranslationIds": ["t-ask"]}],
  "stringTranslations": [{"id": "t-ask", "languageCode": "en", "text": "Scan your card."}]
})";
}

class AutoOpenDelayTest : public BotFileScreenTest {
protected:
    AutoOpenDelayTest() { ov::setLogsEnabled(true); }
};

TEST_F(AutoOpenDelayTest, aDelayThatCannotBeWaitedOpensTheHostsScreenAtOnceAndSaysSo) {
    struct Case {
        std::string displayAfter;
        std::string said;
    };
    const std::vector<Case> cases{
        {"-1e300", "a delay of -1e+300 seconds cannot be waited"},
        {"-2", "a delay of -2.0 seconds cannot be waited"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.displayAfter);
        const std::string uuid = "scan" + std::to_string(++n);
        registerBotFile(uuid, scanBot(uuid, c.displayAfter));
        host->customNames.clear();
        pf::test::LogCapture logs;
        auto screen = open(uuid, uuid + "-conversation");
        ASSERT_NE(screen, nullptr);
        ASSERT_TRUE(playUntil([&] { return !host->customNames.empty(); }))
            << "the host's screen is asked for";
        EXPECT_EQ(host->customNames, std::vector<std::string>{"Scan"});
        std::vector<std::string> warned;
        for (const auto& message : logs.messages()) {
            if (message.find("cannot be waited") != std::string::npos) {
                warned.push_back(message);
            }
        }
        ASSERT_EQ(warned.size(), 1u) << ::testing::PrintToString(logs.messages());
        EXPECT_NE(warned[0].find(c.said), std::string::npos) << warned[0];
    }
}

}  // namespace
