// A variant: one wording of a text, as the list of its translations.
//
// `text(...)` resolves it for a language through the bot's translations, in the order of the
// bot's "stringTranslations" array. Decoded with its bot, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Value.hpp"

class OVWMBot;

class OVWMLocalizedString {
public:
    std::optional<std::string> id;
    std::vector<std::string> stringTranslationIds;

    static OVWMLocalizedString decode(const pf::Value& object);
    pf::Value encode() const;

    // This variant's text for `languageCode`, else for `defaultLanguageCode`; none when no
    // translation fits (see ov::text).
    std::optional<std::string> text(std::string_view languageCode, std::string_view defaultLanguageCode,
                                    const OVWMBot& bot) const;
};
