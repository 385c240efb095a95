// Fixture of the input-description tests: the store in memory, a recording input factory,
// and the small bot "input_bot.json" whose texts exist in English and French (default
// English); bot inputs are written in the tests.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/inputcontract/tests/RecordingInputFactory.hpp"
#include "Merrow/storemodel/OVChatInputAttachment.hpp"
#include "Merrow/storemodel/tests/StoreModelFixture.hpp"

namespace ov::test {

inline std::shared_ptr<const OVWMBot> inputBot() {
    std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "fixtures/input_bot.json";
    if (const char* source = std::getenv("MERROW_SOURCE_DIR")) {
        path = std::filesystem::path(source) / "Merrow/storemodel/tests/fixtures/input_bot.json";
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    auto decoded = OVWMBot::decode(text.str());
    if (!decoded) {
        ADD_FAILURE() << "input_bot.json: " << decoded.error().localizedDescription;
        return std::make_shared<const OVWMBot>();
    }
    return decoded.value();
}

inline OVWMInputOption botOption(std::optional<std::string> titleId, std::optional<std::string> value,
                                 std::optional<std::string> subtitleId = std::nullopt,
                                 std::optional<std::string> imageUrl = std::nullopt) {
    OVWMInputOption option;
    option.titleId = std::move(titleId);
    option.associatedValue = std::move(value);
    option.subtitleId = std::move(subtitleId);
    option.imageUrl = std::move(imageUrl);
    return option;
}

class InputTest : public StoreModelTest {
protected:
    InputTest() { useMemoryStore(); }

    std::shared_ptr<const OVWMBot> bot = inputBot();
    std::shared_ptr<RecordingInputFactory> factory = RecordingInputFactory::install();

    static OVWMInput input(std::string type, std::optional<std::string> params = std::nullopt) {
        OVWMInput in;
        in.id = "i-1";
        in.type = std::move(type);
        in.params = std::move(params);
        return in;
    }

    // The record the attachment links to a new message, configured for `language`.
    template <class Kind>
    std::shared_ptr<Kind> attach(const OVWMInput& in, std::string_view language = "en") {
        OVChatMessage message;
        auto record = addChatInputToChatMessage(in, language, "en", message, *bot);
        auto typed = std::dynamic_pointer_cast<Kind>(record);
        EXPECT_NE(typed, nullptr) << "the record is not of the expected kind";
        return typed;
    }
};

}  // namespace ov::test
