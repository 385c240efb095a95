// A request's timeout bounds the whole request, its redirects included: the hops' time from their
// sending to their answer adds up against it, the time a hop waits for its server's turn does not,
// and a later hop's timeout is said as the whole request's. Whatever the transport, the kind of a
// failure reaches the client as the error's code, and the client words a failure after a redirect
// by that code, never by the transport's words. The servers here are slow on purpose: the
// transports' timeouts run on real time.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/CurlTransport.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/EasyTransport.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace pf {
namespace {

// How long the slow server takes over each answer.
constexpr double kSlowAnswer = 0.4;

// What carries the hops: the client's own curl transport, a host's (test::EasyTransport), or a
// host's that bounds no request by its timeout (it hands each on to a curl transport without one),
// so that only the client ends the request.
// A host's that gives libcurl its timeout in whole milliseconds, cut rather than rounded up, as
// CURLOPT_TIMEOUT_MS = timeout * 1000 does (WholeMillisecondsTransport).
enum class DeadlineCarrier { curl, hostTransport, untimedTransport, wholeMillisecondsTransport };

std::string deadlineCarrierName(const ::testing::TestParamInfo<DeadlineCarrier>& info) {
    switch (info.param) {
        case DeadlineCarrier::curl:
            return "curl";
        case DeadlineCarrier::hostTransport:
            return "hostTransport";
        case DeadlineCarrier::untimedTransport:
            return "untimedTransport";
        case DeadlineCarrier::wholeMillisecondsTransport:
            return "wholeMillisecondsTransport";
    }
    return "";
}

class UntimedTransport : public HttpTransport {
public:
    void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) override {
        HttpRequest untimed = request;
        untimed.timeout = 0;
        m_curl->send(untimed, std::move(done));
    }

private:
    std::shared_ptr<CurlTransport> m_curl = std::make_shared<CurlTransport>();
};

// A transport written as a host may write one from the header with libcurl: the hop's timeout in
// whole milliseconds, cut, where 0 is no bound, so that a hop handed less than a millisecond runs
// without one. It hands each hop on so to a curl transport. The network it stands for is slow: a
// redirect's answer comes when less than a millisecond of the hop's time is left. Every hop it is
// handed is recorded.
class WholeMillisecondsTransport : public HttpTransport {
public:
    void send(const HttpRequest& request, std::function<void(HttpOutcome)> done) override {
        {
            std::lock_guard lock(m_mutex);
            m_hops.push_back(request);
        }
        const auto handed = std::chrono::steady_clock::now();
        HttpRequest hop = request;
        hop.timeout = static_cast<double>(static_cast<long>(request.timeout * 1000)) / 1000;
        m_curl->send(hop, [done = std::move(done), handed, timeout = request.timeout](HttpOutcome outcome) {
            if (outcome && followedRedirect(outcome->status, outcome->headers)) {
                // Slept most of the way, and spun the last two milliseconds, so as to come close.
                const auto due = handed + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                              std::chrono::duration<double>(timeout - 0.0009));
                std::this_thread::sleep_until(due - std::chrono::milliseconds(2));
                while (std::chrono::steady_clock::now() < due) {
                }
            }
            done(std::move(outcome));
        });
    }

    std::vector<HttpRequest> hops() const {
        std::lock_guard lock(m_mutex);
        return m_hops;
    }

private:
    std::shared_ptr<CurlTransport> m_curl = std::make_shared<CurlTransport>();
    mutable std::mutex m_mutex;
    std::vector<HttpRequest> m_hops;
};

std::shared_ptr<HttpTransport> transportFor(DeadlineCarrier carrier) {
    switch (carrier) {
        case DeadlineCarrier::curl:
            return std::make_shared<CurlTransport>();
        case DeadlineCarrier::hostTransport:
            return std::make_shared<test::EasyTransport>();
        case DeadlineCarrier::untimedTransport:
            return std::make_shared<UntimedTransport>();
        case DeadlineCarrier::wholeMillisecondsTransport:
            return std::make_shared<WholeMillisecondsTransport>();
    }
    return nullptr;
}

class DeadlineFixture : public test::VirtualClockTest {
protected:
    explicit DeadlineFixture(DeadlineCarrier carrier) : transport(transportFor(carrier)) {
        client->setPolicy({.allowInsecureLoopback = true});
    }

    void SetUp() override {
        // "/slow/<n>" takes kSlowAnswer, then redirects to "/slow/<n - 1>", or answers at 0.
        server.server().Get(R"(/slow/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            note(req.path);
            std::this_thread::sleep_for(std::chrono::duration<double>(kSlowAnswer));
            const int left = std::stoi(req.matches[1]);
            if (left == 0) {
                res.set_content("arrived", "text/plain");
            } else {
                res.set_redirect("/slow/" + std::to_string(left - 1));
            }
        });
        // Answers with the status of its "status" parameter and its "to" as the Location, at once.
        server.server().Get("/hop", [this](const httplib::Request& req, httplib::Response& res) {
            note(req.path);
            res.status = std::stoi(req.get_param_value("status"));
            res.set_header("Location", req.get_param_value("to"));
        });
        server.server().Get("/x", [this](const httplib::Request& req, httplib::Response& res) {
            note(req.path);
            res.set_content("x", "text/plain");
        });
        // Takes longer than the requests' timeouts here, as a server busy with something else.
        server.server().Get("/busy", [](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::duration<double>(3 * kSlowAnswer));
            res.set_content("busy", "text/plain");
        });
        // Announces 400 bytes and sends 25 of them.
        server.server().Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(400, "text/plain",
                                     [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         sink.write(std::string(25, 'c').data(), 25);
                                         return false;
                                     });
        });
        // Announces 400 bytes and sends one every 0.1 s, until the client goes or 3 s have passed.
        server.server().Get("/trickle", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(400, "text/plain",
                                     [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset > 0) {
                                             std::this_thread::sleep_for(std::chrono::milliseconds(100));
                                         }
                                         return offset < 30 && sink.write("t", 1);
                                     });
        });
        server.server().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2048, 'b'), "text/plain");
        });
        // Says its body is gzip, and it is not.
        server.server().Get("/notGzip", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Content-Encoding", "gzip");
            res.set_content("not gzip at all", "text/plain");
        });
        server.server().set_tcp_nodelay(true);
        server.start();
    }

    HttpOutcome outcomeOf(HttpRequest request) {
        std::optional<HttpOutcome> outcome;
        client->send(std::move(request), mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(HttpOutcome(Error{"test", 0, "no outcome"}));
    }

    // The paths the server was asked for, as each request came.
    std::vector<std::string> reached() const {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }

    test::LoopbackServer server;
    std::shared_ptr<HttpTransport> transport;
    std::shared_ptr<HttpClient> client = std::make_shared<HttpClient>(transport);

private:
    void note(const std::string& path) {
        std::lock_guard lock(m_mutex);
        m_reached.push_back(path);
    }

    mutable std::mutex m_mutex;
    std::vector<std::string> m_reached;
};

class RequestDeadlineTest : public DeadlineFixture, public ::testing::WithParamInterface<DeadlineCarrier> {
protected:
    RequestDeadlineTest() : DeadlineFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Carriers, RequestDeadlineTest,
                         ::testing::Values(DeadlineCarrier::curl, DeadlineCarrier::hostTransport,
                                           DeadlineCarrier::untimedTransport),
                         deadlineCarrierName);

// Three slow redirects and a slow answer take 1.6 s, while no hop takes 1 s: a request with a
// timeout of 1 s fails as timed out, said as the whole request's and where the redirects led, and
// never reaches the answer; one with 2.5 s has it. The transport ends the hop that is under way
// when the time is up; a transport that keeps no timeout has its hop ended by the client, which
// then sends no further hop.
TEST_P(RequestDeadlineTest, aRedirectChainThatOutlastsTheTimeoutFailsAsTimedOutAndOneWithinItIsAnswered) {
    const HttpOutcome late = outcomeOf({.url = server.baseUrl() + "/slow/3", .timeout = 1});
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().domain, kNetErrorDomain);
    EXPECT_EQ(late.error().code, kHttpErrorTimedOut);
    const std::string& words = late.error().localizedDescription;
    EXPECT_TRUE(words.starts_with("The answer (status 302) redirects to " + server.baseUrl() + "/slow/"))
        << words;
    EXPECT_TRUE(words.ends_with(", where the request timed out after 1 s.")) << words;
    for (const std::string& path : reached()) {
        EXPECT_NE(path, "/slow/0");
    }

    const HttpOutcome inTime = outcomeOf({.url = server.baseUrl() + "/slow/3", .timeout = 2.5});
    ASSERT_TRUE(inTime.ok()) << inTime.error().localizedDescription;
    EXPECT_EQ(inTime.value().body, "arrived");
    EXPECT_EQ(inTime.value().redirectedTo, server.baseUrl() + "/slow/0");
}

class HostTransportDeadlineTest : public DeadlineFixture {
protected:
    HostTransportDeadlineTest() : DeadlineFixture(DeadlineCarrier::hostTransport) {}
};

// Each hop is handed what is left of the request's timeout as its own: the first all of it, each
// later one less by at least the time the hop before took.
TEST_F(HostTransportDeadlineTest, eachHopIsHandedWhatIsLeftOfTheRequestsTimeout) {
    const HttpOutcome outcome = outcomeOf({.url = server.baseUrl() + "/slow/3", .timeout = 2.5});
    ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
    const auto hops = std::static_pointer_cast<test::EasyTransport>(transport)->requests();
    ASSERT_EQ(hops.size(), 4u);
    EXPECT_EQ(hops[0].timeout, 2.5);
    for (std::size_t i = 1; i < hops.size(); ++i) {
        SCOPED_TRACE(hops[i].url);
        EXPECT_GT(hops[i].timeout, 0);
        EXPECT_LE(hops[i].timeout, hops[i - 1].timeout - kSlowAnswer);
    }
}

class WholeMillisecondsDeadlineTest : public DeadlineFixture {
protected:
    WholeMillisecondsDeadlineTest() : DeadlineFixture(DeadlineCarrier::wholeMillisecondsTransport) {}

    std::vector<HttpRequest> hops() const {
        return std::static_pointer_cast<WholeMillisecondsTransport>(transport)->hops();
    }
};

// A transport is never handed less than a millisecond, which a timeout in whole milliseconds reads
// as none: a request with less left ends as timed out, its first hop never sent, and a redirect
// answered with less left is not followed, so that a server that never answers holds nothing up.
TEST_F(WholeMillisecondsDeadlineTest, aRequestWithLessThanAMillisecondLeftEndsAsTimedOut) {
    test::LoopbackListener quiet;
    const HttpOutcome tiny = outcomeOf({.url = quiet.url("/x"), .timeout = 0.0009});
    ASSERT_FALSE(tiny.ok());
    EXPECT_EQ(tiny.error().code, kHttpErrorTimedOut);
    EXPECT_EQ(tiny.error().localizedDescription, "The request timed out after 0.0009 s.");
    EXPECT_TRUE(hops().empty());

    const std::string to = "https://127.0.0.1:" + std::to_string(quiet.port()) + "/x";
    const HttpOutcome late = outcomeOf(
        {.url = server.baseUrl() + "/hop", .query = {{"status", "307"}, {"to", to}}, .timeout = 0.5});
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().code, kHttpErrorTimedOut);
    EXPECT_EQ(late.error().localizedDescription,
              "The answer (status 307) redirects to " + to + ", where the request timed out after 0.5 s.");
    for (const HttpRequest& hop : hops()) {
        EXPECT_TRUE(hop.timeout == 0 || hop.timeout >= kLeastHopTimeout) << hop.url << " " << hop.timeout;
    }
    EXPECT_EQ(hops().size(), 1u);
    EXPECT_FALSE(quiet.hasConnectionWaiting());
}

class CurlDeadlineTest : public DeadlineFixture {
protected:
    CurlDeadlineTest() : DeadlineFixture(DeadlineCarrier::curl) {}
};

// A request that waits for its server's turn (the server's transfers at once all taken by slow
// requests) longer than its timeout is not timed out for it: its hops' time counts from their
// sending, and it is answered, through a redirect, once its turn came.
TEST_F(CurlDeadlineTest, theTimeWaitingForTheServersTurnDoesNotCount) {
    std::vector<std::optional<HttpOutcome>> busy(kMostTransfersToAHost);
    for (auto& outcome : busy) {
        client->send({.url = server.baseUrl() + "/busy", .timeout = 10}, mainExecutor(),
                     [&outcome](HttpOutcome o) { outcome = std::move(o); });
    }
    std::atomic<int> sent{0};
    std::optional<double> waited;
    HttpRequest request{.url = server.baseUrl() + "/hop",
                        .query = {{"status", "302"}, {"to", "/x"}},
                        .timeout = 2 * kSlowAnswer};
    const auto handed = std::chrono::steady_clock::now();
    // On the transport's thread: once for each hop, the first after its wait.
    request.onSent = [&sent, &waited, handed] {
        if (++sent == 1) {
            waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - handed).count();
        }
    };
    const HttpOutcome outcome = outcomeOf(std::move(request));
    ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
    EXPECT_EQ(outcome.value().body, "x");
    EXPECT_EQ(outcome.value().redirectedTo, server.baseUrl() + "/x");
    EXPECT_EQ(sent, 2);
    ASSERT_TRUE(waited.has_value());
    EXPECT_GT(*waited, 2 * kSlowAnswer);
    EXPECT_TRUE(clock.runUntil(
        [&] { return std::all_of(busy.begin(), busy.end(), [](const auto& o) { return o.has_value(); }); }));
}

// The kinds of failure a transport gives, by their codes, and what the client says of each when
// it comes after a redirect.
class FailureKindTest : public DeadlineFixture, public ::testing::WithParamInterface<DeadlineCarrier> {
protected:
    FailureKindTest() : DeadlineFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Carriers, FailureKindTest,
                         ::testing::Values(DeadlineCarrier::curl, DeadlineCarrier::hostTransport),
                         deadlineCarrierName);

TEST_P(FailureKindTest, eachKindOfFailureIsToldByItsCodeAndWordedByItAfterARedirect) {
    test::LoopbackListener quiet;
    std::string closedPort;
    {
        // A port that was just listened on and is closed now: nothing answers there.
        test::LoopbackListener gone;
        closedPort = std::to_string(gone.port());
    }
    const std::string quietPort = std::to_string(quiet.port());
    // What the error of a failure after a redirect says after "where".
    enum class After { wholeTimeout, transportsSentence, requestFailed, tooLarge, asItCame };
    struct Case {
        std::string name;
        // The failing address itself, and where a redirect of the server leads to it (https to
        // another port, or a path of the server).
        std::string address;
        std::string location;
        std::int64_t code;
        After after;
        bool curlOnly = false;
        std::optional<std::size_t> bodyLimit = std::nullopt;
        // Cancelled once the failing hop is on its way.
        bool cancelled = false;
    } cases[] = {
        {"no answer", quiet.url("/x"), "https://127.0.0.1:" + quietPort + "/x", kHttpErrorTimedOut,
         After::wholeTimeout},
        {"no whole answer", server.baseUrl() + "/trickle", "/trickle", kHttpErrorTimedOut,
         After::wholeTimeout},
        {"cut short", server.baseUrl() + "/cut", "/cut", kHttpErrorAnswerCutShort, After::transportsSentence},
        {"not decodable", server.baseUrl() + "/notGzip", "/notGzip", kHttpErrorAnswerCutShort,
         After::transportsSentence, true},
        {"refused", "http://127.0.0.1:" + closedPort + "/x", "https://127.0.0.1:" + closedPort + "/x",
         kHttpErrorCouldNotConnect, After::requestFailed},
        {"too large", server.baseUrl() + "/big", "/big", kHttpErrorAnswerTooLarge, After::tooLarge, false,
         1024},
        {"cancelled", quiet.url("/x"), "https://127.0.0.1:" + quietPort + "/x", kHttpErrorCancelled,
         After::asItCame, false, std::nullopt, true},
    };
    constexpr double kTimeout = 0.5;
    for (const Case& c : cases) {
        if (c.curlOnly && GetParam() != DeadlineCarrier::curl) {
            continue;
        }
        SCOPED_TRACE(c.name);
        HttpRequest direct{.url = c.address, .timeout = kTimeout};
        direct.bodyLimit = c.bodyLimit;
        if (c.cancelled) {
            direct.cancellation = std::make_shared<HttpCancellation>();
            direct.onSent = [cancellation = direct.cancellation] { cancellation->cancel(); };
        }
        const HttpOutcome failed = outcomeOf(direct);
        ASSERT_FALSE(failed.ok());
        EXPECT_EQ(failed.error().domain, kNetErrorDomain);
        EXPECT_EQ(failed.error().code, c.code) << failed.error().localizedDescription;

        HttpRequest redirected{.url = server.baseUrl() + "/hop",
                               .query = {{"status", "307"}, {"to", c.location}},
                               .timeout = kTimeout};
        redirected.bodyLimit = c.bodyLimit;
        if (c.cancelled) {
            redirected.cancellation = std::make_shared<HttpCancellation>();
            redirected.onRedirected = [cancellation = redirected.cancellation] { cancellation->cancel(); };
        }
        const HttpOutcome after = outcomeOf(redirected);
        ASSERT_FALSE(after.ok());
        EXPECT_EQ(after.error().code, c.code);
        const std::string& words = after.error().localizedDescription;
        const std::string where = "The answer (status 307) redirects to " +
                                  (c.location.starts_with("/") ? server.baseUrl() + c.location : c.location) +
                                  ", where ";
        switch (c.after) {
            case After::wholeTimeout:
                EXPECT_EQ(words, where + "the request timed out after 0.5 s.");
                break;
            case After::transportsSentence:
                EXPECT_EQ(words, where + asClause(failed.error().localizedDescription) + ".");
                break;
            case After::requestFailed:
                EXPECT_TRUE(words.starts_with(where + "the request failed (")) << words;
                EXPECT_TRUE(words.ends_with(").")) << words;
                break;
            case After::tooLarge:
                EXPECT_EQ(words, where + "the answer is larger than allowed.");
                break;
            case After::asItCame:
                EXPECT_EQ(words, failed.error().localizedDescription);
                break;
        }
    }
}

}  // namespace
}  // namespace pf
