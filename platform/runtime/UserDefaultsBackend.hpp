// Where user-defaults domains are kept: one text (a JSON document) per domain name.
//
// FileDefaultsBackend keeps "<domain>.json" in a directory (by default the sandbox's
// Library/Preferences), written atomically; MemoryDefaultsBackend keeps the texts in memory
// and can be told that a domain cannot be opened, which is how tests make a suite fail.
// Backends are shared by the defaults objects of a service context; calls are locked.
#pragma once

#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/runtime/Result.hpp"

namespace pf {

inline constexpr const char* kDefaultsErrorDomain = "pf.defaults";

class UserDefaultsBackend {
public:
    virtual ~UserDefaultsBackend();
    // The stored text of `domain`; none when it was never written; an error when the domain
    // cannot be opened.
    virtual Result<std::optional<std::string>> load(const std::string& domain) = 0;
    virtual Result<void> save(const std::string& domain, const std::string& text) = 0;
};

class FileDefaultsBackend : public UserDefaultsBackend {
public:
    explicit FileDefaultsBackend(std::filesystem::path directory);
    const std::filesystem::path& directory() const { return m_directory; }

    Result<std::optional<std::string>> load(const std::string& domain) override;
    Result<void> save(const std::string& domain, const std::string& text) override;

private:
    Result<std::filesystem::path> fileOf(const std::string& domain) const;
    std::filesystem::path m_directory;
    std::mutex m_mutex;
};

class MemoryDefaultsBackend : public UserDefaultsBackend {
public:
    Result<std::optional<std::string>> load(const std::string& domain) override;
    Result<void> save(const std::string& domain, const std::string& text) override;

    // Makes `domain` fail to open (or open again).
    void setUnavailable(const std::string& domain, bool unavailable = true);
    std::optional<std::string> stored(const std::string& domain) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::string> m_texts;
    std::set<std::string> m_unavailable;
};

}  // namespace pf
