// A load the pipeline runs: its request, progress and cancellation. Cancelling stops the fetch
// and drops every later callback (no completion runs). Made by the pipeline, held by callers
// as TaskHandle; main thread.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/components/ImageFetcher.hpp"
#include "platform/components/ImageRequest.hpp"

namespace pf {

class ImageTask {
public:
    explicit ImageTask(ImageRequest request) : m_request(std::move(request)) {}

    const ImageRequest& request() const { return m_request; }
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    bool isCompleted() const { return m_completed; }

    std::int64_t completedUnitCount() const { return m_completedUnits; }
    std::int64_t totalUnitCount() const { return m_totalUnits; }
    // completed / total in [0, 1]; 0 before any progress.
    double fractionCompleted() const;

private:
    friend class ImagePipeline;
    ImageRequest m_request;
    std::shared_ptr<ImageFetchOperation> m_operation;
    bool m_cancelled = false;
    bool m_completed = false;
    std::int64_t m_completedUnits = 0;
    std::int64_t m_totalUnits = 0;
};

using TaskHandle = std::shared_ptr<ImageTask>;

}  // namespace pf
