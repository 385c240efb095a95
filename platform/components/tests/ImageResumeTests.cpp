// A picture download that gives its place up keeping what arrived goes on from there: its next
// request asks for the rest ("Range: bytes=N-") on the condition that the picture is still the
// one its bytes are of ("If-Range" on the validator its answer gave), where its answer said that
// its server takes byte ranges. A 206 of the rest is joined to what was kept; a 200 is the whole
// picture, a new one whole when the picture changed, never a mix of two; a 206 of another part
// fails the picture. A server that resumes sends each picture's bytes about once, however often
// its download is sent back.
//
// The pipeline's tests need a download sent back keeping what it took
// (ImageDownloadScheduler::Step::keep): they bring two downloads to the point where the budget
// sends one back (both held for room, none running), and look at what the pipeline does when the
// scheduler keeps its bytes there; where it does not, they are skipped, saying so.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/HttpImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"

namespace pf {
namespace {

class ShownImageView : public UIImageView {};

const char* const kModified = "Wed, 16 Dec 2026 10:00:00 GMT";

// Two loads of pictures sent without a length through the fake fetcher, brought to where the
// budget sends one back: each has its header in (its pixels counted) and some bytes, and each
// then asks for more than the budget has left, so that neither runs. The second, holding fewer
// bytes, goes back.
class ResumeTest : public test::VirtualClockTest {
protected:
    const std::string first = test::uncompressedGreyPng(300, 300);
    const std::string second = test::uncompressedGreyPng(300, 300);
    std::shared_ptr<FakeImageFetcher> fetcher = std::make_shared<FakeImageFetcher>();
    std::shared_ptr<ImagePipeline> pipeline;
    std::shared_ptr<ShownImageView> firstView = UIView::make<ShownImageView>();
    std::shared_ptr<ShownImageView> secondView = UIView::make<ShownImageView>();
    std::vector<std::string> results;
    // The header piece each download is first offered, what its picture's pixels count, and the
    // bytes the second had taken when it was sent back.
    static constexpr std::size_t kHead = 4096;
    std::size_t pixels = 0;
    std::size_t budget = 0;
    std::size_t keptBytes = 0;

    // What a picture's pixels count, read from a pipeline of a large budget.
    std::size_t pixelsCounted() {
        auto measuring = std::make_shared<FakeImageFetcher>();
        ImagePipeline probe(ImagePipeline::Configuration{measuring, {}, 64u << 20});
        auto view = UIView::make<ShownImageView>();
        probe.load("https://a.example/p.png", {}, view);
        measuring->arrive(0, std::string_view(first).substr(0, kHead));
        return probe.bytesHeld() - kHead;
    }

    void makePipeline(std::size_t mostDownloads) {
        pixels = pixelsCounted();
        // Both pictures' pixels, and room for 0.9 of one picture's bytes.
        budget = 2 * pixels + first.size() * 9 / 10;
        pipeline = std::make_shared<ImagePipeline>(
            ImagePipeline::Configuration{fetcher, {}, 64u << 20, nullptr, budget, mostDownloads});
    }

    // Brings the two loads to where the second is sent back. Its answer's head is `validators`
    // with "Accept-Ranges: bytes" unless `acceptsRanges` is false. False when it was sent back
    // without keeping what it took.
    bool sendSecondBack(const HttpHeaders& validators, bool acceptsRanges = true,
                        std::size_t mostDownloads = 24) {
        makePipeline(mostDownloads);
        pipeline->load("https://a.example/first.png", {}, firstView, nullptr, record());
        pipeline->load("https://b.example/second.png", {}, secondView, nullptr, record());
        clock.runUntilIdle();
        if (fetcher->count() != 2) {
            ADD_FAILURE() << "both should be under way";
            return false;
        }
        HttpHeaders head = validators;
        if (acceptsRanges) {
            head.emplace_back("Accept-Ranges", "bytes");
        }
        fetcher->answerHead(0, 200, {{"ETag", "\"first\""}, {"Accept-Ranges", "bytes"}});
        fetcher->answerHead(1, 200, head);
        const std::size_t firstTakes = first.size() * 6 / 10;
        keptBytes = first.size() * 3 / 10;
        EXPECT_TRUE(fetcher->arrive(0, std::string_view(first).substr(0, kHead)));
        EXPECT_TRUE(fetcher->arrive(1, std::string_view(second).substr(0, kHead)));
        EXPECT_TRUE(fetcher->arrive(0, std::string_view(first).substr(kHead, firstTakes - kHead)));
        EXPECT_TRUE(fetcher->arrive(1, std::string_view(second).substr(kHead, keptBytes - kHead)));
        clock.runUntilIdle();
        // Each asks for a tenth more of its picture: neither fits.
        EXPECT_FALSE(fetcher->arrive(1, std::string_view(second).substr(keptBytes, first.size() / 10)));
        EXPECT_FALSE(fetcher->arrive(0, std::string_view(first).substr(firstTakes, first.size() / 10)));
        clock.runUntilIdle();
        EXPECT_TRUE(fetcher->isCancelled(1));
        EXPECT_FALSE(fetcher->isCancelled(0));
        return fetcher->isKeeping(1);
    }

    // Lets the first picture in, after which the second starts again.
    void letTheFirstIn() {
        const std::size_t taken = fetcher->taken(0);
        ASSERT_TRUE(fetcher->arrive(0, std::string_view(first).substr(taken)));
        fetcher->complete(0);
        ASSERT_TRUE(clock.runUntil([&] { return firstView->image().has_value(); }));
        ASSERT_TRUE(clock.runUntil([&] { return fetcher->count() == 3; }));
    }

    ImagePipeline::Completion record() {
        return
            [this](Result<ImageResponse> r) { results.push_back(r ? "ok" : r.error().localizedDescription); };
    }
};

TEST_F(ResumeTest, aDownloadSentBackKeepingItsBytesAsksForTheRestWhereItsServerTakesRanges) {
    struct Case {
        const char* name;
        HttpHeaders validators;
        bool acceptsRanges;
        // The If-Range its next request carries; none: it asks for the whole picture.
        std::optional<std::string> ifRange;
    };
    const Case cases[] = {
        {"a strong ETag", {{"ETag", "\"v1\""}, {"Last-Modified", kModified}}, true, "\"v1\""},
        {"a Last-Modified and no ETag", {{"Last-Modified", kModified}}, true, kModified},
        {"a weak ETag", {{"ETag", "W/\"v1\""}, {"Last-Modified", kModified}}, true, std::nullopt},
        {"no validator", {}, true, std::nullopt},
        {"no Accept-Ranges", {{"ETag", "\"v1\""}}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fetcher = std::make_shared<FakeImageFetcher>();
        results.clear();
        firstView = UIView::make<ShownImageView>();
        secondView = UIView::make<ShownImageView>();
        if (!sendSecondBack(c.validators, c.acceptsRanges)) {
            GTEST_SKIP() << "the scheduler sent the download back without keeping what it took";
        }
        letTheFirstIn();
        const HttpRequest& again = fetcher->request(2);
        EXPECT_EQ(again.header("If-Range"), c.ifRange);
        const std::string body = fetcher->respond(2, second, c.validators);
        if (c.ifRange) {
            EXPECT_EQ(again.header("Range"), "bytes=" + std::to_string(keptBytes) + "-");
            EXPECT_EQ(body.size(), second.size() - keptBytes);
        } else {
            EXPECT_EQ(again.header("Range"), std::nullopt);
            EXPECT_EQ(body.size(), second.size());
        }
        ASSERT_TRUE(fetcher->arrive(2, body));
        fetcher->complete(2);
        ASSERT_TRUE(clock.runUntil([&] { return secondView->image().has_value(); }));
        EXPECT_EQ(secondView->image()->pixelWidth(), 300);
        EXPECT_EQ(results, (std::vector<std::string>{"ok", "ok"}));
        pipeline.reset();
    }
}

// Whatever the server answers the request for the rest, the picture shown is one picture whole:
// the rest joined to what was kept, the whole picture again, or the new picture when it changed.
TEST_F(ResumeTest, aPictureGoingOnFromWhatWasKeptIsNeverMadeOfTwo) {
    const std::string changed = test::uncompressedGreyPng(200, 240);
    enum class Server { resumes, startsAgain, changed, sendsAnotherPart };
    struct Case {
        const char* name;
        Server server;
        // The width shown, 0 when the picture fails.
        int width;
    };
    const Case cases[] = {
        {"the rest", Server::resumes, 300},
        {"the whole picture again", Server::startsAgain, 300},
        {"a new picture", Server::changed, 200},
        {"another part", Server::sendsAnotherPart, 0},
    };
    const HttpHeaders validators{{"ETag", "\"v1\""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fetcher = std::make_shared<FakeImageFetcher>();
        results.clear();
        firstView = UIView::make<ShownImageView>();
        secondView = UIView::make<ShownImageView>();
        if (!sendSecondBack(validators)) {
            GTEST_SKIP() << "the scheduler sent the download back without keeping what it took";
        }
        letTheFirstIn();
        std::string body;
        switch (c.server) {
            case Server::resumes:
                body = fetcher->respond(2, second, validators);
                break;
            case Server::startsAgain:
                fetcher->answerHead(2, 200, {{"ETag", "\"v1\""}, {"Accept-Ranges", "bytes"}});
                body = second;
                break;
            case Server::changed:
                body = fetcher->respond(2, changed, {{"ETag", "\"v2\""}});
                break;
            case Server::sendsAnotherPart:
                fetcher->answerHead(2, 206,
                                    {{"ETag", "\"v1\""},
                                     {"Content-Range", "bytes 0-" + std::to_string(second.size() - 1) + "/" +
                                                           std::to_string(second.size())}});
                body = second;
                break;
        }
        ASSERT_TRUE(fetcher->arrive(2, body));
        if (c.server == Server::resumes) {
            // While the rest comes, what was kept counts beside it.
            EXPECT_GE(pipeline->bytesHeld(), second.size() + pixels);
        }
        fetcher->complete(2);
        ASSERT_TRUE(clock.runUntil([&] { return results.size() == 2; }));
        if (c.width == 0) {
            EXPECT_NE(results[1].find("another part"), std::string::npos) << results[1];
            EXPECT_FALSE(secondView->image().has_value());
        } else {
            EXPECT_EQ(results[1], "ok");
            ASSERT_TRUE(clock.runUntil([&] { return secondView->image().has_value(); }));
            EXPECT_EQ(secondView->image()->pixelWidth(), c.width);
        }
        pipeline.reset();
    }
}

// A download that went on from what was kept and is sent back again keeps the two together, and
// its next request asks for what is left: the picture's bytes are fetched once in all. The second
// time it is held for room for a turn while a load waits in line for its place.
TEST_F(ResumeTest, aDownloadSentBackTwiceFetchesThePicturesBytesOnce) {
    const HttpHeaders validators{{"ETag", "\"v1\""}};
    const std::string third = test::uncompressedGreyPng(300, 300);
    const std::string fourth = test::uncompressedGreyPng(40, 40);
    if (!sendSecondBack(validators, true, 2)) {
        GTEST_SKIP() << "the scheduler sent the download back without keeping what it took";
    }
    letTheFirstIn();
    const std::string secondUrl = "https://b.example/second.png";
    ASSERT_EQ(fetcher->request(2).url, secondUrl);
    auto thirdView = UIView::make<ShownImageView>();
    auto fourthView = UIView::make<ShownImageView>();
    pipeline->load("https://c.example/third.png", {}, thirdView, nullptr, record());
    pipeline->load("https://d.example/fourth.png", {}, fourthView, nullptr, record());
    clock.runUntilIdle();
    ASSERT_EQ(fetcher->count(), 4u);
    // The rest comes, a tenth of the picture, beside the third's first bytes; then the next
    // tenth does not fit.
    const std::string rest = fetcher->respond(2, second, validators);
    ASSERT_EQ(rest.size(), second.size() - keptBytes);
    ASSERT_TRUE(fetcher->arrive(3, std::string_view(third).substr(0, kHead)));
    const std::size_t tenth = second.size() / 10;
    ASSERT_TRUE(fetcher->arrive(2, std::string_view(rest).substr(0, tenth)));
    ASSERT_FALSE(fetcher->arrive(2, std::string_view(rest).substr(tenth, tenth / 2)));
    clock.runUntilIdle();
    // Held for a turn while the fourth waits for its place: it goes back, keeping the tenth.
    clock.advance(ImagePipeline::kTurn + ImagePipeline::kWatchEvery);
    clock.runUntilIdle();
    ASSERT_TRUE(fetcher->isCancelled(2));
    if (!fetcher->isKeeping(2)) {
        GTEST_SKIP() << "the scheduler sent the download back without keeping what it took";
    }
    // The servers answer every request as they do, and send all they are asked for, as the
    // budget lets the downloads take it.
    const std::map<std::string, std::string> pictures{{"https://c.example/third.png", third},
                                                      {"https://d.example/fourth.png", fourth},
                                                      {secondUrl, second}};
    std::map<std::size_t, std::string> bodies;
    const auto allShown = [&] { return secondView->image() && thirdView->image() && fourthView->image(); };
    for (int round = 0; round < 30 && !allShown(); ++round) {
        bool progress = false;
        for (std::size_t i = 3; i < fetcher->count(); ++i) {
            if (fetcher->isCancelled(i) || fetcher->isCompleted(i)) {
                continue;
            }
            if (!fetcher->hasHead(i)) {
                bodies[i] = fetcher->respond(i, pictures.at(fetcher->request(i).url), validators);
            }
            const std::string_view left = std::string_view(bodies[i]).substr(fetcher->taken(i));
            if (left.empty() || fetcher->arrive(i, left)) {
                fetcher->complete(i);
                progress = true;
            }
            clock.runUntilIdle();
        }
        // When every download waits for room, a look of the pipeline lets one go on.
        if (!progress) {
            clock.advance(ImagePipeline::kWatchEvery);
            clock.runUntilIdle();
        }
    }
    ASSERT_TRUE(allShown()) << [&] {
        std::string state;
        for (std::size_t i = 0; i < fetcher->count(); ++i) {
            state += fetcher->request(i).url + " " + fetcher->request(i).header("Range").value_or("-") +
                     " taken " + std::to_string(fetcher->taken(i)) +
                     (fetcher->isCancelled(i) ? " cancelled" : "") +
                     (fetcher->isCompleted(i) ? " completed" : "") + "\n";
        }
        return state + "held " + std::to_string(pipeline->bytesHeld()) + " waiting " +
               std::to_string(pipeline->loadsWaiting()) + " queued " +
               std::to_string(pipeline->loadsQueued());
    }();
    EXPECT_EQ(secondView->image()->pixelWidth(), 300);
    EXPECT_EQ(results, (std::vector<std::string>(4, "ok")));
    // Its third download asked for what the two before had not taken, and the three took the
    // picture's bytes once.
    std::vector<std::size_t> ofSecond;
    std::uint64_t taken = 0;
    for (std::size_t i = 0; i < fetcher->count(); ++i) {
        if (fetcher->request(i).url == secondUrl) {
            ofSecond.push_back(i);
            taken += fetcher->taken(i);
        }
    }
    ASSERT_EQ(ofSecond.size(), 3u);
    EXPECT_EQ(fetcher->request(ofSecond[2]).header("Range"),
              "bytes=" + std::to_string(keptBytes + tenth) + "-");
    EXPECT_EQ(fetcher->request(ofSecond[2]).header("If-Range"), "\"v1\"");
    EXPECT_EQ(taken, second.size());
}

// A server of one picture at "/p.png" that speaks HTTP by hand, one request a connection, and
// writes the bodies of its answers, chunked without a length, only as the test lets it (allow),
// counting what each answer wrote. Each answer gives its ETag and "Accept-Ranges: bytes", and, as
// `kind` says, is the rest for a Range request whose If-Range is its ETag (resumes), the whole
// picture whatever it is asked (startsAgain), or, from the second answer on, a new picture with a
// new ETag, whole (changes).
class ResumingPictureServer {
public:
    enum class Kind { resumes, startsAgain, changes };
    struct Answer {
        std::string range;
        std::size_t written = 0;
    };

    ResumingPictureServer(Kind kind, std::string picture, std::string changed)
        : m_kind(kind), m_picture(std::move(picture)), m_changed(std::move(changed)) {
        m_previousPipeHandler = ::signal(SIGPIPE, SIG_IGN);
        m_acceptor = std::thread([this] { accept(); });
    }
    ~ResumingPictureServer() {
        {
            std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_changedState.notify_all();
        m_acceptor.join();
        for (auto& connection : m_connections) {
            connection.join();
        }
        ::signal(SIGPIPE, m_previousPipeHandler);
    }
    ResumingPictureServer(const ResumingPictureServer&) = delete;
    ResumingPictureServer& operator=(const ResumingPictureServer&) = delete;

    std::string url() const { return m_listener.url("/p.png"); }
    // Lets the server write `bytes` more of its bodies.
    void allow(std::size_t bytes) {
        {
            std::lock_guard lock(m_mutex);
            m_allowed += bytes;
        }
        m_changedState.notify_all();
    }
    // The body bytes written in all, and each answer's request's Range ("" for none) and bytes.
    std::size_t written() const {
        std::lock_guard lock(m_mutex);
        return m_written;
    }
    std::vector<Answer> answers() const {
        std::lock_guard lock(m_mutex);
        return m_answers;
    }

private:
    void accept() {
        while (!stopping()) {
            pollfd waiting{m_listener.fd(), POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) {
                continue;
            }
            const int fd = ::accept(m_listener.fd(), nullptr, nullptr);
            if (fd >= 0) {
                m_connections.emplace_back([this, fd] {
                    answer(fd);
                    ::close(fd);
                });
            }
        }
    }

    bool stopping() const {
        std::lock_guard lock(m_mutex);
        return m_stopping;
    }

    static std::optional<std::string> headerOf(const std::string& head, std::string_view name) {
        for (std::size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at)) {
            at += 2;
            const auto end = head.find("\r\n", at);
            const std::string_view line =
                std::string_view(head).substr(at, end == std::string::npos ? std::string::npos : end - at);
            if (line.size() > name.size() && line[name.size()] == ':' &&
                std::equal(name.begin(), name.end(), line.begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) ==
                           std::tolower(static_cast<unsigned char>(b));
                })) {
                return std::string(trimmedHeaderValue(line.substr(name.size() + 1)));
            }
        }
        return std::nullopt;
    }

    // Whether the client closed the connection.
    static bool closedByClient(int fd) {
        char byte = 0;
        pollfd peer{fd, POLLIN | POLLRDHUP, 0};
        return ::poll(&peer, 1, 0) > 0 && ((peer.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0 ||
                                           ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0);
    }

    static bool sendAll(int fd, std::string_view bytes) {
        return ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    void answer(int fd) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            pollfd peer{fd, POLLIN, 0};
            if (::poll(&peer, 1, 20) <= 0) {
                if (stopping()) {
                    return;
                }
                continue;
            }
            const auto got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                return;
            }
            head.append(buffer, static_cast<std::size_t>(got));
        }
        const auto range = headerOf(head, "Range");
        const auto ifRange = headerOf(head, "If-Range");
        std::string picture = m_picture;
        std::string etag = "\"one\"";
        std::size_t number = 0;
        {
            std::lock_guard lock(m_mutex);
            number = m_answers.size();
            m_answers.push_back({range.value_or(""), 0});
            if (m_kind == Kind::changes && number > 0) {
                picture = m_changed;
                etag = "\"two\"";
            }
        }
        std::size_t from = 0;
        if (m_kind != Kind::startsAgain && range && ifRange == etag && range->starts_with("bytes=") &&
            range->ends_with("-")) {
            std::from_chars(range->data() + 6, range->data() + range->size() - 1, from);
        }
        std::string answer = from > 0 ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        answer += "Connection: close\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\n";
        answer += "Accept-Ranges: bytes\r\nETag: " + etag + "\r\n";
        if (from > 0) {
            answer += "Content-Range: bytes " + std::to_string(from) + "-" +
                      std::to_string(picture.size() - 1) + "/" + std::to_string(picture.size()) + "\r\n";
        }
        answer += "\r\n";
        if (!sendAll(fd, answer)) {
            return;
        }
        wakeMainLoop();
        for (std::size_t at = from; at < picture.size();) {
            std::size_t bytes = 0;
            {
                std::unique_lock lock(m_mutex);
                m_changedState.wait_for(lock, std::chrono::milliseconds(20),
                                        [this] { return m_stopping || m_allowed > m_written; });
                if (m_stopping) {
                    return;
                }
                bytes = std::min(
                    {m_allowed - std::min(m_allowed, m_written), picture.size() - at, std::size_t{16} << 10});
            }
            // An answer its client ended takes nothing of what the test lets the server write.
            if (closedByClient(fd)) {
                return;
            }
            if (bytes == 0) {
                continue;
            }
            {
                std::lock_guard lock(m_mutex);
                bytes = std::min(bytes, m_allowed - std::min(m_allowed, m_written));
                m_written += bytes;
                m_answers[number].written += bytes;
            }
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", bytes);
            if (bytes > 0 && !sendAll(fd, std::string(size) + picture.substr(at, bytes) + "\r\n")) {
                return;
            }
            at += bytes;
            wakeMainLoop();
        }
        sendAll(fd, "0\r\n\r\n");
        wakeMainLoop();
    }

    static void wakeMainLoop() {
        MainLoop::shared().post([] {});
    }

    const Kind m_kind;
    const std::string m_picture;
    const std::string m_changed;
    test::LoopbackListener m_listener;
    mutable std::mutex m_mutex;
    std::condition_variable m_changedState;
    std::size_t m_allowed = 0;
    std::size_t m_written = 0;
    std::vector<Answer> m_answers;
    bool m_stopping = false;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
    void (*m_previousPipeHandler)(int) = nullptr;
};

// The real fetcher ended keeping what arrived tells the answer as it stood, cut short, with the
// validators a request for the rest goes on from; that request is answered, as its server does,
// with the rest (206), or with the whole picture, the new one when it changed (200).
TEST_F(ResumeTest, theRealFetcherKeepsWhatArrivedAndItsServerAnswersTheRequestForTheRest) {
    using Kind = ResumingPictureServer::Kind;
    const std::string changed = test::uncompressedGreyPng(200, 240);
    const std::size_t size = first.size();
    const std::size_t part = size * 4 / 10;
    struct Case {
        const char* name;
        Kind kind;
        int status;
        // What the second answer sends.
        std::string body;
    };
    const Case cases[] = {
        {"a server that resumes", Kind::resumes, 206, first.substr(part)},
        {"a server that starts again", Kind::startsAgain, 200, first},
        {"a server whose picture changed", Kind::changes, 200, changed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResumingPictureServer server(c.kind, first, changed);
        auto client = std::make_shared<HttpClient>();
        client->setPolicy(HttpPolicy{true});
        HttpImageFetcher fetcher(client);
        auto taken = std::make_shared<std::atomic<std::uint64_t>>(0);
        HttpRequest request{.url = server.url()};
        request.arrival = std::make_shared<HttpArrival>([taken](std::uint64_t before, std::string_view piece,
                                                                std::optional<std::uint64_t>, std::uint64_t) {
            *taken = before + piece.size();
            MainLoop::shared().post([] {});
            return true;
        });
        std::optional<Result<HttpResponse>> kept;
        auto operation =
            fetcher.fetchAnswer(request, nullptr, [&](Result<HttpResponse> answer) { kept = answer; });
        server.allow(part);
        ASSERT_TRUE(clock.runUntil([&] { return taken->load() == part; }));
        ASSERT_TRUE(operation->cancelKeeping());
        ASSERT_TRUE(clock.runUntil([&] { return kept.has_value(); }));
        ASSERT_TRUE(kept->ok()) << kept->error().localizedDescription;
        EXPECT_TRUE((*kept)->cutShort);
        EXPECT_EQ((*kept)->status, 200);
        EXPECT_EQ((*kept)->body, first.substr(0, part));
        EXPECT_EQ((*kept)->header("Accept-Ranges"), "bytes");
        ASSERT_TRUE((*kept)->header("ETag").has_value());

        HttpRequest rest{.url = server.url()};
        rest.headers = {{"Range", "bytes=" + std::to_string(part) + "-"},
                        {"If-Range", *(*kept)->header("ETag")}};
        std::optional<Result<HttpResponse>> answer;
        fetcher.fetchAnswer(rest, nullptr, [&](Result<HttpResponse> a) { answer = a; });
        server.allow(2 * size);
        ASSERT_TRUE(clock.runUntil([&] { return answer.has_value(); }));
        ASSERT_TRUE(answer->ok()) << answer->error().localizedDescription;
        EXPECT_FALSE((*answer)->cutShort);
        EXPECT_EQ((*answer)->status, c.status);
        EXPECT_TRUE((*answer)->body == c.body);
        ASSERT_EQ(server.answers().size(), 2u);
        EXPECT_EQ(server.answers()[1].written, c.body.size());
        client.reset();
    }
}

// Over the real client, a picture's download sent back keeping its bytes asks its server for the
// rest: a server that resumes sends only the bytes the picture lacked, one that starts again sends
// it whole, and one whose picture changed sends the new one whole, which is the picture shown.
TEST_F(ResumeTest, overARealServerAPictureSentBackAsksForTheRestOnly) {
    using Kind = ResumingPictureServer::Kind;
    const std::string changed = test::uncompressedGreyPng(200, 240);
    const std::size_t size = first.size();
    struct Case {
        const char* name;
        Kind kind;
        // The width the picture sent back shows, and whether its second answer is the rest only.
        int width;
        bool sendsTheRest;
    };
    const Case cases[] = {
        {"servers that resume", Kind::resumes, 300, true},
        {"servers that start again", Kind::startsAgain, 300, false},
        {"servers whose pictures changed", Kind::changes, 200, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResumingPictureServer one(c.kind, first, changed);
        ResumingPictureServer two(c.kind, second, changed);
        auto client = std::make_shared<HttpClient>();
        client->setPolicy(HttpPolicy{true});
        pixels = pixelsCounted();
        // Both pictures' pixels, and one picture's bytes.
        budget = 2 * pixels + size;
        results.clear();
        firstView = UIView::make<ShownImageView>();
        secondView = UIView::make<ShownImageView>();
        pipeline = std::make_shared<ImagePipeline>(ImagePipeline::Configuration{
            std::make_shared<HttpImageFetcher>(client), {}, 64u << 20, nullptr, budget});
        pipeline->load(one.url(), {}, firstView, nullptr, record());
        pipeline->load(two.url(), {}, secondView, nullptr, record());
        // The first takes a part of its picture; the second then takes what fits beside it and is
        // held for room; then the first is held too, and the one holding less goes back.
        one.allow(size * 3 / 10);
        ASSERT_TRUE(clock.runUntil([&] { return pipeline->bytesHeld() >= pixels + size * 3 / 10; }));
        two.allow(size);
        ASSERT_TRUE(clock.runUntil([&] { return pipeline->loadsWaiting() == 1; }));
        one.allow(size);
        ASSERT_TRUE(clock.runUntil([&] { return one.answers().size() == 2 || two.answers().size() == 2; }));
        ResumingPictureServer& sentBack = one.answers().size() == 2 ? one : two;
        const auto& view = &sentBack == &one ? firstView : secondView;
        const std::string range = sentBack.answers()[1].range;
        if (range.empty()) {
            GTEST_SKIP() << "the scheduler sent the download back without keeping what it took";
        }
        std::size_t from = 0;
        ASSERT_TRUE(range.starts_with("bytes="));
        std::from_chars(range.data() + 6, range.data() + range.size(), from);
        ASSERT_GT(from, 0u);
        ASSERT_LT(from, size);
        one.allow(2 * size);
        two.allow(2 * size);
        ASSERT_TRUE(clock.runUntil([&] { return results.size() == 2; }));
        EXPECT_EQ(results, (std::vector<std::string>{"ok", "ok"}));
        ASSERT_TRUE(view->image().has_value());
        EXPECT_EQ(view->image()->pixelWidth(), c.width);
        const std::size_t whole = c.kind == Kind::changes ? changed.size() : size;
        EXPECT_EQ(sentBack.answers()[1].written, c.sendsTheRest ? size - from : whole);
        pipeline.reset();
        client.reset();
    }
}

}  // namespace
}  // namespace pf
