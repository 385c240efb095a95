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
};

class ImageFetcher {
public:
    using Progress = std::function<void(std::int64_t completed, std::int64_t total)>;
    using Completion = std::function<void(Result<std::string> bytes)>;

    virtual ~ImageFetcher() = default;
    virtual std::shared_ptr<ImageFetchOperation> fetch(const HttpRequest& request, Progress progress,
                                                       Completion completion) = 0;
    // Whether each piece of a body is offered to the request's arrival (HttpRequest::arrival) as
    // it arrives, so that the pipeline sees what a download takes and can hold it. A fetcher that
    // does not (false, the default) has its downloads counted only once their bytes are in, and
    // never judged by what they took meanwhile.
    virtual bool reportsArrivals() const { return false; }
    // Whether its downloads share one link whose bytes they take as they arrive (a real network):
    // the pipeline then keeps few of them taking the link at once, as many as it carries at a
    // steady pace, so that each makes steady progress however unevenly the link shares itself.
    virtual bool sharesALink() const { return false; }
};

inline constexpr const char* kImagePipelineErrorDomain = "pf.imagepipeline";

}  // namespace pf
