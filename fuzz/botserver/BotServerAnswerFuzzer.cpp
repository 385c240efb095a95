// Feeds arbitrary bytes to the readers of the bot server's answers: the latest-bots list and
// the "/bot" answer, whose address is then parsed as the download would parse it. A list must
// hold only objects, sorted by name; a refusal must carry a message in valid UTF-8 that shows
// something, no longer than the sentence that names what came (the short excerpt of the answer it
// quotes, or that the body shows nothing) and what a bot server answers instead.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/values/Text.hpp"
#include "platform/values/Url.hpp"

namespace {

// An excerpt shows at most 40 characters of at most 6 bytes each (an escape such as \u001B), in
// a sentence of about 250 bytes of its own ("Invalid JSON. The bot server answered its list of
// bots (/allLatestBots) with the body "…": a bot server answers it with …").
constexpr std::size_t kMaxErrorText = 560;

bool isSoundErrorText(const std::string& text) {
    return text.size() <= kMaxErrorText && pf::isValidUtf8(text) &&
           !pf::text::trimmingWhitespaceAndNewlines(text).empty();
}

std::string nameOf(const pf::Object& entry) {
    auto it = entry.find("name");
    return it != entry.end() ? it->second.asString().value_or("") : std::string();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);

    auto bots = OVAPIManager::decodeLatestBotsAnswer(body);
    if (bots.ok()) {
        const auto& entries = bots.value();
        for (std::size_t i = 1; i < entries.size(); ++i) {
            if (nameOf(entries[i]) < nameOf(entries[i - 1])) {
                std::abort();
            }
        }
    } else if (!isSoundErrorText(bots.error().localizedDescription)) {
        std::abort();
    }

    auto url = OVAPIManager::decodeBotAnswer(body);
    if (url.ok()) {
        if (url.value()) {
            if (auto parsed = pf::Url::parse(*url.value())) {
                (void)parsed->isHttpOrHttps();
                (void)parsed->host();
            }
        }
    } else if (!isSoundErrorText(url.error().localizedDescription)) {
        std::abort();
    }
    return 0;
}
