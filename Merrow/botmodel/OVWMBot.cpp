#include "Merrow/botmodel/OVWMBot.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "Merrow/botmodel/BotDecoding.hpp"
#include "Merrow/botmodel/InputConstants.hpp"
#include "Merrow/botmodel/MessageConstants.hpp"
#include "Merrow/botmodel/Operator.hpp"
#include "platform/runtime/Excerpt.hpp"

using namespace ov::decoding;

namespace {

template <class T>
const T* firstWithId(const std::vector<T>& items, const std::optional<std::string>& id) {
    if (!id) {
        return nullptr;
    }
    for (const T& item : items) {
        if (item.id == id) {
            return &item;
        }
    }
    return nullptr;
}

template <class T>
std::vector<const T*> allWithIds(const std::vector<T>& items, const std::vector<std::string>& ids) {
    std::vector<const T*> found;
    if (ids.empty()) {
        return found;
    }
    // One pass over the ids and one over the elements: a bot may list thousands of ids, and
    // scanning the whole list for each element would cost their product.
    const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
    for (const T& item : items) {
        if (item.id && wanted.count(*item.id) != 0) {
            found.push_back(&item);
        }
    }
    return found;
}

}  // namespace

pf::JsonLimits OVWMBot::documentLimits() {
    pf::JsonLimits limits;
    limits.maxBytes = 16u << 20;
    limits.maxDepth = 64;
    return limits;
}

pf::Result<std::shared_ptr<const OVWMBot>> OVWMBot::decode(std::string_view jsonText) {
    auto parsed = pf::parseJson(jsonText, documentLimits());
    if (!parsed) {
        return parsed.error();
    }
    return decodeValue(parsed.value());
}

pf::Result<std::shared_ptr<const OVWMBot>> OVWMBot::decodeValue(const pf::Value& root) {
    return pf::decoding([&]() -> std::shared_ptr<const OVWMBot> {
        return std::make_shared<const OVWMBot>(decodeRoot(root));
    });
}

OVWMBot OVWMBot::decodeRoot(const pf::Value& root) {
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
    bot.nodes = objectList<OVWMNode>(requiredArray(root, "nodes"), "nodes");
    bot.messages = objectList<OVWMMessage>(requiredArray(root, "messages"), "messages");
    bot.abTestingStrings =
        objectList<OVWMABTestingString>(requiredArray(root, "abTestingStrings"), "abTestingStrings");
    bot.rules = objectList<OVWMRule>(requiredArray(root, "rules"), "rules");
    bot.inputs = objectList<OVWMInput>(requiredArray(root, "inputs"), "inputs");
    bot.localizedStrings =
        objectList<OVWMLocalizedString>(requiredArray(root, "localizedStrings"), "localizedStrings");
    bot.stringTranslations =
        objectList<OVWMStringTranslation>(requiredArray(root, "stringTranslations"), "stringTranslations");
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
    return firstWithId(nodes, id);
}

const OVWMMessage* OVWMBot::getMessage(const std::optional<std::string>& id) const {
    return firstWithId(messages, id);
}

const OVWMInput* OVWMBot::getInput(const std::optional<std::string>& id) const {
    return firstWithId(inputs, id);
}

const OVWMABTestingString* OVWMBot::getABTestingString(const std::optional<std::string>& id) const {
    return firstWithId(abTestingStrings, id);
}

const OVWMLocalizedString* OVWMBot::getLocalizedString(const std::optional<std::string>& id) const {
    return firstWithId(localizedStrings, id);
}

std::vector<const OVWMRule*> OVWMBot::getRules(const std::vector<std::string>& ids) const {
    return allWithIds(rules, ids);
}

std::vector<const OVWMLocalizedString*> OVWMBot::getLocalizedStrings(
    const std::vector<std::string>& ids) const {
    return allWithIds(localizedStrings, ids);
}

std::vector<const OVWMStringTranslation*> OVWMBot::getStringTranslations(
    const std::vector<std::string>& ids) const {
    return allWithIds(stringTranslations, ids);
}

std::optional<std::string> OVWMBot::getFirstNodeId() const {
    const OVWMNode* first = nullptr;
    for (const OVWMNode& node : nodes) {
        if (first == nullptr || node.sequence < first->sequence) {
            first = &node;
        }
    }
    return first != nullptr ? first->id : std::nullopt;
}

namespace {

template <class T>
std::unordered_set<std::string_view> idsOfBotElements(const std::vector<T>& items) {
    std::unordered_set<std::string_view> ids;
    for (const T& item : items) {
        if (item.id) {
            ids.insert(*item.id);
        }
    }
    return ids;
}

// A value of the bot file as a warning or a refusal quotes it: a short excerpt in quotes.
std::string quotedBotId(std::string_view id) {
    return pf::quotedExcerpt(id);
}

}  // namespace

std::optional<std::string> OVWMBot::firstDanglingReference() const {
    const auto nodeIds = idsOfBotElements(nodes);
    const auto messageIds = idsOfBotElements(messages);
    const auto inputIds = idsOfBotElements(inputs);
    const auto ruleIds = idsOfBotElements(rules);
    const auto textIds = idsOfBotElements(abTestingStrings);
    const auto localizedIds = idsOfBotElements(localizedStrings);
    const auto translationIds = idsOfBotElements(stringTranslations);
    auto missing = [](const std::unordered_set<std::string_view>& ids, const std::optional<std::string>& id) {
        return id && ids.count(*id) == 0;
    };
    auto phrase = [](std::string_view kind, const std::optional<std::string>& owner, std::string_view what,
                     const std::string& id) {
        return std::string(kind) + " " + (owner ? quotedBotId(*owner) : std::string("without id")) +
               " names the " + std::string(what) + " " + quotedBotId(id) + ", which the bot does not have";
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
            if (ruleIds.count(rule) == 0) {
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
            if (localizedIds.count(id) == 0) {
                return phrase("text", text.id, "localized string", id);
            }
        }
    }
    for (const OVWMLocalizedString& localized : localizedStrings) {
        for (const std::string& id : localized.stringTranslationIds) {
            if (translationIds.count(id) == 0) {
                return phrase("localized string", localized.id, "translation", id);
            }
        }
    }
    return std::nullopt;
}

std::vector<std::string> OVWMBot::unsupportedValues() const {
    std::vector<std::string> found;
    auto owner = [](std::string_view kind, const std::optional<std::string>& id) {
        return std::string(kind) + " " + (id ? quotedBotId(*id) : std::string("without id"));
    };
    for (const OVWMRule& rule : rules) {
        for (const OVWMCondition& condition : rule.conditions) {
            if (condition.operator_ && !ov::fromRawValue<Operator>(*condition.operator_)) {
                found.push_back(owner("rule", rule.id) + " has the operator " +
                                quotedBotId(*condition.operator_) +
                                ", which the rule evaluator does not know: the condition never holds");
            }
            // The rule evaluator reads the value under the same limits.
            if (condition.value && !pf::parseJson(*condition.value, documentLimits())) {
                found.push_back(owner("rule", rule.id) + " has the condition value " +
                                quotedBotId(*condition.value) +
                                ", which is not JSON: the condition finds no value to compare with");
            }
        }
    }
    for (const OVWMMessage& message : messages) {
        if (message.type && !ov::isShownMessageType(*message.type)) {
            found.push_back(owner("message", message.id) + " has the type " + quotedBotId(*message.type) +
                            ", which the chat does not show: its bubble reads \"??\"");
        }
    }
    for (const OVWMInput& input : inputs) {
        if (input.type && !ov::isKnownInputType(*input.type)) {
            found.push_back(owner("input", input.id) + " has the type " + quotedBotId(*input.type) +
                            ", which names no input kind or keyboard: it asks for plain text");
        }
    }
    return found;
}

std::string OVWMBot::botDescription() const {
    return name.value_or("") + " (#" + (build ? std::to_string(*build) : std::string("?")) + ")";
}
