// A transport for tests written as a host writes one from HttpTransport.hpp alone: each request
// is one transfer over libcurl's easy interface, on a thread of its own, with libcurl's defaults
// (a proxy named by the environment included), that follows no redirect, goes through no proxy
// when the request says so (HttpRequest::noProxy), connects to the addresses the request names
// rather than look its host up (HttpRequest::connectTo, named in libcurl's name cache for
// HttpRequest::connectHost as HttpTypes.hpp says), keeps to the request's bound on the body and its
// timeout, ends once its request is cancelled (within a second), and hands the answer over whole
// with its status and headers. It gives the kinds of failure by their codes (HttpTypes.hpp), in
// words of its own rather than the curl transport's. It reports no arrivals and tells no sending.
// Every request it is given is recorded. Its threads are joined when it is destroyed.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpTransport.hpp"

namespace pf::test {

class EasyTransport : public HttpTransport {
public:
    EasyTransport() = default;
    // A transport whose name look-ups all answer `nameAnswer` (an IPv4 address), as a name server
    // does that answers the names of this machine ("app.localhost.") with another: every name but
    // those of a request that names where it connects.
    explicit EasyTransport(std::string nameAnswer) : m_nameAnswer(std::move(nameAnswer)) {}
    // A transport that verifies TLS peers against the certificates of the PEM file `caBundle` (and
    // libcurl's folder of the system's, when it has one), as a host that cannot add an authority of
    // its own to the system's does: with libcurl's CURLOPT_CAINFO.
    static std::shared_ptr<EasyTransport> trusting(std::string caBundle);
    ~EasyTransport() override;
    EasyTransport(const EasyTransport&) = delete;
    EasyTransport& operator=(const EasyTransport&) = delete;

    void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) override;

    std::vector<HttpRequest> requests() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    std::vector<HttpRequest> m_requests;
    const std::string m_nameAnswer;
    std::string m_caBundle;
};

}  // namespace pf::test
