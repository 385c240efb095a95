// What the image pipeline's tests against servers on 127.0.0.1 share: a server of one picture
// that answers at once, a server of pictures' starts followed by junk, and a fixture of a pipeline
// over a real HTTP client with loads into views of their own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf::test {

// A server of one picture (by default a small one) at many paths ("/h/<n>.png"), sent whole at
// once.
class WholePictureServer {
public:
    explicit WholePictureServer(std::string picture = solidPng(72, 80)) : m_picture(std::move(picture)) {
        m_server.server().Get(R"(/h/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& res) {
            res.set_content(m_picture, "image/png");
        });
        m_server.start();
    }
    std::string url(int n = 0) const { return m_server.baseUrl() + "/h/" + std::to_string(n) + ".png"; }

private:
    const std::string m_picture;
    LoopbackServer m_server;
};

// A server that answers each request with a picture's start and then `junk` bytes that are no
// picture, chunked without a length, as fast as its client takes them.
class JunkAfterStartServer {
public:
    JunkAfterStartServer(std::string start, std::size_t junk) : m_start(std::move(start)), m_junk(junk) {
        m_server.server().Get("/p.png", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "image/png", [this](std::size_t offset, httplib::DataSink& sink) {
                    if (offset >= m_start.size() + m_junk) {
                        sink.done();
                        return true;
                    }
                    const std::string piece = offset == 0 ? m_start : std::string(64u << 10, '\x5a');
                    return sink.write(piece.data(), piece.size());
                });
        });
        m_server.start();
    }
    std::string url() const { return m_server.baseUrl() + "/p.png"; }

private:
    const std::string m_start;
    const std::size_t m_junk;
    LoopbackServer m_server;
};

// The image views of the fixture's loads.
class PlacesImageView : public UIImageView {};

// A pipeline over a real HTTP client that may reach servers on 127.0.0.1, and loads into views
// of their own, each with what it ended with and what it took.
class DownloadPlacesTest : public VirtualClockTest {
protected:
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
    std::shared_ptr<ImagePipeline> pipeline;
    std::vector<std::shared_ptr<UIImageView>> views;
    // For each load into `views`: what it ended with ("" while under way), and the bytes it took.
    std::vector<std::string> results;
    std::vector<std::int64_t> took;
    ImageLoadingOptions options;
    // The most bytes the pipeline held at any turn looked at (through watched()).
    std::size_t mostHeld = 0;

    // Pictures of up to 1024 × 1024 pixels, which download up to 5 MB each, under a budget of
    // 16 MB.
    static ImagePipeline::Configuration smallPicturesIn16MB() {
        ImagePipeline::Configuration configuration;
        configuration.decodeLimits.maxPixels = 1u << 20;
        configuration.byteBudget = 16u << 20;
        return configuration;
    }
    // The pipeline over the client, through the configuration's fetcher when it has one.
    void makePipeline(ImagePipeline::Configuration configuration = {}) {
        client->setPolicy(HttpPolicy{true});
        if (!configuration.fetcher) {
            configuration.fetcher = std::make_shared<HttpImageFetcher>(client);
        }
        pipeline = std::make_shared<ImagePipeline>(configuration);
    }
    // Loads `url` into a view of its own; returns the view's index.
    std::size_t loadIntoNewView(const std::string& url) {
        const std::size_t index = views.size();
        views.push_back(UIView::make<PlacesImageView>());
        results.emplace_back();
        took.push_back(0);
        pipeline->load(
            url, options, views.back(),
            [this, index](std::int64_t completed, std::int64_t) { took[index] = completed; },
            [this, index](Result<ImageResponse> r) {
                results[index] = r ? "ok" : r.error().localizedDescription;
            });
        return index;
    }
    std::size_t tookInAll() const {
        return static_cast<std::size_t>(std::accumulate(took.begin(), took.end(), std::int64_t{0}));
    }
    std::size_t loadsOk() const {
        return static_cast<std::size_t>(std::count(results.begin(), results.end(), "ok"));
    }
    bool allEnded() const {
        return std::none_of(results.begin(), results.end(), [](const std::string& r) { return r.empty(); });
    }
    // `done`, noting on the way the most bytes the pipeline held (in mostHeld).
    std::function<bool()> watched(std::function<bool()> done) {
        return [this, done = std::move(done)] {
            mostHeld = std::max(mostHeld, pipeline->bytesHeld());
            return done();
        };
    }
    std::vector<std::string> failures() const {
        std::vector<std::string> failed;
        std::copy_if(results.begin(), results.end(), std::back_inserter(failed),
                     [](const std::string& r) { return !r.empty() && r != "ok"; });
        return failed;
    }

    // The client closes the connections it keeps open: before the servers stop, which would
    // otherwise wait for them.
    virtual void closeClient() {
        pipeline.reset();
        client.reset();
    }
    void TearDown() override { closeClient(); }
};

}  // namespace pf::test
