// The production fetcher: GETs image bytes through HttpClient (libcurl), http and https URLs
// only; any other scheme fails at once without a request. A non-2xx answer is an error. The
// client's policy still applies (https only, except loopback when allowed). Cancelling a fetch
// cancels its request, which ends the transfer at once. A 206 answer (to a Range request the
// caller made) is a success like any other 2xx: fetch() hands its body over as it came. Any thread; the
// completion runs on the main loop.
#pragma once

#include <memory>

#include "platform/components/ImageFetcher.hpp"
#include "platform/net/HttpClient.hpp"

namespace pf {

class HttpImageFetcher : public ImageFetcher {
public:
    // A null client means HttpClient::shared() at each fetch.
    explicit HttpImageFetcher(std::shared_ptr<HttpClient> client = nullptr) : m_client(std::move(client)) {}

    std::shared_ptr<ImageFetchOperation> fetch(const HttpRequest& request, Progress progress,
                                               Completion completion) override;
    // Its operations keep what arrived when cancelKeeping() ends them, through the transport's
    // HttpCancellation::cancelKeeping(): the completion is told the answer cut short, or the
    // cancellation when its head had not come or the transport keeps nothing.
    std::shared_ptr<ImageFetchOperation> fetchAnswer(const HttpRequest& request, Progress progress,
                                                     AnswerCompletion completion) override;
    // Whether the client's transport offers each piece of a body to the request's arrival.
    bool reportsArrivals() const override;
    // Its downloads share the network its client's transport reaches, when it reports arrivals.
    bool sharesALink() const override { return reportsArrivals(); }

private:
    std::shared_ptr<HttpClient> m_client;
};

}  // namespace pf
