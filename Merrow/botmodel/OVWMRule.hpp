// One rule of the bot: conditions that must all hold, and the node they lead to.
//
// Lower `priority` values are tried first (negative values allowed). The rule evaluator judges
// the conditions; `ov::processToGetNextNodeId` offers a node's ordered rules to it.
// Decoded with its bot, then only read; plain data owned by the bot.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botmodel/OVWMCondition.hpp"
#include "platform/runtime/Value.hpp"

class OVWMRule {
public:
    std::optional<std::string> id;
    std::int64_t priority = 0;
    std::vector<OVWMCondition> conditions;
    std::optional<std::string> nextNodeId;

    // Decodes one rule object ("priority" and "conditions" required); throws
    // pf::DecodingError on a fault.
    static OVWMRule decode(const pf::Value& object);
    pf::Value encode() const;
};

namespace ov {

// Offers `rules`, in the given order, to OVRuleEvaluator::processRule with `botContext` and
// returns the first node id it gives; none for an empty list or when no rule gives one.
// Writes the debug trace first.
std::optional<std::string> processToGetNextNodeId(const std::vector<const OVWMRule*>& rules,
                                                  const pf::Object& botContext);
// The same walk, giving the rule whose next node id processToGetNextNodeId() returns; nullptr
// when it returns none.
const OVWMRule* firstRuleGivingANextNode(const std::vector<const OVWMRule*>& rules,
                                         const pf::Object& botContext);

}  // namespace ov
