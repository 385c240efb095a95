// A transport for tests written as a host writes one from HttpTransport.hpp alone: each request
// is one transfer over libcurl's easy interface, on a thread of its own, that follows no
// redirect, goes through no proxy, keeps to the request's bound on the body and its timeout, and
// hands the answer over whole with its status and headers. It reports no arrivals and tells no
// sending. Every request it is given is recorded. Its threads are joined when it is destroyed.
#pragma once

#include <mutex>
#include <thread>
#include <vector>

#include "platform/net/HttpTransport.hpp"

namespace pf::test {

class EasyTransport : public HttpTransport {
public:
    EasyTransport() = default;
    ~EasyTransport() override;
    EasyTransport(const EasyTransport&) = delete;
    EasyTransport& operator=(const EasyTransport&) = delete;

    void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) override;

    std::vector<HttpRequest> requests() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    std::vector<HttpRequest> m_requests;
};

}  // namespace pf::test
