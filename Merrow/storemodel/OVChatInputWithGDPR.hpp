// The ability of an input record to carry a privacy notice in the conversation's language.
//
// localizeChatInputGDPR() sets `gdpr` to the text of the bot's localized string `gdprId`,
// and to none when there is no such string or no usable translation. Main thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

class OVWMBot;

class OVChatInputWithGDPR {
public:
    virtual ~OVChatInputWithGDPR() = default;

    virtual std::optional<std::string> gdpr() const = 0;
    virtual void setGdpr(std::optional<std::string> gdpr) = 0;

    void localizeChatInputGDPR(const std::optional<std::string>& gdprId, std::string_view languageCode,
                               std::string_view defaultLanguageCode, const OVWMBot& bot);
};
