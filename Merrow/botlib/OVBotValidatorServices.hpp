// The two requests of the bot server, as typed targets: the newest build of one bot
// ("/bot") and the newest builds of every bot ("/allLatestBots").
//
// Both are GETs under the configured bot server address (BotConstants::UpgradeServer::url(),
// https) with the headers "Content-type: application/json" and "Authorization: Bearer
// <token>" (none when no token is set); the parameters travel as the query string. The token is
// read from the settings when the headers are built and goes nowhere else. A plain value; main thread (the
// "/bot" parameters read the bot library).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/net/TargetProvider.hpp"

class OVBotValidatorServices {
public:
    enum class Kind { getBot, getAllLatestAvailableBots };

    // The newest build of `botUuid`; the major version is sent only when given.
    static OVBotValidatorServices getBot(std::string botUuid, std::optional<std::int64_t> majorVersion);
    static OVBotValidatorServices getAllLatestAvailableBots();

    Kind kind() const { return m_kind; }
    const std::string& botUuid() const { return m_botUuid; }
    std::optional<std::int64_t> majorVersion() const { return m_majorVersion; }

    // The configured bot server address; empty when none is configured.
    std::string baseURL() const;
    std::string path() const;
    pf::HttpMethod method() const { return pf::HttpMethod::Get; }
    pf::HttpHeaders headers() const;
    // "/bot": botUuid, currentLatestBotBuild (the library's newest build of the uuid, 0 when
    // none), apiVersion, and majorVersion when given. "/allLatestBots": apiVersion.
    pf::QueryItems parameters() const;
    // Path, method, parameters and headers together.
    pf::HttpTarget target() const;

private:
    OVBotValidatorServices(Kind kind, std::string botUuid, std::optional<std::int64_t> majorVersion)
        : m_kind(kind), m_botUuid(std::move(botUuid)), m_majorVersion(majorVersion) {}

    Kind m_kind;
    std::string m_botUuid;
    std::optional<std::int64_t> m_majorVersion;
};
