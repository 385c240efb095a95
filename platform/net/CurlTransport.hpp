// HTTP over libcurl. One worker thread drives a multi handle for every transfer; completions are
// called on that worker thread. Only http(s) is spoken: https always, plain http only when the
// request allows it for a loopback host. TLS peers are verified. Compressed answers are asked for
// and decoded, unless the request asks for the body as the server keeps it
// (HttpRequest::identityEncoding). An answer larger than the request's cap fails the transfer,
// and one that breaks off after its head came says the status it came with. A request to a
// loopback host never goes through a proxy.
//
// This transport follows redirects itself, libcurl none, so that every hop of a request is
// judged by one rule before anything of it is sent: an https address anywhere; plain http only
// to the request's own origin, when that is a loopback one the request was allowed. Only an
// answer of status 301, 302, 303, 307 or 308 with a Location is followed (relative addresses
// resolved against the hop's), at most 5 in a row; any other answer, 300 and 304 included, is
// the request's answer as it came. A 303, and a 301 or 302 to a POST, go on as a GET without the
// body; a 307 or 308 keep the method and body. The Authorization header is sent to the request's
// own origin only. The body of a redirect followed is dropped unseen (no arrival is offered it,
// no cap counts it). A redirect refused fails the request with an error that says where it led
// and why; a failure after a redirect says where it led; an answer that came from elsewhere says
// where (HttpResponse::redirectedTo). A request keeps its origin's slot, its timeout and its one
// onSent across its hops. When the process exits (exit() or a return from main(), also
// from a completion), the worker is stopped before the main loop is taken down, and the
// completions of the requests still in flight are dropped uncalled. A transport may be destroyed
// on any thread, its own worker's included (a client released last by its own completion): the
// requests it had not finished are told they were cancelled, on the destroying thread, or on
// the worker when that is a transport's worker.
//
// At most kMostTransfersToAHost transfers to one origin (scheme, host and port) run
// at once; the others wait their turn, in the order they were sent. Since a request may so wait
// here, this transport tells each request itself when it is sent (tellsWhenSent): its onSent is
// called on the worker when its transfer starts, and its timeout starts then. A request with an
// arrival (HttpArrival) is asked before each piece of its body is taken, with the bytes its body's
// buffer will then hold: the buffer grows by this transport's own rule (to the length the answer
// announced, when it is within the request's cap, otherwise at least twice, never past the cap),
// so that what it reports is what it holds. A transfer the arrival holds is paused (it keeps its
// slot, and its timeout stands still) until resumed. A request's cancellation ends its transfer
// at once (the connection is closed) or takes it out of the queue. Name look-ups run on libcurl's
// resolver threads, which a transfer's end never waits for: a look-up that gets no answer holds
// neither a release nor the exit. Nor does a completion whose request has
// exitDoesNotWaitForCompletion: the worker running it is left to end on its own once it returns.
#pragma once

#include <memory>

#include "platform/net/HttpTransport.hpp"

namespace pf {

class CurlTransport : public HttpTransport {
public:
    CurlTransport();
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
