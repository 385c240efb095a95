/*
 * Decodes and encodes rules and finds the first one in a list that the evaluator accepts. Both
 * lookups share one walk: processToGetNextNodeId() gives the id held by the rule that
 * firstRuleGivingANextNode() finds.
 */
#include "Merrow/botmodel/OVWMRule.hpp"

#include "Merrow/botmodel/BotDecoding.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVRuleEvaluator.hpp"

using namespace ov::decoding;

OVWMRule OVWMRule::decode(const pf::Value& object) {
    requireObject(object, "rule");
    OVWMRule rule;
    rule.id = optionalString(object, "id");
    rule.priority = requiredInt(object, "priority");
    // An absent list fails the decode, an empty one does not. The label places a fault by index,
    // as in "conditions[0]".
    rule.conditions = objectList<OVWMCondition>(requiredArray(object, "conditions"), "conditions");
    rule.nextNodeId = optionalString(object, "nextNodeId");
    return rule;
}

pf::Value OVWMRule::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "id", id);
    object["priority"] = pf::Value(priority);
    object["conditions"] = encodedList(conditions);
    put(object, "nextNodeId", nextNodeId);
    return object;
}

namespace ov {

std::optional<std::string> processToGetNextNodeId(const std::vector<const OVWMRule*>& rules,
                                                  const pf::Object& botContext) {
    const OVWMRule* rule = firstRuleGivingANextNode(rules, botContext);
    return rule != nullptr ? rule->nextNodeId : std::nullopt;
}

const OVWMRule* firstRuleGivingANextNode(const std::vector<const OVWMRule*>& rules,
                                         const pf::Object& botContext) {
    logDebug("processToGetNextNodeId(botContext:)", __FILE__, __LINE__);
    // Nothing is sorted here, so the caller must pass the rules already in priority order. The
    // first accepted rule ends the loop and later ones are not evaluated.
    for (const OVWMRule* rule : rules) {
        if (OVRuleEvaluator::processRule(*rule, botContext)) {
            return rule;
        }
    }
    return nullptr;
}

}  // namespace ov
