/*
 * Joins a target's path to the base URL and passes the request to the client; an unparsable base
 * or a path that isn't plain gets an error outcome and nothing is sent.
 */
#include "platform/net/TargetProvider.hpp"

namespace pf {

TargetProvider::TargetProvider(std::string baseURL, std::shared_ptr<HttpClient> client)
    : m_baseURL(std::move(baseURL)), m_client(client ? std::move(client) : HttpClient::shared()) {
    while (!m_baseURL.empty() && m_baseURL.back() == '/') {
        m_baseURL.pop_back();
    }
}

void TargetProvider::request(const HttpTarget& target, std::function<void(HttpOutcome)> completion) {
    const auto parts = httpUrlParts(m_baseURL);
    const bool pathIsPlain =
        target.path.empty() || (target.path.front() == '/' && target.path.find("//") == std::string::npos &&
                                target.path.find_first_of("?#@") == std::string::npos);
    if (!parts || !pathIsPlain) {
        Error error{kNetErrorDomain, 2, "No valid server address is configured."};
        // Posted, not called here, so a refusal also arrives on the main loop.
        MainLoop::shared().post([completion, error] { completion(error); });
        return;
    }
    HttpRequest request;
    request.method = target.method;
    request.url = m_baseURL + target.path;
    request.query = target.parameters;
    request.headers = target.headers;
    m_client->send(std::move(request), mainExecutor(), std::move(completion));
}

}  // namespace pf
