// How a registered bot is obtained: downloaded from the bot server (`online`), taken from a
// file of the host application's main bundle (`offline`), or downloaded with that file as
// fallback (`onlineWithDefault`; the file is imported at registration).
//
// A plain value; main thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class OVBotFetchingStrategy {
public:
    enum class Kind { online, offline, onlineWithDefault };

    static OVBotFetchingStrategy online(std::optional<std::int64_t> majorVersion = std::nullopt) {
        return OVBotFetchingStrategy(Kind::online, majorVersion, {});
    }
    static OVBotFetchingStrategy offline(std::string fileName) {
        return OVBotFetchingStrategy(Kind::offline, std::nullopt, std::move(fileName));
    }
    static OVBotFetchingStrategy onlineWithDefault(std::optional<std::int64_t> majorVersion,
                                                   std::string fileName) {
        return OVBotFetchingStrategy(Kind::onlineWithDefault, majorVersion, std::move(fileName));
    }

    Kind kind() const { return m_kind; }
    const std::optional<std::int64_t>& majorVersion() const { return m_majorVersion; }
    // The main-bundle file name (empty for `online`).
    const std::string& fileName() const { return m_fileName; }

    friend bool operator==(const OVBotFetchingStrategy&, const OVBotFetchingStrategy&) = default;

private:
    OVBotFetchingStrategy(Kind kind, std::optional<std::int64_t> majorVersion, std::string fileName)
        : m_kind(kind), m_majorVersion(majorVersion), m_fileName(std::move(fileName)) {}

    Kind m_kind;
    std::optional<std::int64_t> m_majorVersion;
    std::string m_fileName;
};
