// The demo's HTTP transport: requests to a loopback host go to libcurl, every other request
// fails at once without leaving the machine (the sample bots' avatars on the bot maker's
// server, web pages). It counts the requests under way, so that a run on the stepped clock can
// wait for their answers before moving time on and stays the same at every run.
//
// Usable from any thread.
#pragma once

#include <atomic>
#include <memory>

#include "platform/net/HttpTransport.hpp"

namespace demo_host {

class LocalTransport : public pf::HttpTransport {
public:
    LocalTransport();
    void send(const pf::HttpRequest& request, std::function<void(pf::HttpOutcome)> done) override;

    // Requests sent whose answer has not been handed on yet.
    int inFlight() const { return m_inFlight->load(); }

private:
    std::shared_ptr<pf::HttpTransport> m_curl;
    std::shared_ptr<std::atomic<int>> m_inFlight = std::make_shared<std::atomic<int>>(0);
};

}  // namespace demo_host
