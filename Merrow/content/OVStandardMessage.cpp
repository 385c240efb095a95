/*
 * Stores the values a displayed message is made with; the initializers follow the members'
 * declaration order, content first, in which they are built.
 */
#include "Merrow/content/OVStandardMessage.hpp"

OVStandardMessage::OVStandardMessage(std::string messageId, pf::Date createdAt,
                                     std::shared_ptr<OVChatUser> sender, OVMessageContent content,
                                     std::optional<std::string> gprd, bool isStrong)
    : m_content(std::move(content)),
      m_messageId(std::move(messageId)),
      m_createdAt(createdAt),
      m_sender(std::move(sender)),
      m_gprd(std::move(gprd)),
      m_isStrong(isStrong) {}
