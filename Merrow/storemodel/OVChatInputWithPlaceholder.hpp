// The ability of an input record to show a placeholder text in the conversation's language.
//
// localizePlaceholderId() draws one variant of the bot's A/B text `placeholderId` and keeps
// its text in `placeholder` and the drawn variant's id in `placeholderId`; when the A/B text
// or a usable translation is missing the record is left unchanged. Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class OVWMBot;

class OVChatInputWithPlaceholder {
public:
    virtual ~OVChatInputWithPlaceholder() = default;

    virtual std::optional<std::string> placeholder() const = 0;
    virtual void setPlaceholder(std::optional<std::string> placeholder) = 0;
    virtual std::optional<std::string> placeholderId() const = 0;
    virtual void setPlaceholderId(std::optional<std::string> placeholderId) = 0;

    void localizePlaceholderId(const std::optional<std::string>& placeholderId, std::string_view languageCode,
                               std::string_view defaultLanguageCode, const OVWMBot& bot);
};
