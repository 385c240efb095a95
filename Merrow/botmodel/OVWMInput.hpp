// An input definition: what the bot asks the user at a node.
//
// `type` selects the chat input kind (an `InputConstants::InputType` raw value, any other text
// a keyboard type); `params` holds JSON text inside the string, an object of settings for the
// kind; `gdprId` names a variant directly, `placeholderId` an A/B text set. Decoded with its
// bot, then only read.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Merrow/botmodel/OVWMInputOption.hpp"
#include "platform/runtime/Value.hpp"

class OVWMInput {
public:
    std::optional<std::string> id;
    std::optional<std::string> type;
    std::optional<bool> canSkip;
    std::optional<bool> usePrediction;
    std::optional<std::string> contextKey;
    std::optional<std::string> placeholderId;
    std::optional<std::vector<OVWMInputOption>> options;
    std::optional<std::string> params;
    std::optional<std::string> gdprId;

    static OVWMInput decode(const pf::Value& object);
    pf::Value encode() const;
};
