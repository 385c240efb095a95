#include "Merrow/botmodel/OVWMBot.hpp"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <functional>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "Merrow/botmodel/BotDecoding.hpp"
#include "Merrow/botmodel/InputConstants.hpp"
#include "Merrow/botmodel/InputParams.hpp"
#include "Merrow/botmodel/JsonText.hpp"
#include "Merrow/botmodel/MessageConstants.hpp"
#include "Merrow/botmodel/NodeLoops.hpp"
#include "Merrow/botmodel/OVRuleEvaluator.hpp"
#include "Merrow/botmodel/Operator.hpp"
#include "Merrow/botmodel/Placeholders.hpp"
#include "platform/runtime/Excerpt.hpp"
#include "platform/values/Url.hpp"

using namespace ov::decoding;

namespace {

constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);

// The elements of one list by id: the position of the first element with each id, and from
// each element the position of the next one with the same id, so that every element of an id
// is found in document order without a scan. Elements without an id are not indexed.
struct ListIndex {
    std::unordered_map<std::string, std::size_t> first;
    std::vector<std::size_t> next;

    template <class T>
    explicit ListIndex(const std::vector<T>& items) {
        first.reserve(items.size());
        next.assign(items.size(), kNoPosition);
        // From the end, each element goes before the ones already met with its id.
        for (std::size_t i = items.size(); i-- > 0;) {
            if (const auto& id = items[i].id) {
                auto [it, added] = first.try_emplace(*id, i);
                if (!added) {
                    next[i] = it->second;
                    it->second = i;
                }
            }
        }
    }

    bool contains(const std::string& id) const { return first.count(id) != 0; }

    template <class T>
    const T* firstWithId(const std::vector<T>& items, const std::optional<std::string>& id) const {
        if (!id) {
            return nullptr;
        }
        auto it = first.find(*id);
        return it != first.end() ? &items[it->second] : nullptr;
    }

    // Every element whose id is in `ids`, in document order, each once.
    template <class T>
    std::vector<const T*> allWithIds(const std::vector<T>& items, const std::vector<std::string>& ids) const {
        // The first element of each id given, each id once however often it is given.
        std::vector<std::size_t> heads;
        heads.reserve(ids.size());
        for (const std::string& id : ids) {
            if (auto it = first.find(id); it != first.end()) {
                heads.push_back(it->second);
            }
        }
        std::sort(heads.begin(), heads.end());
        heads.erase(std::unique(heads.begin(), heads.end()), heads.end());
        std::vector<std::size_t> positions;
        positions.reserve(heads.size());
        for (std::size_t head : heads) {
            for (std::size_t i = head; i != kNoPosition; i = next[i]) {
                positions.push_back(i);
            }
        }
        if (positions.size() != heads.size()) {
            // Ids shared by several elements: their later elements go to their places.
            std::sort(positions.begin(), positions.end());
        }
        std::vector<const T*> found;
        found.reserve(positions.size());
        for (std::size_t i : positions) {
            found.push_back(&items[i]);
        }
        return found;
    }
};

// The first element of `items` whose id is `id`: through `indexed`, the index of `items`, or
// without one by a scan of the list as it is.
template <class T>
const T* firstWithId(const std::vector<T>& items, const ListIndex* indexed,
                     const std::optional<std::string>& id) {
    if (!id) {
        return nullptr;
    }
    if (indexed != nullptr) {
        return indexed->firstWithId(items, id);
    }
    const auto found = std::find_if(items.begin(), items.end(), [&](const T& item) { return item.id == id; });
    return found != items.end() ? &*found : nullptr;
}

// Every element of `items` whose id is in `ids`, in document order, each once: through
// `indexed`, or without it through an index of the list as it is, built for the call.
template <class T>
std::vector<const T*> allWithIds(const std::vector<T>& items, const ListIndex* indexed,
                                 const std::vector<std::string>& ids) {
    return indexed != nullptr ? indexed->allWithIds(items, ids) : ListIndex(items).allWithIds(items, ids);
}

// The place of the node with the lowest sequence, the first in document order among equal ones.
std::size_t firstNodePlace(const std::vector<OVWMNode>& nodes) {
    std::size_t first = kNoPosition;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (first == kNoPosition || nodes[i].sequence < nodes[first].sequence) {
            first = i;
        }
    }
    return first;
}

}  // namespace

class OVWMBot::Index {
public:
    explicit Index(const OVWMBot& bot)
        : nodes(bot.nodes),
          messages(bot.messages),
          abTestingStrings(bot.abTestingStrings),
          rules(bot.rules),
          inputs(bot.inputs),
          localizedStrings(bot.localizedStrings),
          stringTranslations(bot.stringTranslations),
          firstNode(firstNodePlace(bot.nodes)) {
        // Each node's rules in the order they are tried, and the node each rule leads to,
        // resolved once so that a walk through the nodes looks nothing up by id.
        rulesStart.reserve(bot.nodes.size() + 1);
        for (const OVWMNode& node : bot.nodes) {
            rulesStart.push_back(nodeRules.size());
            if (node.ruleIds) {
                const auto begin = static_cast<std::ptrdiff_t>(nodeRules.size());
                auto found = rules.allWithIds(bot.rules, *node.ruleIds);
                nodeRules.insert(nodeRules.end(), found.begin(), found.end());
                sortByPriority(nodeRules.begin() + begin, nodeRules.end());
            }
        }
        rulesStart.push_back(nodeRules.size());
        ruleNextNode.reserve(bot.rules.size());
        for (const OVWMRule& rule : bot.rules) {
            const OVWMNode* next = nodes.firstWithId(bot.nodes, rule.nextNodeId);
            ruleNextNode.push_back(next);
        }
    }

    template <class It>
    static void sortByPriority(It begin, It end) {
        // Stable, so rules of equal priority keep the order of the bot's "rules" array.
        if (end - begin > 1) {
            std::stable_sort(begin, end,
                             [](const OVWMRule* a, const OVWMRule* b) { return a->priority < b->priority; });
        }
    }

    ListIndex nodes;
    ListIndex messages;
    ListIndex abTestingStrings;
    ListIndex rules;
    ListIndex inputs;
    ListIndex localizedStrings;
    ListIndex stringTranslations;
    // The node with the lowest sequence, the first in document order among equal ones.
    std::size_t firstNode;
    // The rules of the node at place i are nodeRules[rulesStart[i]] to nodeRules[rulesStart[i + 1]].
    std::vector<std::size_t> rulesStart;
    std::vector<const OVWMRule*> nodeRules;
    // By place of the rule: the node its next node id names, nullptr when none.
    std::vector<const OVWMNode*> ruleNextNode;
};

std::shared_ptr<const OVWMBot::Index> OVWMBot::currentIndex() const {
    return m_decoded.index ? m_decoded.index : std::make_shared<const Index>(*this);
}

pf::JsonLimits OVWMBot::documentLimits() {
    pf::JsonLimits limits;
    limits.maxBytes = 16u << 20;
    limits.maxDepth = 64;
    return limits;
}

const std::vector<std::string_view>& OVWMBot::identityMembers() {
    static const std::vector<std::string_view> members = {"id",    "uuid",         "name",
                                                          "build", "majorVersion", "apiVersion"};
    return members;
}

bool OVWMBot::isIdentityMember(std::string_view member) {
    const auto& members = identityMembers();
    return std::find(members.begin(), members.end(), member) != members.end();
}

pf::Error OVWMBot::repeatedIdentityMemberError(std::string_view member) {
    std::vector<std::string> members;
    for (const std::string_view name : identityMembers()) {
        members.push_back("\"" + std::string(name) + "\"");
    }
    return pf::Error{pf::kJsonErrorDomain, pf::kJsonRepeatedMemberCode,
                     "the bot document names its " + pf::quotedExcerpt(member) + " twice: a bot's " +
                         pf::listed(members) +
                         " are written once each, so that it is read as one build only"};
}

pf::Result<std::shared_ptr<const OVWMBot>> OVWMBot::decode(std::string_view jsonText,
                                                           const std::function<bool()>& stopRequested) {
    pf::JsonLimits limits = documentLimits();
    limits.stopRequested = stopRequested;
    limits.repeatedTopLevelMember = [](std::string_view member) -> std::optional<std::string> {
        if (!isIdentityMember(member)) {
            return std::nullopt;
        }
        return repeatedIdentityMemberError(member).localizedDescription;
    };
    auto parsed = pf::parseJson(jsonText, limits);
    if (!parsed) {
        return parsed.error();
    }
    return decodeValue(parsed.value(), stopRequested);
}

pf::Result<std::shared_ptr<const OVWMBot>> OVWMBot::decodeValue(const pf::Value& root,
                                                                const std::function<bool()>& stopRequested) {
    auto decoded = pf::decoding([&]() -> std::shared_ptr<const OVWMBot> {
        auto bot = std::make_shared<OVWMBot>(decodeRoot(root, stopRequested));
        stopWhenRequested(stopRequested);
        // Given out as const only, the lists stay as they are indexed now.
        bot->m_decoded.index = std::make_shared<const Index>(*bot);
        return bot;
    });
    // A decode that failed after its stop was requested may have failed for the stop alone.
    if (!decoded.ok() && stopRequested && stopRequested()) {
        return pf::Error{pf::kJsonErrorDomain, pf::kJsonStoppedCode,
                         "the bot's decode was stopped before its end"};
    }
    return decoded;
}

OVWMBot OVWMBot::decodeRoot(const pf::Value& root, const std::function<bool()>& stopRequested) {
    requireObject(root, "bot document");
    OVWMBot bot;
    bot.id = optionalString(root, "id");
    bot.uuid = optionalString(root, "uuid");
    bot.name = optionalString(root, "name");
    bot.build = optionalInt(root, "build");
    bot.majorVersion = optionalInt(root, "majorVersion");
    bot.apiVersion = optionalInt(root, "apiVersion");
    bot.isAbActivated = optionalBool(root, "isAbActivated");
    bot.defaultLanguageCode = optionalString(root, "defaultLanguageCode");
    bot.avatarUrl = optionalString(root, "avatarUrl");
    bot.nodes = objectList<OVWMNode>(requiredArray(root, "nodes"), "nodes", stopRequested);
    bot.messages = objectList<OVWMMessage>(requiredArray(root, "messages"), "messages", stopRequested);
    bot.abTestingStrings = objectList<OVWMABTestingString>(requiredArray(root, "abTestingStrings"),
                                                           "abTestingStrings", stopRequested);
    bot.rules = objectList<OVWMRule>(requiredArray(root, "rules"), "rules", stopRequested);
    bot.inputs = objectList<OVWMInput>(requiredArray(root, "inputs"), "inputs", stopRequested);
    bot.localizedStrings = objectList<OVWMLocalizedString>(requiredArray(root, "localizedStrings"),
                                                           "localizedStrings", stopRequested);
    bot.stringTranslations = objectList<OVWMStringTranslation>(requiredArray(root, "stringTranslations"),
                                                               "stringTranslations", stopRequested);
    bot.comment = optionalString(root, "comment");
    return bot;
}

pf::Value OVWMBot::encode() const {
    pf::Value object = pf::Value::object();
    put(object, "id", id);
    put(object, "uuid", uuid);
    put(object, "name", name);
    put(object, "build", build);
    put(object, "majorVersion", majorVersion);
    put(object, "apiVersion", apiVersion);
    put(object, "isAbActivated", isAbActivated);
    put(object, "defaultLanguageCode", defaultLanguageCode);
    put(object, "avatarUrl", avatarUrl);
    object["nodes"] = encodedList(nodes);
    object["messages"] = encodedList(messages);
    object["abTestingStrings"] = encodedList(abTestingStrings);
    object["rules"] = encodedList(rules);
    object["inputs"] = encodedList(inputs);
    object["localizedStrings"] = encodedList(localizedStrings);
    object["stringTranslations"] = encodedList(stringTranslations);
    put(object, "comment", comment);
    return object;
}

const OVWMNode* OVWMBot::getNode(const std::optional<std::string>& id) const {
    return firstWithId(nodes, m_decoded.index ? &m_decoded.index->nodes : nullptr, id);
}

const OVWMMessage* OVWMBot::getMessage(const std::optional<std::string>& id) const {
    return firstWithId(messages, m_decoded.index ? &m_decoded.index->messages : nullptr, id);
}

const OVWMInput* OVWMBot::getInput(const std::optional<std::string>& id) const {
    return firstWithId(inputs, m_decoded.index ? &m_decoded.index->inputs : nullptr, id);
}

const OVWMABTestingString* OVWMBot::getABTestingString(const std::optional<std::string>& id) const {
    return firstWithId(abTestingStrings, m_decoded.index ? &m_decoded.index->abTestingStrings : nullptr, id);
}

const OVWMLocalizedString* OVWMBot::getLocalizedString(const std::optional<std::string>& id) const {
    return firstWithId(localizedStrings, m_decoded.index ? &m_decoded.index->localizedStrings : nullptr, id);
}

std::vector<const OVWMRule*> OVWMBot::getRules(const std::vector<std::string>& ids) const {
    return allWithIds(rules, m_decoded.index ? &m_decoded.index->rules : nullptr, ids);
}

std::vector<const OVWMRule*> OVWMBot::getRulesInPriorityOrder(const OVWMNode& node) const {
    const std::less<const OVWMNode*> before;
    if (m_decoded.index && !nodes.empty() && !before(&node, nodes.data()) &&
        before(&node, nodes.data() + nodes.size())) {
        const Index& index = *m_decoded.index;
        const auto place = static_cast<std::size_t>(&node - nodes.data());
        const auto begin = index.nodeRules.begin();
        return {begin + static_cast<std::ptrdiff_t>(index.rulesStart[place]),
                begin + static_cast<std::ptrdiff_t>(index.rulesStart[place + 1])};
    }
    if (!node.ruleIds) {
        return {};
    }
    std::vector<const OVWMRule*> found = getRules(*node.ruleIds);
    Index::sortByPriority(found.begin(), found.end());
    return found;
}

const OVWMNode* OVWMBot::getNextNode(const OVWMRule& rule) const {
    const std::less<const OVWMRule*> before;
    if (m_decoded.index && !rules.empty() && !before(&rule, rules.data()) &&
        before(&rule, rules.data() + rules.size())) {
        return m_decoded.index->ruleNextNode[static_cast<std::size_t>(&rule - rules.data())];
    }
    return getNode(rule.nextNodeId);
}

std::vector<const OVWMLocalizedString*> OVWMBot::getLocalizedStrings(
    const std::vector<std::string>& ids) const {
    return allWithIds(localizedStrings, m_decoded.index ? &m_decoded.index->localizedStrings : nullptr, ids);
}

std::vector<const OVWMStringTranslation*> OVWMBot::getStringTranslations(
    const std::vector<std::string>& ids) const {
    return allWithIds(stringTranslations, m_decoded.index ? &m_decoded.index->stringTranslations : nullptr,
                      ids);
}

const OVWMNode* OVWMBot::getFirstNode() const {
    const std::size_t first = m_decoded.index ? m_decoded.index->firstNode : firstNodePlace(nodes);
    return first != kNoPosition ? &nodes[first] : nullptr;
}

bool OVWMBot::hasIndex() const {
    return m_decoded.index != nullptr;
}

std::shared_ptr<const OVWMBot> OVWMBot::indexedCopy() const {
    auto copy = std::make_shared<OVWMBot>(*this);
    // The index reads the copy's own lists, where they now stay.
    copy->m_decoded.index = std::make_shared<const Index>(*copy);
    return copy;
}

std::optional<std::string> OVWMBot::getFirstNodeId() const {
    const OVWMNode* first = getFirstNode();
    return first != nullptr ? first->id : std::nullopt;
}

namespace {

// An element of the bot file as a warning or a refusal names it: 'rule "r1"', or 'rule without
// id'. Values of the file are quoted as short excerpts.
std::string namedElement(std::string_view kind, const std::optional<std::string>& id) {
    return std::string(kind) + " " + (id ? pf::quotedExcerpt(*id) : std::string("without id"));
}

}  // namespace

std::optional<std::string> OVWMBot::firstDanglingReference() const {
    const auto index = currentIndex();
    const ListIndex& nodeIds = index->nodes;
    const ListIndex& messageIds = index->messages;
    const ListIndex& inputIds = index->inputs;
    const ListIndex& ruleIds = index->rules;
    const ListIndex& textIds = index->abTestingStrings;
    const ListIndex& localizedIds = index->localizedStrings;
    const ListIndex& translationIds = index->stringTranslations;
    auto missing = [](const ListIndex& ids, const std::optional<std::string>& id) {
        return id && !ids.contains(*id);
    };
    auto phrase = [](std::string_view kind, const std::optional<std::string>& owner, std::string_view what,
                     const std::string& id) {
        return namedElement(kind, owner) + " names the " + std::string(what) + " " + pf::quotedExcerpt(id) +
               ", which the bot does not have";
    };
    for (const OVWMNode& node : nodes) {
        if (missing(nodeIds, node.defaultNextNodeId)) {
            return phrase("node", node.id, "next node", *node.defaultNextNodeId);
        }
        if (missing(messageIds, node.messageId)) {
            return phrase("node", node.id, "message", *node.messageId);
        }
        if (missing(inputIds, node.inputId)) {
            return phrase("node", node.id, "input", *node.inputId);
        }
        for (const std::string& rule : node.ruleIds.value_or(std::vector<std::string>{})) {
            if (!ruleIds.contains(rule)) {
                return phrase("node", node.id, "rule", rule);
            }
        }
    }
    for (const OVWMRule& rule : rules) {
        if (missing(nodeIds, rule.nextNodeId)) {
            return phrase("rule", rule.id, "next node", *rule.nextNodeId);
        }
    }
    for (const OVWMMessage& message : messages) {
        if (missing(textIds, message.textId)) {
            return phrase("message", message.id, "text", *message.textId);
        }
    }
    for (const OVWMInput& input : inputs) {
        if (missing(textIds, input.placeholderId)) {
            return phrase("input", input.id, "text", *input.placeholderId);
        }
        for (const OVWMInputOption& option : input.options.value_or(std::vector<OVWMInputOption>{})) {
            if (missing(textIds, option.titleId)) {
                return phrase("input", input.id, "text", *option.titleId);
            }
            if (missing(textIds, option.subtitleId)) {
                return phrase("input", input.id, "text", *option.subtitleId);
            }
        }
    }
    for (const OVWMABTestingString& text : abTestingStrings) {
        for (const std::string& id : text.localizedStringIds) {
            if (!localizedIds.contains(id)) {
                return phrase("text", text.id, "localized string", id);
            }
        }
    }
    for (const OVWMLocalizedString& localized : localizedStrings) {
        for (const std::string& id : localized.stringTranslationIds) {
            if (!translationIds.contains(id)) {
                return phrase("localized string", localized.id, "translation", id);
            }
        }
    }
    return std::nullopt;
}

namespace {

// A node's sequence as the file writes it: 2 for 2.0, 1.5 for 1.5.
std::string sequenceText(float sequence) {
    char text[32];
    const auto written = std::to_chars(std::begin(text), std::end(text), sequence);
    return std::string(text, written.ptr);
}

// A node as a warning names it: by its id, or, without one, by its sequence.
std::string nodeElement(const OVWMNode& node) {
    return node.id ? namedElement("node", node.id) : "node at sequence " + sequenceText(node.sequence);
}

// The operators the rule evaluator knows, as a bot file writes them: "equal, notEqual, … and
// doesNotContainOneOf".
std::string knownOperators() {
    return pf::listed(std::vector<std::string>(ov::kOperatorRawValues.begin(), ov::kOperatorRawValues.end()));
}

// What a node without a message carries that never plays. The engine passes through a
// rule-only node; any other node reached without a message ends the bot there (or hands the
// conversation over to the node's next bot), before its input, rules, default next node or
// host task are looked at.
std::vector<std::string> unplayedWithoutMessage(const OVWMNode& node) {
    std::vector<std::string> parts;
    if (node.messageId || node.isOnlyRules()) {
        return parts;
    }
    if (node.inputId) {
        parts.push_back("its input " + pf::quotedExcerpt(*node.inputId) + " never asks");
        if (node.doesHaveRules()) {
            parts.push_back("its rules are never tried");
        }
    }
    if (node.defaultNextNodeId) {
        parts.push_back("its next node " + pf::quotedExcerpt(*node.defaultNextNodeId) + " is never taken");
    }
    if (node.asyncTaskId) {
        parts.push_back("its host task " + pf::quotedExcerpt(*node.asyncTaskId) + " never runs");
    }
    return parts;
}

// True when `input`'s params say that the host gives its options ("isWithDynamicOptions": true).
bool paramsAskForOptions(const OVWMInput& input) {
    return ov::boolParam(ov::inputParams(input.params), "isWithDynamicOptions").value_or(false);
}

// True when the engine asks the host for the options of `input`'s question: a choice whose
// params say so and that has a context key, under which the host is asked. A message gets
// either these options or its node's host task from the host, never both: the options win.
bool asksHostForOptions(const OVWMInput& input) {
    return input.type && ov::isChoiceInputType(*input.type) && input.contextKey && paramsAskForOptions(input);
}

// What keeps a node's host task from running although the node plays: a rule-only node writes
// no message to run it with, and a message whose question takes its options from the host asks
// the host for those instead. `input` is the node's input, if the bot has it.
std::optional<std::string> unrunHostTask(const OVWMNode& node, const OVWMInput* input) {
    if (!node.asyncTaskId) {
        return std::nullopt;
    }
    const std::string task = "the host task " + pf::quotedExcerpt(*node.asyncTaskId);
    if (node.isOnlyRules()) {
        return "is rule-only (rules without a message or input) and names " + task +
               ": the bot passes through it without writing a message, so the task never runs";
    }
    if (node.messageId && input && asksHostForOptions(*input)) {
        return "names " + task + ", and its input " + pf::quotedExcerpt(*node.inputId) +
               " takes its options from the host: its message asks the host for the options only, so the "
               "task never runs";
    }
    return std::nullopt;
}

// The value that choosing `option` answers; none when its "associatedValue" gives none.
std::optional<pf::Value> optionValue(const OVWMInputOption& option) {
    return option.associatedValue ? ov::valueInJsonText(*option.associatedValue) : std::nullopt;
}

// The longest list of option values a warning names before it counts the rest.
constexpr std::size_t kNamedOptionValues = 6;

// The values of `options` as a warning names them: 'true, false and "maybe"', "none" for an
// option that answers no value.
std::string optionValues(const std::vector<OVWMInputOption>& options) {
    std::vector<std::string> values;
    const std::size_t named = std::min(options.size(), kNamedOptionValues);
    for (std::size_t i = 0; i < named; ++i) {
        std::string text = "none";
        if (const auto value = optionValue(options[i])) {
            if (auto json = pf::writeJson(*value); json.ok()) {
                text = pf::excerpt(json.value());
            }
        }
        values.push_back(std::move(text));
    }
    if (options.size() > named) {
        values.push_back(std::to_string(options.size() - named) + " more");
    }
    return pf::listed(values);
}

// True when `options` are the two of a yes/no question: one valued true and one valued false.
bool isYesNoPair(const std::vector<OVWMInputOption>& options) {
    if (options.size() != 2) {
        return false;
    }
    const auto first = optionValue(options[0]);
    const auto second = optionValue(options[1]);
    const std::optional<bool> a = first ? first->asBool() : std::nullopt;
    const std::optional<bool> b = second ? second->asBool() : std::nullopt;
    return a && b && *a != *b;
}

// The most bytes the raw value of an answer to `input` can hold, as a placeholder gives it: the
// texts of all its options joined with ", " (a question may take several), options valued
// otherwise giving nothing.
std::size_t largestAnswerText(const OVWMInput& input) {
    std::size_t size = 0;
    std::size_t texts = 0;
    for (const OVWMInputOption& option : input.options.value_or(std::vector<OVWMInputOption>{})) {
        if (const auto value = optionValue(option)) {
            if (const auto text = value->asString()) {
                size += text->size();
                ++texts;
            }
        }
    }
    return texts > 1 ? size + 2 * (texts - 1) : size;
}

// The most bytes the answers saved under one context key can give a placeholder: the raw value
// ("<k.value>") and the shown one ("<k>").
struct AnswerSizes {
    std::size_t raw = 0;
    std::size_t shown = 0;
};

// The most bytes `text` can fill to with the values the bot's own options give the placeholders
// it names (`answers`, by context key), read as the engine fills it; a placeholder of any other
// key counts as written.
std::size_t largestFilledText(std::string_view text,
                              const std::unordered_map<std::string_view, AnswerSizes>& answers) {
    std::size_t size = 0;
    ov::forEachTextPiece(
        text,
        [&](std::string_view literal) {
            size += literal.size();
            return true;
        },
        [&](std::string_view name) {
            const auto reading =
                ov::placeholderReading(name, [&](std::string_view key) { return answers.count(key) != 0; });
            if (!reading) {
                size += name.size() + 2;
            } else {
                const AnswerSizes& answer = answers.at(reading->key);
                size += reading->value == ov::PlaceholderValue::raw ? answer.raw : answer.shown;
            }
            return true;
        });
    return size;
}

// The longest list of nodes a loop's warning names before it counts the rest.
constexpr std::size_t kNamedLoopNodes = 6;

// The nodes of a loop as its warning names them: "node "a"", "nodes "a", "b" and 2 more".
std::string loopNodes(const std::vector<const OVWMNode*>& loop) {
    std::string names;
    const std::size_t named = std::min(loop.size(), kNamedLoopNodes);
    for (std::size_t i = 0; i < named; ++i) {
        names += (i == 0 ? "" : ", ") + pf::quotedExcerpt(loop[i]->id.value_or(""));
    }
    if (loop.size() > named) {
        names += " and " + std::to_string(loop.size() - named) + " more";
    }
    return (loop.size() == 1 ? "node " : "nodes ") + names;
}

std::string loopPhrase(const std::vector<const OVWMNode*>& loop) {
    return "the loop of " + loopNodes(loop) +
           " has no question that waits for an answer and no host task, the only steps that change what "
           "the rules see: once the bot goes round it, it goes round for ever";
}

std::string ruleOnlyLoopPhrase(const std::vector<const OVWMNode*>& loop) {
    return "the rule-only " + loopNodes(loop) +
           (loop.size() == 1 ? " may lead back to itself" : " may lead round to one another") +
           ": when the rules take that way round, the bot stops there and the conversation ends, or goes on "
           "to the next bot of the node it moved on from";
}

// The longest list of places a duplicated id's warning names before it counts the rest.
constexpr std::size_t kNamedPlaces = 6;

// One phrase for each id that several elements of `items` carry, in the order of the id's first
// element: 'node "n1" is written 2 times (places 1 and 4 of "nodes"): <plays>; give each node
// an id of its own'. `kind` names one element, `list` the document's key of the list, `plays`
// which of them the look-ups reach.
template <class T>
void addDuplicatedIds(std::vector<std::string>& found, const std::vector<T>& items, const ListIndex& index,
                      std::string_view kind, std::string_view list, std::string_view plays) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        // Only the first element of each id starts a phrase; the others follow from it.
        if (!items[i].id || index.next[i] == kNoPosition || index.first.at(*items[i].id) != i) {
            continue;
        }
        std::size_t count = 0;
        std::string places;
        for (std::size_t at = i; at != kNoPosition; at = index.next[at]) {
            if (count < kNamedPlaces) {
                places += (count == 0 ? "" : ", ") + std::to_string(at + 1);
            }
            ++count;
        }
        if (count > kNamedPlaces) {
            places += " and " + std::to_string(count - kNamedPlaces) + " more";
        } else {
            // "1, 4 and 7" rather than "1, 4, 7".
            const std::size_t last = places.rfind(", ");
            places.replace(last, 2, " and ");
        }
        found.push_back(namedElement(kind, items[i].id) + " is written " + std::to_string(count) +
                        " times (places " + places + " of \"" + std::string(list) + "\"): " +
                        std::string(plays) + "; give each " + std::string(kind) + " an id of its own");
    }
}

}  // namespace

std::vector<std::string> OVWMBot::unsupportedValues() const {
    std::vector<std::string> found;
    const auto index = currentIndex();
    // Ids several elements share, read as the look-ups read them: a single look-up finds the
    // first element of an id, a list look-up every one.
    addDuplicatedIds(found, nodes, index->nodes, "node", "nodes",
                     "only the first plays, as every rule and node that names the id leads to it");
    addDuplicatedIds(found, messages, index->messages, "message", "messages",
                     "a node that names the id shows the first, and the others never show");
    addDuplicatedIds(found, inputs, index->inputs, "input", "inputs",
                     "a node that names the id asks the first, and the others never ask");
    addDuplicatedIds(found, rules, index->rules, "rule", "rules",
                     "a node that names the id tries all of them, in order of priority");
    addDuplicatedIds(found, abTestingStrings, index->abTestingStrings, "text", "abTestingStrings",
                     "a message, placeholder or option that names the id shows the first, and the others "
                     "never show");
    addDuplicatedIds(found, localizedStrings, index->localizedStrings, "localized string", "localizedStrings",
                     "a text that names the id draws among all of them, and a privacy notice or unit that "
                     "names it shows the first");
    addDuplicatedIds(found, stringTranslations, index->stringTranslations, "translation",
                     "stringTranslations",
                     "a localized string that names the id holds all of them, and of those in one language "
                     "the last one shows");
    const OVWMNode* firstNode = index->firstNode != kNoPosition ? &nodes[index->firstNode] : nullptr;
    for (const OVWMNode& node : nodes) {
        if (!node.id) {
            found.push_back(nodeElement(node) + " has no \"id\": " +
                            (&node == firstNode ? "it is the first node, and a conversation of the bot "
                                                  "starts with no message"
                                                : "no rule or node can lead to it"));
        }
        if (const auto unplayed = unplayedWithoutMessage(node); !unplayed.empty()) {
            found.push_back(nodeElement(node) +
                            " has no \"messageId\": a conversation that reaches it ends there, or goes on "
                            "to the node's next bot, so " +
                            pf::listed(unplayed));
        }
        if (const auto unrun = unrunHostTask(node, index->inputs.firstWithId(inputs, node.inputId))) {
            found.push_back(nodeElement(node) + " " + *unrun);
        }
    }
    for (const OVWMRule& rule : rules) {
        for (std::size_t i = 0; i < rule.conditions.size(); ++i) {
            const OVWMCondition& condition = rule.conditions[i];
            const std::string named =
                "condition " + std::to_string(i + 1) + " of " + namedElement("rule", rule.id);
            if (!condition.attribute) {
                found.push_back(named + " has no \"attribute\": the condition never holds");
            }
            if (!condition.operator_) {
                found.push_back(named + " has no \"operator\": the condition never holds");
                continue;
            }
            const std::optional<Operator> op = ov::fromRawValue<Operator>(*condition.operator_);
            if (!op) {
                found.push_back(named + " has the operator " + pf::quotedExcerpt(*condition.operator_) +
                                ", which the rule evaluator does not know: the condition never holds. The "
                                "operators it knows are " +
                                knownOperators());
            }
            // The existence operators read no operand; every other one needs it.
            if (op && ov::isExistenceOperator(*op)) {
                continue;
            }
            const std::optional<pf::Value> operand = condition.operand();
            if (operand) {
                // A pattern the evaluator cannot compile matches nothing. With a compared
                // attribute, the pattern is the saved value, not this one.
                const std::string* pattern = operand->stringPtr();
                if ((op == Operator::matchesRegex || op == Operator::doesNotMatchRegex) && pattern &&
                    !condition.comparedAttribute) {
                    const pf::Regex compiled = OVRuleEvaluator::conditionPattern(*pattern);
                    if (!compiled.isValid()) {
                        found.push_back(
                            named + " has the pattern " + pf::quotedExcerpt(*pattern) +
                            ", which is not a valid regular expression: " + compiled.compileError() +
                            ". It matches nothing, so the condition " +
                            (op == Operator::matchesRegex ? "never holds" : "holds for every saved text"));
                    }
                }
                continue;
            }
            if (!condition.value) {
                found.push_back(named + " has no \"value\": the condition finds no value to compare with");
            } else if (!ov::isJsonText(*condition.value, documentLimits())) {
                found.push_back(named + " has the value " + pf::quotedExcerpt(*condition.value) +
                                ", which is not JSON: the condition finds no value to compare with");
            } else {
                found.push_back(named + " has the value " + pf::quotedExcerpt(*condition.value) +
                                ", which is JSON but not an object with a \"value\" member: the condition "
                                "finds no value to compare with");
            }
        }
    }
    for (const OVWMMessage& message : messages) {
        if (!message.type) {
            found.push_back(namedElement("message", message.id) +
                            " has no \"type\": its bubble reads \"??\"");
        } else if (!ov::isShownMessageType(*message.type)) {
            found.push_back(namedElement("message", message.id) + " has the type " +
                            pf::quotedExcerpt(*message.type) +
                            ", which the chat does not show: its bubble reads \"??\"");
        } else if (*message.type == ov::rawValue(MessageConstants::MessageType::image)) {
            for (const std::string& unshown : unshownImageTexts(message, *index)) {
                found.push_back(namedElement("message", message.id) + " of type \"image\" " + unshown);
            }
        }
    }
    // The largest text an A/B testing string can show, each string measured once.
    std::unordered_map<const OVWMABTestingString*, std::size_t> textSizes;
    auto largestTextOf = [&](const std::optional<std::string>& textId) -> std::size_t {
        const OVWMABTestingString* set = index->abTestingStrings.firstWithId(abTestingStrings, textId);
        if (!set) {
            return 0;
        }
        auto [it, added] = textSizes.try_emplace(set, 0);
        if (added) {
            for (const OVWMLocalizedString* variant :
                 index->localizedStrings.allWithIds(localizedStrings, set->localizedStringIds)) {
                for (const OVWMStringTranslation* translation : index->stringTranslations.allWithIds(
                         stringTranslations, variant->stringTranslationIds)) {
                    it->second = std::max(it->second, translation->text.value_or("").size());
                }
            }
        }
        return it->second;
    };
    // The shown value of a choice's answer is the titles of the chosen options joined with ", "
    // (options without a title giving nothing); a yes or no answer, as every other one, shows its
    // raw value.
    auto largestShownText = [&](const OVWMInput& input) {
        if (!input.type || !ov::isChoiceInputType(*input.type) ||
            *input.type == ov::rawValue(InputConstants::InputType::boolean)) {
            return largestAnswerText(input);
        }
        std::size_t size = 0;
        std::size_t titles = 0;
        for (const OVWMInputOption& option : input.options.value_or(std::vector<OVWMInputOption>{})) {
            if (option.titleId) {
                size += largestTextOf(option.titleId);
                ++titles;
            }
        }
        return titles > 1 ? size + 2 * (titles - 1) : size;
    };
    // The most bytes an answer saved under each context key can give a placeholder.
    std::unordered_map<std::string_view, AnswerSizes> answers;
    for (const OVWMInput& input : inputs) {
        if (input.contextKey) {
            AnswerSizes& largest = answers[*input.contextKey];
            largest.raw = std::max(largest.raw, largestAnswerText(input));
            largest.shown = std::max(largest.shown, largestShownText(input));
        }
    }
    for (const OVWMMessage& message : messages) {
        // Looked up through this call's index, as every check here: a bot edited in code has none
        // of its own, and a scan of its lists for each message would cost N².
        const OVWMABTestingString* set =
            index->abTestingStrings.firstWithId(abTestingStrings, message.textId);
        if (!set) {
            continue;
        }
        // The largest of the texts the message may show, each read once.
        std::unordered_set<const OVWMStringTranslation*> seen;
        std::size_t largest = 0;
        const std::string* largestText = nullptr;
        for (const OVWMLocalizedString* variant :
             index->localizedStrings.allWithIds(localizedStrings, set->localizedStringIds)) {
            for (const OVWMStringTranslation* translation :
                 index->stringTranslations.allWithIds(stringTranslations, variant->stringTranslationIds)) {
                if (!translation->text || !seen.insert(translation).second) {
                    continue;
                }
                if (const std::size_t size = largestFilledText(*translation->text, answers); size > largest) {
                    largest = size;
                    largestText = &*translation->text;
                }
            }
        }
        if (largest > ov::kLongestFilledText) {
            found.push_back(
                namedElement("message", message.id) + " has the text " + pf::quotedExcerpt(*largestText) +
                (largest > largestText->size() ? ", which the answers its placeholders name can fill to "
                                               : ", which holds ") +
                std::to_string(largest) + " bytes: a bot message holds at most " +
                std::to_string(ov::kLongestFilledText) + ", and the rest is cut");
        }
    }
    for (const OVWMInput& input : inputs) {
        if (!input.type) {
            found.push_back(namedElement("input", input.id) +
                            " has no \"type\": its message asks nothing and the bot goes on without "
                            "waiting for an answer");
        } else if (!ov::isKnownInputType(*input.type)) {
            found.push_back(namedElement("input", input.id) + " has the type " +
                            pf::quotedExcerpt(*input.type) +
                            ", which names no input kind or keyboard: it asks for plain text");
        }
        if (input.params && !ov::objectInJsonText(*input.params)) {
            found.push_back(namedElement("input", input.id) + " has the params " +
                            pf::quotedExcerpt(*input.params) +
                            ", which is not the JSON text of an object: every setting takes its default");
        }
        const auto& options = input.options.value_or(std::vector<OVWMInputOption>{});
        for (std::size_t i = 0; i < options.size(); ++i) {
            const std::optional<std::string>& value = options[i].associatedValue;
            const std::string option =
                "option " + std::to_string(i + 1) + " of " + namedElement("input", input.id);
            if (!value) {
                found.push_back(option + " has no \"associatedValue\": choosing it answers no value");
            } else if (!ov::valueInJsonText(*value)) {
                found.push_back(option + " has the associatedValue " + pf::quotedExcerpt(*value) +
                                ", which is not the JSON text of an object with a \"value\" member: "
                                "choosing it answers no value");
            }
        }
        if (options.empty() && input.type && ov::isChoiceInputType(*input.type)) {
            // The host is asked for the options of a choice whose params say so, under its context
            // key; without that key it is not asked.
            const bool dynamic = paramsAskForOptions(input);
            const std::string choice = namedElement("input", input.id) + " of type " +
                                       pf::quotedExcerpt(*input.type) + " has no options";
            if (!dynamic) {
                found.push_back(choice +
                                " and its params do not ask the host for any (\"isWithDynamicOptions\": "
                                "true): its question offers nothing to choose");
            } else if (!input.contextKey) {
                found.push_back(choice +
                                ", and the host is never asked for any without a \"contextKey\": its "
                                "question offers nothing to choose");
            }
        }
        if (!options.empty() && input.type &&
            *input.type == ov::rawValue(InputConstants::InputType::boolean) && !asksHostForOptions(input) &&
            !isYesNoPair(options)) {
            found.push_back(namedElement("input", input.id) + " of type \"boolean\" has options valued " +
                            optionValues(options) +
                            ", not one valued true and one valued false: its question shows them as buttons, "
                            "not as a yes or no");
        }
        if (!input.contextKey) {
            found.push_back(namedElement("input", input.id) +
                            " has no \"contextKey\": its answer is saved under no name in the bot context, "
                            "so no rule sees it and a placeholder meant for it stays as written");
        }
    }
    for (const auto& loop : ov::loopsThatNothingBreaks(*this)) {
        found.push_back(loopPhrase(loop));
    }
    for (const auto& loop : ov::loopsOfRuleOnlyNodes(*this)) {
        found.push_back(ruleOnlyLoopPhrase(loop));
    }
    return found;
}

std::vector<std::string> OVWMBot::unshownImageTexts(const OVWMMessage& message, const Index&) const {
    // What its addresses become is judged where the HTTP client's policy is known (the bot
    // library's warnings): here only the text it lacks.
    if (!message.textId) {
        return {"has no \"textId\": its bubble reads \"??\""};
    }
    return {};
}

std::string OVWMBot::botDescription() const {
    return name.value_or("") + " (#" + (build ? std::to_string(*build) : std::string("?")) + ")";
}
