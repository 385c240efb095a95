// An A/B text set: the variants of one text, among which one is drawn each time it is shown.
//
// `text(...)` draws one of the variants that the set names (each distinct variant with the
// same chance, from the process random source) and resolves it for a language; nothing ties
// one draw to another. Decoded with its bot, then only read.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/Value.hpp"

class OVWMBot;

class OVWMABTestingString {
public:
    struct ResolvedText {
        std::string localizedStringId;  // id of the drawn variant
        std::string text;

        friend bool operator==(const ResolvedText&, const ResolvedText&) = default;
    };

    std::optional<std::string> id;
    std::vector<std::string> localizedStringIds;

    static OVWMABTestingString decode(const pf::Value& object);
    pf::Value encode() const;

    // Draws a variant and resolves it; none when the set names no variant of the bot or the
    // drawn variant has no text for either language (no other variant is tried then).
    std::optional<ResolvedText> text(std::string_view languageCode, std::string_view defaultLanguageCode,
                                     const OVWMBot& bot) const;
};
