/*
 * Checks that an answer option gets a random id of its own and keeps its value with its type, and
 * that a localized error carries its message, domain and code. The option tests run in a fixture
 * with a virtual clock, while the error test needs none.
 */
#include <gtest/gtest.h>

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVInputOption.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/testkit/SeededRandomSource.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

class InputOptionTest : public pf::test::VirtualClockTest {};

TEST_F(InputOptionTest, objectIdIsFifteenLettersOrDigits) {
    // A fixed seed makes the draws repeatable, so the inequality below cannot fail by a rare
    // chance collision.
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(7));
    const std::string first = ov::MerrowObjectID();
    ASSERT_EQ(first.size(), 15u);
    for (char c : first) {
        EXPECT_TRUE((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << c;
    }
    EXPECT_NE(ov::MerrowObjectID(), first);
}

TEST_F(InputOptionTest, eachOptionDrawsItsOwnId) {
    const auto value = OVInputOptionItemValueType::string("paris");
    // Both options have equal contents, so only the drawn id can tell them apart.
    OVInputOption a("Paris", std::nullopt, std::nullopt, value);
    OVInputOption b("Paris", std::nullopt, std::nullopt, value);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.id.size(), 15u);
    EXPECT_EQ(a.itemValue, pf::Value("paris"));
}

TEST_F(InputOptionTest, booleanOptionHoldsABoolean) {
    OVInputOption yes("Yes", "Agree", "https://img.example.com/yes.png",
                      OVInputOptionItemValueType::boolean(true));
    // The kind is checked as well as the value: a boolean must not arrive as the text "true".
    EXPECT_TRUE(yes.itemValue.isBool());
    EXPECT_EQ(yes.itemValue, pf::Value(true));
    EXPECT_EQ(yes.itemSubtitle, "Agree");
    EXPECT_EQ(yes.imageUrl, "https://img.example.com/yes.png");
}

TEST(LocalizedError, carriesTheMessageInTheFrameworksDomain) {
    const pf::Error error = ov::localizedError("The bot is not available.");
    EXPECT_EQ(error.domain, ov::kMerrowBundleIdentifier);
    EXPECT_EQ(error.code, 0);
    EXPECT_EQ(error.localizedDescription, "The bot is not available.");
    // The code is 0 unless the caller gives one.
    EXPECT_EQ(ov::localizedError("x", 3).code, 3);
}
