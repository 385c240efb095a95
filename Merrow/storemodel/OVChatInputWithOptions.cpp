/*
 * Builds option records from a bot's options and picks out those still in use. Texts are resolved
 * once, while the records are made, so an option keeps the wording drawn at that moment. The
 * records gather in a local vector and reach the input's list in one append.
 */
#include "Merrow/storemodel/OVChatInputWithOptions.hpp"

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"

namespace {

std::optional<std::string> drawText(const std::optional<std::string>& abTextId, std::string_view languageCode,
                                    std::string_view defaultLanguageCode, const OVWMBot& bot) {
    if (!abTextId) {
        return std::nullopt;
    }
    // Each step that finds nothing ends in none, so an option can lack a title and still be kept.
    const OVWMABTestingString* abText = bot.getABTestingString(abTextId);
    if (abText == nullptr) {
        return std::nullopt;
    }
    auto resolved = abText->text(languageCode, defaultLanguageCode, bot);
    // Just the text is kept; an option has no field for the id of the drawn variant.
    return resolved ? std::optional<std::string>(resolved->text) : std::nullopt;
}

}  // namespace

void OVChatInputWithOptions::localizeChatInputOptions(const std::vector<OVWMInputOption>& botOptions,
                                                      std::string_view languageCode,
                                                      std::string_view defaultLanguageCode,
                                                      const OVWMBot& bot) {
    std::vector<std::shared_ptr<OVChatInputOption>> made;
    made.reserve(botOptions.size());
    auto store = ov::WorkflowManager();
    for (const OVWMInputOption& botOption : botOptions) {
        auto option = std::make_shared<OVChatInputOption>();
        // Replaces the id the record got by default with one checked for this class against the
        // store.
        option->setId(ov::idForClassName(*store, OVChatInputOption::declaredType()));
        if (botOption.associatedValue) {
            option->setAssociatedValue(*botOption.associatedValue);
        } else {
            ov::logWarning("An input option of the bot has no associatedValue; it is kept without a value");
        }
        option->setImageUrl(botOption.imageUrl);
        option->setTitle(drawText(botOption.titleId, languageCode, defaultLanguageCode, bot));
        option->setSubtitle(drawText(botOption.subtitleId, languageCode, defaultLanguageCode, bot));
        made.push_back(std::move(option));
    }
    options().append(made);
}

// Options marked deleted stay in the stored list, so positions in this result can differ from
// positions there.
std::vector<std::shared_ptr<OVChatInputOption>> OVChatInputWithOptions::liveOptions() const {
    std::vector<std::shared_ptr<OVChatInputOption>> live;
    for (const auto& option : options()) {
        if (!option->deleted()) {
            live.push_back(option);
        }
    }
    return live;
}
