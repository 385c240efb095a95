// One translation of a variant: its wording in one language or locale ("fr", "fr_FR",
// "zh-Hans_CN"). Decoded with its bot, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Value.hpp"

class OVWMStringTranslation {
public:
    std::optional<std::string> id;
    std::optional<std::string> languageCode;
    std::optional<std::string> text;

    static OVWMStringTranslation decode(const pf::Value& object);
    pf::Value encode() const;
};

namespace ov {

// Chooses the text of `translations` (examined in list order) for the language `requested`,
// falling back to `defaultLanguageCode`. The requested slot takes the text of every
// translation whose code equals `requested` or begins with its base language (the code cut
// before the first "_", then before the first "-"); the default slot that of every
// translation whose code equals `defaultLanguageCode`; in each slot the last match wins, even
// when it has no text. An empty `requested` gives the default slot. A translation without a
// language code matches no language.
std::optional<std::string> text(const std::vector<const OVWMStringTranslation*>& translations,
                                std::string_view requested, std::string_view defaultLanguageCode);

// The base language of a language code: "fr_CA" → "fr", "zh-Hans_CN" → "zh", "_US" → "".
std::string_view baseLanguage(std::string_view languageCode);

}  // namespace ov
