// A locale identifier ("en_US", "fr", "zh_Hans_CN") and the user's language settings.
//
// The current locale and the preferred languages belong to the service context. Unless set,
// the current locale comes from the process environment (LC_ALL, LC_MESSAGES, LANG; "C",
// "POSIX" or nothing give "en_US"), and the preferred languages follow the current locale
// ("en_US" gives ["en-US"]). Main thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pf {

class Locale {
public:
    static constexpr const char* kFallbackIdentifier = "en_US";

    explicit Locale(std::string identifier);

    const std::string& identifier() const { return m_identifier; }
    // "en" of "en_US".
    std::string languageCode() const;
    // "US" of "en_US", "CN" of "zh_Hans_CN"; none for "en".
    std::optional<std::string> regionCode() const;

    friend bool operator==(const Locale&, const Locale&) = default;

    static Locale current();
    static void setCurrent(Locale locale);

    // Language tags in order of preference ("fr-FR", "en").
    static std::vector<std::string> preferredLanguages();
    // Sets the list; an empty list goes back to the default.
    static void setPreferredLanguages(std::vector<std::string> languages);

    // The locale named by a POSIX locale string ("fr_FR.UTF-8@euro" gives "fr_FR").
    static Locale fromPosix(const std::string& posix);

private:
    std::string m_identifier;
};

}  // namespace pf
