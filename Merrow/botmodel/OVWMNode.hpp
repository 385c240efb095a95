// One step of a bot: the message it sends, the input it offers, and the rules that choose
// the step after it.
//
// A node with rules and neither message nor input is rule-only: it is never shown and only
// routes. The next-node operations call their completion exactly once, on the caller's thread,
// before they return; the node they give belongs to the bot (valid while the bot lives).
// Decoded with its bot, then only read; plain data owned by the bot.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Value.hpp"

class OVWMBot;

class OVWMNode {
public:
    using Completion = std::function<void(const OVWMNode*)>;

    std::optional<std::string> id;
    float sequence = 0;
    std::optional<std::string> defaultNextNodeId;
    std::optional<std::string> messageId;
    std::optional<std::string> inputId;
    std::optional<std::vector<std::string>> ruleIds;
    std::optional<std::string> endType;
    std::optional<bool> showEndButton;
    std::optional<std::string> reportingId;
    std::optional<std::string> nextBotUuid;
    std::optional<std::string> asyncTaskId;

    // Decodes one node object ("sequence" required); throws pf::DecodingError on a fault.
    static OVWMNode decode(const pf::Value& object);
    pf::Value encode() const;

    // True when `ruleIds` is present and not empty.
    bool doesHaveRules() const;
    // True when the node has rules and neither a message nor an input.
    bool isOnlyRules() const;

    // The node named by `defaultNextNodeId`, or nullptr.
    const OVWMNode* getDefaultNextNode(const OVWMBot& bot) const;
    // The node after this one: the node named by the first of this node's rules, in ascending
    // priority, that the rule evaluator accepts; without rules or when none is accepted, the
    // default next node. An accepted rule naming no node gives nullptr.
    void getNextNode(const OVWMBot& bot, const pf::Object& botContext, const Completion& completion) const;
    // Like getNextNode, passing on through rule-only nodes, each judged against the same
    // context: gives the first node reached that is not rule-only, or nullptr. A walk that
    // comes back to a rule-only node it has already passed stops with nullptr and a warning.
    void calculateNextMessageNode(const OVWMBot& bot, const pf::Object& botContext,
                                  const Completion& completion) const;

private:
    const OVWMNode* nextNode(const OVWMBot& bot, const pf::Object& botContext) const;
    const OVWMNode* nextMessageNode(const OVWMBot& bot, const pf::Object& botContext) const;
};
