/*
 * Looks up a privacy notice and writes its text into the record.
 */
#include "Merrow/storemodel/OVChatInputWithGDPR.hpp"

#include "Merrow/botmodel/OVWMBot.hpp"

void OVChatInputWithGDPR::localizeChatInputGDPR(const std::optional<std::string>& gdprId,
                                                std::string_view languageCode,
                                                std::string_view defaultLanguageCode, const OVWMBot& bot) {
    const OVWMLocalizedString* notice = bot.getLocalizedString(gdprId);
    // Writing none, rather than returning early, clears a notice left by an earlier call.
    setGdpr(notice != nullptr ? notice->text(languageCode, defaultLanguageCode, bot) : std::nullopt);
}
