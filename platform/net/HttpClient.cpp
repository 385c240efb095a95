#include "platform/net/HttpClient.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/net/CurlTransport.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/values/Url.hpp"

namespace pf {

std::shared_ptr<HttpClient> HttpClient::shared() {
    return ServiceContext::current().get<HttpClient>();
}

HttpClient::HttpClient() = default;

HttpClient::HttpClient(std::shared_ptr<HttpTransport> transport) : m_transport(std::move(transport)) {}

void HttpClient::setTransport(std::shared_ptr<HttpTransport> transport) {
    {
        std::lock_guard lock(m_mutex);
        std::swap(m_transport, transport);
    }
    // `transport` now holds the one replaced, released here, outside the lock.
}

std::shared_ptr<HttpTransport> HttpClient::transport() const {
    std::lock_guard lock(m_mutex);
    if (!m_transport) {
        m_transport = std::make_shared<CurlTransport>();
    }
    return m_transport;
}

void HttpClient::setPolicy(HttpPolicy policy) {
    std::lock_guard lock(m_mutex);
    m_policy = policy;
}

HttpPolicy HttpClient::policy() const {
    std::lock_guard lock(m_mutex);
    return m_policy;
}

namespace {

// The parts of the address a hop of `request` goes to: its url's, with its query items.
UrlParts withQuery(UrlParts parts, const QueryItems& query) {
    if (!query.empty()) {
        parts.pathAndQuery +=
            (parts.pathAndQuery.find('?') == std::string::npos ? "?" : "&") + formEncode(query);
    }
    return parts;
}

// What follows "where" in the error of a hop after a redirect, by the kind of the hop's failure
// (its code): a timeout is said as the whole request's, whose `timeout` the hop had what was left
// of; an answer too large as such (its code stays, by which callers tell it); an answer cut short
// in the transport's own sentence; anything else as "the request failed (…)".
std::string whereItFailed(const Error& error, double timeout) {
    if (error.domain == kNetErrorDomain && error.code == kHttpErrorTimedOut && timeout > 0) {
        return asClause(timedOutMessage(timeout));
    }
    if (error.domain == kNetErrorDomain && error.code == kHttpErrorAnswerTooLarge) {
        return "the answer is larger than allowed";
    }
    if (error.domain == kNetErrorDomain &&
        (error.code == kHttpErrorAnswerCutShort || error.code == kHttpErrorTimedOut)) {
        return asClause(error.localizedDescription);
    }
    return "the request failed (" + error.localizedDescription + ")";
}

// The error of a request that a redirect (of `status`) led to `address`, where it failed. What the
// failure knows beyond its words (a certificate's problem) stays with it.
Error failedAfterRedirect(int status, const std::string& address, const Error& failure, double timeout) {
    return Error{failure.domain, failure.code,
                 "The answer (status " + std::to_string(status) + ") redirects to " +
                     addressExcerpt(address) + ", where " + whereItFailed(failure, timeout) + ".",
                 failure.detail};
}

// One request on its way: each hop (its own address, then each redirect followed) is a request of
// its own through the transport, sent once the hop before has answered. The hops follow each
// other, so its state is touched by one thread at a time.
struct Journey : std::enable_shared_from_this<Journey> {
    // Held weakly: a transport replaced or released ends its requests, and the next hop is then
    // never sent.
    std::weak_ptr<HttpTransport> transport;
    std::shared_ptr<HttpCancellation> cancellation;
    // The policy the request was let through by, and the parts of its own address: each hop is
    // judged by them (pf::mayGo).
    HttpPolicy policy;
    UrlParts own;
    std::function<void(HttpOutcome)> deliver;
    // The redirects followed, and the status of the last one.
    int redirects = 0;
    int redirectStatus = 0;
    std::vector<HttpRedirect> followed;
    // The Authorization header the client made of an address's user info, which a later hop to
    // the same origin carries on.
    std::optional<std::string> addressAuthorization;

    // Told each time a hop is sent, and each time a redirect is followed.
    std::function<void()> onSent;
    std::function<void()> onRedirected;

    // The request's timeout (none when 0 or less), and what is left of it: each hop followed by
    // another spent its time from its sending to its answer.
    double timeout = 0;
    double left = 0;
    // When the hop under way was handed to the transport, and when it was sent, which a transport
    // that tells (HttpTransport::tellsWhenSent) says on a thread of its own.
    std::mutex sentMutex;
    std::chrono::steady_clock::time_point handedAt;
    std::optional<std::chrono::steady_clock::time_point> sentAt;

    // Hands a hop that pf::mayGo let through to `parts` to the transport, with what the client
    // decided of it: the address as judged, the user info of that address as its Authorization
    // header (unless it has one of its own), plain http allowed when it goes so, no proxy when it
    // goes to this machine, and what is left of the request's timeout as its own. Unless the
    // transport tells when it sends a request, the hop is told here, as it is handed over; taken
    // out of the hop, so that it is told once even by a transport that hands the request on to
    // one that tells.
    void send(HttpTransport& carrier, HttpRequest hop, const UrlParts& parts) {
        const auto own = hop.header("Authorization");
        hop = withAddressCredentials(std::move(hop), parts);
        if (!own && hop.header("Authorization")) {
            addressAuthorization = hop.header("Authorization");
        }
        const auto carried = hop.header("Authorization");
        const HttpCredentials credentials = !carried ? HttpCredentials::none
                                            : carried == addressAuthorization
                                                ? HttpCredentials::addressUserInfo
                                                : HttpCredentials::requestHeader;
        hop.allowInsecureLoopback = parts.scheme == "http";
        hop.connectTo = thisMachineAddresses(parts.host);
        const bool named = !hop.connectTo.empty() && !isIpAddress(parts.host);
        hop.connectHost = named ? parts.host : std::string();
        hop.connectPort = named ? parts.portOrDefault() : 0;
        hop.noProxy = !hop.connectTo.empty();
        hop.timeout = left;
        {
            std::lock_guard lock(sentMutex);
            handedAt = std::chrono::steady_clock::now();
            sentAt.reset();
        }
        hop.onSent = [weak = weak_from_this(), told = onSent] {
            if (const auto self = weak.lock()) {
                std::lock_guard lock(self->sentMutex);
                self->sentAt = std::chrono::steady_clock::now();
            }
            if (told) {
                told();
            }
        };
        if (!carrier.tellsWhenSent()) {
            std::exchange(hop.onSent, nullptr)();
        }
        HttpRequest sent = hop;
        carrier.send(hop, [self = shared_from_this(), sent = std::move(sent),
                           at = withQuery(parts, hop.query), credentials](HttpOutcome outcome) mutable {
            if (outcome) {
                outcome->credentials = credentials;
            }
            self->answered(std::move(sent), at, std::move(outcome));
        });
    }

    void refuse(CURLcode code, int status, const std::string& text) {
        deliver(
            Error{kNetErrorDomain, code, "The answer (status " + std::to_string(status) + ") " + text + "."});
    }

    // Takes the time of the hop that just answered off what is left of the request's timeout, from
    // when the hop was sent (or handed over, by a transport that told nothing); false when less
    // than a transport is handed (kLeastHopTimeout) is left.
    bool hasTimeLeft() {
        if (!(timeout > 0)) {
            return true;
        }
        std::chrono::steady_clock::time_point since;
        {
            std::lock_guard lock(sentMutex);
            since = sentAt.value_or(handedAt);
        }
        left -= std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
        return left >= kLeastHopTimeout;
    }

    // The answer of the hop `sent` to `at` (its address's parts, its query items included).
    void answered(HttpRequest sent, const UrlParts& at, HttpOutcome outcome) {
        if (!outcome) {
            const Error& error = outcome.error();
            const bool cancelled = error.domain == kNetErrorDomain && error.code == kHttpErrorCancelled;
            deliver(redirects > 0 && !cancelled
                        ? failedAfterRedirect(redirectStatus, sent.fullUrl(), error, timeout)
                        : error);
            return;
        }
        // An answer cut short by cancelKeeping() is the request's answer as it stands: the request
        // was ended, and no redirect of it is followed.
        const auto location =
            outcome->cutShort ? std::nullopt : followedRedirect(outcome->status, outcome->headers);
        if (!location) {
            if (redirects > 0) {
                outcome->redirectedTo = sent.fullUrl();
                outcome->redirects = followed;
            }
            deliver(std::move(outcome));
            return;
        }
        const int status = outcome->status;
        const HttpUrlReading reading = resolveHttpUrl(at, *location);
        const auto refusal = redirectRefusalOf(*location, reading, own, policy);
        // A Location that does not read is said as such, however many redirects came before.
        if (refusal && refusal->code == CURLE_URL_MALFORMAT) {
            refuse(CURLE_URL_MALFORMAT, status, refusal->clause);
            return;
        }
        if (redirects == kMostRedirects) {
            const std::string shown = addressExcerpt(reading.parts ? reading.parts->address() : *location);
            refuse(CURLE_TOO_MANY_REDIRECTS, status,
                   "of " + addressExcerpt(sent.fullUrl()) + " redirects to " + shown +
                       ", and that redirect is not followed: a request follows at most " +
                       std::to_string(kMostRedirects) + " redirects");
            return;
        }
        if (refusal) {
            refuse(static_cast<CURLcode>(refusal->code), status, refusal->clause);
            return;
        }
        const UrlParts& target = *reading.parts;
        const auto carrier = transport.lock();
        if (!carrier || cancellation->isCancelled()) {
            deliver(httpCancelledError());
            return;
        }
        if (!hasTimeLeft()) {
            deliver(failedAfterRedirect(status, target.address(),
                                        Error{kNetErrorDomain, kHttpErrorTimedOut, {}}, timeout));
            return;
        }
        ++redirects;
        redirectStatus = status;
        followed.push_back({status, target.address()});
        if (onRedirected) {
            onRedirected();
        }
        send(*carrier, redirectedRequest(sent, status, target, own), target);
    }
};

}  // namespace

bool HttpClient::allows(std::string_view url) const {
    const auto parts = httpUrlParts(url);
    return parts && mayGo(*parts, std::nullopt, policy());
}

std::shared_ptr<HttpCancellation> HttpClient::send(HttpRequest request, Executor executor,
                                                   std::function<void(HttpOutcome)> completion) {
    if (!request.cancellation) {
        request.cancellation = std::make_shared<HttpCancellation>();
    }
    auto cancellation = request.cancellation;
    // Called once: the completion and the outcome are moved along, so the body is never copied.
    auto deliver = [executor, completion = std::move(completion)](HttpOutcome outcome) mutable {
        executor([completion = std::move(completion), outcome = std::move(outcome)]() mutable {
            completion(std::move(outcome));
        });
    };
    const HttpPolicy current = policy();
    // The address is read here, once: every decision after this one reads its parts.
    const HttpUrlReading reading = readHttpUrl(request.url);
    if (!reading.parts || !mayGo(*reading.parts, std::nullopt, current)) {
        deliver(refusedAddressError(request.url, refusalOf(request.url, current).value_or(AddressRefusal{})));
        return cancellation;
    }
    if (request.timeout > 0 && request.timeout < kLeastHopTimeout) {
        deliver(Error{kNetErrorDomain, kHttpErrorTimedOut, timedOutMessage(request.timeout)});
        return cancellation;
    }
    request.maxBodyBytes = request.bodyLimit.value_or(current.maxBodyBytes);
    const std::shared_ptr<HttpTransport> transport = this->transport();
    auto journey = std::make_shared<Journey>();
    journey->onSent = std::move(request.onSent);
    journey->onRedirected = std::move(request.onRedirected);
    journey->transport = transport;
    journey->cancellation = cancellation;
    journey->policy = current;
    journey->own = *reading.parts;
    journey->timeout = journey->left = request.timeout;
    journey->deliver = std::move(deliver);
    journey->send(*transport, std::move(request), *reading.parts);
    return cancellation;
}

}  // namespace pf
