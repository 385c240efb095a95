// Opening addresses outside the application (the application's canOpenURL, openURL and
// open(_:options:completionHandler:)).
//
// Nothing leaves the process: an address can be opened when its scheme is one of the
// "installed" schemes (by default http, https and the Settings scheme; tests and hosts
// change the set), and every request is recorded, opened or not. The completion of
// open(_:options:completionHandler:) runs on a later main-loop turn with whether the address
// was opened. One instance per service context; main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/values/Url.hpp"

namespace pf {

// The address of the application's own page in the system Settings.
inline constexpr const char* UIApplicationOpenSettingsURLString = "app-settings:";

class URLOpener {
public:
    using Options = std::map<std::string, std::string>;

    struct Request {
        Url url;
        Options options;
        // True for open(_:options:completionHandler:), false for the older openURL.
        bool withOptions = false;
        bool hadCompletion = false;
        bool opened = false;
    };

    URLOpener();
    static std::shared_ptr<URLOpener> shared();

    // Schemes are compared without case.
    void setInstalledSchemes(std::set<std::string> schemes);
    void installScheme(const std::string& scheme);
    void uninstallScheme(const std::string& scheme);

    bool canOpenURL(const Url& url) const;
    // The older form: opens at once; true when opened.
    bool openURL(const Url& url);
    void open(const Url& url, Options options = {}, std::function<void(bool)> completion = nullptr);

    const std::vector<Request>& requests() const { return m_requests; }
    // The addresses opened, in order.
    std::vector<std::string> openedURLs() const;

private:
    std::set<std::string> m_schemes;
    std::vector<Request> m_requests;
};

}  // namespace pf
