// Plain data of one HTTP exchange, shared by the client, its transports and the test fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/runtime/Result.hpp"
#include "platform/values/HttpUrlParts.hpp"

namespace pf {

inline constexpr const char* kNetErrorDomain = "pf.net";

// The code of the kNetErrorDomain error that a transport gives for an answer whose body is
// larger than the request's limit (HttpRequest::maxBodyBytes), whether the answer announced
// that length or sent more than it: callers tell an answer too large by this name, whatever
// the transport. Other codes of the domain are the transport's own (libcurl's error numbers
// for the curl transport).
inline constexpr std::int64_t kHttpErrorAnswerTooLarge = 63;
// The curl transport's code (libcurl's CURLE_PARTIAL_FILE) for a body cut short by a closed connection.
inline constexpr std::int64_t kHttpErrorAnswerCutShort = 18;

// The queue of its server's turns that the image pipeline's picture downloads wait in
// (HttpRequest::hostQueue).
inline constexpr const char* kPictureHostQueue = "pictures";

// The most redirects the client follows for one request.
inline constexpr int kMostRedirects = 5;

enum class HttpMethod { Get, Post };

enum class CachePolicy { useProtocolCachePolicy, returnCacheDataElseLoad, reloadIgnoringLocalCacheData };

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;
using QueryItems = std::vector<std::pair<std::string, std::string>>;

// What a completion is told when its request was cancelled, or its transport released before
// the answer came: the error httpCancelledError() makes, with this message.
inline constexpr const char* kHttpCancelledMessage = "The request was cancelled.";
Error httpCancelledError();

// Ends one request from any thread. The transport carrying it ends its transfer at once: a
// transfer under way has its connection closed, so nothing more is received, and a request
// still waiting for its turn never starts. The completion is then told kHttpCancelledMessage,
// unless the answer was already being delivered. Cancelling again does nothing.
class HttpCancellation {
public:
    void cancel();
    bool isCancelled() const;

    // For transports: `handler` is called once, by cancel() on the cancelling thread, or here at
    // once when the request is already cancelled. It replaces any handler set before; an empty
    // one clears it, and is never called.
    void onCancel(std::function<void()> handler);

private:
    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    std::function<void()> m_handler;
};

// Lets the sender of a request follow the body of its answer as it arrives, and hold the
// transfer while it has no room for more. Before the transport takes each piece of the body it
// asks `mayTake`, on the transport's own thread, with the bytes taken so far, the piece, the
// body's length as the answer announced it (none when it did not, or when the body comes encoded
// and is decoded, so that the length announced is not the body's), and the bytes the transport
// will hold for the body once it takes the piece: its buffer's size then, at least the bytes
// taken with the piece, so that a caller counting memory counts what is really held. When it
// answers false the transfer is held: the transport keeps the piece, reads nothing more from the
// connection, grows nothing, and the request's timeout stands still; resume(), from any thread,
// lets it go on, and the same bytes are offered again (maybe in other pieces). A resume() that
// comes before the transport set its handler is passed on when it does; one while nothing is
// held does nothing.
//
// The transport grows its buffer as the bytes come, ahead of them (so that a body is copied a
// bounded number of times) but never past the length announced, nor past `mostHolding` (asked on
// the transport's thread before each growth; no bound when none is given), while the bytes taken
// with the piece fit in them: a length announced is room the sender may count, never memory held
// before its bytes come, and a sender that counts memory against a bound of its own keeps the
// buffer within it. Bytes that need more grow it as if there were no such bound.
class HttpArrival {
public:
    using MayTake = std::function<bool(std::uint64_t taken, std::string_view piece,
                                       std::optional<std::uint64_t> length, std::uint64_t holding)>;
    using MostHolding = std::function<std::uint64_t()>;

    explicit HttpArrival(MayTake mayTake, MostHolding mostHolding = {})
        : m_mayTake(std::move(mayTake)), m_mostHolding(std::move(mostHolding)) {}

    bool mayTake(std::uint64_t taken, std::string_view piece, std::optional<std::uint64_t> length,
                 std::uint64_t holding) const {
        return !m_mayTake || m_mayTake(taken, piece, length, holding);
    }
    // The most the sender would have the buffer hold for the body ahead of its bytes; the
    // largest number when it gave no bound.
    std::uint64_t mostHolding() const {
        return m_mostHolding ? m_mostHolding() : std::numeric_limits<std::uint64_t>::max();
    }
    void resume();

    // For transports: `handler` is called by each resume() after it is set, on the resuming
    // thread, and here at once when a resume() came before. It replaces any handler set before;
    // an empty one clears it, and is never called.
    void onResume(std::function<void()> handler);

private:
    const MayTake m_mayTake;
    const MostHolding m_mostHolding;
    mutable std::mutex m_mutex;
    bool m_resumed = false;
    std::function<void()> m_handler;
};

struct HttpRequest {
    HttpMethod method = HttpMethod::Get;
    // Absolute URL without the query; `query` is appended percent-encoded.
    std::string url;
    HttpHeaders headers;
    QueryItems query;
    std::string body;
    // Seconds; each hop of the request (its own address, then each redirect the client follows)
    // has this long, from when it is sent.
    double timeout = 60;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    // Set by HttpClient when its policy lets this request's plain-http loopback address through;
    // the transport still refuses plain http to any other host.
    bool allowInsecureLoopback = false;
    // Set by HttpClient: a larger answer fails the transfer.
    std::size_t maxBodyBytes = 16u << 20;
    // The caller's own bound on the answer, used in place of the policy's (the image pipeline
    // bounds a picture by its pixel limits); none: the policy's.
    std::optional<std::size_t> bodyLimit;
    // Cancels this request; HttpClient::send makes one when none is given. Travels with the
    // request, so that a transport wrapping another still reaches the one that carries it.
    std::shared_ptr<HttpCancellation> cancellation;
    // Follows and holds the answer's body as it arrives; none: it is taken as it comes.
    std::shared_ptr<HttpArrival> arrival;
    // Called when the request is sent, whatever the transport, and again for each hop of a
    // redirect the client follows (after onRedirected). A transport that may hold a request before
    // sending it (HttpTransport::tellsWhenSent) calls it on its own thread when the transfer
    // really starts, after any wait for its host's turn: a request cancelled before its turn is
    // never sent, and this is not called. For any other transport, the client calls it as it
    // hands the request (or the hop) over. Never called for a request the client's policy refuses.
    std::function<void()> onSent;
    // Called when the client follows a redirect, on the thread the answer came on, before it hands
    // the next hop to the transport: the request waits to be sent again (the hop goes to its own
    // server, and may wait there for that server's turn), and onSent is called once it is.
    std::function<void()> onRedirected;
    // Asks for the body as the server keeps it ("Accept-Encoding: identity") and takes whatever
    // comes undecoded, so that a held transfer keeps no more than the piece it was offered: a
    // decoded body would be held by the transport, out of its arrival's sight, as large as it
    // decodes to. An answer encoded anyway arrives as its encoded bytes. For files that gain
    // nothing from a content encoding, such as pictures; otherwise compressed answers are
    // asked for and decoded.
    bool identityEncoding = false;
    // The caller's word that the completion touches only what it holds and the main loop (whose
    // posts are dropped once the process exits), so that it may go on after its client, and the
    // process, are gone: a client's release, or the process's exit, then does not wait for the
    // completion to return. For completions that do long work on the transport's thread, such as
    // checking a downloaded file.
    bool exitDoesNotWaitForCompletion = false;
    // The queue of its server's turns this request waits in. A transport that bounds the
    // transfers at once to one server (kMostTransfersToAHost) bounds each queue of a server
    // apart, so that the requests of one queue never wait for another's to end: the picture
    // downloads (kPictureHostQueue) keep their own bound, and the requests of the default queue
    // (empty: the bot server's, the analytics events') never wait behind them.
    std::string hostQueue;

    // `url` plus the form-encoded query string.
    std::string fullUrl() const;
    std::optional<std::string> header(std::string_view name) const;
};

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
    // Where the redirects that HttpClient followed led the request, when this answer came from
    // there rather than from the request's own address: the address of the last one. None when
    // the request's own address answered. A transport leaves it unset: it follows no redirect.
    std::optional<std::string> redirectedTo;

    bool isSuccess() const { return status >= 200 && status < 300; }
    std::optional<std::string> header(std::string_view name) const;
};

using HttpOutcome = Result<HttpResponse>;

// A header's value without the spaces, tabs and line breaks around it.
std::string_view trimmedHeaderValue(std::string_view value);

// The Location of an answer that HttpClient follows as a redirect: one of status 301, 302, 303,
// 307 or 308 with a Location that is not empty. None for any other answer (300 and 304
// included), which is the request's answer as it came.
std::optional<std::string> followedRedirect(int status, const HttpHeaders& headers);

// The request that goes on to `target` (an absolute address) after the request `sent` was
// answered with a redirect of `status`; `requestOrigin` is the origin of the request's own
// address (httpOrigin). A 303, and a 301 or 302 to a POST, go on as a GET without the body and
// without the headers that described it (Content-Type, Content-Length); a 307 or 308, and a 301
// or 302 to a GET, keep the method, the body and the headers. The Authorization header goes to
// the request's own origin only: a hop to another one goes without it (and so does every hop
// after it). Everything else of the request stays, but for its onSent, which the client gives
// each hop.
HttpRequest redirectedRequest(const HttpRequest& sent, int status, const std::string& target,
                              const std::string& requestOrigin);

// What a transport says of a request whose answer's head came (`status`, not an interim 1xx)
// and whose body was then cut short (a closed connection, a timeout: `why`), and of one that got
// no answer within its timeout. HttpClient reads these sentences when it says where a redirect
// it followed led the request.
std::string answerCutShortMessage(int status, std::string_view why);
std::string timedOutMessage(double seconds);
// One of these sentences as a clause within another: its first letter small and its full stop
// gone ("the request timed out after 60 s").
std::string asClause(std::string sentence);

const char* methodName(HttpMethod method);

// "scheme://host:port" of an http(s) address, the port written out: the transfers to one
// origin are counted together. None for any other address.
std::optional<std::string> httpOrigin(std::string_view url);

// Percent-encodes everything but RFC 3986's unreserved characters.
std::string percentEncode(std::string_view text);
// "a=1&b=x%20y" from the items, in their order.
std::string formEncode(const QueryItems& items);

}  // namespace pf
