// HTTP over libcurl. One worker thread drives a multi handle for every transfer; completions are
// called on that worker thread. Only http(s) is spoken: https always, plain http only for a request
// the client let through so (HttpRequest::allowInsecureLoopback); the address the client judged is
// not read again here. TLS peers are verified, their names checked, against the certificates
// libcurl trusts by default (its bundle and folder of the system's, /etc/ssl/certs on Debian),
// which are read once for every transport of the process and read again by the next new
// connection once their files change (TrustStore), so that a new connection costs its handshake
// and no reading of certificates, and a certificate added to the system's or taken from it counts
// from the next new connection on. A connection kept alive takes no new request once the files
// changed after it was verified: the next request finds the change and makes a new connection,
// and the old one is closed once the transfer it carries, if any, ends. Compressed answers are
// asked for
// and decoded, unless the request asks for the body as the server keeps it
// (HttpRequest::identityEncoding). An answer larger than the request's cap fails the transfer,
// and one that breaks off after its head came says the status it came with. A request that says
// it goes to this machine (HttpRequest::noProxy, which the client decides) never goes through a
// proxy.
//
// This transport follows no redirect (libcurl follows none either): an answer of 3xx is the
// request's answer, which HttpClient follows or not, each hop a request of its own here. The
// body of an answer the client follows (pf::followedRedirect) is never read: the transfer ends
// once its head is in, and that head is the answer (with an empty body), whatever the body's
// length or encoding; the client reads its status and headers alone. Behind a
// tunnelling proxy the status read is the server's, never the proxy's answer to CONNECT.
//
// When the process exits (exit() or a return from main(), also from a completion), the worker is
// stopped before the main loop is taken down, and the completions of the requests still in flight are dropped
// uncalled. A transport may be destroyed on any thread, its own worker's included (a client released last by
// its own completion): the requests it had not finished are told they were cancelled, on the destroying
// thread, or on the worker when that is a transport's worker.
//
// At most kMostTransfersToAHost transfers of one queue (HttpRequest::hostQueue) to one origin
// (scheme, host and port) run at once; the others of that queue wait their turn, in the order they
// were sent, and the requests of another queue to the same origin do not wait for them. Since a
// request may so wait here, this transport tells each request itself when it is sent (tellsWhenSent): its
// onSent is called on the worker when its transfer starts, and its timeout starts then. A request with an
// arrival (HttpArrival) is asked before each piece of its body is taken, with the bytes its body
// will then hold. A body of up to 1 MiB grows in a string by this transport's own rule (to the
// length the answer announced, when it is within the request's cap, otherwise at least twice,
// never past the cap); a larger one is kept in pieces of memory mapped for it alone, which grow
// with its bytes and are given back to the system as they go, and is handed over in a string of
// its length, each piece given back as it is copied. What it reports is what it holds: the
// string, or the pieces' pages (whole pages of the system's page size) with, while the first bytes move
// there, the step of the string moving (its pages are given back as they are copied), and the step of the
// hand-over. A transfer the arrival holds is paused (it
// keeps its slot, and its timeout stands still) until resumed. A request's cancellation ends its transfer at
// once (the connection is closed) or takes it out of the queue. Name look-ups run on libcurl's resolver
// threads, which a transfer's end never waits for: a look-up that gets no answer holds neither a release nor
// the exit. Nor does a completion whose request has exitDoesNotWaitForCompletion: the worker running it is
// left to end on its own once it returns.
#pragma once

#include <memory>

#include "platform/net/HttpTransport.hpp"

namespace pf {

class TrustStore;

class CurlTransport : public HttpTransport {
public:
    CurlTransport();
    // Verifies TLS peers against `trusted` rather than the system's certificates (none: the
    // system's), such as a tool's or a test's own files.
    explicit CurlTransport(std::shared_ptr<TrustStore> trusted);
    ~CurlTransport() override;
    CurlTransport(const CurlTransport&) = delete;
    CurlTransport& operator=(const CurlTransport&) = delete;

    void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) override;
    // True: a request is told it was sent when its transfer starts, after its host's turn.
    bool tellsWhenSent() const override { return true; }
    // True: every piece of a body is offered to the request's arrival before it is taken.
    bool reportsArrivals() const override { return true; }

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

}  // namespace pf
