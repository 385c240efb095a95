// The displayed message the conversation screen makes for every stored message it shows;
// every field is given at construction and settable afterwards. Its cell is always
// "NKStandardBubbleCell".
//
// Held by the bubble list through std::shared_ptr; the sender is shared. Main thread.
#pragma once

#include "Merrow/content/OVMessage.hpp"
#include "platform/runtime/NSObject.hpp"

class OVStandardMessage : public pf::NSObject, public OVMessage {
public:
    OVStandardMessage(std::string messageId, pf::Date createdAt, std::shared_ptr<OVChatUser> sender,
                      OVMessageContent content, std::optional<std::string> gprd, bool isStrong);

    const std::string& messageId() const override { return m_messageId; }
    void setMessageId(std::string messageId) override { m_messageId = std::move(messageId); }
    pf::Date createdAt() const override { return m_createdAt; }
    void setCreatedAt(pf::Date createdAt) override { m_createdAt = createdAt; }
    const OVMessageContent& content() const override { return m_content; }
    void setContent(OVMessageContent content) override { m_content = std::move(content); }
    std::shared_ptr<OVChatUser> sender() const override { return m_sender; }
    void setSender(std::shared_ptr<OVChatUser> sender) override { m_sender = std::move(sender); }
    std::optional<std::string> gprd() const override { return m_gprd; }
    void setGprd(std::optional<std::string> gprd) override { m_gprd = std::move(gprd); }
    bool isStrong() const override { return m_isStrong; }
    void setIsStrong(bool isStrong) override { m_isStrong = isStrong; }
    const std::string& cellIdentifier() const override {
        static const std::string identifier = "NKStandardBubbleCell";
        return identifier;
    }

private:
    OVMessageContent m_content;
    std::string m_messageId;
    pf::Date m_createdAt;
    std::shared_ptr<OVChatUser> m_sender;
    std::optional<std::string> m_gprd;
    bool m_isStrong;
};
