#include "platform/net/CurlTransport.hpp"

#include <curl/curl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cassert>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/net/CertificateCapture.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/HttpTypes.hpp"
#include "platform/net/PiecedBody.hpp"
#include "platform/net/TrustStore.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/values/HttpUrlParts.hpp"

namespace pf {

namespace {

// A body up to this size is kept in the answer's own string as it grows; a larger one in pieces
// of memory mapped for it alone (PiecedBody).
constexpr std::size_t kPiecedFrom = 1u << 20;

// The connections that transfers begun under the same trusted certificates share: libcurl keeps
// a connection alive for the next request in the pool of the transfer that made it, and finds it
// there alone. Once the certificates change (TrustStore::changesSeen), the transfers begun later
// take a new pool, so that no connection verified against the earlier certificates takes a new
// request; the old pool closes its connections when the last transfer that uses it ends, which
// lets a connection carrying a transfer finish it first. Used on the worker alone, so libcurl
// takes no lock for it.
struct ConnectionPool {
    explicit ConnectionPool(std::uint64_t changes) : trustChanges(changes), share(curl_share_init()) {
        if (share && curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT) != CURLSHE_OK) {
            curl_share_cleanup(share);
            share = nullptr;
        }
    }
    // Once no easy handle uses it.
    ~ConnectionPool() {
        if (share) {
            curl_share_cleanup(share);
        }
    }
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    // The changes of the trusted certificates seen when it was made.
    const std::uint64_t trustChanges;
    // The share that holds the connections; none when libcurl could make none, and the transfers
    // then share the multi handle's.
    CURLSH* share;
};

// One request, from its queue to its answer.
struct Transfer {
    std::uint64_t id = 0;
    // The request's address, its query included.
    std::string url;
    // The queue of turns it waits in: its origin ("scheme://host:port") and its hostQueue. The
    // transfers at once are counted for each.
    std::string queue;
    HttpRequest request;
    std::function<void(HttpOutcome)> done;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // The connections its easy handle may take and keeps (released once the handle is).
    std::shared_ptr<ConnectionPool> connections;
    // Where a hop to this machine connects (HttpRequest::connectTo), for libcurl's name cache.
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> resolve{nullptr, curl_slist_free_all};
    // The answer. Its body holds the bytes while they are few; once they pass kPiecedFrom they
    // move to `pieces`, which the body is made from when the answer is handed over.
    HttpResponse response;
    PiecedBody pieces;
    bool tooLarge = false;
    // No memory could be mapped for the body.
    bool noMemory = false;
    // The answer is a redirect the client follows: its head is in, and its body is never read.
    bool redirectHead = false;
    // The status of the answer whose head is coming in (an interim 1xx until the last).
    int status = 0;
    // Held by the request's arrival (see HttpArrival): libcurl keeps it paused until resumed.
    bool held = false;
    // When the transfer times out, pushed on by the time it was held; none without a timeout.
    std::optional<std::chrono::steady_clock::time_point> deadline;
    std::chrono::steady_clock::time_point heldSince;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    // What the verification of its TLS connection saw, and the store its peer is verified
    // against (none when libcurl reads the files itself).
    std::shared_ptr<CertificateCapture> certificates = std::make_shared<CertificateCapture>();
    TrustStore* trust = nullptr;
};

// libcurl's step in setting up a TLS connection's SSL_CTX: the trusted certificates' own step, then
// the verification reports to the transfer's capture, so that a certificate not accepted is told
// by its cause.
CURLcode prepareTls(CURL* easy, void* context, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const auto code = static_cast<CURLcode>(TrustStore::contextStep(easy, context, transfer->trust));
    if (code == CURLE_OK) {
        CertificateCapture::attach(context, transfer->certificates);
    }
    return code;
}

// The answer's Content-Length, none when it gives none that reads.
std::optional<std::uint64_t> contentLength(const HttpResponse& response) {
    const auto length = response.header("Content-Length");
    std::uint64_t value = 0;
    if (!length || length->empty() ||
        std::from_chars(length->data(), length->data() + length->size(), value).ptr !=
            length->data() + length->size()) {
        return std::nullopt;
    }
    return value;
}

// The body's length as the answer announced it: its Content-Length, unless the body comes
// encoded and is decoded (libcurl decodes it, so the body taken is longer).
std::optional<std::uint64_t> announcedLength(const HttpRequest& request, const HttpResponse& response) {
    const auto encoding = response.header("Content-Encoding");
    if (!request.identityEncoding && encoding && !encoding->empty() && *encoding != "identity") {
        return std::nullopt;
    }
    return contentLength(response);
}

// The most a body may hold ahead of `needed` bytes: the request's cap, or the length the answer
// announced when that is within the cap, and `most` (the arrival's bound), each while the bytes
// fit in it. A length announced and not yet sent is never held as memory.
std::size_t growthLimit(std::size_t needed, std::optional<std::uint64_t> announced, std::uint64_t most,
                        std::size_t cap) {
    std::size_t limit = cap;
    if (announced && *announced <= limit && needed <= *announced) {
        limit = static_cast<std::size_t>(*announced);
    }
    if (needed <= most && most < limit) {
        limit = static_cast<std::size_t>(most);
    }
    return limit;
}

// The capacity the answer's string grows to so that `needed` bytes fit, while the body is kept
// there (at most kPiecedFrom): twice what it had, so that a body is copied a bounded number of
// times, but never past `limit` (growthLimit) nor kPiecedFrom. So the string holds what arrived,
// at most about twice it.
std::size_t grownCapacity(std::size_t needed, std::size_t capacity, std::size_t limit) {
    limit = std::min(limit, kPiecedFrom);
    return std::max(needed, capacity > limit / 2 ? limit : 2 * capacity);
}

// Moves `body` into a buffer of exactly `capacity` bytes. A new string is made for it: libstdc++'s
// reserve() rounds a growth of less than twice a buffer up to twice it, but grows a string from
// its inline buffer to exactly the size asked once that is at least twice the inline buffer; a
// smaller one is made by filling it.
void growTo(std::string& body, std::size_t capacity) {
    static const std::size_t kInline = std::string().capacity();
    std::string grown;
    if (capacity >= 2 * kInline) {
        grown.reserve(capacity);
    } else {
        grown = std::string(capacity, '\0');
        grown.clear();
    }
    grown.append(body);
    body.swap(grown);
}

// Takes a piece of the body. The arrival, if any, is told before what the body will then hold:
// the string's capacity while the bytes fit in kPiecedFrom (grownCapacity), the pieces' pages
// after (PiecedBody::holding), which the string's bytes move to, its memory freed, once they pass
// it. So what it is told covers every buffer that lives at once, both whole while both live: the
// string and the pieces while the bytes move, and the pieces and the copy the body is handed
// over in.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    std::string& body = transfer->response.body;
    PiecedBody& pieces = transfer->pieces;
    const std::size_t taken = pieces.empty() ? body.size() : pieces.size();
    // An answer that announces more than the cap fails before any of it is taken.
    const auto announcesTooMuch = [&] {
        const auto length = contentLength(transfer->response);
        return length && *length > transfer->request.maxBodyBytes;
    };
    if (taken + bytes > transfer->request.maxBodyBytes || (taken == 0 && announcesTooMuch())) {
        transfer->tooLarge = true;
        return 0;  // makes curl fail the transfer with CURLE_WRITE_ERROR
    }
    const std::size_t needed = taken + bytes;
    const bool pieced = needed > kPiecedFrom;
    const bool grows = !pieced && needed > body.capacity();
    const auto& arrival = transfer->request.arrival;
    // The headers are read for the length only when the body grows or an arrival asks.
    const auto announced =
        grows || pieced || arrival ? announcedLength(transfer->request, transfer->response) : std::nullopt;
    const std::size_t limit = growthLimit(
        needed, announced, arrival ? arrival->mostHolding() : std::numeric_limits<std::uint64_t>::max(),
        transfer->request.maxBodyBytes);
    const std::size_t holding = pieced  ? pieces.holding(needed, limit, pieces.empty() ? body.capacity() : 0)
                                : grows ? grownCapacity(needed, body.capacity(), limit)
                                        : body.capacity();
    if (arrival && !arrival->mayTake(taken, std::string_view(data, bytes), announced, holding)) {
        transfer->held = true;
        transfer->heldSince = std::chrono::steady_clock::now();
        return CURL_WRITEFUNC_PAUSE;  // the same bytes come again once the transfer is resumed
    }
    if (pieced) {
        // The string's bytes move to the pieces once, and its memory is freed.
        if (pieces.empty() && !pieces.takeFrom(body, needed, limit)) {
            transfer->noMemory = true;
            return 0;  // makes curl fail the transfer with CURLE_WRITE_ERROR
        }
        if (!pieces.append(std::string_view(data, bytes), needed, limit)) {
            transfer->noMemory = true;
            return 0;
        }
        return bytes;
    }
    if (grows) {
        growTo(body, holding);
    }
    // What the arrival was told is what the string holds.
    assert(body.capacity() == holding);
    body.append(data, bytes);
    return bytes;
}

// What a completion is told of a transfer that failed on its way (libcurl's `code`, `words`): the
// kind of failure by its code (HttpTypes.hpp), libcurl's own code otherwise, and libcurl's words,
// or the status of an answer whose head had come and what cut it short. A timeout is one whatever
// came before it, and any other failure once the head came cuts the answer short.
Error failureError(const Transfer& transfer, CURLcode code, const std::string& words) {
    const bool headCame = transfer.status >= 200;
    std::int64_t kind = code;
    if (code == CURLE_OPERATION_TIMEDOUT) {
        kind = kHttpErrorTimedOut;
    } else if (code == CURLE_COULDNT_CONNECT) {
        kind = kHttpErrorCouldNotConnect;
    } else if (headCame) {
        kind = kHttpErrorAnswerCutShort;
    }
    return Error{kNetErrorDomain, kind, headCame ? answerCutShortMessage(transfer.status, words) : words};
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer->response.headers.clear();  // the answer after an interim one (100 Continue)
        const auto space = line.find(' ');
        transfer->status = 0;
        if (space != std::string_view::npos) {
            std::from_chars(line.data() + space + 1, line.data() + line.size(), transfer->status);
        }
    } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
        transfer->response.headers.emplace_back(std::string(trimmedHeaderValue(line.substr(0, colon))),
                                                std::string(trimmedHeaderValue(line.substr(colon + 1))));
    } else if (trimmedHeaderValue(line).empty() &&
               followedRedirect(transfer->status, transfer->response.headers)) {
        // The head of a redirect the client follows is in, and it is the answer: the transfer
        // ends here, so that its body, whatever its length or encoding, is neither read nor
        // decoded.
        transfer->redirectHead = true;
        return 0;  // makes curl end the transfer with CURLE_WRITE_ERROR
    }
    return size * count;
}

struct CurlGlobal {
    CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
};

// The transport whose worker runs on this thread; null on every other thread.
thread_local const void* t_transportWorker = nullptr;

}  // namespace

// Who ends a worker: a thread that is no transport's worker stops it, joins it and then ends
// what it had not finished. A transport's worker never waits for a worker, since a completion
// it is running may be what that worker is waiting for (its own client released last by its own
// completion, exit() called from a completion, two completions each releasing the other's
// client): it stops the worker and lets it end itself once the running completion returns.
//
// A completion whose request has exitDoesNotWaitForCompletion is never waited for: an end that
// finds the worker running one leaves the worker to end itself, as above, and nobody waits for
// it. Once the process exits, such a worker touches nothing more after the completion returns.
struct CurlTransport::Impl {
    // The certificates a TLS peer is verified against (TrustStore::ofLibcurl() unless the
    // transport was given others).
    std::shared_ptr<TrustStore> trusted;
    // The worker's alone: the connections of the transfers begun under the trusted certificates
    // as they are now.
    std::shared_ptr<ConnectionPool> connections;
    CURLM* multi = nullptr;
    std::thread worker;
    std::mutex mutex;
    std::condition_variable endedChanged;
    std::deque<std::unique_ptr<Transfer>> incoming;
    // The worker's alone: transfers under way, and for each queue (Transfer::queue), how many run
    // and which wait.
    std::map<CURL*, std::unique_ptr<Transfer>> running;
    std::map<std::string, std::size_t> activeByQueue;
    std::map<std::string, std::deque<std::unique_ptr<Transfer>>> waitingByQueue;
    // Under `mutex`: the requests cancelled, and those resumed, since the worker last looked,
    // and the last id given.
    std::vector<std::uint64_t> cancelled;
    std::vector<std::uint64_t> resumed;
    std::uint64_t lastId = 0;
    // Under `mutex`: the worker runs a completion that nobody waits for; the worker was left to
    // end itself because of it.
    bool inCompletionNotWaitedFor = false;
    bool leftToItself = false;
    std::atomic<bool> stopping{false};
    // Under `mutex`. `closed`: later requests are dropped. `ending`: someone has taken the end in
    // hand, on the thread `ender` (the worker itself when `endsItself`). `ended`: every request
    // is answered, cancelled or dropped, and the multi handle is gone.
    bool closed = false;
    bool ending = false;
    bool endsItself = false;
    bool ended = false;
    std::thread::id ender;

    // Starts the transfer, or queues it while its queue has kMostTransfersToAHost under way.
    void admit(std::unique_ptr<Transfer> t) {
        t->url = t->request.fullUrl();
        t->queue = httpOrigin(t->url).value_or(std::string()) + " " + t->request.hostQueue;
        if (wasCancelled(*t)) {
            deliver(*t, httpCancelledError());
            return;
        }
        std::size_t& active = activeByQueue[t->queue];
        if (active >= kMostTransfersToAHost) {
            waitingByQueue[t->queue].push_back(std::move(t));
            return;
        }
        ++active;
        launch(std::move(t));
    }

    // A request cancelled before its transfer starts is never sent.
    static bool wasCancelled(const Transfer& t) {
        return t.request.cancellation && t.request.cancellation->isCancelled();
    }

    // Gives back a slot of `queue`, and starts the transfers waiting for it.
    void releaseSlot(const std::string& queue) {
        auto active = activeByQueue.find(queue);
        if (active == activeByQueue.end()) {
            return;
        }
        --active->second;
        auto waiting = waitingByQueue.find(queue);
        while (waiting != waitingByQueue.end() && !waiting->second.empty() &&
               active->second < kMostTransfersToAHost) {
            std::unique_ptr<Transfer> next = std::move(waiting->second.front());
            waiting->second.pop_front();
            if (wasCancelled(*next)) {
                deliver(*next, httpCancelledError());
                continue;
            }
            ++active->second;
            launch(std::move(next));
        }
        if (waiting != waitingByQueue.end() && waiting->second.empty()) {
            waitingByQueue.erase(waiting);
        }
        if (active->second == 0) {
            activeByQueue.erase(active);
        }
    }

    // Sends the request, which holds a slot of its queue: its transfer starts, the request is
    // told so, and its timeout starts (libcurl sends nothing before the worker drives it next).
    void launch(std::unique_ptr<Transfer> t) {
        Transfer& sent = *t;
        start(std::move(t));
        if (sent.request.onSent) {
            sent.request.onSent();
        }
        // The timeout is kept here rather than by libcurl, whose clock would run on while the
        // transfer is held.
        if (sent.request.timeout > 0) {
            sent.deadline = std::chrono::steady_clock::now() +
                            std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                std::chrono::duration<double>(std::min(sent.request.timeout, 1e9)));
        }
    }

    // Starts the transfer. libcurl follows no redirect: an answer of 3xx is the request's answer,
    // for the client to follow or not.
    void start(std::unique_ptr<Transfer> t) {
        CURL* easy = curl_easy_init();
        t->easy = easy;
        curl_easy_setopt(easy, CURLOPT_URL, t->url.c_str());
        // The client judged the address: plain http only where it said so, https everywhere else,
        // whatever the address names (libcurl refuses any other scheme).
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, t->request.allowInsecureLoopback ? "http" : "https");
        if (t->request.noProxy) {
            // Traffic to this machine stays on it, as the client decided: a proxy named by the
            // environment (http_proxy, often set machine-wide) would otherwise see it, plain http
            // and its token included.
            curl_easy_setopt(easy, CURLOPT_PROXY, "");
        }
        if (!t->request.connectTo.empty() && !t->request.connectHost.empty()) {
            // A name of this machine ("app.localhost.") connects to its loopback addresses, and no
            // name server is asked, whatever it would answer; an address is connected to as it is
            // written, and the request names nothing for it.
            std::string entry = t->request.connectHost + ":" + std::to_string(t->request.connectPort) + ":";
            for (std::size_t i = 0; i < t->request.connectTo.size(); ++i) {
                const std::string& address = t->request.connectTo[i];
                entry += (i > 0 ? "," : "") +
                         (address.find(':') == std::string::npos ? address : "[" + address + "]");
            }
            t->resolve.reset(curl_slist_append(nullptr, entry.c_str()));
            curl_easy_setopt(easy, CURLOPT_RESOLVE, t->resolve.get());
        }
        // The head of a proxy's answer to CONNECT is no answer of the server: the status read is
        // the server's own.
        curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // The trusted certificates are read once and shared by every connection while their files
        // stay as they were, not read and parsed again for each new one; a change is read by the
        // next new connection.
        if (trusted->useFor(easy)) {
            t->trust = trusted.get();
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, &prepareTls);
            curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, t.get());
        }
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // Ending a transfer whose name look-up is unanswered leaves the resolver thread to end on
        // its own instead of waiting for it (up to the resolver's own timeouts, often 10 s).
        curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
        if (t->request.identityEncoding) {
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "identity");
            curl_easy_setopt(easy, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        } else {
            curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
        }
        if (t->request.method == HttpMethod::Post) {
            curl_easy_setopt(easy, CURLOPT_POST, 1L);
            curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(t->request.body.size()));
            curl_easy_setopt(easy, CURLOPT_POSTFIELDS, t->request.body.data());
        }
        for (const auto& [name, value] : t->request.headers) {
            t->headers = curl_slist_append(t->headers, (name + ": " + value).c_str());
        }
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, t->headers);
        // A connection kept alive is taken again only by a transfer begun under the trusted
        // certificates it was verified against (ConnectionPool). Plain http verifies nothing: it
        // takes the pool as it is, and never has the certificates read for it.
        const bool verified = !t->request.allowInsecureLoopback;
        const std::uint64_t trustChanges =
            verified ? trusted->changesSeen() : (connections ? connections->trustChanges : 0);
        if (!connections || connections->trustChanges != trustChanges) {
            connections = std::make_shared<ConnectionPool>(trustChanges);
        }
        t->connections = connections;
        curl_easy_setopt(easy, CURLOPT_SHARE, connections->share);
        curl_multi_add_handle(multi, easy);
        running.emplace(easy, std::move(t));
    }

    // Ends the transfer: its easy handle leaves the multi handle and is released. Returns the
    // status of its answer.
    long endTransfer(Transfer& t) {
        long status = 0;
        curl_multi_remove_handle(multi, t.easy);
        curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(t.easy);
        curl_slist_free_all(t.headers);
        t.headers = nullptr;
        t.easy = nullptr;
        t.connections.reset();
        return status;
    }

    // Takes a transfer out of the multi handle and gives back its slot.
    std::unique_ptr<Transfer> takeRunning(std::map<CURL*, std::unique_ptr<Transfer>>::iterator it) {
        std::unique_ptr<Transfer> t = std::move(it->second);
        running.erase(it);
        endTransfer(*t);
        releaseSlot(t->queue);
        return t;
    }

    void finish(CURL* easy, CURLcode code) {
        auto it = running.find(easy);
        if (it == running.end()) {
            return;
        }
        std::unique_ptr<Transfer> t = std::move(it->second);
        running.erase(it);
        const long status = endTransfer(*t);
        releaseSlot(t->queue);
        if (t->redirectHead) {
            t->response.status = t->status;
            deliver(*t, std::move(t->response));
        } else if (t->tooLarge) {
            deliver(*t,
                    Error{kNetErrorDomain, kHttpErrorAnswerTooLarge, "The answer is larger than allowed."});
        } else if (t->noMemory) {
            deliver(*t, Error{kNetErrorDomain, CURLE_OUT_OF_MEMORY, "There was no memory for the answer."});
        } else if (code != CURLE_OK) {
            const std::string words = t->errorBuffer[0] ? t->errorBuffer : curl_easy_strerror(code);
            Error failure = failureError(*t, code, words);
            if (code == CURLE_PEER_FAILED_VERIFICATION) {
                // Why the certificate was not accepted goes with the failure, for its line's remedy.
                const auto parts = httpUrlParts(t->url);
                failure.detail = t->certificates->problem(parts ? parts->host : std::string());
            }
            deliver(*t, std::move(failure));
        } else {
            t->response.status = static_cast<int>(status);
            if (!t->pieces.empty()) {
                t->response.body = t->pieces.handOver();
            }
            deliver(*t, std::move(t->response));
        }
    }

    // Ends a cancelled request: its transfer is closed, or it leaves its queue. One already
    // answered is not found, and nothing happens. A transfer cancelled keeping what arrived
    // (HttpCancellation::cancelKeeping) whose answer's head had come hands that answer over as it
    // stands, cut short.
    void endCancelled(std::uint64_t id) {
        auto it = std::find_if(running.begin(), running.end(),
                               [id](const auto& entry) { return entry.second->id == id; });
        if (it != running.end()) {
            std::unique_ptr<Transfer> t = takeRunning(it);
            if (t->request.cancellation->keeps() && t->status >= 200 && !t->redirectHead && !t->tooLarge &&
                !t->noMemory) {
                t->response.status = t->status;
                t->response.cutShort = true;
                if (!t->pieces.empty()) {
                    t->response.body = t->pieces.handOver();
                }
                deliver(*t, std::move(t->response));
                return;
            }
            deliver(*t, httpCancelledError());
            return;
        }
        for (auto waiting = waitingByQueue.begin(); waiting != waitingByQueue.end(); ++waiting) {
            auto& queue = waiting->second;
            auto found =
                std::find_if(queue.begin(), queue.end(), [id](const auto& t) { return t->id == id; });
            if (found != queue.end()) {
                std::unique_ptr<Transfer> t = std::move(*found);
                queue.erase(found);
                if (queue.empty()) {
                    waitingByQueue.erase(waiting);
                }
                deliver(*t, httpCancelledError());
                return;
            }
        }
    }

    // Lets a held transfer go on; its deadline moves by the time it was held. libcurl may offer
    // the bytes it kept at once, and the transfer may be held again.
    void resumeHeld(std::uint64_t id) {
        auto it = std::find_if(running.begin(), running.end(),
                               [id](const auto& entry) { return entry.second->id == id; });
        if (it == running.end() || !it->second->held) {
            return;
        }
        Transfer& t = *it->second;
        t.held = false;
        if (t.deadline) {
            *t.deadline += std::chrono::steady_clock::now() - t.heldSince;
        }
        curl_easy_pause(t.easy, CURLPAUSE_CONT);
    }

    // Ends the transfers whose time is up, and returns how long the worker may wait for the
    // next deadline.
    std::chrono::milliseconds endTimedOut() {
        const auto now = std::chrono::steady_clock::now();
        auto wait = std::chrono::steady_clock::duration(std::chrono::seconds(1));
        std::vector<CURL*> due;
        for (const auto& [easy, t] : running) {
            if (!t->deadline || t->held) {
                continue;
            }
            if (*t->deadline <= now) {
                due.push_back(easy);
            } else {
                wait = std::min(wait, *t->deadline - now);
            }
        }
        for (CURL* easy : due) {
            std::unique_ptr<Transfer> t = takeRunning(running.find(easy));
            const std::string timedOut = timedOutMessage(t->request.timeout);
            deliver(*t, Error{kNetErrorDomain, kHttpErrorTimedOut,
                              t->status >= 200 ? answerCutShortMessage(t->status, asClause(timedOut))
                                               : timedOut});
        }
        return std::chrono::ceil<std::chrono::milliseconds>(wait);
    }

    // Runs a completion on the worker. Once the exit has closed the transport, answers are
    // dropped uncalled, as the exit drops every request in flight.
    void deliver(Transfer& t, HttpOutcome outcome) {
        {
            std::lock_guard lock(mutex);
            if (closed && live().exiting) {
                return;
            }
            inCompletionNotWaitedFor = t.request.exitDoesNotWaitForCompletion;
        }
        t.done(std::move(outcome));
        std::unique_lock lock(mutex);
        inCompletionNotWaitedFor = false;
        if (leftToItself && live().exiting) {
            // Nobody waits for this worker and the process is on its way out: whatever it would
            // touch next may be gone, so it touches nothing more, until the process ends.
            lock.unlock();
            for (;;) {
                pause();
            }
        }
    }

    void run() {
        t_transportWorker = this;
        while (!stopping) {
            std::deque<std::unique_ptr<Transfer>> batch;
            std::vector<std::uint64_t> ids;
            std::vector<std::uint64_t> resumedIds;
            {
                std::lock_guard lock(mutex);
                batch.swap(incoming);
                ids.swap(cancelled);
                resumedIds.swap(resumed);
            }
            for (auto& t : batch) {
                admit(std::move(t));
            }
            for (std::uint64_t id : ids) {
                endCancelled(id);
            }
            for (std::uint64_t id : resumedIds) {
                resumeHeld(id);
            }
            int stillRunning = 0;
            curl_multi_perform(multi, &stillRunning);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
                if (msg->msg == CURLMSG_DONE) {
                    finish(msg->easy_handle, msg->data.result);
                }
            }
            const auto wait = endTimedOut();
            if (!stopping) {
                curl_multi_poll(multi, nullptr, 0, static_cast<int>(wait.count()), nullptr);
            }
        }
        bool itself = false;
        {
            std::lock_guard lock(mutex);
            itself = endsItself;
            if (leftToItself && live().exiting) {
                // The process is on its way out and nobody waits for this worker: whatever it
                // would release may be gone already.
                return;
            }
        }
        if (itself) {
            windDown();
        }
    }

    // Notes request `id` in `ids` (cancelled or resumed) for the worker, and wakes it.
    void tellWorker(std::vector<std::uint64_t> Impl::*ids, std::uint64_t id) {
        std::lock_guard lock(mutex);
        if (closed) {
            return;
        }
        (this->*ids).push_back(id);
        curl_multi_wakeup(multi);
    }

    // Stops the worker (see the note on the struct) and, unless the worker ends itself, ends
    // what it had not finished here. Later calls leave the end to the first; with
    // `waitUntilEnded`, they wait for it, except on the thread that ends it and on the worker
    // (whose end waits for the completion running on it).
    void end(bool waitUntilEnded) {
        std::unique_lock lock(mutex);
        closed = true;
        stopping = true;
        if (multi) {
            curl_multi_wakeup(multi);
        }
        if (!ending) {
            ending = true;
            if (!t_transportWorker && !inCompletionNotWaitedFor) {
                ender = std::this_thread::get_id();
                lock.unlock();
                worker.join();
                windDown();
                return;
            }
            endsItself = true;
            leftToItself = t_transportWorker != this && inCompletionNotWaitedFor;
            ender = worker.get_id();
            worker.detach();
        }
        if (waitUntilEnded && !leftToItself && ender != std::this_thread::get_id() &&
            t_transportWorker != this) {
            endedChanged.wait(lock, [this] { return ended; });
        }
    }

    // Ends the requests the stopped worker had not finished: each completion is told the request
    // was cancelled, or, once the process is exiting, dropped uncalled, since what it delivers
    // to may be on its way out.
    void windDown() {
        std::deque<std::unique_ptr<Transfer>> waiting;
        {
            std::lock_guard lock(mutex);
            waiting.swap(incoming);
        }
        for (auto& [easy, t] : running) {
            curl_multi_remove_handle(multi, easy);
            curl_easy_cleanup(easy);
            curl_slist_free_all(t->headers);
            t->connections.reset();
            waiting.push_back(std::move(t));
        }
        running.clear();
        connections.reset();
        for (auto& [key, queue] : waitingByQueue) {
            for (auto& t : queue) {
                waiting.push_back(std::move(t));
            }
        }
        waitingByQueue.clear();
        activeByQueue.clear();
        {
            std::lock_guard lock(mutex);
            curl_multi_cleanup(multi);
            multi = nullptr;
        }
        for (auto& t : waiting) {
            if (!live().exiting) {
                t->done(httpCancelledError());
            }
        }
        // Releasing the completions may release other clients, and so end their transports.
        waiting.clear();
        {
            Live& all = live();
            std::lock_guard lock(all.mutex);
            std::erase_if(all.impls,
                          [this](const std::shared_ptr<Impl>& impl) { return impl.get() == this; });
        }
        {
            std::lock_guard lock(mutex);
            ended = true;
        }
        endedChanged.notify_all();
    }

    // The transports alive in the process. Their workers are stopped when the process exits
    // (returning from main() or calling exit()), before the main loop and the other objects their
    // completions reach are destroyed. Never destroyed itself, so that it outlives them all.
    struct Live {
        std::mutex mutex;
        std::vector<std::shared_ptr<Impl>> impls;
        std::atomic<bool> exiting{false};
    };
    static Live& live() {
        static auto* transports = new Live;
        return *transports;
    }
    // The list's lock is held only to read it: a completion running meanwhile may make a
    // transport or end one, and both take the lock.
    static void stopAllAtExit() {
        Live& all = live();
        std::vector<std::shared_ptr<Impl>> impls;
        {
            std::lock_guard lock(all.mutex);
            all.exiting = true;
            impls = all.impls;
        }
        for (const auto& impl : impls) {
            impl->end(true);
        }
    }
};

CurlTransport::CurlTransport() : CurlTransport(nullptr) {}

CurlTransport::CurlTransport(std::shared_ptr<TrustStore> trusted) : m_impl(std::make_shared<Impl>()) {
    static CurlGlobal global;
    // The system's store is never destroyed: it is shared without owning it.
    m_impl->trusted = trusted
                          ? std::move(trusted)
                          : std::shared_ptr<TrustStore>(std::shared_ptr<void>(), &TrustStore::ofLibcurl());
    // The exit hook is registered after the main loop exists, so it runs before the loop, to
    // which completions are usually posted, is taken down.
    MainLoop::shared();
    static const bool hooked = std::atexit(&Impl::stopAllAtExit) == 0;
    (void)hooked;
    Impl::Live& all = Impl::live();
    std::lock_guard lock(all.mutex);
    if (all.exiting) {
        // Made while the process exits: it sends nothing and has no worker to end.
        m_impl->closed = m_impl->ending = m_impl->ended = true;
        return;
    }
    m_impl->multi = curl_multi_init();
    // The worker holds its transport's state, so that it may outlive the transport when it ends
    // itself.
    m_impl->worker = std::thread([impl = m_impl] { impl->run(); });
    all.impls.push_back(m_impl);
}

CurlTransport::~CurlTransport() {
    m_impl->end(false);
}

void CurlTransport::send(const HttpRequest& request, std::function<void(HttpOutcome)> done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = request;
    transfer->done = std::move(done);
    std::uint64_t id = 0;
    {
        std::lock_guard lock(m_impl->mutex);
        if (m_impl->closed) {
            return;  // the process is exiting: the request is dropped with its completion
        }
        id = ++m_impl->lastId;
        transfer->id = id;
        m_impl->incoming.push_back(std::move(transfer));
        // Under the lock: the transport is closed under it before the multi handle goes.
        curl_multi_wakeup(m_impl->multi);
    }
    if (request.cancellation) {
        request.cancellation->onCancel([weak = std::weak_ptr<Impl>(m_impl), id] {
            if (auto impl = weak.lock()) {
                impl->tellWorker(&Impl::cancelled, id);
            }
        });
    }
    if (request.arrival) {
        request.arrival->onResume([weak = std::weak_ptr<Impl>(m_impl), id] {
            if (auto impl = weak.lock()) {
                impl->tellWorker(&Impl::resumed, id);
            }
        });
    }
}

}  // namespace pf
