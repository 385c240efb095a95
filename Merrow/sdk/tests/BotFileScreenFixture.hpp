// The conversation screen over the running engine for a bot file that a test writes: the file
// is registered as one the application ships, the SDK's real inputs are installed, and a
// conversation of the bot opens in the window.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"

namespace sdk_test {

using namespace chatscreen_test;

class BotFileScreenTest : public EngineChatScreenTest {
protected:
    BotFileScreenTest() { ov::installScreens(); }

    // Writes `text` as "<uuid>.json" into the host's bundle and registers it.
    void registerBotFile(const std::string& uuid, const std::string& text) {
        const auto folder = pf::Sandbox::current()->documents() / "host-bots";
        std::filesystem::create_directories(folder);
        std::ofstream(folder / (uuid + ".json")) << text;
        pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "com.example.host", folder));
        EXPECT_TRUE(
            OVManager::shared()->registerBot(uuid, OVBotFetchingStrategy::offline(uuid + ".json")).ok());
    }

    // The conversation screen of a new conversation `conversationId` of the bot `uuid`, shown;
    // the entry point must not fail.
    std::shared_ptr<OVChatMessageViewController> open(const std::string& uuid,
                                                      const std::string& conversationId) {
        std::shared_ptr<OVChatMessageViewController> screen;
        OVManager::shared()->controller(
            OVChatConversation(uuid, conversationId), nullptr, host,
            [&](std::shared_ptr<OVChatMessageViewController> made, std::optional<pf::Error> error) {
                EXPECT_FALSE(error) << error->localizedDescription;
                screen = std::move(made);
            });
        if (screen) {
            show(screen);
        }
        return screen;
    }
};

}  // namespace sdk_test
