// Test transport: answers requests from a script instead of the network. Each rule matches the
// method, the path (the URL without scheme and host) and, when given, query items; its answer is
// a canned response or error, delivered on the main loop after a virtual-clock delay. Every
// request is recorded. An unmatched request fails with a "no scripted answer" error. A request
// cancelled before its answer is due is answered kHttpCancelledMessage instead.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpTransport.hpp"

namespace pf::test {

class ScriptedTransport : public HttpTransport {
public:
    struct Rule {
        HttpMethod method = HttpMethod::Get;
        std::string path;
        QueryItems query;  // each item must be present; others are allowed
        HttpOutcome answer = HttpResponse{200, {}, ""};
        double delay = 0;
        int remaining = -1;  // -1: answers any number of times
    };

    void on(Rule rule);
    // Shorthand: GET/POST `path` answers `status` with `body`.
    void answer(HttpMethod method, std::string path, int status, std::string body, double delay = 0);
    void fail(HttpMethod method, std::string path, Error error, double delay = 0);

    void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) override;

    std::vector<HttpRequest> requests() const;

    // The path of an absolute URL ("https://h:1/bot?x" → "/bot").
    static std::string pathOf(const std::string& url);

private:
    mutable std::mutex m_mutex;
    std::vector<Rule> m_rules;
    std::vector<HttpRequest> m_requests;
};

}  // namespace pf::test
