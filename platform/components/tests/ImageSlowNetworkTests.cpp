// The image pipeline over a slow network, through the real HTTP client, against servers on
// 127.0.0.1 whose answers share one slow link, as a poor mobile connection is shared by the
// connections over it: the downloads it holds back are not failed as stalled, while those of a
// server that does not answer still give their places up.
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/components/ImagePipeline.hpp"
#include "platform/components/tests/DownloadPlacesTest.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

using test::DownloadPlacesTest;

// A link of `perTick` bytes a tick that the answers of several servers share: at each tick() its
// bytes go evenly to the answers under way that have bytes left to send, and each answer writes
// what it was given. The test keeps the ticks in step with the main loop's virtual time.
class SharedLink {
public:
    explicit SharedLink(std::size_t perTick) : m_perTick(perTick) {}

    // An answer of `length` bytes to `url` begins; its index.
    std::size_t begin(std::string url, std::size_t length) {
        std::size_t a = 0;
        {
            std::lock_guard lock(m_mutex);
            m_answers.push_back({std::move(url), length});
            a = m_answers.size() - 1;
        }
        wakeMainLoop();
        return a;
    }
    // Waits until answer `a` may write from `offset`: the bytes it may write, 0 once stopped.
    std::size_t waitToWrite(std::size_t a, std::size_t offset) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_stopped || m_answers[a].given > offset; });
        return m_stopped ? 0 : m_answers[a].given - offset;
    }
    void wrote(std::size_t a, std::size_t bytes) {
        {
            std::lock_guard lock(m_mutex);
            m_answers[a].written += bytes;
        }
        wakeMainLoop();
    }
    void end(std::size_t a) {
        {
            std::lock_guard lock(m_mutex);
            m_answers[a].underWay = false;
        }
        wakeMainLoop();
    }
    // The link's bytes of the next tick, shared evenly.
    void tick() {
        {
            std::lock_guard lock(m_mutex);
            std::vector<Answer*> sending;
            for (auto& answer : m_answers) {
                if (answer.underWay && answer.given < answer.length) {
                    sending.push_back(&answer);
                }
            }
            for (Answer* answer : sending) {
                answer->given = std::min(answer->length, answer->given + m_perTick / sending.size());
            }
        }
        m_changed.notify_all();
    }
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_changed.notify_all();
    }
    struct Answer {
        std::string url;
        std::size_t length = 0;
        std::size_t given = 0;
        std::size_t written = 0;
        bool underWay = true;
    };
    std::vector<Answer> answers() const {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }

private:
    // The test waits on the main loop, which looks at what it waits for after each turn.
    static void wakeMainLoop() {
        MainLoop::shared().post([] {});
    }

    const std::size_t m_perTick;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Answer> m_answers;
    bool m_stopped = false;
};

// A server of one picture at many paths ("/p/<n>.png") whose answers go over `link`, with their
// length or chunked without one.
class LinkedPictureServer {
public:
    LinkedPictureServer(SharedLink& link, std::string picture, bool withLength)
        : m_link(link), m_picture(std::move(picture)) {
        // A write to a connection the client closed fails instead of ending the process.
        m_previousPipeHandler = ::signal(SIGPIPE, SIG_IGN);
        m_server.server().new_task_queue = [] { return new httplib::ThreadPool(16); };
        m_server.server().set_write_timeout(600, 0);
        m_server.server().Get(
            R"(/p/(\d+)\.png)", [this, withLength](const httplib::Request& request, httplib::Response& res) {
                const std::size_t a = m_link.begin(m_server.baseUrl() + request.path, m_picture.size());
                const auto write = [this, a](std::size_t offset, httplib::DataSink& sink) {
                    const std::size_t n = m_link.waitToWrite(a, offset);
                    if (n == 0 || !sink.write(m_picture.data() + offset, n)) {
                        return false;
                    }
                    m_link.wrote(a, n);
                    return true;
                };
                const auto ended = [this, a](bool) { m_link.end(a); };
                if (withLength) {
                    res.set_content_provider(
                        m_picture.size(), "image/png",
                        [write](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                            return write(offset, sink);
                        },
                        ended);
                } else {
                    res.set_chunked_content_provider(
                        "image/png",
                        [this, write](std::size_t offset, httplib::DataSink& sink) {
                            if (offset >= m_picture.size()) {
                                sink.done();
                                return true;
                            }
                            return write(offset, sink);
                        },
                        ended);
                }
            });
        m_server.start();
    }
    ~LinkedPictureServer() {
        m_link.stop();
        m_server.stop();
        ::signal(SIGPIPE, m_previousPipeHandler);
    }
    LinkedPictureServer(const LinkedPictureServer&) = delete;
    LinkedPictureServer& operator=(const LinkedPictureServer&) = delete;

    std::string url(std::size_t n) const { return m_server.baseUrl() + "/p/" + std::to_string(n) + ".png"; }

private:
    SharedLink& m_link;
    const std::string m_picture;
    void (*m_previousPipeHandler)(int) = nullptr;
    test::LoopbackServer m_server;
};

class ImageSlowNetworkTest : public DownloadPlacesTest {
protected:
    // Whether every answer under way wrote what the link gave it and its download took that,
    // every answer the link gave all its bytes has its transfer ended (its server's thread may
    // not have written its end yet, or its client read it), and every live download not held (but
    // `silent` ones) has reached its server.
    bool caughtUp(const SharedLink& link, std::size_t silent) const {
        const auto answers = link.answers();
        std::map<std::string, std::size_t> latest;
        for (std::size_t a = 0; a < answers.size(); ++a) {
            latest[answers[a].url] = a;
        }
        std::size_t underWay = 0;
        for (std::size_t a = 0; a < answers.size(); ++a) {
            const auto& answer = answers[a];
            const bool live = latest[answer.url] == a && tallying->isLive(answer.url);
            if (live && !tallying->isHeld(answer.url) && answer.given >= answer.length) {
                return false;
            }
            if (!answer.underWay) {
                continue;
            }
            ++underWay;
            if (answer.written < answer.given || (live && tallying->taken(answer.url) < answer.written)) {
                return false;
            }
        }
        return tallying->liveUnheld() <= underWay + silent;
    }
};

// Thirty and sixty ordinary pictures of 55 KB from four servers (two sending them with their
// length, two chunked), asked at once over a link of 48 KB/s (about 390 kbit/s) that all their
// answers share, a window of them at a time, and every picture loads. Beside a server that takes
// its requests in and never answers, asked first, its six downloads take nothing while the others
// take the link: each gives its place up within the look that opens the link's window to it, the
// stall time from its request's sending (which may fall just after the next look) and the look
// that sees it, and every picture of the four servers loads.
TEST_F(ImageSlowNetworkTest, overASlowLinkSharedByFourServersEveryPictureLoads) {
    constexpr double kTick = 0.25;
    constexpr std::size_t kLinkPerSecond = 48u << 10;
    struct Case {
        const char* name;
        std::size_t pictures;
        bool besideASilentServer;
    };
    const std::vector<Case> cases = {
        {"30 pictures", 30, false},
        {"60 pictures", 60, false},
        {"30 pictures beside a server that never answers", 30, true},
    };
    const std::string picture = test::uncompressedGreyPng(234, 234);
    ASSERT_GT(picture.size(), 54000u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        closeClient();
        client = std::make_shared<HttpClient>();
        views.clear();
        results.clear();
        took.clear();
        makePipeline();
        SharedLink link(static_cast<std::size_t>(kLinkPerSecond * kTick));
        std::vector<std::unique_ptr<LinkedPictureServer>> servers;
        for (int s = 0; s < 4; ++s) {
            servers.push_back(std::make_unique<LinkedPictureServer>(link, picture, s % 2 == 0));
        }
        test::LoopbackListener silent;
        std::vector<std::size_t> silentLoads;
        if (c.besideASilentServer) {
            for (std::size_t n = 0; n < HttpClient::kMostTransfersToAHost; ++n) {
                silentLoads.push_back(loadIntoNewView(silent.url("/p/" + std::to_string(n) + ".png")));
            }
        }
        const std::size_t first = views.size();
        for (std::size_t n = 0; n < c.pictures; ++n) {
            loadIntoNewView(servers[n % servers.size()]->url(n));
        }
        const double askedAt = clock.now();
        const auto silentLive = [&] {
            return static_cast<std::size_t>(std::count_if(silentLoads.begin(), silentLoads.end(),
                                                          [&](std::size_t i) { return results[i].empty(); }));
        };
        std::vector<double> silentEnded(silentLoads.size(), -1);
        for (int step = 0; step < static_cast<int>(200 / kTick) && !allEnded(); ++step) {
            link.tick();
            ASSERT_TRUE(clock.runUntil([&] { return allEnded() || caughtUp(link, silentLive()); }))
                << c.name << ", step " << step;
            clock.advance(kTick);
            for (std::size_t i = 0; i < silentLoads.size(); ++i) {
                if (silentEnded[i] < 0 && !results[silentLoads[i]].empty()) {
                    silentEnded[i] = clock.now() - askedAt;
                }
            }
        }
        ASSERT_TRUE(allEnded());
        for (std::size_t i = first; i < results.size(); ++i) {
            EXPECT_EQ(results[i], "ok") << "picture " << i - first;
        }
        EXPECT_EQ(loadsOk(), c.pictures);
        for (std::size_t i = 0; i < silentLoads.size(); ++i) {
            EXPECT_NE(results[silentLoads[i]].find("while other pictures waited for their turn"),
                      std::string::npos);
            EXPECT_LE(silentEnded[i], ImagePipeline::kStalled + 3 * ImagePipeline::kWatchEvery + 2 * kTick);
        }
        closeClient();
        link.stop();
    }
}

}  // namespace
}  // namespace pf
