// Feeds arbitrary bytes to the bot document decoder. A document that does not decode must be
// refused with a short error text in valid UTF-8 (it quotes the document only as an excerpt).
// A document that decodes must survive an encode/decode round trip unchanged, and every
// read-only operation on it must finish: the look-ups, the next-node walk from every node
// (cycles included), the text resolution of every A/B text set and the registration's checks
// (the loop search included).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/Json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = OVWMBot::decode(text);
    if (!decoded) {
        const std::string& error = decoded.error().localizedDescription;
        if (error.size() > 1024 || !pf::isValidUtf8(error)) {
            std::abort();
        }
        return 0;
    }
    const OVWMBot& bot = *decoded.value();

    const pf::Value encoded = bot.encode();
    auto again = OVWMBot::decodeValue(encoded);
    if (!again || !(again.value()->encode() == encoded)) {
        std::abort();
    }

    (void)bot.getFirstNodeId();
    (void)bot.botDescription();
    (void)bot.firstDanglingReference();
    (void)bot.unsupportedValues();
    const pf::Object context;
    for (const OVWMNode& node : bot.nodes) {
        node.calculateNextMessageNode(bot, context, [](const OVWMNode*) {});
        (void)bot.getMessage(node.messageId);
        (void)bot.getInput(node.inputId);
    }
    for (const OVWMABTestingString& set : bot.abTestingStrings) {
        (void)set.text("fr_CA", bot.defaultLanguageCode.value_or(""), bot);
    }
    return 0;
}
