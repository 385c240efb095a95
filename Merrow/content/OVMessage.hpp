// The contract of a message as the bubble list displays it: the stored message's id, its
// sending time, its content, its sender, its privacy note and its strong foreground effect,
// and the cell that shows it.
//
// Displayed messages are handled by reference (std::shared_ptr). Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "Merrow/content/OVChatUser.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "platform/values/Date.hpp"

class OVMessage {
public:
    virtual ~OVMessage() = default;

    virtual const std::string& messageId() const = 0;
    virtual void setMessageId(std::string messageId) = 0;
    virtual pf::Date createdAt() const = 0;
    virtual void setCreatedAt(pf::Date createdAt) = 0;
    virtual const OVMessageContent& content() const = 0;
    virtual void setContent(OVMessageContent content) = 0;
    virtual std::shared_ptr<OVChatUser> sender() const = 0;
    virtual void setSender(std::shared_ptr<OVChatUser> sender) = 0;
    // The privacy note the bubble offers behind a badge; none when the message has none.
    virtual std::optional<std::string> gprd() const = 0;
    virtual void setGprd(std::optional<std::string> gprd) = 0;
    // The stored message's foreground effect is "strong".
    virtual bool isStrong() const = 0;
    virtual void setIsStrong(bool isStrong) = 0;
    // The reuse identifier (and nib name) of the cell that shows the message.
    virtual const std::string& cellIdentifier() const = 0;

    // True when both senders have the same id: two absent ids are equal, an absent id never
    // equals a present one.
    bool isSameSender(const OVMessage& than) const;
};
