// Typed request layer: a request target names a path, method, parameters and headers under one
// configured base URL; the provider sends it and delivers the outcome on the main loop. There is
// no status check here: callers turn the answers they don't accept into errors. Headers of a
// target (an Authorization header among them) only ever go to the provider's base URL.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/net/HttpClient.hpp"

namespace pf {

struct HttpTarget {
    std::string path;  // "/bot"
    HttpMethod method = HttpMethod::Get;
    QueryItems parameters;
    HttpHeaders headers;
};

class TargetProvider {
public:
    // `baseURL` is "https://host[:port]" with no path; the client's policy decides whether it may
    // be loaded at all.
    explicit TargetProvider(std::string baseURL, std::shared_ptr<HttpClient> client = nullptr);

    const std::string& baseURL() const { return m_baseURL; }

    // Sends the target; the completion runs on the main loop.
    void request(const HttpTarget& target, std::function<void(HttpOutcome)> completion);

private:
    std::string m_baseURL;
    std::shared_ptr<HttpClient> m_client;
};

}  // namespace pf
