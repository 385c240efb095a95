/*
 * Plays an image transport by hand: each fetch becomes a shared Pending record in m_fetches, and
 * the test drives it by its index there. fetch wraps its completion and goes through fetchAnswer,
 * so both kinds share one record and one way of completing. Bytes gather through arrive, a head
 * comes from answerHead or respond, and complete joins the two through succeed. The sent,
 * cancelled and completed flags decide which later calls still act.
 */
#include "platform/components/FakeImageFetcher.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <utility>

namespace pf {

namespace {

// The caller's handle on a fetch. It holds the record weakly, since the fetcher's list owns it:
// once the record is gone, cancel does nothing and cancelKeeping returns false.
class FakeOperation : public ImageFetchOperation {
public:
    explicit FakeOperation(std::weak_ptr<FakeImageFetcher::Pending> pending)
        : m_pending(std::move(pending)) {}
    void cancel() override {
        if (auto p = m_pending.lock()) {
            p->cancelled = true;
        }
    }
    // Completes at once with what arrived, as a transport tells what it kept.
    bool cancelKeeping() override {
        auto p = m_pending.lock();
        if (!p || p->cancelled || p->completed) {
            cancel();
            return false;
        }
        // All three flags are set before the completion runs, so a callback that cancels again
        // changes nothing, and a later succeed or fail on this fetch is fatal.
        p->cancelled = true;
        p->keeping = true;
        p->completed = true;
        if (!p->head) {
            p->completion(httpCancelledError());
            return true;
        }
        HttpResponse answer = *p->head;
        answer.body = p->arrived;
        answer.cutShort = true;
        p->completion(std::move(answer));
        return true;
    }

private:
    std::weak_ptr<FakeImageFetcher::Pending> m_pending;
};

// The position N of "bytes=N-", if the range reads so.
std::optional<std::size_t> rangeFrom(std::string_view range) {
    range = trimmedHeaderValue(range);
    if (!range.starts_with("bytes=") || !range.ends_with('-')) {
        return std::nullopt;
    }
    // "bytes=100-" has 10 characters, so 3 are taken from position 6: "100". The two checks above
    // ensure at least 7 characters, so the subtraction cannot wrap.
    const std::string_view number = range.substr(6, range.size() - 7);
    std::size_t from = 0;
    const auto read = std::from_chars(number.data(), number.data() + number.size(), from);
    // Refuses "bytes=-" (no number), a number too large for size_t, and "bytes=5-9-", where
    // reading stops before the end.
    if (number.empty() || read.ec != std::errc() || read.ptr != number.data() + number.size()) {
        return std::nullopt;
    }
    return from;
}

}  // namespace

std::shared_ptr<ImageFetchOperation> FakeImageFetcher::fetch(const HttpRequest& request, Progress progress,
                                                             Completion completion) {
    return fetchAnswer(request, std::move(progress), bodyOf(std::move(completion)));
}

std::shared_ptr<ImageFetchOperation> FakeImageFetcher::fetchAnswer(const HttpRequest& request,
                                                                   Progress progress,
                                                                   AnswerCompletion completion) {
    auto pending = std::make_shared<Pending>();
    pending->request = request;
    pending->progress = std::move(progress);
    pending->completion = std::move(completion);
    if (request.arrival) {
        // The handler holds the record weakly because the record's request refers to the arrival
        // that keeps the handler; a strong pointer could keep both alive for good.
        request.arrival->onResume([weak = std::weak_ptr<Pending>(pending)] {
            if (auto p = weak.lock()) {
                ++p->resumes;
            }
        });
    }
    // Recorded before sending, as send finds the fetch by index. The request's onSent may
    // therefore run before the caller has its operation.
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
    // Set before the callback, so a send made from within onSent does nothing.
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
    // Cleared so that send can tell the request again: one followed redirect gives onSent,
    // onRedirected, onSent. If onRedirected cancels the fetch, the second onSent does not come.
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
    // Only completed is checked, not cancelled, so a late result still reaches the completion
    // after a plain cancel.
    if (p.completed) {
        fatal("FakeImageFetcher: fetch " + std::to_string(index) + " completed twice");
    }
    p.completed = true;
    HttpResponse answer = p.head.value_or(HttpResponse{});
    if (!p.head) {
        answer.status = 200;
    }
    answer.body = std::move(bytes);
    p.completion(std::move(answer));
}

void FakeImageFetcher::answerHead(std::size_t index, int status, HttpHeaders headers) {
    auto& p = at(index);
    p.head = HttpResponse{};
    p.head->status = status;
    p.head->headers = std::move(headers);
}

std::string FakeImageFetcher::respond(std::size_t index, const std::string& picture,
                                      const HttpHeaders& validators) {
    const HttpRequest& request = at(index).request;
    HttpHeaders headers = validators;
    headers.emplace_back("Accept-Ranges", "bytes");
    const auto range = request.header("Range");
    const auto from = range ? rangeFrom(*range) : std::nullopt;
    const auto ifRange = request.header("If-Range");
    const bool matches =
        ifRange && std::any_of(validators.begin(), validators.end(), [&](const auto& header) {
            return header.second == trimmedHeaderValue(*ifRange);
        });
    // A start at or past the end gets the whole picture, which also keeps size() - 1 from wrapping
    // for an empty one. For 10 bytes and "bytes=4-", the header reads "bytes 4-9/10" and the body
    // is the last 6 bytes.
    if (from && matches && *from < picture.size()) {
        headers.emplace_back("Content-Range", "bytes " + std::to_string(*from) + "-" +
                                                  std::to_string(picture.size() - 1) + "/" +
                                                  std::to_string(picture.size()));
        answerHead(index, 206, std::move(headers));
        return picture.substr(*from);
    }
    answerHead(index, 200, std::move(headers));
    return picture;
}

void FakeImageFetcher::complete(std::size_t index) {
    // Passes a copy, so the record keeps its arrived bytes; with none arrived, the body is empty.
    succeed(index, at(index).arrived);
}

bool FakeImageFetcher::isKeeping(std::size_t index) const {
    return at(index).keeping;
}

bool FakeImageFetcher::isCompleted(std::size_t index) const {
    return at(index).completed;
}

bool FakeImageFetcher::hasHead(std::size_t index) const {
    return at(index).head.has_value();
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
    // With 100 bytes taken and a piece of 20, the arrival is asked with 100 and 120. A refused
    // piece is neither counted nor stored, so the test must offer it again.
    if (p.request.arrival && !p.request.arrival->mayTake(p.taken, piece, length, p.taken + piece.size())) {
        return false;
    }
    p.taken += piece.size();
    p.arrived.append(piece);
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
        // Ended fetches keep their own taken count and only drop out of this sum: 300 bytes
        // completed and 200 pending give 200.
        if (!fetch->completed && !fetch->cancelled) {
            held += fetch->taken;
        }
    }
    return held;
}

}  // namespace pf
