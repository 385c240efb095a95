// The pipeline's seam to the network: fetches the bytes of a URL request, reporting progress
// and then the outcome exactly once. Callbacks may run on any thread; the pipeline brings them
// to the main loop. The real fetcher goes through HttpClient; tests use FakeImageFetcher.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/net/HttpTypes.hpp"
#include "platform/runtime/Result.hpp"

namespace pf {

// A fetch in flight; cancelling drops its callbacks.
class ImageFetchOperation {
public:
    virtual ~ImageFetchOperation() = default;
    virtual void cancel() = 0;
    // Ends the fetch at once as cancel() does, keeping what arrived: true when the completion of
    // ImageFetcher::fetchAnswer() is then still told, once, the answer as it stood (its status,
    // its headers and the bytes taken so far, HttpResponse::cutShort set) or, when its head had
    // not come, an error, unless cancel() follows; false when its callbacks are dropped as
    // cancel() drops them (the default, for a fetch that cannot keep anything).
    virtual bool cancelKeeping() {
        cancel();
        return false;
    }
};

class ImageFetcher {
public:
    using Progress = std::function<void(std::int64_t completed, std::int64_t total)>;
    using Completion = std::function<void(Result<std::string> bytes)>;
    // The answer of a fetch: a success (2xx), whose body is the picture or, answering a Range
    // request with 206, the part of it asked for; any other status is an error, as for fetch().
    using AnswerCompletion = std::function<void(Result<HttpResponse> answer)>;

    virtual ~ImageFetcher() = default;
    virtual std::shared_ptr<ImageFetchOperation> fetch(const HttpRequest& request, Progress progress,
                                                       Completion completion) = 0;
    // Fetches as fetch() does, telling the completion the answer's status and headers with its
    // body, so that a download may go on from what an earlier one kept (a Range request answered
    // 206), and an operation that cancelKeeping() ends may tell what arrived. The default goes
    // through fetch(): its answer is a 200 without headers, which nothing resumes.
    virtual std::shared_ptr<ImageFetchOperation> fetchAnswer(const HttpRequest& request, Progress progress,
                                                             AnswerCompletion completion) {
        return fetch(request, std::move(progress),
                     [completion = std::move(completion)](Result<std::string> bytes) {
                         if (!bytes) {
                             completion(bytes.error());
                             return;
                         }
                         HttpResponse answer;
                         answer.status = 200;
                         answer.body = std::move(bytes).value();
                         completion(std::move(answer));
                     });
    }
    // Whether each piece of a body is offered to the request's arrival (HttpRequest::arrival) as
    // it arrives, so that the pipeline sees what a download takes and can hold it. A fetcher that
    // does not (false, the default) has its downloads counted only once their bytes are in, and
    // never judged by what they took meanwhile.
    virtual bool reportsArrivals() const { return false; }
    // Whether its downloads share one link whose bytes they take as they arrive (a real network):
    // the pipeline then keeps few of them taking the link at once, as many as it carries at a
    // steady pace, so that each makes steady progress however unevenly the link shares itself.
    virtual bool sharesALink() const { return false; }

protected:
    // For a fetcher whose fetch() is its fetchAnswer(): tells `completion` the answer's body.
    static AnswerCompletion bodyOf(Completion completion) {
        return [completion = std::move(completion)](Result<HttpResponse> answer) {
            if (!answer) {
                completion(answer.error());
                return;
            }
            completion(std::move(answer->body));
        };
    }
};

inline constexpr const char* kImagePipelineErrorDomain = "pf.imagepipeline";

}  // namespace pf
