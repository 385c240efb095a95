// What a request in flight may hold: cancelled transfers end at once, one host gets a bounded
// number of transfers at once, an arrival holds its transfer until resumed, a request for the body
// as it is gets it undecoded, bodies reach completions without a copy, and a transport swapped
// under requests in flight lets their completions call the client.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

// A server on 127.0.0.1 that reads each request's head and then holds the connection: it sends
// the head of a large answer and nothing more (unless made quiet: then nothing), or, once told
// to answer, a short whole answer.
// It notes when a client closes a connection it holds. Each thing it sees wakes the main loop.
class HeldServer {
public:
    struct Counts {
        int accepted = 0;
        int open = 0;
        int maxOpen = 0;
        int closedByClient = 0;
        int answered = 0;
    };

    explicit HeldServer(bool announcesLargeAnswer = true) : m_announcesLargeAnswer(announcesLargeAnswer) {
        EXPECT_EQ(pipe(m_wake), 0);
        m_thread = std::thread([this] { run(); });
    }

    ~HeldServer() {
        m_stop = true;
        (void)write(m_wake[1], "x", 1);
        m_thread.join();
        for (const auto& [fd, connection] : m_connections) {
            close(fd);
        }
        close(m_wake[0]);
        close(m_wake[1]);
    }

    HeldServer(const HeldServer&) = delete;
    HeldServer& operator=(const HeldServer&) = delete;

    std::string url(const std::string& path) const { return m_listener.url(path); }

    // From now on every request held, and every later one, is answered with `body`.
    void answerAll(std::string body) {
        {
            std::lock_guard lock(m_mutex);
            m_answer = std::move(body);
        }
        (void)write(m_wake[1], "x", 1);
    }

    Counts counts() const {
        std::lock_guard lock(m_mutex);
        return m_counts;
    }

private:
    struct Connection {
        std::string head;
        bool held = false;
    };

    void run() {
        while (!m_stop) {
            std::vector<pollfd> entries{{m_wake[0], POLLIN, 0}, {m_listener.fd(), POLLIN, 0}};
            for (const auto& [fd, connection] : m_connections) {
                entries.push_back({fd, POLLIN, 0});
            }
            if (poll(entries.data(), entries.size(), -1) < 0) {
                continue;
            }
            if (entries[0].revents) {
                char drained[64];
                (void)read(m_wake[0], drained, sizeof drained);
            }
            if (entries[1].revents) {
                accepted(accept(m_listener.fd(), nullptr, nullptr));
            }
            for (std::size_t i = 2; i < entries.size(); ++i) {
                if (entries[i].revents) {
                    readFrom(entries[i].fd);
                }
            }
            answerHeld();
            MainLoop::shared().post([] {});
        }
    }

    void accepted(int fd) {
        if (fd < 0) {
            return;
        }
        m_connections[fd] = {};
        std::lock_guard lock(m_mutex);
        ++m_counts.accepted;
        m_counts.maxOpen = std::max(m_counts.maxOpen, ++m_counts.open);
    }

    void readFrom(int fd) {
        char buffer[4096];
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        Connection& connection = m_connections[fd];
        if (got > 0) {
            connection.head.append(buffer, static_cast<std::size_t>(got));
            if (!connection.held && connection.head.find("\r\n\r\n") != std::string::npos) {
                connection.held = true;
                // The head of a large answer, whose body never comes unless answered.
                static const std::string kLargeHead = "HTTP/1.1 200 OK\r\nContent-Length: 157286400\r\n\r\n";
                std::lock_guard lock(m_mutex);
                if (!m_answer && m_announcesLargeAnswer) {
                    (void)send(fd, kLargeHead.data(), kLargeHead.size(), MSG_NOSIGNAL);
                }
            }
            return;
        }
        close(fd);
        m_connections.erase(fd);
        std::lock_guard lock(m_mutex);
        --m_counts.open;
        ++m_counts.closedByClient;
    }

    void answerHeld() {
        std::lock_guard lock(m_mutex);
        if (!m_answer) {
            return;
        }
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            if (!it->second.held) {
                ++it;
                continue;
            }
            const std::string answer = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                       std::to_string(m_answer->size()) + "\r\n\r\n" + *m_answer;
            (void)send(it->first, answer.data(), answer.size(), MSG_NOSIGNAL);
            close(it->first);
            it = m_connections.erase(it);
            --m_counts.open;
            ++m_counts.answered;
        }
    }

    const bool m_announcesLargeAnswer;
    test::LoopbackListener m_listener;
    int m_wake[2] = {-1, -1};
    std::atomic<bool> m_stop{false};
    std::map<int, Connection> m_connections;  // the server thread's alone
    mutable std::mutex m_mutex;
    std::optional<std::string> m_answer;
    Counts m_counts;
    std::thread m_thread;
};

// The transfers a transport runs at once to one host, as the servers count them.
constexpr int kBound = static_cast<int>(HttpClient::kMostTransfersToAHost);

class TransferBoundsTest : public test::VirtualClockTest {
protected:
    void SetUp() override { client->setPolicy({.allowInsecureLoopback = true}); }

    // Declared first, so that they outlive the client and the requests it holds.
    HeldServer server;
    HeldServer other;
    HeldServer quiet{false};
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>();
};

// A request for one of `server`'s large answers, which its cap lets through.
HttpRequest large(const HeldServer& server, const std::string& path) {
    return {.url = server.url(path), .bodyLimit = std::size_t{256} << 20};
}

bool isCancelled(const HttpOutcome& outcome) {
    return !outcome.ok() && outcome.error().localizedDescription == kHttpCancelledMessage;
}

TEST_F(TransferBoundsTest, cancellingEndsTheTransferAtOnceAndQueuedRequestsNeverStart) {
    constexpr int kRequests = 8;
    std::vector<std::optional<HttpOutcome>> outcomes(kRequests);
    std::vector<std::shared_ptr<HttpCancellation>> cancellations;
    for (int i = 0; i < kRequests; ++i) {
        cancellations.push_back(client->send(large(server, "/large/" + std::to_string(i)), mainExecutor(),
                                             [&outcomes, i](HttpOutcome o) { outcomes[i] = std::move(o); }));
    }
    ASSERT_TRUE(clock.runUntil([&] { return server.counts().open == kBound; }));
    // The waiting ones first: a transfer cancelled before them would hand its turn to the next.
    for (auto cancellation = cancellations.rbegin(); cancellation != cancellations.rend(); ++cancellation) {
        (*cancellation)->cancel();
    }
    ASSERT_TRUE(clock.runUntil([&] {
        return server.counts().closedByClient == kBound &&
               std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.has_value(); });
    }));
    for (const auto& outcome : outcomes) {
        EXPECT_TRUE(isCancelled(*outcome));
    }
    // The two that waited their turn were taken out of the queue, never sent.
    EXPECT_EQ(server.counts().accepted, kBound);
    EXPECT_EQ(server.counts().open, 0);
    // Cancelling again, or after the end, changes nothing.
    cancellations[0]->cancel();
    clock.runUntilIdle();
    EXPECT_TRUE(isCancelled(*outcomes[0]));
}

TEST_F(TransferBoundsTest, aRequestCancelledBeforeItIsSentNeverReachesTheServer) {
    auto cancellation = std::make_shared<HttpCancellation>();
    cancellation->cancel();
    std::optional<HttpOutcome> cancelled, answered;
    client->send({.url = server.url("/never"), .cancellation = cancellation}, mainExecutor(),
                 [&](HttpOutcome o) { cancelled = std::move(o); });
    other.answerAll("ok");
    client->send({.url = other.url("/after")}, mainExecutor(),
                 [&](HttpOutcome o) { answered = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return cancelled && answered; }));
    EXPECT_TRUE(isCancelled(*cancelled));
    ASSERT_TRUE(answered->ok());
    EXPECT_EQ(answered->value().body, "ok");
    EXPECT_EQ(server.counts().accepted, 0);
}

// The requests beyond the bound are told they were sent only when their turn comes: after an
// earlier transfer to their host has ended, and before their own connection is made.
TEST_F(TransferBoundsTest, atMostSixTransfersToOneHostAndTheOthersWaitTheirTurn) {
    constexpr int kRequests = 9;
    std::vector<std::optional<HttpOutcome>> outcomes(kRequests);
    std::atomic<int> sent = 0;
    // What the server had seen when each request was told it was sent.
    std::mutex sentMutex;
    std::vector<std::optional<HeldServer::Counts>> seenWhenSent(kRequests);
    for (int i = 0; i < kRequests; ++i) {
        HttpRequest request = large(quiet, "/held/" + std::to_string(i));
        request.onSent = [&, i] {
            std::lock_guard lock(sentMutex);
            EXPECT_FALSE(seenWhenSent[i].has_value()) << "request " << i << " told twice";
            seenWhenSent[i] = quiet.counts();
            ++sent;
        };
        client->send(std::move(request), mainExecutor(),
                     [&outcomes, i](HttpOutcome o) { outcomes[i] = std::move(o); });
    }
    ASSERT_TRUE(clock.runUntil([&] { return quiet.counts().open == kBound; }));
    EXPECT_EQ(sent, kBound);
    // Another host is not held up by the first; once its answer is in, every request sent before
    // it has been started or queued.
    other.answerAll("elsewhere");
    std::optional<HttpOutcome> elsewhere;
    client->send({.url = other.url("/x")}, mainExecutor(), [&](HttpOutcome o) { elsewhere = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return elsewhere.has_value(); }));
    ASSERT_TRUE(elsewhere->ok());
    EXPECT_EQ(quiet.counts().accepted, kBound);
    EXPECT_EQ(sent, kBound);
    EXPECT_TRUE(std::none_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.has_value(); }));

    quiet.answerAll("done");
    ASSERT_TRUE(clock.runUntil([&] {
        return std::all_of(outcomes.begin(), outcomes.end(), [](const auto& o) { return o.has_value(); });
    }));
    for (const auto& outcome : outcomes) {
        ASSERT_TRUE(outcome->ok());
        EXPECT_EQ(outcome->value().body, "done");
    }
    EXPECT_EQ(quiet.counts().accepted, kRequests);
    EXPECT_EQ(sent, kRequests);
    EXPECT_EQ(quiet.counts().maxOpen, kBound);
    std::lock_guard lock(sentMutex);
    for (int i = 0; i < kRequests; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(seenWhenSent[i].has_value());
        // The first ones went at once; each later one when an answer had freed its host's turn.
        EXPECT_EQ(seenWhenSent[i]->answered > 0, i >= kBound);
        EXPECT_LE(seenWhenSent[i]->accepted, i);
    }
}

// Each queue of a host has its own bound: pictures held open take their queue's turns alone, and
// a request of the default queue to the same host is sent at once, while a further picture waits
// its turn.
TEST_F(TransferBoundsTest, eachQueueOfAHostHasItsOwnBound) {
    std::vector<std::shared_ptr<HttpCancellation>> cancellations;
    std::atomic<int> picturesSent = 0;
    std::atomic<int> outcomes = 0;
    const auto send = [&](const std::string& path, const std::string& queue, std::atomic<int>* sent) {
        HttpRequest request = large(quiet, path);
        request.hostQueue = queue;
        if (sent) {
            request.onSent = [sent] { ++*sent; };
        }
        cancellations.push_back(
            client->send(std::move(request), mainExecutor(), [&](HttpOutcome) { ++outcomes; }));
    };
    for (int i = 0; i <= kBound; ++i) {
        send("/picture/" + std::to_string(i), kPictureHostQueue, &picturesSent);
    }
    ASSERT_TRUE(clock.runUntil([&] { return quiet.counts().accepted == kBound; }));
    std::atomic<int> checkSent = 0;
    send("/bot", "", &checkSent);
    ASSERT_TRUE(clock.runUntil([&] { return quiet.counts().accepted == kBound + 1; }));
    EXPECT_EQ(checkSent, 1);
    EXPECT_EQ(picturesSent, kBound);
    // The waiting one first: a transfer cancelled before it would hand it its turn.
    for (auto cancellation = cancellations.rbegin(); cancellation != cancellations.rend(); ++cancellation) {
        (*cancellation)->cancel();
    }
    ASSERT_TRUE(clock.runUntil([&] { return outcomes == kBound + 2; }));
    EXPECT_EQ(quiet.counts().accepted, kBound + 1);
}

// What an arrival saw, from the transport's thread: the lengths announced, the bytes taken, and
// whether the bytes it was offered always followed those it took.
struct ArrivalLog {
    std::mutex mutex;
    std::vector<std::optional<std::uint64_t>> lengths;
    std::uint64_t taken = 0;
    bool inOrder = true;
    bool holding = false;
    int holds = 0;
};

// A request's arrival sees the announced length and each piece of the body before it is taken;
// a transfer it holds takes nothing more, and its timeout stands still, until it is resumed: it
// then ends with every byte.
TEST_F(TransferBoundsTest, anArrivalHoldsItsTransferUntilResumed) {
    const std::string body(1u << 20, 'a');
    server.answerAll(body);
    auto log = std::make_shared<ArrivalLog>();
    constexpr std::uint64_t kTakenBeforeHold = 64u << 10;
    HttpRequest request = large(server, "/held");
    request.timeout = 0.3;
    request.arrival =
        std::make_shared<HttpArrival>([log](std::uint64_t taken, std::string_view piece,
                                            std::optional<std::uint64_t> length, std::uint64_t) {
            std::lock_guard lock(log->mutex);
            log->lengths.push_back(length);
            log->inOrder = log->inOrder && taken == log->taken;
            if (log->taken >= kTakenBeforeHold && log->holds == 0) {
                log->holding = true;
                ++log->holds;
            }
            if (log->holding) {
                return false;
            }
            log->taken += piece.size();
            return true;
        });
    std::optional<HttpOutcome> outcome;
    client->send(request, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
    std::uint64_t takenWhenHeld = 0;
    ASSERT_TRUE(clock.runUntil([&] {
        std::lock_guard lock(log->mutex);
        takenWhenHeld = log->taken;
        return log->holding;
    }));
    EXPECT_GE(takenWhenHeld, kTakenBeforeHold);
    EXPECT_LT(takenWhenHeld, body.size());

    // Longer than the held request's timeout: a request to a server that never answers times
    // out meanwhile.
    std::optional<HttpOutcome> timedOut;
    client->send({.url = quiet.url("/never"), .timeout = 0.6}, mainExecutor(),
                 [&](HttpOutcome o) { timedOut = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return timedOut.has_value(); }));
    ASSERT_FALSE(timedOut->ok());
    EXPECT_EQ(timedOut->error().localizedDescription, "The request timed out after 0.6 s.");
    EXPECT_FALSE(outcome.has_value());
    {
        std::lock_guard lock(log->mutex);
        EXPECT_EQ(log->taken, takenWhenHeld);
        log->holding = false;
    }

    request.arrival->resume();
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
    EXPECT_EQ(outcome->value().body.size(), body.size());
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->taken, body.size());
    EXPECT_TRUE(log->inOrder);
    for (const auto& length : log->lengths) {
        EXPECT_EQ(length, std::optional<std::uint64_t>(body.size()));
    }
}

// A request that times out once its answer's head came says the status the answer came with.
TEST_F(TransferBoundsTest, aTimeoutAfterTheAnswersHeadSaysItsStatus) {
    HttpRequest request = large(server, "/head-only");
    request.timeout = 0.3;
    std::optional<HttpOutcome> outcome;
    client->send(request, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->ok());
    EXPECT_EQ(outcome->error().localizedDescription,
              "The answer (status 200) was cut short (the request timed out after 0.3 s).");
}

// Hands each request's answer over from a body it made, and keeps where that body's bytes are.
class BodyTransport : public HttpTransport {
public:
    void send(const HttpRequest&, std::function<void(HttpOutcome)> done) override {
        HttpResponse response{200, {}, std::string(1 << 20, 'b')};
        bytes = response.body.data();
        done(std::move(response));
    }
    const char* bytes = nullptr;
};

TEST_F(TransferBoundsTest, theBodyReachesTheCompletionWithoutACopy) {
    auto transport = std::make_shared<BodyTransport>();
    HttpClient direct(transport);
    for (const Executor& executor : {mainExecutor(), immediateExecutor()}) {
        const char* received = nullptr;
        std::string kept;
        direct.send({.url = "https://images.example/a.png"}, executor, [&](HttpOutcome outcome) {
            received = outcome.value().body.data();
            kept = std::move(outcome.value().body);
        });
        clock.runUntilIdle();
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(received, transport->bytes);
        EXPECT_EQ(kept.data(), transport->bytes);
    }
}

TEST_F(TransferBoundsTest, aTransportSwappedUnderRequestsInFlightLetsTheirCompletionsCallTheClient) {
    constexpr int kRequests = 4;
    std::atomic<int> cancelled{0};
    std::atomic<int> retried{0};
    std::weak_ptr<HttpClient> weak = client;
    for (int i = 0; i < kRequests; ++i) {
        // A completion run inline on the transport's thread, or on whichever thread ends the
        // transport, that reads the client's policy and sends again: what a retry does.
        client->send(large(server, "/slow"), immediateExecutor(), [&, weak](HttpOutcome outcome) {
            auto self = weak.lock();
            if (!self || !isCancelled(outcome)) {
                return;
            }
            ++cancelled;
            if (self->policy().allowInsecureLoopback) {
                self->send(large(server, "/retry"), immediateExecutor(), [](HttpOutcome) {});
                ++retried;
            }
        });
    }
    ASSERT_TRUE(clock.runUntil([&] { return server.counts().open == kRequests; }));
    client->setTransport(std::make_shared<CurlTransport>());
    EXPECT_EQ(cancelled, kRequests);
    EXPECT_EQ(retried, kRequests);
    // The old transport's connections are closed; the retries went out on the new one.
    ASSERT_TRUE(clock.runUntil([&] {
        return server.counts().closedByClient == kRequests && server.counts().accepted == 2 * kRequests;
    }));
}

// A request for the body as the server keeps it says so, and takes an encoded answer as it came,
// with the length the answer announced; any other request asks for compressed answers and gets
// them decoded.
class IdentityEncodingTest : public test::VirtualClockTest {};

TEST_F(IdentityEncodingTest, aRequestForTheBodyAsItIsTakesAnEncodedAnswerUndecoded) {
    // "a picture, as the server keeps it" compressed with gzip.
    const std::string encoded(
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\x4b\x54\x28\xc8\x4c\x2e\x29\x2d\x4a\xd5\x51\x48\x2c\x56"
        "\x28\xc9\x48\x55\x28\x4e\x2d\x2a\x4b\x2d\x52\xc8\x4e\x4d\x2d\x28\x56\xc8\x2c\x01\x00\x40\x33\xac"
        "\xdb\x21\x00\x00\x00",
        53);
    test::LoopbackServer server;
    server.server().Get("/encoded", [&encoded](const httplib::Request&, httplib::Response& res) {
        res.set_header("Content-Encoding", "gzip");
        res.set_content(encoded, "application/octet-stream");
    });
    server.start();
    auto client = std::make_shared<HttpClient>();
    client->setPolicy(HttpPolicy{true});
    for (const bool identity : {true, false}) {
        SCOPED_TRACE(identity);
        auto lengths = std::make_shared<std::vector<std::optional<std::uint64_t>>>();
        auto mutex = std::make_shared<std::mutex>();
        HttpRequest request{.url = server.baseUrl() + "/encoded"};
        request.identityEncoding = identity;
        request.arrival = std::make_shared<HttpArrival>([lengths, mutex](std::uint64_t, std::string_view,
                                                                         std::optional<std::uint64_t> length,
                                                                         std::uint64_t) {
            std::lock_guard lock(*mutex);
            lengths->push_back(length);
            return true;
        });
        const std::size_t asked = server.received().size();
        std::optional<HttpOutcome> outcome;
        client->send(request, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
        EXPECT_EQ(outcome->value().body, identity ? encoded : "a picture, as the server keeps it");
        const auto received = server.received();
        ASSERT_EQ(received.size(), asked + 1);
        const auto accepted = received.back().headers.find("Accept-Encoding");
        ASSERT_NE(accepted, received.back().headers.end());
        if (identity) {
            EXPECT_EQ(accepted->second, "identity");
        } else {
            EXPECT_NE(accepted->second.find("gzip"), std::string::npos);
        }
        std::lock_guard lock(*mutex);
        ASSERT_FALSE(lengths->empty());
        for (const auto& length : *lengths) {
            EXPECT_EQ(length, identity ? std::optional<std::uint64_t>(encoded.size()) : std::nullopt);
        }
    }
    client.reset();
}

}  // namespace
}  // namespace pf
