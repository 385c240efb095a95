#include "Merrow/botmodel/NodeLoops.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "Merrow/botmodel/OVWMBot.hpp"

namespace ov {

namespace {

// The place of a rule in the order a node tries its rules: by priority, then as the bot's
// "rules" array lists them.
using RuleRank = std::pair<std::int64_t, std::size_t>;

// The rules that share one id, as one vertex of the graph.
struct RuleGroup {
    std::vector<std::size_t> targets;  // the nodes the rules lead to
    RuleRank first;                    // the rank of the first rule tried
    // The rank of the first rule without conditions that names a next node: a node listing it
    // never tries the rules after it, nor its default next node.
    std::optional<RuleRank> firstUnconditional;
};

// The place of the first element of `items` with each id, the one a look-up of the bot finds.
template <class T>
std::unordered_map<std::string_view, std::size_t> firstPlaces(const std::vector<T>& items) {
    std::unordered_map<std::string_view, std::size_t> places;
    places.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (const auto& id = items[i].id) {
            places.try_emplace(*id, i);
        }
    }
    return places;
}

std::optional<std::size_t> placeOf(const std::unordered_map<std::string_view, std::size_t>& places,
                                   const std::optional<std::string>& id) {
    if (!id) {
        return std::nullopt;
    }
    const auto found = places.find(*id);
    return found != places.end() ? std::optional<std::size_t>(found->second) : std::nullopt;
}

// The nodes a graph of next nodes holds as vertices with edges.
enum class Steps {
    // Rule-only nodes, and nodes with a message that cannot change the context: the steps of a
    // loop that nothing breaks.
    unchanging,
    // Rule-only nodes alone: the steps of one walk to the next node with a message.
    ruleOnly,
};

// The graph of next nodes: one vertex per node, then one per rule id. Only the nodes that
// `steps` names are vertices with edges. The others end a walk (a node without a message),
// wait for the user or the host, or are left out; no edge leads to them.
class NextNodeGraph {
public:
    NextNodeGraph(const OVWMBot& bot, Steps steps) : m_nodeCount(bot.nodes.size()) {
        const auto nodePlaces = firstPlaces(bot.nodes);
        const auto inputPlaces = firstPlaces(bot.inputs);
        auto nodeOf = [&](const std::optional<std::string>& id) { return placeOf(nodePlaces, id); };
        m_inLoop.resize(m_nodeCount);
        for (std::size_t i = 0; i < m_nodeCount; ++i) {
            const OVWMNode& node = bot.nodes[i];
            if (node.isOnlyRules()) {
                m_inLoop[i] = true;
            } else if (node.messageId && steps == Steps::unchanging) {
                const auto input = placeOf(inputPlaces, node.inputId);
                const bool waits = input && bot.inputs[*input].type;
                m_inLoop[i] = !waits && !node.asyncTaskId;
            }
        }

        std::unordered_map<std::string_view, std::size_t> groupIndexes;
        std::vector<RuleGroup> groups;
        for (std::size_t r = 0; r < bot.rules.size(); ++r) {
            const OVWMRule& rule = bot.rules[r];
            if (!rule.id) {
                continue;
            }
            const RuleRank rank{rule.priority, r};
            auto [it, added] = groupIndexes.emplace(*rule.id, groups.size());
            if (added) {
                groups.push_back({{}, rank, std::nullopt});
            }
            RuleGroup& group = groups[it->second];
            group.first = std::min(group.first, rank);
            if (rule.conditions.empty() && rule.nextNodeId) {
                group.firstUnconditional = std::min(group.firstUnconditional.value_or(rank), rank);
            }
            if (auto target = nodeOf(rule.nextNodeId); target && m_inLoop[*target]) {
                group.targets.push_back(*target);
            }
        }

        m_edges.resize(m_nodeCount + groups.size());
        for (std::size_t i = 0; i < m_nodeCount; ++i) {
            if (!m_inLoop[i]) {
                continue;
            }
            const OVWMNode& node = bot.nodes[i];
            std::vector<std::size_t> listed;
            std::optional<RuleRank> cutOff;
            if (node.doesHaveRules()) {
                for (const std::string& id : *node.ruleIds) {
                    if (auto group = groupIndexes.find(id); group != groupIndexes.end()) {
                        listed.push_back(group->second);
                        if (const auto& unconditional = groups[group->second].firstUnconditional) {
                            cutOff = std::min(cutOff.value_or(*unconditional), *unconditional);
                        }
                    }
                }
            }
            for (std::size_t group : listed) {
                if (!cutOff || groups[group].first <= *cutOff) {
                    m_edges[i].push_back(m_nodeCount + group);
                }
            }
            if (!cutOff) {
                if (auto next = nodeOf(node.defaultNextNodeId); next && m_inLoop[*next]) {
                    m_edges[i].push_back(*next);
                }
            }
        }
        for (std::size_t g = 0; g < groups.size(); ++g) {
            m_edges[m_nodeCount + g] = std::move(groups[g].targets);
        }
    }

    // The strongly connected parts that hold a cycle, each as the list of its vertices (Tarjan's
    // algorithm, with an explicit stack so that a long chain of nodes cannot exhaust the
    // thread's stack).
    std::vector<std::vector<std::size_t>> cycles() const {
        constexpr std::size_t unvisited = static_cast<std::size_t>(-1);
        const std::size_t count = m_edges.size();
        std::vector<std::size_t> order(count, unvisited);
        std::vector<std::size_t> low(count, 0);
        std::vector<bool> onStack(count, false);
        std::vector<std::size_t> stack;
        std::vector<std::pair<std::size_t, std::size_t>> calls;  // vertex, next edge
        std::vector<std::vector<std::size_t>> found;
        std::size_t next = 0;
        auto visit = [&](std::size_t v) {
            order[v] = low[v] = next++;
            stack.push_back(v);
            onStack[v] = true;
            calls.emplace_back(v, 0);
        };
        for (std::size_t root = 0; root < count; ++root) {
            if (order[root] != unvisited || (root < m_nodeCount && !m_inLoop[root])) {
                continue;
            }
            visit(root);
            while (!calls.empty()) {
                auto& [v, edge] = calls.back();
                if (edge < m_edges[v].size()) {
                    const std::size_t w = m_edges[v][edge++];
                    if (order[w] == unvisited) {
                        visit(w);
                    } else if (onStack[w]) {
                        low[v] = std::min(low[v], order[w]);
                    }
                    continue;
                }
                const std::size_t done = v;
                calls.pop_back();
                if (!calls.empty()) {
                    const std::size_t parent = calls.back().first;
                    low[parent] = std::min(low[parent], low[done]);
                }
                if (low[done] != order[done]) {
                    continue;
                }
                std::vector<std::size_t> part;
                std::size_t w = 0;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[w] = false;
                    part.push_back(w);
                } while (w != done);
                const auto& own = m_edges[done];
                if (part.size() > 1 || std::find(own.begin(), own.end(), done) != own.end()) {
                    found.push_back(std::move(part));
                }
            }
        }
        return found;
    }

    std::size_t nodeCount() const { return m_nodeCount; }

private:
    std::size_t m_nodeCount;
    std::vector<bool> m_inLoop;
    std::vector<std::vector<std::size_t>> m_edges;
};

// The cycles of the graph of `steps` that `kept` accepts, each as its nodes in document order,
// the cycles in the document order of their first nodes.
template <class Kept>
std::vector<std::vector<const OVWMNode*>> loopsInDocumentOrder(const OVWMBot& bot, Steps steps,
                                                               const Kept& kept) {
    const NextNodeGraph graph(bot, steps);
    const auto cycles = graph.cycles();
    // Each node's loop, then the loops in the order their first nodes come in the document.
    constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::vector<std::size_t> loopOfNode(graph.nodeCount(), none);
    for (std::size_t c = 0; c < cycles.size(); ++c) {
        if (!kept(cycles[c], graph.nodeCount())) {
            continue;
        }
        for (std::size_t v : cycles[c]) {
            if (v < graph.nodeCount()) {
                loopOfNode[v] = c;
            }
        }
    }
    std::vector<std::vector<const OVWMNode*>> loops;
    std::vector<std::size_t> placeOfLoop(cycles.size(), none);
    for (std::size_t i = 0; i < graph.nodeCount(); ++i) {
        const std::size_t c = loopOfNode[i];
        if (c == none) {
            continue;
        }
        if (placeOfLoop[c] == none) {
            placeOfLoop[c] = loops.size();
            loops.emplace_back();
        }
        loops[placeOfLoop[c]].push_back(&bot.nodes[i]);
    }
    return loops;
}

}  // namespace

std::vector<std::vector<const OVWMNode*>> loopsThatNothingBreaks(const OVWMBot& bot) {
    return loopsInDocumentOrder(
        bot, Steps::unchanging, [&](const std::vector<std::size_t>& cycle, std::size_t nodeCount) {
            return std::any_of(cycle.begin(), cycle.end(),
                               [&](std::size_t v) { return v < nodeCount && bot.nodes[v].messageId; });
        });
}

std::vector<std::vector<const OVWMNode*>> loopsOfRuleOnlyNodes(const OVWMBot& bot) {
    return loopsInDocumentOrder(bot, Steps::ruleOnly,
                                [](const std::vector<std::size_t>&, std::size_t) { return true; });
}

}  // namespace ov
