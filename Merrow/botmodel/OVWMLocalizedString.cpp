/*
 * Decodes a wording, encodes it, and resolves it to text. Resolving has two steps: the bot turns
 * the translation ids into translations, then ov::text picks one of them by language.
 */
#include "Merrow/botmodel/OVWMLocalizedString.hpp"

#include "Merrow/botmodel/BotDecoding.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"

using namespace ov::decoding;

OVWMLocalizedString OVWMLocalizedString::decode(const pf::Value& object) {
    requireObject(object, "localized string");
    OVWMLocalizedString variant;
    variant.id = optionalString(object, "id");
    // An absent list fails the decode, while an empty list is accepted and leaves the variant
    // without translations.
    variant.stringTranslationIds = requiredStringList(object, "stringTranslationIds");
    return variant;
}

pf::Value OVWMLocalizedString::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "id", id);
    object["stringTranslationIds"] = stringArray(stringTranslationIds);
    return object;
}

std::optional<std::string> OVWMLocalizedString::text(std::string_view languageCode,
                                                     std::string_view defaultLanguageCode,
                                                     const OVWMBot& bot) const {
    return ov::text(bot.getStringTranslations(stringTranslationIds), languageCode, defaultLanguageCode);
}
