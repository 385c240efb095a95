#include "platform/components/FakeImageFetcher.hpp"

#include <utility>

namespace pf {

namespace {

class FakeOperation : public ImageFetchOperation {
public:
    explicit FakeOperation(std::weak_ptr<FakeImageFetcher::Pending> pending)
        : m_pending(std::move(pending)) {}
    void cancel() override {
        if (auto p = m_pending.lock()) {
            p->cancelled = true;
        }
    }

private:
    std::weak_ptr<FakeImageFetcher::Pending> m_pending;
};

}  // namespace

std::shared_ptr<ImageFetchOperation> FakeImageFetcher::fetch(const HttpRequest& request, Progress progress,
                                                             Completion completion) {
    auto pending = std::make_shared<Pending>();
    pending->request = request;
    pending->progress = std::move(progress);
    pending->completion = std::move(completion);
    if (request.arrival) {
        request.arrival->onResume([weak = std::weak_ptr<Pending>(pending)] {
            if (auto p = weak.lock()) {
                ++p->resumes;
            }
        });
    }
    m_fetches.push_back(pending);
    // Sent at once, as the HTTP transport sends a request whose host has a transfer free.
    if (m_sendsAtOnce) {
        send(m_fetches.size() - 1);
    }
    return std::make_shared<FakeOperation>(pending);
}

const FakeImageFetcher::Pending& FakeImageFetcher::at(std::size_t index) const {
    if (index >= m_fetches.size()) {
        fatal("FakeImageFetcher: no fetch " + std::to_string(index));
    }
    return *m_fetches[index];
}

FakeImageFetcher::Pending& FakeImageFetcher::at(std::size_t index) {
    return const_cast<Pending&>(std::as_const(*this).at(index));
}

void FakeImageFetcher::send(std::size_t index) {
    auto& p = at(index);
    if (p.sent || p.cancelled) {
        return;
    }
    p.sent = true;
    if (p.request.onSent) {
        p.request.onSent();
    }
}

void FakeImageFetcher::redirect(std::size_t index) {
    auto& p = at(index);
    if (!p.sent || p.cancelled || p.completed) {
        return;
    }
    p.sent = false;
    if (p.request.onRedirected) {
        p.request.onRedirected();
    }
    if (m_sendsAtOnce) {
        send(index);
    }
}

bool FakeImageFetcher::isSent(std::size_t index) const {
    return at(index).sent;
}

const HttpRequest& FakeImageFetcher::request(std::size_t index) const {
    return at(index).request;
}

bool FakeImageFetcher::isCancelled(std::size_t index) const {
    return at(index).cancelled;
}

void FakeImageFetcher::succeed(std::size_t index, std::string bytes) {
    auto& p = at(index);
    if (p.completed) {
        fatal("FakeImageFetcher: fetch " + std::to_string(index) + " completed twice");
    }
    p.completed = true;
    p.completion(std::move(bytes));
}

void FakeImageFetcher::fail(std::size_t index, Error error) {
    auto& p = at(index);
    if (p.completed) {
        fatal("FakeImageFetcher: fetch " + std::to_string(index) + " completed twice");
    }
    p.completed = true;
    p.completion(std::move(error));
}

void FakeImageFetcher::progress(std::size_t index, std::int64_t completed, std::int64_t total) {
    auto& p = at(index);
    if (p.progress) {
        p.progress(completed, total);
    }
}

bool FakeImageFetcher::arrive(std::size_t index, std::string_view piece,
                              std::optional<std::uint64_t> length) {
    auto& p = at(index);
    if (p.request.arrival && !p.request.arrival->mayTake(p.taken, piece, length, p.taken + piece.size())) {
        return false;
    }
    p.taken += piece.size();
    return true;
}

int FakeImageFetcher::resumes(std::size_t index) const {
    return at(index).resumes;
}

std::uint64_t FakeImageFetcher::taken(std::size_t index) const {
    return at(index).taken;
}

std::uint64_t FakeImageFetcher::bytesHeld() const {
    std::uint64_t held = 0;
    for (const auto& fetch : m_fetches) {
        if (!fetch->completed && !fetch->cancelled) {
            held += fetch->taken;
        }
    }
    return held;
}

}  // namespace pf
