// What carries an HTTP request to a server and back. The production transport is libcurl
// (CurlTransport); tests use a scripted fake or a real server on 127.0.0.1; a host may give the
// client a transport of its own (HttpClient::setTransport).
//
// What a transport does with each request it is given (HttpRequest says the same field by field):
// - `done` is called once, with the answer or an error of kNetErrorDomain (see send()), whose
//   code says the kind of failure where it is one of those HttpTypes.hpp names, whatever the
//   words: kHttpErrorTimedOut, kHttpErrorAnswerCutShort (once the answer's head came),
//   kHttpErrorCouldNotConnect, kHttpErrorAnswerTooLarge, kHttpErrorCancelled and
//   kHttpErrorCertificateNotAccepted. The client and the callers decide by these codes
//   (HttpClient says a hop's timeout after a redirect as the whole request's); any other code is
//   the transport's own, and is told as it came.
// - HttpRequest::timeout bounds the request the transport is given from when it is sent (after
//   any wait for its server's turn) until its answer is whole, standing still while its arrival
//   holds the transfer; a request not answered within it fails with kHttpErrorTimedOut. It is the
//   hop's own: HttpClient hands each hop of a request what is left of the request's timeout, 0 for
//   no bound or at least a millisecond (kLeastHopTimeout), never less: a request with less left
//   ends as timed out in the client. So a libcurl transport gives it as CURLOPT_TIMEOUT_MS in
//   whole milliseconds rounded up (std::ceil(timeout * 1000)), never 0 for a bound, which libcurl
//   reads as none. libcurl's own timeout runs on while a transfer is paused (CURL_WRITEFUNC_PAUSE,
//   as a transport that reports arrivals holds one for room): such a transport bounds the time
//   itself, standing still while the transfer is held, as CurlTransport does, rather than leave
//   it to CURLOPT_TIMEOUT_MS, which would fail a held picture as timed out.
// - The words of a failure are the transport's own; pf::timedOutMessage(timeout) ("The request
//   timed out after 60 s.") and pf::answerCutShortMessage(status, why) are there for a transport
//   that wants the client's (CurlTransport writes them).
// - The request goes to its address (HttpRequest::fullUrl()) as it is: the address the client
//   judged, written back from the parts it read (pf::UrlParts::address) so that libcurl, RFC 3986
//   and the URL Standard take it to the same scheme, host and port, without user info (the client
//   sends that as the request's Authorization header) and without a fragment.
// - HttpRequest::noProxy: the request goes to this machine, and the transport sends it straight
//   to its server, through no proxy, whatever the environment (http_proxy, HTTPS_PROXY,
//   ALL_PROXY) or the system name: with libcurl, CURLOPT_PROXY "" (or CURLOPT_NOPROXY "*"). A
//   proxy would otherwise see the bot server's token, and answer in its place. The client decides
//   it for each hop, a redirect's included.
// - HttpRequest::connectTo (set with noProxy): the transport connects to these addresses of this
//   machine, in order, and asks no name server for the host, which could answer a name such as
//   "app.localhost." or "localhost." with another machine; the request keeps its address, its
//   Host header and the name its certificate is checked for. With libcurl, CURLOPT_RESOLVE of
//   connectHost + ":" + connectPort + ":" and the addresses joined by ",", an IPv6 one in
//   brackets ("app.localhost.:8080:127.0.0.1,[::1]"), when connectHost is not empty: it is set
//   for a host name alone. A host written as an address ("127.1", "[::1]", "[::ffff:0:0]") has
//   none, and is connected to as it is written, with no name asked (libcurl's name cache takes
//   no IPv6 host: an entry for one fails the transfer).
// - The request's cancellation (HttpRequest::cancellation) ends it: the transport sets a handler
//   with HttpCancellation::onCancel, ends the transfer at once when it is called (a request not
//   yet sent is never sent), and tells `done` httpCancelledError(); for a request ended by
//   HttpCancellation::cancelKeeping() whose answer's head had come, a transport that can tells
//   `done` that answer as it stands instead (HttpResponse::cutShort, as CurlTransport does), and
//   one that cannot tells it cancelled. An empty handler
//   (`onCancel(nullptr)`, `onResume(nullptr)`) clears the one set before, whether or not the
//   request was cancelled or resumed meanwhile.
// - An answer whose body is larger than HttpRequest::maxBodyBytes (which HttpClient sets from
//   HttpRequest::bodyLimit or its policy) fails with kHttpErrorAnswerTooLarge.
// - HttpRequest::identityEncoding asks for the body as the server keeps it and takes it undecoded.
// - HttpRequest::onSent: see tellsWhenSent().
// - HttpRequest::arrival: see reportsArrivals().
// - The body handed over (HttpResponse::body) holds the memory of its string, spare capacity
//   included, and a sender that counts memory counts it so. CurlTransport hands a large body over
//   in a string of its length. The image pipeline counts a
//   picture's body at its buffer, except that a buffer grown past what its byte budget holds
//   beside the picture's pixels, while the bytes fit, is moved into one of the body's length
//   first: a picture fails for room only when its own bytes and pixels need more than the
//   budget, however the transport grew its buffer.
// - Redirects: a transport follows none. An answer of 3xx is handed to `done` as it came, its
//   status and headers (the Location among them) included; HttpClient follows it, by its one
//   rule of where a hop may go and what it carries, each hop a request of its own through the
//   transport (see HttpClient). A transport that followed redirects itself (libcurl's
//   CURLOPT_FOLLOWLOCATION, a library's own following) would take a request where the client's
//   policy refuses to go, and carry its Authorization header there. A transport that reports
//   arrivals offers no piece of a redirect the client follows (pf::followedRedirect) to the
//   arrival. That body is nobody's: a transport need not read it, and one that does reads it
//   undecoded and bounded, since its length and encoding are the server's to choose. A libcurl
//   transport ends the hop at its head, as CurlTransport does: in its CURLOPT_HEADERFUNCTION, at
//   the blank line that ends a head whose status and headers pf::followedRedirect follows, it
//   returns 0, which ends the transfer (CURLE_WRITE_ERROR) before any byte of the body is read or
//   decoded, and it hands `done` that answer, its status and headers, with an empty body, rather
//   than the error. (So a transfer held by its arrival is never a redirect's, and the client
//   counts a redirect's hop from its sending to its answer.)
// - HttpRequest::hostQueue: a transport that bounds the transfers at once to one server bounds
//   each queue apart (see kMostTransfersToAHost); one that bounds nothing may ignore it.
#pragma once

#include <cstddef>
#include <functional>

#include "platform/net/HttpTypes.hpp"

namespace pf {

// The most transfers a transport runs at once of one queue (HttpRequest::hostQueue) to one origin
// (scheme, host and port), as browsers and the common image loaders do to one server.
// CurlTransport keeps to it for each queue apart, so that the picture downloads
// (kPictureHostQueue) take at most this many of a server's connections and the other requests to
// it never wait for them; the image pipeline plans its downloads by it.
inline constexpr std::size_t kMostTransfersToAHost = 6;

class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    // Sends the request; `done` is called exactly once, on any thread, unless the process exits
    // first: a transport may then drop it uncalled.
    virtual void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) = 0;

    // Whether this transport tells each request when it is sent. A transport that may hold a
    // request before sending it (a queue of its own, as CurlTransport's turns for each host)
    // calls HttpRequest::onSent itself when the request really goes to its server, and returns
    // true. For any other transport (false, the default) the client calls onSent as it hands the
    // request over, and the request the transport gets carries none.
    virtual bool tellsWhenSent() const { return false; }

    // Whether this transport asks each request's arrival (HttpRequest::arrival) before it takes
    // each piece of the body, and holds the transfer when told to. A transport that does returns
    // true, and for a request with an arrival:
    // - calls HttpArrival::mayTake before it takes each piece, with the bytes taken before it,
    //   the piece, the length the answer announced (none when the body is decoded) and the bytes
    //   it will then hold for the body (every buffer it keeps for it, not only the bytes taken);
    // - grows any buffer ahead of the bytes never past the length announced nor past
    //   HttpArrival::mostHolding() while the bytes fit in them (see HttpArrival), so that room
    //   announced and not yet arrived is not held, nor counted as held;
    // - when told false, keeps the piece, reads nothing more of that answer, lets its timeout
    //   stand still, and sets a handler with HttpArrival::onResume; once that is called, offers
    //   the same bytes again and goes on.
    // For any other transport (false, the default) nobody sees a body before it is whole, and
    // a sender that follows the arrival of bytes judges nothing it cannot see: the image pipeline
    // judges no stall of its downloads, so that none fails for bytes the transport did not
    // report, and its byte budget cannot bound what such a transport holds: the bytes in the
    // transport's own buffers count against nothing until the body is handed over whole.
    virtual bool reportsArrivals() const { return false; }
};

}  // namespace pf
