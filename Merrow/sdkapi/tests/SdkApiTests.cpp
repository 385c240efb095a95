/*
 * Checks that the screen factory gives a screen only while a function is registered, and that the
 * host's two response types reveal the case they were built with. The factory test goes from
 * unregistered to registered to reset, in that order, on one service context; the response test
 * needs no such state.
 */
#include <gtest/gtest.h>

#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "Merrow/sdkapi/OVWorkflowManagerAsyncTaskResponse.hpp"
#include "Merrow/sdkapi/OVWorkflowManagerDataSourceResponse.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

// The factory's header only declares this class, so the test can define a small one of its own;
// the id shows which conversation reached the function.
class OVChatMessageViewController {
public:
    std::string id;
};

namespace {

class SdkApiTest : public pf::test::VirtualClockTest {};

}  // namespace

TEST_F(SdkApiTest, screenFactoryMakesNothingUntilRegisteredAndForgetsOnReset) {
    EXPECT_FALSE(OVConversationScreenFactory::isRegistered());
    EXPECT_EQ(OVConversationScreenFactory::make("c1", {}), nullptr);
    OVConversationScreenFactory::setFunction(
        [](const std::string& id, const std::weak_ptr<OVChatMessageViewControllerDelegate>&) {
            auto screen = std::make_shared<OVChatMessageViewController>();
            screen->id = id;
            return screen;
        });
    auto screen = OVConversationScreenFactory::make("c1", {});
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->id, "c1");
    // The factory looks up its holder on each call, so after the reset it finds one without a
    // function.
    pf::ServiceContext::current().reset();
    EXPECT_FALSE(OVConversationScreenFactory::isRegistered());
}

TEST_F(SdkApiTest, responsesExposeTheirCase) {
    auto options = OVWorkflowManagerDataSourceResponse::customInputOptions(
        {OVInputOption("A", std::nullopt, std::nullopt, OVInputOptionItemValueType::string("a"))});
    ASSERT_NE(options.options(), nullptr);
    EXPECT_EQ(options.options()->size(), 1u);
    EXPECT_EQ(options.error(), nullptr);
    EXPECT_TRUE(OVWorkflowManagerDataSourceResponse::default_().isDefault());
    auto failed = OVWorkflowManagerDataSourceResponse::customInputOptionsError({"d", 1, "no"});
    ASSERT_NE(failed.error(), nullptr);
    EXPECT_EQ(failed.error()->localizedDescription, "no");

    auto plain = OVWorkflowManagerAsyncTaskResponse::default_();
    EXPECT_TRUE(plain.contextUpdate().empty());
    EXPECT_EQ(plain.content(), nullptr);
    // Null content still makes a custom answer, and its context entries are kept.
    auto custom = OVWorkflowManagerAsyncTaskResponse::custom(nullptr, std::vector{OVContextObject("k", 1)});
    ASSERT_EQ(custom.contextUpdate().size(), 1u);
    EXPECT_EQ(custom.contextUpdate()[0].key(), "k");
    auto error = OVWorkflowManagerAsyncTaskResponse::error({"d", 2, "boom"});
    ASSERT_NE(error.failure(), nullptr);
    // An error carries no context entries, so the accessor gives an empty list.
    EXPECT_TRUE(error.contextUpdate().empty());
}
