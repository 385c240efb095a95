/*
 * Turns one of two request kinds, fixed at creation by the two factory functions, into the path,
 * query and headers of a call to the bot server. target() gathers these parts but not the server
 * address, which baseURL() gives separately. The token and the library's build number are read
 * anew at each call, so a target holds the values of the moment it was built.
 */
#include "Merrow/botlib/OVBotValidatorServices.hpp"

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botmodel/BotConstants.hpp"

OVBotValidatorServices OVBotValidatorServices::getBot(std::string botUuid,
                                                      std::optional<std::int64_t> majorVersion) {
    return OVBotValidatorServices(Kind::getBot, std::move(botUuid), majorVersion);
}

OVBotValidatorServices OVBotValidatorServices::getAllLatestAvailableBots() {
    // The empty uuid is not sent: for this kind parameters() returns before it reads the uuid.
    return OVBotValidatorServices(Kind::getAllLatestAvailableBots, {}, std::nullopt);
}

std::string OVBotValidatorServices::baseURL() const {
    return BotConstants::UpgradeServer::url();
}

std::string OVBotValidatorServices::path() const {
    return m_kind == Kind::getBot ? "/bot" : "/allLatestBots";
}

pf::HttpHeaders OVBotValidatorServices::headers() const {
    pf::HttpHeaders headers{{"Content-type", "application/json"}};
    // Without a token the request carries no credential at all, rather than an empty one.
    if (const std::string token = BotConstants::UpgradeServer::token(); !token.empty()) {
        headers.emplace_back("Authorization", "Bearer " + token);
    }
    return headers;
}

pf::QueryItems OVBotValidatorServices::parameters() const {
    const std::string apiVersion = std::to_string(BotConstants::apiVersion);
    if (m_kind == Kind::getAllLatestAvailableBots) {
        return {{"apiVersion", apiVersion}};
    }
    pf::QueryItems items{
        {"botUuid", m_botUuid},
        {"currentLatestBotBuild", std::to_string(OVBotImportManager::shared()->lastBotBuild(m_botUuid))},
        {"apiVersion", apiVersion},
    };
    // Presence is tested, not the value, so a major version of 0 is sent too.
    if (m_majorVersion) {
        items.emplace_back("majorVersion", std::to_string(*m_majorVersion));
    }
    return items;
}

pf::HttpTarget OVBotValidatorServices::target() const {
    return pf::HttpTarget{path(), method(), parameters(), headers()};
}
