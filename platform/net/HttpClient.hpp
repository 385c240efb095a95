// The process's HTTP client: checks every request against the client policy, hands it to the
// transport (libcurl by default, a fake in tests) and delivers the outcome on the caller's
// executor. Usable from any thread; `shared()` lives in the ServiceContext.
//
// What a request may cost is bounded here and in the transport: an answer larger than the
// request's cap fails; at most kMostTransfersToAHost transfers of one queue
// (HttpRequest::hostQueue) to one host run at once and later ones of that queue wait their turn; a request's
// arrival (HttpArrival) may hold its transfer while it has no room for more of the body; a cancelled request
// ends its transfer at once; the body reaches the completion without being copied (take the HttpOutcome by
// value and move the body out). Releasing a client, or the process's exit, returns without waiting for a name
// look-up or a transfer in flight, and for a completion only unless its request says otherwise
// (HttpRequest::exitDoesNotWaitForCompletion).
//
// Every request the policy lets through is told when it is sent (HttpRequest::onSent), whatever
// the transport: by the transport when it tells (HttpTransport::tellsWhenSent), otherwise by the
// client, just before it hands the request over; and so again for each hop of a redirect it
// follows, after it told the request the redirect was followed (HttpRequest::onRedirected), so
// that a sender that follows a request's time on the wire stops its clock while the next hop
// waits for its server's turn.
//
// The client reads a request's address once, by one strict reader (pf::readHttpUrl), and every
// decision after that reads its parts: the policy, the origin, where a redirect may lead
// (pf::mayGo, one rule for every hop) and the proxy. An address that libcurl, RFC 3986 and the URL
// Standard would take to different places (a backslash, a control character or a space, a
// percent sign in the host but in a letter outside ASCII escaped as UTF-8, a host that ends in a
// number but is no IPv4 address they all read alike) or a host name in Unicode that IDNA refuses
// is refused, before anything is sent, with an error that names it without its user info and says
// why ("The address … is not loaded: it holds a backslash, …"). A host name in Unicode
// ("Bücher.example") is judged and handed on in its IDNA ASCII form ("xn--bcher-kva.example").
// The transport is handed each
// hop at the address the client judged, written back from its parts (pf::UrlParts::address), with
// what the client decided of it: the address's user info as an "Authorization: Basic" header
// unless the request has an Authorization header of its own, and, when the hop goes to this
// machine (pf::reachesThisMachine), HttpRequest::noProxy and the loopback addresses it connects
// to with no name server asked (HttpRequest::connectTo).
//
// The client follows redirects itself, whatever the transport (which follows none): when a
// hop's answer is a redirect it follows (pf::followedRedirect), it reads its Location against the
// hop's address (pf::resolveHttpUrl), judges where it leads by the rule below and, when it may go
// there, sends the next hop (pf::redirectedRequest) through the
// same transport as a request of its own, which the transport counts against the bound of the
// server it goes to. The completion runs with the last hop's answer (HttpResponse::redirectedTo
// says where it came from) or failure; its cancellation ends whichever hop is under way. The body of a
// redirect followed reaches nobody.
//
// A request's timeout (HttpRequest::timeout) bounds the whole request, its redirects included:
// each hop is handed what is left of it as its own timeout, and a hop answered with a redirect
// spent its time from its sending to its answer; the time a hop waits for its server's turn
// before it is sent, and the time its arrival holds its transfer, do not count. When less than a
// millisecond is left for a hop (pf::kLeastHopTimeout), its first included, the request fails as
// timed out without sending it, and a later hop's timeout is said as the whole request's ("…,
// where the request timed out after 60 s."). The kind of a hop's failure is read from its code
// (HttpTypes.hpp), never from its words.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/HttpPolicy.hpp"
#include "platform/net/HttpTransport.hpp"
#include "platform/net/Task.hpp"

namespace pf {

class HttpClient {
public:
    // The most transfers a transport runs at once of one queue to one origin
    // (pf::kMostTransfersToAHost).
    static constexpr std::size_t kMostTransfersToAHost = pf::kMostTransfersToAHost;

    static std::shared_ptr<HttpClient> shared();

    HttpClient();
    explicit HttpClient(std::shared_ptr<HttpTransport> transport);

    // The transport replaced is released after the client's lock is let go: releasing it cancels
    // its unanswered requests inline, and their completions may call this client.
    void setTransport(std::shared_ptr<HttpTransport> transport);
    // The transport the client sends through: the one set, else the libcurl transport, made
    // here when no request has made it yet, so that what it offers can be asked before the first
    // request.
    std::shared_ptr<HttpTransport> transport() const;
    void setPolicy(HttpPolicy policy);
    HttpPolicy policy() const;

    // True when the client loads `url`: its reader reads it and the policy lets it through.
    bool allows(std::string_view url) const;

    // Sends the request; the completion runs once, through `executor`, and is given the outcome
    // to keep (its body is moved, never copied). Returns the request's cancellation (the one the
    // request carries, or a new one): cancel() ends the transfer at once and the completion is
    // told kHttpCancelledMessage. The request's timeout bounds it from its sending to its answer,
    // every redirect followed included (the time waiting for a server's turn aside): one whose
    // answer has not come by then fails with kHttpErrorTimedOut. Unless the transport tells when it
    // sends a request, the request's onSent is called here, on the calling thread, before the
    // transport gets it; a request the policy refuses is never told it was sent.
    std::shared_ptr<HttpCancellation> send(HttpRequest request, Executor executor,
                                           std::function<void(HttpOutcome)> completion);

private:
    mutable std::mutex m_mutex;
    // Made on first use when none is set (by transport() too).
    mutable std::shared_ptr<HttpTransport> m_transport;
    HttpPolicy m_policy;
};

}  // namespace pf
