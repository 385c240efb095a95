/*
 * Reads and writes the set as an object of an optional "id" and a required "localizedStringIds"
 * list, and picks the text to show. The pick goes from the ids to the bot's variants, then to one
 * random variant, then to that variant's text for the language, and gives nothing as soon as a
 * step finds nothing.
 */
#include "Merrow/botmodel/OVWMABTestingString.hpp"

#include "Merrow/botmodel/BotDecoding.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/runtime/RandomSource.hpp"

using namespace ov::decoding;

OVWMABTestingString OVWMABTestingString::decode(const pf::Value& object) {
    requireObject(object, "A/B testing string");
    OVWMABTestingString set;
    set.id = optionalString(object, "id");
    set.localizedStringIds = requiredStringList(object, "localizedStringIds");
    return set;
}

pf::Value OVWMABTestingString::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "id", id);
    object["localizedStringIds"] = stringArray(localizedStringIds);
    return object;
}

std::optional<OVWMABTestingString::ResolvedText> OVWMABTestingString::text(
    std::string_view languageCode, std::string_view defaultLanguageCode, const OVWMBot& bot) const {
    // Candidates are distinct variants of the bot, so a variant named twice is not favoured.
    const std::vector<const OVWMLocalizedString*> candidates = bot.getLocalizedStrings(localizedStringIds);
    const auto drawn = pf::RandomSource::current()->randomElement(candidates);
    // No draw means that the candidate list was empty.
    if (!drawn) {
        return std::nullopt;
    }
    auto resolved = (*drawn)->text(languageCode, defaultLanguageCode, bot);
    if (!resolved) {
        return std::nullopt;
    }
    return ResolvedText{*(*drawn)->id, std::move(*resolved)};
}
