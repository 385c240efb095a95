/*
 * Judges an address by its scheme alone, against a set held in lower case, and logs each attempt
 * with its outcome. Both opening forms share that check and that log; one returns the result, the
 * other posts it.
 */
#include "platform/media/URLOpener.hpp"

#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/values/Text.hpp"

namespace pf {

URLOpener::URLOpener() : m_schemes{"http", "https", "app-settings"} {}

std::shared_ptr<URLOpener> URLOpener::shared() {
    return ServiceContext::current().get<URLOpener>();
}

void URLOpener::setInstalledSchemes(std::set<std::string> schemes) {
    // The whole set is replaced, defaults included: after {"Tel"} only "tel" can be opened and
    // https is refused.
    m_schemes.clear();
    for (const auto& scheme : schemes) {
        m_schemes.insert(text::lowercased(scheme));
    }
}

void URLOpener::installScheme(const std::string& scheme) {
    m_schemes.insert(text::lowercased(scheme));
}

void URLOpener::uninstallScheme(const std::string& scheme) {
    m_schemes.erase(text::lowercased(scheme));
}

bool URLOpener::canOpenURL(const Url& url) const {
    // An address without a scheme is refused before the lookup. Asking alone leaves no record.
    return url.scheme() && m_schemes.count(text::lowercased(*url.scheme())) != 0;
}

bool URLOpener::openURL(const Url& url) {
    const bool opened = canOpenURL(url);
    m_requests.push_back(Request{url, {}, false, false, opened});
    return opened;
}

void URLOpener::open(const Url& url, Options options, std::function<void(bool)> completion) {
    const bool opened = canOpenURL(url);
    // Recorded before the completion is moved from, so the flag is right, and the outcome is fixed
    // now: changing the schemes before the completion runs does not alter it.
    m_requests.push_back(Request{url, std::move(options), true, static_cast<bool>(completion), opened});
    if (completion) {
        post([completion = std::move(completion), opened] { completion(opened); });
    }
}

std::vector<std::string> URLOpener::openedURLs() const {
    std::vector<std::string> urls;
    for (const auto& request : m_requests) {
        if (request.opened) {
            urls.push_back(request.url.absoluteString());
        }
    }
    return urls;
}

}  // namespace pf
