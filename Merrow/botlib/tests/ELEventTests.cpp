/*
 * Checks how an OVELEvent is built, turned into JSON, read back and named by its keys. Events are
 * built from a bot's context plus the installation identifier that the environment's provider
 * gives, which the fixture fixes at "I9" so that texts and keys can be compared literally. Encoded
 * events are compared as written JSON; decoding starts from parsed text, so a round trip passes
 * through the writer and the parser too.
 */
#include <gtest/gtest.h>

#include "Merrow/botlib/OVELEvent.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace botlib_test {
namespace {

class ELEventTest : public pf::test::VirtualClockTest {
protected:
    void SetUp() override {
        pf::Environment::setInstallationIdProvider([] { return std::optional<std::string>("I9"); });
    }

    static std::string text(const pf::Value& json) { return pf::writeJson(json).value(); }
};

TEST_F(ELEventTest, aNewEventEncodesItsContextAndAlwaysIsFinished) {
    OVELEvent withoutNode("u1", 7, 2, "c1", "A", "m1", std::nullopt);
    OVELEvent withNode("u1", 7, 2, "c1", "A", "m1", "n1");

    // Members without a value are left out rather than written as null, while isFinished is
    // written even when false, because decode refuses an event without it.
    EXPECT_EQ(text(withoutNode.encode()),
              R"({"abTesting":"A","botBuild":7,"botMajorVersion":2,"botUuid":"u1","conversationId":"c1",)"
              R"("installationId":"I9","isFinished":false,"toMessageId":"m1"})");
    EXPECT_EQ(text(withNode.encode()),
              R"({"abTesting":"A","botBuild":7,"botMajorVersion":2,"botUuid":"u1","conversationId":"c1",)"
              R"("installationId":"I9","isFinished":false,"toMessageId":"m1","toNodeId":"n1"})");
}

TEST_F(ELEventTest, theKeysJoinTheContextAndTheUniqueIdAddsTheMessage) {
    OVELEvent event("u1", 7, 2, "c1", "A", "m1", std::nullopt);

    EXPECT_EQ(event.firstKey(), "first-u1-7-2-c1-A-I9");
    EXPECT_EQ(event.lastKey(), "previous-u1-7-2-c1-A-I9");
    EXPECT_EQ(event.uniqueId(), "u1-7-2-c1-A-m1-I9");
    // A default event lacks the context the key is joined from, so it has no key at all.
    EXPECT_EQ(OVELEvent().firstKey(), std::nullopt);
}

TEST_F(ELEventTest, withoutAnInstallationIdentifierTheEventSaysQuestionMarks) {
    // Replaced before the event is built, because the constructor fills in installationId.
    pf::Environment::setInstallationIdProvider([] { return std::optional<std::string>(); });

    OVELEvent event("u1", 7, 2, "c1", "A", "m1", std::nullopt);

    EXPECT_EQ(event.installationId, "??");
    EXPECT_EQ(event.lastKey(), "previous-u1-7-2-c1-A-??");
}

TEST_F(ELEventTest, datesAreMillisecondsAndEveryFieldRoundTrips) {
    OVELEvent event("u1", 7, 2, "c1", "B", "m2", "n2");
    event.isFinished = true;
    event.fromMessageId = "m1";
    event.toMessageContent = "Hello";
    event.toMessageLocalizedStringId = "ls";
    event.answerType = "text";
    event.eventDate = pf::Date(1.5);
    event.durationElapsedSinceBeginning = 3.25;
    event.durationElpasedSinceLastMessage = 0.5;

    const pf::Value json = event.encode();
    // 1.5 s since 1970 is written as 1500 ms.
    EXPECT_EQ(text(*json.find("eventDate")), "1500");

    event.eventDate = pf::Date(1609459200.1234);
    auto reread = OVELEvent::decode(pf::parseJson(text(event.encode())).value());
    ASSERT_TRUE(reread.ok());
    // The tolerance is far below the 0.4 ms fraction of this date, so rounding to whole
    // milliseconds would fail here.
    EXPECT_NEAR(reread->eventDate->timeIntervalSince1970(), 1609459200.1234, 1e-6);
    // Scaling to milliseconds and back may change the last bits of the double, so the exact date
    // is put back before the events are compared whole.
    reread->eventDate = event.eventDate;
    EXPECT_EQ(reread.value(), event);
}

TEST_F(ELEventTest, readingNeedsABooleanIsFinishedAndMembersOfTheirKind) {
    struct Case {
        std::string json;
        bool readable;
    } cases[] = {
        {R"({"isFinished": false})", true},
        {R"({"isFinished": true, "botUuid": null, "other": [1]})", true},
        {R"({"botUuid": "u1"})", false},
        {R"({"isFinished": 1})", false},
        {R"({"isFinished": false, "botBuild": "7"})", false},
        {R"({"isFinished": false, "botBuild": 7.5})", false},
        {R"({"isFinished": false, "eventDate": "yesterday"})", false},
        {R"({"isFinished": false, "toMessageId": 12})", false},
        {R"([])", false},
    };
    // Null counts as absent and unknown members are ignored, but 1 is no boolean and 7.5 no build
    // number.
    for (const auto& c : cases) {
        auto event = OVELEvent::decode(pf::parseJson(c.json).value());
        EXPECT_EQ(event.ok(), c.readable) << c.json;
    }
    auto bare = OVELEvent::decode(pf::parseJson(R"({"isFinished": true})").value());
    ASSERT_TRUE(bare.ok());
    OVELEvent expected;
    expected.isFinished = true;
    EXPECT_EQ(bare.value(), expected);
}

}  // namespace
}  // namespace botlib_test
