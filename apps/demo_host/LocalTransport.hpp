// The demo's HTTP transport: requests to a loopback host go to libcurl; the sample bots'
// pictures and avatars on the bot maker's server (kSampleHost) are answered from the files
// beside the sample bots (the first of the sample folders that holds the file); every other
// request fails at once. Nothing leaves the machine. It counts the requests under
// way, so that a run on the stepped clock can wait for their answers before moving time on and stays the same
// at every run.
//
// Usable from any thread.
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/net/HttpTransport.hpp"

namespace demo_host {

class LocalTransport : public pf::HttpTransport {
public:
    static constexpr const char* kSampleHost = "bots.example.com";

    // `samples`: the folders that stand for kSampleHost, looked in in this order.
    explicit LocalTransport(std::vector<std::filesystem::path> samples);
    void send(const pf::HttpRequest& request, std::function<void(pf::HttpOutcome)> done) override;

    // Requests sent whose answer has not been handed on yet.
    int inFlight() const { return m_inFlight->load(); }

private:
    std::vector<std::filesystem::path> m_samples;
    std::shared_ptr<pf::HttpTransport> m_curl;
    std::shared_ptr<std::atomic<int>> m_inFlight = std::make_shared<std::atomic<int>>(0);
};

}  // namespace demo_host
