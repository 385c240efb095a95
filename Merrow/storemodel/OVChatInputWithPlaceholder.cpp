/*
 * Resolves an A/B text and stores the outcome as the record's placeholder.
 */
#include "Merrow/storemodel/OVChatInputWithPlaceholder.hpp"

#include "Merrow/botmodel/OVWMBot.hpp"

void OVChatInputWithPlaceholder::localizePlaceholderId(const std::optional<std::string>& placeholderId,
                                                       std::string_view languageCode,
                                                       std::string_view defaultLanguageCode,
                                                       const OVWMBot& bot) {
    const OVWMABTestingString* abText = bot.getABTestingString(placeholderId);
    if (abText == nullptr) {
        return;
    }
    auto resolved = abText->text(languageCode, defaultLanguageCode, bot);
    if (!resolved) {
        return;
    }
    // Text and id come from the same draw and are set together. The id kept is that of the
    // localized string drawn, not the A/B text id passed in.
    setPlaceholder(resolved->text);
    setPlaceholderId(resolved->localizedStringId);
}
