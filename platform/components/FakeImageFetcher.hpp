// A fetcher for tests: it records every request, tells it it was sent (HttpRequest::onSent) at
// once, or, after setSendsAtOnce(false), only when the test sends it, as a transport does with a
// request that waits for its host's turn; it tells a request it was redirected when the test
// says so (HttpRequest::onRedirected), as the HTTP client does when it follows a redirect, and
// its next hop is then sent as the request was; and it completes each fetch only when the test says so,
// with bytes, an error or progress. A cancelled fetch still completes when told, so tests can
// check that the pipeline drops late results. A test may also bring a fetch's bytes piece by
// piece through the request's arrival (HttpArrival), as the HTTP transport does, and see whether
// each is taken or held, and whether a held fetch was resumed.
//
// A test may give a fetch its answer's head (answerHead), or let the fetcher answer as a server
// of one picture that resumes does (respond: a 206 with the rest for a Range request whose
// If-Range matches the picture's validator, else the whole picture with its validators and
// "Accept-Ranges: bytes"), and then complete it with the head and the bytes that arrived
// (complete). A fetch ended keeping what arrived (ImageFetchOperation::cancelKeeping) completes
// at once with its head and the bytes it took, cut short, or as cancelled when it had no head.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/components/ImageFetcher.hpp"

namespace pf {

class FakeImageFetcher : public ImageFetcher {
public:
    struct Pending {
        HttpRequest request;
        Progress progress;
        AnswerCompletion completion;
        // The head of its answer, once the test gave it, and the bytes its arrival took.
        std::optional<HttpResponse> head;
        std::string arrived;
        // Whether it was ended keeping what arrived.
        bool keeping = false;
        bool cancelled = false;
        bool completed = false;
        // Whether its request was told it was sent.
        bool sent = false;
        // The bytes its arrival took, and how often it was resumed.
        std::uint64_t taken = 0;
        int resumes = 0;
    };

    std::shared_ptr<ImageFetchOperation> fetch(const HttpRequest& request, Progress progress,
                                               Completion completion) override;
    std::shared_ptr<ImageFetchOperation> fetchAnswer(const HttpRequest& request, Progress progress,
                                                     AnswerCompletion completion) override;
    // True: a test brings the bytes through the arrival (arrive()).
    bool reportsArrivals() const override { return true; }
    // Whether its downloads share one link (false by default): a test that brings bytes as one
    // link would sets it.
    bool sharesALink() const override { return m_sharesALink; }
    void setSharesALink(bool shares) { m_sharesALink = shares; }

    // Whether each request is told it was sent as it is fetched (the default); when not, the test
    // sends it with send().
    void setSendsAtOnce(bool atOnce) { m_sendsAtOnce = atOnce; }
    // Tells fetch `index`'s request it was sent. A fetch is sent once: sending it again, or
    // sending a cancelled one, does nothing.
    void send(std::size_t index);
    bool isSent(std::size_t index) const;
    // Tells fetch `index`'s request that a redirect was followed: its next hop is not sent yet
    // (sent at once unless setSendsAtOnce(false), else by send()). A fetch not sent yet, or
    // cancelled or completed, is not redirected.
    void redirect(std::size_t index);

    // Every fetch in the order asked, with what the pipeline sent.
    std::size_t count() const { return m_fetches.size(); }
    const HttpRequest& request(std::size_t index) const;
    bool isCancelled(std::size_t index) const;

    // Complete fetch `index` (a fetch completes once; later calls are programming errors). The
    // bytes go with the head given, if any (else as a 200 without headers).
    void succeed(std::size_t index, std::string bytes);
    // The head of fetch `index`'s answer came: `status` (a success) and `headers`.
    void answerHead(std::size_t index, int status, HttpHeaders headers);
    // Gives fetch `index` the head a server of `picture` whose validators are `validators` (an
    // ETag, a Last-Modified) answers with, and returns the body it sends: the rest of the picture
    // from N for "Range: bytes=N-" with an If-Range equal to one of them (206, Content-Range),
    // else the whole picture (200), with the validators and "Accept-Ranges: bytes".
    std::string respond(std::size_t index, const std::string& picture, const HttpHeaders& validators);
    // Completes fetch `index` with its head and the bytes its arrival took.
    void complete(std::size_t index);
    bool isKeeping(std::size_t index) const;
    bool isCompleted(std::size_t index) const;
    // Whether fetch `index`'s answer has its head.
    bool hasHead(std::size_t index) const;
    void fail(std::size_t index, Error error);
    void progress(std::size_t index, std::int64_t completed, std::int64_t total);
    // Offers `piece` to fetch `index`'s arrival, with the length its answer announced: true when
    // it is taken (a request without an arrival takes every piece), false when the fetch is held.
    // The fetcher keeps no buffer of its own: the arrival is told it holds the bytes taken with
    // the piece.
    bool arrive(std::size_t index, std::string_view piece,
                std::optional<std::uint64_t> length = std::nullopt);
    // How often fetch `index` was resumed since it was made.
    int resumes(std::size_t index) const;
    // The bytes fetch `index`'s arrival took, and what the fetches hold now: the bytes taken by
    // those neither completed nor cancelled, as a transport holds its transfers' bodies.
    std::uint64_t taken(std::size_t index) const;
    std::uint64_t bytesHeld() const;

private:
    const Pending& at(std::size_t index) const;
    Pending& at(std::size_t index);
    std::vector<std::shared_ptr<Pending>> m_fetches;
    bool m_sharesALink = false;
    bool m_sendsAtOnce = true;
};

}  // namespace pf
