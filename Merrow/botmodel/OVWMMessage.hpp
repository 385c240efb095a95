// A message definition: what the bot says at a node.
//
// `textId` names an A/B text set; `type` is a `MessageConstants::MessageType` raw value; the two
// animation names are copied onto the stored bot message. Decoded with its bot, then only read.
#pragma once

#include <optional>
#include <string>

#include "platform/runtime/Value.hpp"

class OVWMMessage {
public:
    std::optional<std::string> id;
    std::optional<std::string> textId;
    std::optional<std::string> type;
    std::optional<std::string> backgroundAnimation;
    std::optional<std::string> foregroundAnimation;

    static OVWMMessage decode(const pf::Value& object);
    pf::Value encode() const;
};
