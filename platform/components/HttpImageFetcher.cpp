#include "platform/components/HttpImageFetcher.hpp"

#include <atomic>

#include "platform/values/Url.hpp"

namespace pf {

namespace {

// Cancelling ends the request's transfer at once, and no callback runs afterwards. Cancelling
// keeping what arrived ends it the same way, and the completion is still told what it kept.
class Operation : public ImageFetchOperation {
public:
    void cancel() override {
        keeping = false;
        cancelled = true;
        if (request) {
            request->cancel();
        }
    }
    bool cancelKeeping() override {
        if (cancelled) {
            return false;
        }
        keeping = true;
        cancelled = true;
        if (request) {
            request->cancelKeeping();
        }
        return true;
    }
    std::atomic<bool> cancelled = false;
    std::atomic<bool> keeping = false;
    std::shared_ptr<HttpCancellation> request;
};

}  // namespace

std::shared_ptr<ImageFetchOperation> HttpImageFetcher::fetch(const HttpRequest& request, Progress progress,
                                                             Completion completion) {
    return fetchAnswer(request, std::move(progress), bodyOf(std::move(completion)));
}

std::shared_ptr<ImageFetchOperation> HttpImageFetcher::fetchAnswer(const HttpRequest& request,
                                                                   Progress progress,
                                                                   AnswerCompletion completion) {
    auto operation = std::make_shared<Operation>();
    // An http(s) address the client does not load is its to refuse, with its reason.
    if (const auto reading = readHttpUrl(request.url);
        !reading.parts && reading.refusal == UrlRefusal::notHttp) {
        Error error{kImagePipelineErrorDomain, 1,
                    "Only http and https images are loaded: " + addressExcerpt(request.url)};
        post([operation, completion = std::move(completion), error] {
            if (!operation->cancelled || operation->keeping) {
                completion(error);
            }
        });
        return operation;
    }
    auto client = m_client ? m_client : HttpClient::shared();
    HttpRequest get = request;
    get.method = HttpMethod::Get;
    get.cancellation = std::make_shared<HttpCancellation>();
    operation->request = get.cancellation;
    client->send(
        std::move(get), mainExecutor(),
        [operation, progress = std::move(progress), completion = std::move(completion)](HttpOutcome outcome) {
            // A fetch ended keeping what arrived is told what it kept, or why nothing was kept;
            // an answer that came whole meanwhile is told as it came.
            if (operation->cancelled && !operation->keeping) {
                return;
            }
            if (!outcome) {
                completion(outcome.error());
                return;
            }
            if (!outcome->isSuccess()) {
                completion(Error{kImagePipelineErrorDomain, outcome->status,
                                 "The image server answered " + std::to_string(outcome->status)});
                return;
            }
            if (progress && !outcome->cutShort) {
                const auto size = static_cast<std::int64_t>(outcome->body.size());
                progress(size, size);
            }
            completion(std::move(outcome).value());
        });
    return operation;
}

bool HttpImageFetcher::reportsArrivals() const {
    const auto client = m_client ? m_client : HttpClient::shared();
    const auto transport = client->transport();
    return transport && transport->reportsArrivals();
}

}  // namespace pf
