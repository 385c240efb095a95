/*
 * Pins the texts and numbers of the bot vocabulary and the order in which server settings are
 * resolved. The enum tests walk tables of raw values by index and convert each entry both ways.
 * The settings tests go from nothing configured, through environment variables, to values set by
 * the host, and then check that a reset of the service context drops the host's values.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/ChatMessageStatusConstants.hpp"
#include "Merrow/botmodel/InputConstants.hpp"
#include "Merrow/botmodel/MessageConstants.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "Merrow/botmodel/Operator.hpp"
#include "Merrow/botmodel/ServerConstants.hpp"
#include "Merrow/botmodel/WorkflowConstants.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

using InputConstants::InputType;
using MessageConstants::MessageType;

namespace {

// E has to be named by the caller, while N follows from the table. The cast requires the
// enumerators to count up from 0 without gaps, in the order of the table.
template <class E, std::size_t N>
void expectRoundTrips(const std::array<std::string_view, N>& rawValues) {
    for (std::size_t i = 0; i < N; ++i) {
        const auto value = static_cast<E>(i);
        // Two entries with the same text would fail here, since that text can lead back to only
        // one of them.
        EXPECT_EQ(ov::fromRawValue<E>(ov::rawValue(value)), value) << rawValues[i];
        EXPECT_EQ(ov::rawValue(value), rawValues[i]);
    }
}

}  // namespace

TEST(WorkflowVocabulary, everyCaseRoundTripsThroughItsRawValue) {
    expectRoundTrips<Operator>(ov::kOperatorRawValues);
    expectRoundTrips<InputType>(ov::kInputTypeRawValues);
    expectRoundTrips<MessageType>(ov::kMessageTypeRawValues);
    expectRoundTrips<ChatMessageStatusConstants>(ov::kChatMessageStatusRawValues);
    // The total makes adding or removing a single case fail until the number is updated, which the
    // loops above would not notice, as they follow the table's size.
    EXPECT_EQ(ov::kOperatorRawValues.size() + ov::kInputTypeRawValues.size() +
                  ov::kMessageTypeRawValues.size() + ov::kChatMessageStatusRawValues.size(),
              37u);
}

TEST(WorkflowVocabulary, textToCaseIsExactAndCaseSensitive) {
    EXPECT_EQ(ov::fromRawValue<ChatMessageStatusConstants>("sent"), ChatMessageStatusConstants::sent);
    EXPECT_EQ(ov::fromRawValue<InputType>("customNumber"), InputType::customNumber);
    // The numeric value is pinned too, so inserting an input type before this one fails the test.
    EXPECT_EQ(static_cast<int>(InputType::customNumber), 6);
    EXPECT_EQ(ov::fromRawValue<Operator>("doesNotContainOneOf"), Operator::doesNotContainOneOf);
    // Matching neither folds case nor trims spaces, and empty text gives no case at all.
    for (const char* text : {"Sent", "SENT", " sent", "sent ", ""}) {
        EXPECT_FALSE(ov::fromRawValue<ChatMessageStatusConstants>(text)) << '"' << text << '"';
    }
    EXPECT_FALSE(ov::fromRawValue<InputType>("customnumber"));
    EXPECT_FALSE(ov::fromRawValue<InputType>(""));
    EXPECT_FALSE(ov::fromRawValue<MessageType>(""));
    EXPECT_FALSE(ov::fromRawValue<Operator>(""));
    EXPECT_FALSE(ov::fromRawValue<Operator>("Equal"));
}

TEST(WorkflowVocabulary, operatorMembershipTests) {
    for (std::size_t i = 0; i < ov::kOperatorRawValues.size(); ++i) {
        const auto op = static_cast<Operator>(i);
        // The array operators form the tail of the table, from index 10 on. A new operator placed
        // before them moves this boundary.
        const bool array = i >= 10;
        const bool existence = op == Operator::exists || op == Operator::doesNotExist;
        EXPECT_EQ(ov::isArrayOperator(op), array) << ov::rawValue(op);
        EXPECT_EQ(ov::isExistenceOperator(op), existence) << ov::rawValue(op);
    }
    // Two operators checked by name, independent of the index rule used in the loop.
    EXPECT_TRUE(ov::isArrayOperator(Operator::in));
    EXPECT_FALSE(ov::isArrayOperator(Operator::matchesRegex));
}

TEST(WorkflowVocabulary, constantsHaveTheirValues) {
    EXPECT_EQ(BotConstants::apiVersion, 3);
    EXPECT_EQ(BotConstants::abTestingOptionKey, "OPTION A/B");
    EXPECT_EQ(BotConstants::abTestingOptionKey.size(), 10u);
    EXPECT_EQ(InputConstants::maxValuesWithoutNumberKeyboard, 50);
    EXPECT_EQ(WorkflowConstants::messageTypingSpeed, 40.0);
    // Only the relation between the two limits is fixed here, so either may be tuned as long as
    // the minimum stays below the maximum.
    EXPECT_LT(WorkflowConstants::messageTypingMinDuration, WorkflowConstants::messageTypingMaxDuration);
    EXPECT_EQ(WorkflowConstants::durationBeforeFirstMessageTyping * 2,
              WorkflowConstants::durationBeforeMessageTyping);
}

// The environment belongs to the whole process, so variables inherited from the shell or left by
// another test would look like configuration. GoogleTest creates a new fixture object for each
// test, so both are removed before and after every one.
class BotServerSettingsTest : public pf::test::VirtualClockTest {
protected:
    BotServerSettingsTest() {
        unsetenv(OVBotServerSettings::kUrlEnvironmentVariable);
        unsetenv(OVBotServerSettings::kTokenEnvironmentVariable);
    }
    ~BotServerSettingsTest() override {
        unsetenv(OVBotServerSettings::kUrlEnvironmentVariable);
        unsetenv(OVBotServerSettings::kTokenEnvironmentVariable);
    }
};

// Without any configuration the accessors return empty strings, which callers can take as "not
// set".
TEST_F(BotServerSettingsTest, emptyUntilConfigured) {
    EXPECT_EQ(BotConstants::UpgradeServer::url(), "");
    EXPECT_EQ(BotConstants::UpgradeServer::token(), "");
    EXPECT_EQ(ServerConstants::userId(), "");
}

TEST_F(BotServerSettingsTest, environmentIsTheFallbackOfTheHostSetting) {
    // The last argument, 1, lets setenv replace a value that already exists.
    setenv(OVBotServerSettings::kUrlEnvironmentVariable, "https://env.example.com:9002", 1);
    setenv(OVBotServerSettings::kTokenEnvironmentVariable, "envToken", 1);
    EXPECT_EQ(BotConstants::UpgradeServer::url(), "https://env.example.com:9002");
    EXPECT_EQ(BotConstants::UpgradeServer::token(), "envToken");

    // The environment variables are still set at this point, so the values read below show that
    // the host's setting takes precedence.
    OVBotServerSettings::shared()->setUrl("https://host.example.com:9002");
    OVBotServerSettings::shared()->setToken("hostToken");
    OVBotServerSettings::shared()->setUserId("0123456789abcdef0123456789abcdef");
    EXPECT_EQ(BotConstants::UpgradeServer::url(), "https://host.example.com:9002");
    EXPECT_EQ(BotConstants::UpgradeServer::token(), "hostToken");
    EXPECT_EQ(ServerConstants::userId(), "0123456789abcdef0123456789abcdef");
}

TEST_F(BotServerSettingsTest, settingsDoNotOutliveTheServiceContext) {
    OVBotServerSettings::shared()->setUrl("https://host.example.com:9002");
    // The fixture has removed the environment variables, so once the reset drops the host's URL
    // there is no fallback and the result is empty.
    pf::ServiceContext::current().reset();
    EXPECT_EQ(BotConstants::UpgradeServer::url(), "");
}
