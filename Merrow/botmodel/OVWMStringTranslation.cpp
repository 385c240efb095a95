/*
 * Decodes and encodes single translations and chooses the text for a language. The choice is one
 * pass over the list that fills a requested slot and a default slot, followed by a fallback from
 * the first to the second.
 */
#include "Merrow/botmodel/OVWMStringTranslation.hpp"

#include "Merrow/botmodel/BotDecoding.hpp"

using namespace ov::decoding;

OVWMStringTranslation OVWMStringTranslation::decode(const pf::Value& object) {
    requireObject(object, "translation");
    OVWMStringTranslation translation;
    translation.id = optionalString(object, "id");
    translation.languageCode = optionalString(object, "languageCode");
    translation.text = optionalString(object, "text");
    return translation;
}

pf::Value OVWMStringTranslation::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "id", id);
    put(object, "languageCode", languageCode);
    put(object, "text", text);
    return object;
}

namespace ov {

std::string_view baseLanguage(std::string_view languageCode) {
    // "zh-Hans_CN" is cut to "zh-Hans" here and to "zh" by the next line. A code without a
    // separator stays whole.
    std::string_view base = languageCode.substr(0, languageCode.find('_'));
    return base.substr(0, base.find('-'));
}

std::optional<std::string> text(const std::vector<const OVWMStringTranslation*>& translations,
                                std::string_view requested, std::string_view defaultLanguageCode) {
    const std::string_view base = baseLanguage(requested);
    // Each slot remembers the last matching translation; a match without a text empties it.
    const std::optional<std::string>* defaultSlot = nullptr;
    const std::optional<std::string>* requestedSlot = nullptr;
    for (const OVWMStringTranslation* translation : translations) {
        if (!translation->languageCode) {
            continue;
        }
        const std::string& code = *translation->languageCode;
        // The two tests are independent: one translation may fill both slots.
        if (code == defaultLanguageCode) {
            defaultSlot = &translation->text;
        }
        // For "fr_CA" the base is "fr", so a later "fr_FR" replaces an earlier "fr_CA".
        if (code == requested || code.starts_with(base)) {
            requestedSlot = &translation->text;
        }
    }
    const auto slotText = [](const std::optional<std::string>* slot) {
        return slot != nullptr ? *slot : std::nullopt;
    };
    // An empty request has an empty base, which every code starts with, so the requested slot
    // would hold the last translation with a code. Returning here ignores it.
    if (requested.empty()) {
        return slotText(defaultSlot);
    }
    if (auto chosen = slotText(requestedSlot)) {
        return chosen;
    }
    return slotText(defaultSlot);
}

}  // namespace ov
