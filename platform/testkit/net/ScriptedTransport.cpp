/*
 * Keeps a list of rules and a record of requests under one mutex. send() picks its answer at once,
 * while it holds the mutex, but hands it over later from a main loop task. Rules added after a
 * request was sent therefore do not change its answer, while a cancellation still does.
 */
#include "platform/testkit/net/ScriptedTransport.hpp"

#include <algorithm>

#include "platform/runtime/MainLoop.hpp"

namespace pf::test {

void ScriptedTransport::on(Rule rule) {
    std::lock_guard lock(m_mutex);
    m_rules.push_back(std::move(rule));
}

void ScriptedTransport::answer(HttpMethod method, std::string path, int status, std::string body,
                               double delay) {
    // The query stays empty and remaining stays -1, so the rule takes any query and never runs
    // out.
    on(Rule{method, std::move(path), {}, HttpResponse{status, {}, std::move(body)}, delay});
}

void ScriptedTransport::fail(HttpMethod method, std::string path, Error error, double delay) {
    on(Rule{method, std::move(path), {}, std::move(error), delay});
}

std::string ScriptedTransport::pathOf(const std::string& url) {
    auto scheme = url.find("://");
    auto start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (start == std::string::npos) {
        return "/";
    }
    auto end = url.find_first_of("?#", start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void ScriptedTransport::send(const HttpRequest& request, std::function<void(HttpOutcome)> done) {
    std::optional<HttpOutcome> answer;
    double delay = 0;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(request);
        const std::string path = pathOf(request.url);
        // The first rule that fits wins, in the order they were added. A used-up rule is skipped,
        // so one with remaining 1 followed by another for the same path scripts a first answer and
        // then the later ones.
        for (auto& rule : m_rules) {
            if (rule.method != request.method || rule.path != path || rule.remaining == 0) {
                continue;
            }
            const bool queryMatches =
                std::all_of(rule.query.begin(), rule.query.end(), [&](const auto& item) {
                    return std::find(request.query.begin(), request.query.end(), item) != request.query.end();
                });
            if (!queryMatches) {
                continue;
            }
            // Only a positive count goes down; -1 stays as it is and so never reaches 0.
            if (rule.remaining > 0) {
                --rule.remaining;
            }
            answer = rule.answer;
            delay = rule.delay;
            break;
        }
    }
    if (!answer) {
        answer = HttpOutcome(Error{kNetErrorDomain, 404, "no scripted answer for " + request.url});
    }
    // Posted after the mutex is released, with the outcome moved into the task, so that nothing in
    // it refers to the rules.
    MainLoop::shared().postAfter(
        delay, [done = std::move(done), outcome = std::move(*answer), cancellation = request.cancellation] {
            if (cancellation && cancellation->isCancelled()) {
                done(httpCancelledError());
                return;
            }
            done(outcome);
        });
}

std::vector<HttpRequest> ScriptedTransport::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

}  // namespace pf::test
