// The image pipeline over a transport of a host's own that takes each body as it comes and
// reports nothing of it until it is whole: its downloads are never judged by what they took.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/components/tests/DownloadPlacesTest.hpp"
#include "platform/components/tests/PacedPictureServer.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/testkit/images/CraftedImages.hpp"

namespace pf {
namespace {

using test::DownloadPlacesTest;
using test::PacedPictureServer;

// A transport as a host writes one: a thread for each request over libcurl's easy interface. It
// honours the request's cancellation, its bound on the body and the encoding it asks for, and
// takes the body as it comes, without asking the request's arrival (reportsArrivals() is false).
class ThreadPerRequestTransport : public HttpTransport {
public:
    ~ThreadPerRequestTransport() override {
        for (auto& thread : m_threads) {
            thread.join();
        }
    }

    void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) override {
        std::lock_guard lock(m_mutex);
        m_threads.emplace_back([request, done = std::move(done)] { done(perform(request)); });
    }

private:
    struct Transfer {
        const HttpRequest& request;
        std::string body;
        bool tooLarge = false;
    };

    static HttpOutcome perform(const HttpRequest& request) {
        Transfer transfer{request, {}};
        CURL* easy = curl_easy_init();
        const std::string url = request.fullUrl();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout * 1000));
        curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, request.identityEncoding ? "identity" : "");
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(
            easy, CURLOPT_WRITEFUNCTION,
            +[](char* data, std::size_t size, std::size_t count, void* user) -> std::size_t {
                auto* t = static_cast<Transfer*>(user);
                if (t->body.size() + size * count > t->request.bodyLimit.value_or(t->request.maxBodyBytes)) {
                    t->tooLarge = true;
                    return 0;
                }
                t->body.append(data, size * count);
                return size * count;
            });
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
        curl_easy_setopt(
            easy, CURLOPT_XFERINFOFUNCTION,
            +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
                const auto* r = static_cast<const HttpRequest*>(user);
                return r->cancellation && r->cancellation->isCancelled() ? 1 : 0;
            });
        const CURLcode code = curl_easy_perform(easy);
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        curl_easy_cleanup(easy);
        if (request.cancellation && request.cancellation->isCancelled()) {
            return httpCancelledError();
        }
        if (transfer.tooLarge) {
            return Error{kNetErrorDomain, kHttpErrorAnswerTooLarge, "The answer is larger than allowed."};
        }
        if (code != CURLE_OK) {
            return Error{kNetErrorDomain, static_cast<std::int64_t>(code), curl_easy_strerror(code)};
        }
        return HttpResponse{static_cast<int>(status), {}, std::move(transfer.body)};
    }

    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
};

class ImageHostTransportTest : public DownloadPlacesTest {};

// Slow honest pictures through such a transport, more of them than one host's places, so that
// some wait their turn the whole time: none fails as from a slow server, though the pipeline sees
// nothing of their bytes before each is whole, and every one loads.
TEST_F(ImageHostTransportTest, slowHonestPicturesThroughATransportThatReportsNoArrivalsAllLoad) {
    // 20 KB a second to each transfer: about 7 s a picture, longer than the stall time.
    PacedPictureServer server(test::uncompressedGreyPng(512, 256), 20u << 10);
    client->setTransport(std::make_shared<ThreadPerRequestTransport>());
    makePipeline();
    constexpr int kPictures = static_cast<int>(HttpClient::kMostTransfersToAHost) + 3;
    for (int n = 0; n < kPictures; ++n) {
        loadIntoNewView(server.url(n));
    }
    // The server answers as many as one host's places, each sending what it may before the clock
    // moves on: a second at each tick.
    const auto inStep = [&] {
        const auto under = static_cast<std::size_t>(std::count(results.begin(), results.end(), ""));
        return server.settled() && server.underWay() == std::min(under, HttpClient::kMostTransfersToAHost);
    };
    for (int step = 0; step < 120 && !allEnded(); ++step) {
        ASSERT_TRUE(clock.runUntil(inStep)) << step;
        server.tick();
        ASSERT_TRUE(clock.runUntil([&] { return server.settled(); })) << step;
        clock.advance(1);
    }
    ASSERT_TRUE(clock.runUntil([&] { return allEnded(); }))
        << ::testing::PrintToString(results) << " " << server.answers().size();
    EXPECT_EQ(failures(), std::vector<std::string>{});
    EXPECT_EQ(loadsOk(), static_cast<std::size_t>(kPictures));
}

// A picture whose bytes and pixels (5.5 MB) fit a budget a host lowered to 6,000,000 bytes loads
// through such a transport, whose buffer doubles as the bytes come and is handed over larger than
// the picture: sent with its length, and chunked without one.
TEST_F(ImageHostTransportTest, aPictureThatFitsASmallBudgetLoadsThoughTheTransportsBufferGrewPastIt) {
    const std::string photo = test::uncompressedGreyPng(1100, 1000);
    PacedPictureServer withLength(photo, photo.size());
    PacedPictureServer chunked(photo, photo.size(), PacedPictureServer::Sending::chunked);
    client->setTransport(std::make_shared<ThreadPerRequestTransport>());
    ImagePipeline::Configuration configuration;
    configuration.byteBudget = 6000000;
    makePipeline(configuration);
    loadIntoNewView(withLength.url(0));
    loadIntoNewView(chunked.url(0));
    ASSERT_TRUE(clock.runUntil([&] { return allEnded(); })) << ::testing::PrintToString(results);
    EXPECT_EQ(results, (std::vector<std::string>{"ok", "ok"}));
    EXPECT_EQ(pipeline->bytesHeld(), 0u);
}

}  // namespace
}  // namespace pf
