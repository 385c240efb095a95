/*
 * Splits locale identifiers into language and region, and keeps the current locale and preferred
 * languages in a LocaleSlot obtained from the service context. The slot takes its first locale
 * from the environment, through fromPosix(). The static getters and setters lock the slot's mutex
 * and exchange copies, so callers never hold a reference into it.
 */
#include "platform/runtime/Locale.hpp"

#include <cctype>
#include <cstdlib>
#include <mutex>

#include "platform/runtime/ServiceContext.hpp"

namespace pf {

namespace {

// Splits at '_' and '-' alike, so "zh_Hans_CN" gives zh, Hans, CN. There is always at least one
// part, if an empty one, so languageCode() may call front().
std::vector<std::string> components(const std::string& identifier) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : identifier) {
        if (c == '_' || c == '-') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

// Two letters ("US") or three digits ("419"). A four-letter script such as "Hans" fits neither.
bool isRegion(const std::string& part) {
    if (part.size() == 2) {
        return std::isalpha(static_cast<unsigned char>(part[0])) &&
               std::isalpha(static_cast<unsigned char>(part[1]));
    }
    if (part.size() == 3) {
        for (char c : part) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                return false;
            }
        }
        return true;
    }
    return false;
}

std::string environmentValue(const char* name) {
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

Locale localeFromEnvironment() {
    // The first variable that is not empty decides, even if it names "C": LC_ALL=C with LANG=fr_FR
    // gives the fallback.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        std::string value = environmentValue(name);
        if (!value.empty()) {
            return Locale::fromPosix(value);
        }
    }
    return Locale(Locale::kFallbackIdentifier);
}

struct LocaleSlot {
    std::mutex mutex;
    // Read from the environment when the slot is built; later changes to the variables do not
    // reach it.
    Locale current = localeFromEnvironment();
    std::vector<std::string> preferred;
};

std::shared_ptr<LocaleSlot> localeSlot() {
    return ServiceContext::current().get<LocaleSlot>();
}

std::string languageTag(const std::string& identifier) {
    std::string tag = identifier;
    for (char& c : tag) {
        if (c == '_') {
            c = '-';
        }
    }
    return tag;
}

}  // namespace

Locale::Locale(std::string identifier) : m_identifier(std::move(identifier)) {
    if (m_identifier.empty()) {
        m_identifier = kFallbackIdentifier;
    }
}

std::string Locale::languageCode() const {
    return components(m_identifier).front();
}

std::optional<std::string> Locale::regionCode() const {
    auto parts = components(m_identifier);
    // Starts after the language, since "en" itself would pass isRegion().
    for (std::size_t i = 1; i < parts.size(); ++i) {
        if (isRegion(parts[i])) {
            std::string region = parts[i];
            for (char& c : region) {
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            }
            return region;
        }
    }
    return std::nullopt;
}

Locale Locale::current() {
    // Declared before the lock, so the mutex is released before this reference to the slot is
    // dropped.
    auto s = localeSlot();
    std::lock_guard lock(s->mutex);
    return s->current;
}

void Locale::setCurrent(Locale locale) {
    auto s = localeSlot();
    std::lock_guard lock(s->mutex);
    s->current = std::move(locale);
}

std::vector<std::string> Locale::preferredLanguages() {
    auto s = localeSlot();
    std::lock_guard lock(s->mutex);
    if (!s->preferred.empty()) {
        return s->preferred;
    }
    // Worked out at each call, so without a list of its own the answer follows setCurrent().
    return {languageTag(s->current.identifier())};
}

void Locale::setPreferredLanguages(std::vector<std::string> languages) {
    auto s = localeSlot();
    std::lock_guard lock(s->mutex);
    s->preferred = std::move(languages);
}

Locale Locale::fromPosix(const std::string& posix) {
    // Cuts the encoding and modifier: "C.UTF-8" becomes "C" and then the fallback. With neither
    // present, find_first_of() gives npos and the whole string stays.
    std::string id = posix.substr(0, posix.find_first_of(".@"));
    if (id.empty() || id == "C" || id == "POSIX") {
        return Locale(kFallbackIdentifier);
    }
    return Locale(id);
}

}  // namespace pf
