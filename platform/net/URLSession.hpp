// Plain session calls outside the typed layer: a GET of an absolute URL completing on the
// transport's background thread, and a POST of a JSON body whose outcome is posted to main.
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "platform/net/HttpClient.hpp"
#include "platform/runtime/Value.hpp"

namespace pf {

class URLSession {
public:
    static std::shared_ptr<URLSession> shared();

    URLSession() = default;
    explicit URLSession(std::shared_ptr<HttpClient> client) : m_client(std::move(client)) {}

    using DataCompletion = std::function<void(
        std::optional<std::string> data, std::optional<HttpResponse> response, std::optional<Error> error)>;

    // GET; the completion runs on a background thread, never on main. The body is handed over
    // once, as `data`: the response carries the status and headers, with an empty body.
    void dataTask(HttpRequest request, DataCompletion completion);

    // POST of `body` as "application/json; charset=UTF-8". A 2xx answer yields its JSON body
    // (fragments allowed, an empty body is null); anything else is an error whose text is an
    // excerpt of the answer's body (pf::excerpt). The completion runs on the main loop.
    void postJson(std::string url, const Value& body, std::function<void(Result<Value>)> completion,
                  HttpHeaders headers = {});

private:
    std::shared_ptr<HttpClient> client() const { return m_client ? m_client : HttpClient::shared(); }
    std::shared_ptr<HttpClient> m_client;
};

}  // namespace pf
