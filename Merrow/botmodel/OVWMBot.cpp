#include "Merrow/botmodel/OVWMBot.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "Merrow/botmodel/BotDecoding.hpp"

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

std::string OVWMBot::botDescription() const {
    return name.value_or("") + " (#" + (build ? std::to_string(*build) : std::string("?")) + ")";
}
