// The loops of a bot's nodes that nothing breaks, and the loops of its rule-only nodes.
//
// After a node is played, the engine moves on by the node's rules, or its default next node,
// to the next node that carries a message, passing through rule-only nodes (a node reached
// without a message and that is not rule-only ends the flow). Only two steps of a bot change
// the bot context that the rules see: the user's answer to a question (a node whose input has
// a type waits for it) and a host task (a node's `asyncTaskId`, whose answer may bring context
// entries). Nothing else a node carries (texts, end types, next bots, animations) does, and
// the rules are judged on the context alone. A loop of played nodes without either step takes
// the same way on every round, writing one more message each time, for ever. A walk that comes
// round to a rule-only node it passed stops there with no next node, since it would take the
// same way again.
//
// The search is linear in the bot's size (its nodes and rules, and the ids they name): rules
// are reached through one graph vertex per rule id, shared by every node that lists the id.
// Pure; any thread.
#pragma once

#include <vector>

class OVWMBot;
class OVWMNode;

namespace ov {

// The loops that nothing breaks: each a set of nodes of `bot` that lead round to one another
// (a strongly connected part of the bot's graph of next nodes) holding at least one node with
// a message and no node that can change the context. A rule without conditions that names a
// next node cuts off the rules after it and the default next node of the nodes listing it.
// Loops of rule-only nodes alone are left out (loopsOfRuleOnlyNodes() lists them): the walk
// through them stops where it comes round. Each loop lists its nodes in document order; the loops come in the
// document order of their first nodes.
std::vector<std::vector<const OVWMNode*>> loopsThatNothingBreaks(const OVWMBot& bot);

// The loops of rule-only nodes: each a set of rule-only nodes of `bot` whose rules and default
// next nodes may lead round to one another (a strongly connected part of the graph of next
// nodes between rule-only nodes), a node that may lead to itself included. Rules without
// conditions cut off what they hide as above. Ordered as the loops above.
std::vector<std::vector<const OVWMNode*>> loopsOfRuleOnlyNodes(const OVWMBot& bot);

}  // namespace ov
