// One section of the message table: its header title (none: no header) and its messages in
// display order. Shares its messages by reference; main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/content/OVMessage.hpp"

class OVMessagesSection {
public:
    OVMessagesSection(std::optional<std::string> title, std::vector<std::shared_ptr<OVMessage>> messages)
        : title(std::move(title)), messages(std::move(messages)) {}
    virtual ~OVMessagesSection() = default;

    std::optional<std::string> title;
    std::vector<std::shared_ptr<OVMessage>> messages;
};
