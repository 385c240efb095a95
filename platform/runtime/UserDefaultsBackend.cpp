/*
 * Turns a domain name into stored text and back, on disk or in memory, and reports failure through
 * Result rather than exceptions of its own. On disk, load and save both pass the name through the
 * same check before touching a file. In memory, a set of blocked names is consulted first, so a
 * blocked domain fails while its text stays in the map.
 */
#include "platform/runtime/UserDefaultsBackend.hpp"

#include <cerrno>

#include "platform/runtime/FileManager.hpp"

namespace pf {

UserDefaultsBackend::~UserDefaultsBackend() = default;

FileDefaultsBackend::FileDefaultsBackend(std::filesystem::path directory)
    : m_directory(std::move(directory)) {}

// Takes no lock: load and save call it with the non-recursive m_mutex already held.
Result<std::filesystem::path> FileDefaultsBackend::fileOf(const std::string& domain) const {
    const std::string name = domain + ".json";
    // The bare domain is checked too, since the suffix can disguise it: ".." becomes "...json".
    if (!FileManager::isPlainFileName(domain) || !FileManager::isPlainFileName(name)) {
        return Error{kDefaultsErrorDomain, EINVAL, "\"" + domain + "\" cannot name a defaults domain"};
    }
    return m_directory / name;
}

Result<std::optional<std::string>> FileDefaultsBackend::load(const std::string& domain) {
    std::lock_guard lock(m_mutex);
    auto file = fileOf(domain);
    if (!file.ok()) {
        return file.error();
    }
    if (!FileManager::exists(file.value())) {
        // Success with an empty optional, so a first run is not mistaken for a read failure.
        return std::optional<std::string>();
    }
    auto text = FileManager::read(file.value());
    if (!text.ok()) {
        return text.error();
    }
    return std::optional<std::string>(std::move(text).value());
}

Result<void> FileDefaultsBackend::save(const std::string& domain, const std::string& text) {
    std::lock_guard lock(m_mutex);
    auto file = fileOf(domain);
    if (!file.ok()) {
        return file.error();
    }
    // The directory may not exist before the first save.
    if (auto made = FileManager::createDirectories(m_directory); !made.ok()) {
        return made;
    }
    return FileManager::writeAtomic(file.value(), text);
}

Result<std::optional<std::string>> MemoryDefaultsBackend::load(const std::string& domain) {
    std::lock_guard lock(m_mutex);
    if (m_unavailable.count(domain)) {
        return Error{kDefaultsErrorDomain, EACCES, "defaults domain \"" + domain + "\" is unavailable"};
    }
    auto it = m_texts.find(domain);
    return it == m_texts.end() ? std::optional<std::string>() : std::optional<std::string>(it->second);
}

Result<void> MemoryDefaultsBackend::save(const std::string& domain, const std::string& text) {
    std::lock_guard lock(m_mutex);
    // A refused save leaves the earlier text in place.
    if (m_unavailable.count(domain)) {
        return Error{kDefaultsErrorDomain, EACCES, "defaults domain \"" + domain + "\" is unavailable"};
    }
    m_texts[domain] = text;
    return Result<void>::success();
}

void MemoryDefaultsBackend::setUnavailable(const std::string& domain, bool unavailable) {
    std::lock_guard lock(m_mutex);
    if (unavailable) {
        m_unavailable.insert(domain);
    } else {
        m_unavailable.erase(domain);
    }
}

// Ignores m_unavailable, so a blocked domain's text can still be inspected.
std::optional<std::string> MemoryDefaultsBackend::stored(const std::string& domain) const {
    std::lock_guard lock(m_mutex);
    auto it = m_texts.find(domain);
    return it == m_texts.end() ? std::nullopt : std::optional<std::string>(it->second);
}

}  // namespace pf
