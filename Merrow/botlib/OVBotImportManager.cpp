#include "Merrow/botlib/OVBotImportManager.hpp"

#include <algorithm>

#include "Merrow/botmodel/BotConstants.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/storemodel/OVBotLookup.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"

std::shared_ptr<OVBotImportManager> OVBotImportManager::shared() {
    return pf::ServiceContext::current().get<OVBotImportManager>();
}

OVBotImportManager::OVBotImportManager() {
    // The look-up goes through shared() at each call, so it never outlives the library of its
    // service context.
    OVBotLookup::setFunction([](const std::string& botUuid) -> std::shared_ptr<const OVWMBot> {
        return shared()->botForUuid(botUuid);
    });
}

OVBotImportManager::Path OVBotImportManager::botsDirectory() const {
    Path directory = pf::Sandbox::current()->library() / "bots";
    if (!pf::FileManager::exists(directory)) {
        (void)pf::FileManager::createDirectories(directory);
    }
    return directory;
}

OVBotImportManager::BotPtr OVBotImportManager::botFromFile(const Path& file) const {
    auto bot = readBotFile(file);
    return bot.ok() ? bot.value() : nullptr;
}

pf::Result<OVBotImportManager::BotPtr> OVBotImportManager::readBotFile(const Path& file) const {
    // Only regular files within the decoder's own size limit: a FIFO would block start-up and
    // a huge file would be read whole only to be refused.
    auto text = pf::FileManager::readRegularFile(file, OVWMBot::documentLimits().maxBytes);
    if (!text.ok()) {
        ov::logWarning("Bots folder: " + text.error().localizedDescription);
        return text.error();
    }
    auto bot = OVWMBot::decode(text.value());
    if (!bot.ok()) {
        return bot.error();
    }
    const BotPtr& decoded = bot.value();
    if (!decoded->apiVersion) {
        return ov::localizedError("The bot has no \"apiVersion\".");
    }
    if (*decoded->apiVersion > BotConstants::apiVersion) {
        return ov::localizedError("The bot's API version " + std::to_string(*decoded->apiVersion) +
                                  " is above the current API version " +
                                  std::to_string(BotConstants::apiVersion) + ".");
    }
    // The cache is keyed by id and ordered by build: a bot without either has no place in it.
    if (!decoded->id) {
        return ov::localizedError("The bot has no \"id\".");
    }
    if (!decoded->build) {
        return ov::localizedError("The bot has no \"build\".");
    }
    return decoded;
}

void OVBotImportManager::reloadCache() {
    m_cache.clear();
    for (const Path& entry : pf::FileManager::list(botsDirectory(), /*skipHidden=*/false)) {
        if (BotPtr bot = botFromFile(entry)) {
            m_cache[*bot->id] = std::move(bot);
        }
    }
}

std::vector<OVBotImportManager::BotPtr> OVBotImportManager::availableBots() const {
    std::vector<BotPtr> bots;
    bots.reserve(m_cache.size());
    for (const auto& [id, bot] : m_cache) {
        bots.push_back(bot);
    }
    // The cache is a map by id, so equal builds come out by id.
    std::stable_sort(bots.begin(), bots.end(), [](const BotPtr& a, const BotPtr& b) {
        return a->build.value_or(0) < b->build.value_or(0);
    });
    return bots;
}

std::vector<OVBotImportManager::BotPtr> OVBotImportManager::availableLatestBots() const {
    // Groups by uuid in order of first occurrence (bots without a uuid form one group); the
    // last bot of each group is its newest build.
    std::vector<std::optional<std::string>> order;
    std::map<std::optional<std::string>, BotPtr> newest;
    for (const BotPtr& bot : availableBots()) {
        if (!newest.count(bot->uuid)) {
            order.push_back(bot->uuid);
        }
        newest[bot->uuid] = bot;
    }
    std::vector<BotPtr> latest;
    latest.reserve(order.size());
    for (const auto& uuid : order) {
        latest.push_back(newest[uuid]);
    }
    return latest;
}

OVBotImportManager::BotPtr OVBotImportManager::botForUuid(const std::string& botUuid) const {
    BotPtr found;
    for (const BotPtr& bot : availableBots()) {
        if (bot->uuid == botUuid) {
            found = bot;
        }
    }
    return found;
}

std::int64_t OVBotImportManager::lastBotBuild(const std::string& botUuid) const {
    const BotPtr bot = botForUuid(botUuid);
    return bot ? bot->build.value_or(0) : 0;
}

OVBotImportManager::BotPtr OVBotImportManager::loadBot(const std::string& conversationId) {
    auto store = ov::WorkflowManager();
    auto conversation = store->object<OVChatConversation>(conversationId);
    if (!conversation) {
        return nullptr;
    }
    const std::string pinnedId = conversation->botId();
    if (!pinnedId.empty()) {
        auto it = m_cache.find(pinnedId);
        return it != m_cache.end() ? it->second : nullptr;
    }
    BotPtr bot = botForUuid(conversation->botUuid());
    if (!bot) {
        return nullptr;
    }
    m_cache[*bot->id] = bot;
    if (!conversation->isInvalidated()) {
        auto written = store->write([&] { conversation->setBotId(*bot->id); });
        if (!written.ok()) {
            ov::logError("The conversation could not be tied to its bot build.", written.error());
        }
    }
    return bot;
}

void OVBotImportManager::copyBotFileToWorkflowManagerBotsDirectory(const Path& fileUrl) {
    const BotPtr bot = botFromFile(fileUrl);
    if (!bot) {
        return;
    }
    const std::string name = fileUrl.stem().string() + "_" + std::to_string(*bot->build) + ".json";
    if (pf::FileManager::isPlainFileName(name)) {
        (void)pf::FileManager::copyIfAbsent(fileUrl, botsDirectory() / name);
    }
    reloadCache();
}

bool OVBotImportManager::isValidBotId(std::string_view id) {
    if (id.empty() || id.size() > 128 || id == "." || id == "..") {
        return false;
    }
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
               c == '_' || c == '-';
    });
}
