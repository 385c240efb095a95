// The conversation screen with the SDK's real inputs (the factory that installScreens()
// registers) in the tests of the SDK: a stored conversation long enough to scroll, whose last
// bot question carries a privacy note, shown with an input the test makes in place of the one
// its stored description names.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/content/OVSimpleObject.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/storemodel/OVChatInputKeyboard.hpp"

namespace sdk_test {

using namespace chatscreen_test;

using Items = InputObjectFactory::Items;
using MakeInput = std::function<std::shared_ptr<OVInputType>(InputObjectFactory&)>;

// The conversation screen, showing the test's input for the last message.
class ScreenWithInput : public OVChatMessageViewController {
public:
    using OVChatMessageViewController::OVChatMessageViewController;
    std::shared_ptr<OVInputType> input;

    std::shared_ptr<OVInputType> getInputType(const OVChatMessage& message) override {
        if (input && conversation && conversation->messages().last() &&
            conversation->messages().last()->id() == message.id()) {
            return input;
        }
        return OVChatMessageViewController::getInputType(message);
    }
};

inline Items words(const std::vector<std::string>& titles) {
    Items items;
    for (const auto& title : titles) {
        items.push_back(std::make_shared<OVSimpleObject>(title, title));
    }
    return items;
}

class InputScreenTest : public ChatScreenTest {
protected:
    std::shared_ptr<OVChatConversation> conversation = storedConversation();
    std::shared_ptr<ScreenWithInput> screen;

    InputScreenTest() { ov::installScreens(); }

    // Shows a conversation of 16 messages, the last a two-line question with a privacy note,
    // with `make`'s input under it.
    void showWithInput(const MakeInput& make) {
        for (int i = 0; i < 15; ++i) {
            append(conversation, "Message number " + std::to_string(i) + " of the conversation so far",
                   i % 2 == 0);
        }
        auto keyboard = OVChatInputKeyboard::toChatInput(OVChatInputKeyboardType::text());
        keyboard->setGdpr("Your address stays on this device.");
        append(conversation,
               "What is your e-mail address? The badge beside this question tells how it is used.", true,
               "sent", keyboard);
        screen = std::make_shared<ScreenWithInput>(std::string(ov::kChatMessageSceneId), ov::MerrowBundle());
        screen->conversation = conversation;
        screen->input = make(InputObjectFactory::required());
        show(screen);
        settle(2);
    }
};

}  // namespace sdk_test
