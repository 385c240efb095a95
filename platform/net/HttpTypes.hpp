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

// The kinds of failure that every transport tells by the code of its kNetErrorDomain error, so
// that the client and the callers tell them by this value, whatever the words the transport
// writes. The values are libcurl's numbers for the same failures, so that the curl transport's
// codes stay libcurl's own. Any other code of the domain is a transport's own (libcurl's error
// numbers for the curl transport), or the client's for an address or a redirect it refuses.
//
// No answer came within the request's timeout (HttpRequest::timeout), or the answer's head came
// and its body did not end within it (libcurl's CURLE_OPERATION_TIMEDOUT).
inline constexpr std::int64_t kHttpErrorTimedOut = 28;
// The answer's head came (a status other than an interim 1xx), and its body was then cut short
// otherwise than by the timeout: a closed or broken connection, a body that cannot be read as it
// came (libcurl's CURLE_PARTIAL_FILE).
inline constexpr std::int64_t kHttpErrorAnswerCutShort = 18;
// No connection to the server could be made: it was refused, or the server cannot be reached
// (libcurl's CURLE_COULDNT_CONNECT).
inline constexpr std::int64_t kHttpErrorCouldNotConnect = 7;
// The answer's body is larger than the request's limit (HttpRequest::maxBodyBytes), whether the
// answer announced that length or sent more than it (libcurl's CURLE_FILESIZE_EXCEEDED).
inline constexpr std::int64_t kHttpErrorAnswerTooLarge = 63;
// The request was cancelled, or its transport released before the answer came: the error that
// httpCancelledError() makes (libcurl's CURLE_ABORTED_BY_CALLBACK).
inline constexpr std::int64_t kHttpErrorCancelled = 42;
// The server's certificate was not accepted, so nothing was sent: no authority the transport
// trusts signed it (through the intermediate certificates the server sent), it does not name the
// host asked for, or it is outside its dates (libcurl's CURLE_PEER_FAILED_VERIFICATION). A
// transport that knows which gives it as the error's detail (pf::CertificateProblem,
// CertificateProblem.hpp), as the curl transport does, and the lines that tell the failure give that
// cause's remedy (pf::certificateAdvice).
inline constexpr std::int64_t kHttpErrorCertificateNotAccepted = 60;

// The queue of its server's turns that the image pipeline's picture downloads wait in
// (HttpRequest::hostQueue).
inline constexpr const char* kPictureHostQueue = "pictures";

// The least time a transport is handed for a hop (HttpRequest::timeout), in seconds: a request
// with less left ends as timed out. So a timeout in whole milliseconds rounded up
// (CURLOPT_TIMEOUT_MS, where 0 is no bound) is never 0.
inline constexpr double kLeastHopTimeout = 0.001;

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
//
// cancelKeeping() ends the transfer as cancel() does, but keeps what arrived: when the answer's
// head had come (a status other than an interim 1xx), the completion is told the answer as it
// stands, its status, its headers and the body taken so far, with HttpResponse::cutShort set, so
// that the sender may ask for the rest later (a Range request). A request whose head had not
// come, a request still waiting for its turn, and a transport that cannot keep an answer
// (one that does not read keeps()) tell the completion kHttpCancelledMessage, as cancel() does.
// Only the first of cancel() and cancelKeeping() counts.
class HttpCancellation {
public:
    void cancel();
    void cancelKeeping();
    bool isCancelled() const;
    // For transports: whether the request was ended by cancelKeeping().
    bool keeps() const;

    // For transports: `handler` is called once, by cancel() on the cancelling thread, or here at
    // once when the request is already cancelled. It replaces any handler set before; an empty
    // one clears it, and is never called.
    void onCancel(std::function<void()> handler);

private:
    void end(bool keep);

    mutable std::mutex m_mutex;
    bool m_cancelled = false;
    bool m_keeps = false;
    std::function<void()> m_handler;
};

// Lets the sender of a request follow the body of its answer as it arrives, and hold the
// transfer while it has no room for more. Before the transport takes each piece of the body it
// asks `mayTake`, on the transport's own thread, with the bytes taken so far, the piece, the
// body's length as the answer announced it (none when it did not, or when the body comes encoded
// and is decoded, so that the length announced is not the body's), and the bytes the transport
// will hold for the body once it takes the piece: at least the bytes taken with the piece, and
// every buffer it keeps for them (the old and the new while a buffer grows, the copy the body is
// handed over in), so that a caller counting memory counts what is really held. When it
// answers false the transfer is held: the transport keeps the piece, reads nothing more from the
// connection, grows nothing, and the request's timeout stands still; resume(), from any thread,
// lets it go on, and the same bytes are offered again (maybe in other pieces). A resume() that
// comes before the transport set its handler is passed on when it does; one while nothing is
// held does nothing.
//
// A transport that grows a buffer ahead of the bytes (so that a body is copied a bounded number
// of times) grows it never past the length announced, nor past `mostHolding` (asked on the
// transport's thread before each growth; no bound when none is given), while the bytes taken with
// the piece fit in them: a length announced is room the sender may count, never memory held
// before its bytes come, and a sender that counts memory against a bound of its own keeps the
// buffer within it. Bytes that need more grow it as if there were no such bound. (CurlTransport
// grows a body of up to 1 MiB so, in a string that is copied as it grows, whose old buffer, at
// most half the new one, lives beside it uncounted for the moment of the copy; a larger body
// holds its pages, nothing ahead of its bytes, with the step it is handed over in, and while its
// first bytes move from the string into them, the step moving, counted whole as both live (the
// string's pages are given back as they are copied).)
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
    // Absolute URL without the query; `query` is appended percent-encoded. HttpClient reads it
    // once (pf::readHttpUrl) and hands the transport each hop with the address it judged,
    // written back from its parts (UrlParts::address): the same scheme, host and port for every
    // reader, without user info (which goes as an Authorization header, see HttpClient) and
    // without a fragment.
    std::string url;
    HttpHeaders headers;
    QueryItems query;
    std::string body;
    // Seconds the request has, from when it is sent to its answer, the redirects the client follows
    // included: the time each hop (its own address, then each redirect) spends from its sending to
    // its answer counts against it, while the time a hop waits for its server's turn before it is
    // sent (see onSent), and the time its arrival holds its transfer (see HttpArrival), do not.
    // HttpClient hands each hop the time left as the hop's own timeout, which bounds it in the
    // transport, and fails the request as timed out (kHttpErrorTimedOut) when less than a
    // millisecond (kLeastHopTimeout) is left rather than send another hop, the first included: a
    // transport is handed 0 (no bound) or at least a millisecond. 0 or less: no bound.
    double timeout = 60;
    CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
    // Set by HttpClient for each hop when its rule (pf::mayGo, HttpPolicy.hpp) lets the hop's plain-http
    // loopback address through. The transport reads the address no further: it speaks plain http for a
    // request that says so, and https alone for any other.
    bool allowInsecureLoopback = false;
    // Set by HttpClient for each hop whose host reaches this machine (pf::reachesThisMachine:
    // "127.0.0.1", "127.1", "localhost", "app.localhost", "[::1]", "[::1%25lo]"…): the transport
    // sends it straight to its server, through no proxy, whatever the environment (http_proxy,
    // HTTPS_PROXY, ALL_PROXY) or the system name, so that no proxy sees what stays on the machine
    // (the bot server's token, its plain http).
    bool noProxy = false;
    // Set by HttpClient for each hop whose host reaches this machine, with noProxy: the addresses
    // of this machine the transport connects to for it, in this order (pf::thisMachineAddresses:
    // "127.0.0.1" for "app.localhost", then "::1"; "127.0.0.2" for "127.0.0.2"; "127.0.0.1" for
    // "[::ffff:0.0.0.0]"), in place of asking a name server, which could answer such a name with
    // another machine. The request itself stays as it is: its address, its Host header and the
    // name its TLS certificate is checked for. Empty: the host is looked up as usual.
    std::vector<std::string> connectTo;
    // With connectTo, for a host that is a name: the name and the port of the hop's address as
    // the client read them (the name lower-cased, in its ASCII form; the port written out), which
    // a transport names in its own name cache without reading the address again. With libcurl:
    // CURLOPT_RESOLVE of "connectHost:connectPort:" and the connectTo addresses joined by ",", an
    // IPv6 one in brackets ("app.localhost.:8080:127.0.0.1,[::1]"). Empty (and connectPort 0) for
    // a host written as an address ("127.1", "[::1]", "[::ffff:127.0.0.1]"), which a connection
    // reaches as written, with no name server asked, and which a name cache need not (and
    // libcurl's cannot, for an IPv6 one) hold: a transport then names nothing.
    std::string connectHost;
    int connectPort = 0;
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

// A redirect that HttpClient followed: the status of the answer that redirected, and the address
// the request went on to.
struct HttpRedirect {
    int status = 0;
    std::string to;
};

// The credentials the hop that answered carried in its Authorization header: none, the request's
// own header (a token the sender set), or the user name and password written in the address the
// hop went to, which the client sends as "Authorization: Basic …" when the request has no header
// of its own (withAddressCredentials).
enum class HttpCredentials { none, requestHeader, addressUserInfo };

struct HttpResponse {
    int status = 0;
    HttpHeaders headers;
    std::string body;
    // Where the redirects that HttpClient followed led the request, when this answer came from
    // there rather than from the request's own address: the address of the last one. None when
    // the request's own address answered. A transport leaves it unset: it follows no redirect.
    std::optional<std::string> redirectedTo;
    // The redirects that HttpClient followed before this answer came, in order (the last one led
    // to redirectedTo), so that a sender can tell what each hop carried (pf::redirectedRequest):
    // a POST that a 301, 302 or 303 sent on as a GET without its body, an Authorization header
    // left behind at the request's own origin. Empty when the request's own address answered; a
    // transport leaves it empty.
    std::vector<HttpRedirect> redirects;
    // Set by HttpClient: what the hop that answered carried as its credentials. A transport leaves
    // it as it is.
    HttpCredentials credentials = HttpCredentials::none;
    // The request was ended by HttpCancellation::cancelKeeping() once this answer's head had come:
    // `body` is what arrived of it before, and the rest was never read. The client follows no
    // redirect of such an answer.
    bool cutShort = false;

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

// `hop` as the client hands it to the transport at the address `parts` (read from hop.url): its
// url written back from the parts, without user info, and that user info, when there is one and
// the hop has no Authorization header of its own, sent as "Authorization: Basic …". The header
// then travels as any other: redirectedRequest keeps it at the request's own origin only.
HttpRequest withAddressCredentials(HttpRequest hop, const UrlParts& parts);

// The request that goes on to `target` after the request `sent` was answered with a redirect of
// `status`; `requestOwn` is the request's own address. Its url is the target's address
// (UrlParts::address) and it has no query items. A 303, and a 301 or 302 to a POST, go on as a GET without
// the body and without the headers that described it (Content-Type, Content-Length); a 307 or 308, and a 301
// or 302 to a GET, keep the method, the body and the headers. The Authorization header goes to
// the request's own origin only: a hop to another one goes without it (and so does every hop
// after it). Everything else of the request stays, but for its onSent, which the client gives
// each hop.
HttpRequest redirectedRequest(const HttpRequest& sent, int status, const UrlParts& target,
                              const UrlParts& requestOwn);

// What the curl transport says of a request whose answer's head came (`status`, not an interim
// 1xx) and whose body was then cut short (a closed connection, a timeout: `why`), and of one that
// got no answer within its timeout. HttpClient sets the sentence of an answer cut short
// (kHttpErrorAnswerCutShort), whoever wrote it, within its own when a redirect led there, and
// says a timeout there as the whole request's.
std::string answerCutShortMessage(int status, std::string_view why);
std::string timedOutMessage(double seconds);
// One of these sentences as a clause within another: its first letter small and its full stop
// gone ("the request timed out after 60 s").
std::string asClause(std::string sentence);

const char* methodName(HttpMethod method);

// "scheme://host:port" of an http(s) address (UrlParts::origin), the port written out: the
// transfers to one origin are counted together. None for an address pf::readHttpUrl refuses.
std::optional<std::string> httpOrigin(std::string_view url);

// Percent-encodes everything but RFC 3986's unreserved characters.
std::string percentEncode(std::string_view text);
// "a=1&b=x%20y" from the items, in their order.
std::string formEncode(const QueryItems& items);

}  // namespace pf
