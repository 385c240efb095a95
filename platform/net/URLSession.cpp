/*
 * Sends requests through the session's client and reshapes each outcome for callback callers.
 * dataTask uses the immediate executor and passes on a response whatever its status, so its
 * callers check that themselves. postJson uses the main executor, and reports an unsuccessful
 * status as an error and otherwise the parsed body.
 */
#include "platform/net/URLSession.hpp"

#include "platform/runtime/Excerpt.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/ServiceContext.hpp"

namespace pf {

std::shared_ptr<URLSession> URLSession::shared() {
    return ServiceContext::current().get<URLSession>();
}

void URLSession::dataTask(HttpRequest request, DataCompletion completion) {
    client()->send(std::move(request), immediateExecutor(),
                   [completion = std::move(completion)](HttpOutcome outcome) {
                       if (!outcome.ok()) {
                           completion(std::nullopt, std::nullopt, outcome.error());
                           return;
                       }
                       HttpResponse& response = outcome.value();
                       // The body is taken out before the response is moved into the same call;
                       // clear() is needed because a moved-from string's contents are unspecified.
                       std::string body = std::move(response.body);
                       response.body.clear();
                       completion(std::move(body), std::move(response), std::nullopt);
                   });
}

void URLSession::postJson(std::string url, const Value& body, std::function<void(Result<Value>)> completion,
                          HttpHeaders headers) {
    auto text = writeJson(body);
    if (!text.ok()) {
        Error error = text.error();
        // Posted, not called here, so that this failure too arrives on the main loop after
        // postJson has returned.
        MainLoop::shared().post([completion, error] { completion(error); });
        return;
    }
    HttpRequest request;
    request.method = HttpMethod::Post;
    request.url = std::move(url);
    request.body = std::move(text).value();
    request.headers = std::move(headers);
    request.headers.emplace_back("Content-Type", "application/json; charset=UTF-8");
    client()->send(std::move(request), mainExecutor(),
                   [completion = std::move(completion)](HttpOutcome outcome) {
                       if (!outcome.ok()) {
                           completion(outcome.error());
                           return;
                       }
                       const HttpResponse& response = outcome.value();
                       if (!response.isSuccess()) {
                           // The status becomes the error's code: a 404 reply gives 404 with an
                           // excerpt of its body.
                           completion(Error{kNetErrorDomain, response.status, excerpt(response.body)});
                           return;
                       }
                       // A successful reply without a body, such as a 204, yields a default Value
                       // and skips the parser.
                       if (response.body.empty()) {
                           completion(Value());
                           return;
                       }
                       completion(parseJson(response.body, {.allowFragments = true}));
                   });
}

}  // namespace pf
