/*
 * Decodes and encodes the steps of a bot and works out which step follows another. A single step
 * asks the node's rules first and uses the default next node when there are no rules or none is
 * accepted. The longer walk repeats that step while it lands on rule-only nodes. The two public
 * operations only hand the result of these private walks to the completion.
 */
#include "Merrow/botmodel/OVWMNode.hpp"

#include <algorithm>
#include <functional>
#include <vector>

#include "Merrow/botmodel/BotDecoding.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "platform/runtime/Excerpt.hpp"

using namespace ov::decoding;

OVWMNode OVWMNode::decode(const pf::Value& object) {
    requireObject(object, "node");
    OVWMNode node;
    node.id = optionalString(object, "id");
    node.sequence = requiredFloat(object, "sequence");
    node.defaultNextNodeId = optionalString(object, "defaultNextNodeId");
    node.messageId = optionalString(object, "messageId");
    node.inputId = optionalString(object, "inputId");
    node.ruleIds = optionalStringList(object, "ruleIds");
    node.endType = optionalString(object, "endType");
    node.showEndButton = optionalBool(object, "showEndButton");
    node.reportingId = optionalString(object, "reportingId");
    node.nextBotUuid = optionalString(object, "nextBotUuid");
    node.asyncTaskId = optionalString(object, "asyncTaskId");
    return node;
}

pf::Value OVWMNode::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "id", id);
    object["sequence"] = pf::Value(sequence);
    put(object, "defaultNextNodeId", defaultNextNodeId);
    put(object, "messageId", messageId);
    put(object, "inputId", inputId);
    // An empty list is written as [] and an absent one is left out, so the difference survives
    // encoding and decoding again.
    if (ruleIds) {
        object["ruleIds"] = stringArray(*ruleIds);
    }
    put(object, "endType", endType);
    put(object, "showEndButton", showEndButton);
    put(object, "reportingId", reportingId);
    put(object, "nextBotUuid", nextBotUuid);
    put(object, "asyncTaskId", asyncTaskId);
    return object;
}

bool OVWMNode::doesHaveRules() const {
    return ruleIds && !ruleIds->empty();
}

// A node with no message, no input and no rules is not rule-only, so the walk in nextMessageNode()
// stops at it and returns it.
bool OVWMNode::isOnlyRules() const {
    return !messageId && !inputId && doesHaveRules();
}

const OVWMNode* OVWMNode::getDefaultNextNode(const OVWMBot& bot) const {
    if (!defaultNextNodeId) {
        return nullptr;
    }
    return bot.getNode(defaultNextNodeId);
}

const OVWMNode* OVWMNode::nextNode(const OVWMBot& bot, const pf::Object& botContext) const {
    if (!doesHaveRules()) {
        return getDefaultNextNode(bot);
    }
    if (const OVWMRule* rule = ov::firstRuleGivingANextNode(bot.getRulesInPriorityOrder(*this), botContext)) {
        return bot.getNextNode(*rule);
    }
    return getDefaultNextNode(bot);
}

void OVWMNode::getNextNode(const OVWMBot& bot, const pf::Object& botContext,
                           const Completion& completion) const {
    completion(nextNode(bot, botContext));
}

const OVWMNode* OVWMNode::nextMessageNode(const OVWMBot& bot, const pf::Object& botContext) const {
    // The rule-only nodes passed so far, by their place in the bot's nodes (every node the walk
    // reaches is one of them). The context does not change during the walk, so meeting one of
    // them again would repeat the same steps for ever. A flag per place keeps each step's cost
    // the same however long the walk is.
    std::vector<bool> passed;
    // Marks a rule-only node as passed. True lets the walk go on; false means the node was already
    // marked.
    const auto pass = [&](const OVWMNode* node) {
        // std::less orders unrelated pointers consistently, which the built-in < does not promise.
        // The range test needs that, since the node may lie outside the array.
        const std::less<const OVWMNode*> before;
        if (bot.nodes.empty() || before(node, bot.nodes.data()) ||
            !before(node, bot.nodes.data() + bot.nodes.size())) {
            // Not one of the bot's nodes: the walk, which meets only those, cannot come back to it.
            return true;
        }
        // Allocated at the first mark, so a walk that meets no rule-only node allocates nothing.
        if (passed.empty()) {
            passed.assign(bot.nodes.size(), false);
        }
        const auto place = static_cast<std::size_t>(node - bot.nodes.data());
        if (passed[place]) {
            return false;
        }
        passed[place] = true;
        return true;
    };
    // The start is marked too: with rule-only nodes A and B leading A → B → A, the walk stops on
    // its return to A instead of going round once more.
    if (isOnlyRules()) {
        pass(this);
    }
    // One step is taken before any test, so the walk gives this node itself only when the routing
    // leads back to it.
    const OVWMNode* node = nextNode(bot, botContext);
    while (node != nullptr && node->isOnlyRules()) {
        if (!pass(node)) {
            ov::logWarning("The rules of the bot lead round a cycle of rule-only nodes back to node " +
                           pf::quotedExcerpt(node->id.value_or("")) + "; no next node.");
            return nullptr;
        }
        node = node->nextNode(bot, botContext);
    }
    return node;
}

void OVWMNode::calculateNextMessageNode(const OVWMBot& bot, const pf::Object& botContext,
                                        const Completion& completion) const {
    completion(nextMessageNode(bot, botContext));
}
