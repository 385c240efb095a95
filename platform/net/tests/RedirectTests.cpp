// Every hop of a request is judged by the client before anything is sent to it, whatever the
// transport: plain http never leaves the server on this machine that the client allows, whatever
// the status, the form of the address or the number of hops, and a refused hop says where it led.
// Answers of status 301, 302, 303, 307 and 308 with a Location are followed, each keeping the
// method, body and headers it keeps; any other answer is the request's answer as it came. The
// tables run over the curl transport and over a transport written as a host writes one, which
// follows no redirect itself.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/HttpClient.hpp"
#include "platform/net/tests/Carriers.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/EasyTransport.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/OneAnswerServer.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"
#include "platform/values/Url.hpp"

namespace pf {
namespace {

constexpr const char* kNotFollowed =
    ", and that redirect is not followed: a redirect is followed to an https address only, or, from a "
    "plain-http server on this machine that the client allows, to that same server.";

bool isFollowed(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

using test::Carrier;
using test::carrierName;

// The allowed plain-http server, and two listeners nothing may reach: another port of this
// machine, and another of its addresses. A listener is never read from, so a request that
// reached one would still be waiting for its answer: every request here has a short timeout.
class RedirectFixture : public test::VirtualClockTest {
protected:
    explicit RedirectFixture(Carrier carrier) : client(test::clientCarriedBy(carrier)) {}

    void SetUp() override {
        // Answers with the status of its "status" parameter and its "to" as the Location.
        auto hop = [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.get_param_value("status"));
            res.set_header("Location", req.get_param_value("to"));
            if (res.status != 304) {
                res.set_content("the redirect's own body", "text/plain");
            }
        };
        server.server().Get("/hop", hop);
        server.server().Post("/hop", hop);
        // Says how the request came: its method and its body.
        auto reached = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + req.body, "text/plain");
        };
        server.server().Get("/x", reached);
        server.server().Post("/x", reached);
        // Redirects "n" more times within the server, then to "to".
        server.server().Get("/chain", [](const httplib::Request& req, httplib::Response& res) {
            const int left = std::stoi(req.get_param_value("n"));
            const std::string to = req.get_param_value("to");
            res.set_redirect(left == 0 ? to
                                       : "/chain?n=" + std::to_string(left - 1) + "&to=" + percentEncode(to));
        });
        server.server().Get("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(400, "text/plain",
                                     [](std::size_t, std::size_t, httplib::DataSink& sink) {
                                         sink.write(std::string(25, 'c').data(), 25);
                                         return false;
                                     });
        });
        // Small writes go out at once, so that the many requests here wait for no delayed ack.
        server.server().set_tcp_nodelay(true);
        server.start();
    }

    // The two ways a host opens plain http to this server.
    std::vector<HttpPolicy> policies() const {
        return {{.allowInsecureLoopback = true}, {.insecureLoopbackOrigins = {server.baseUrl()}}};
    }

    HttpOutcome outcomeOf(HttpRequest request) {
        request.timeout = 5;
        std::optional<HttpOutcome> outcome;
        client->send(std::move(request), mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(HttpOutcome(Error{"test", 0, "no outcome"}));
    }

    void expectNothingReachedElsewhere() const {
        EXPECT_FALSE(otherPort.hasConnectionWaiting());
        EXPECT_FALSE(otherAddress.hasConnectionWaiting());
    }

    test::LoopbackListener otherPort;
    test::LoopbackListener otherAddress{64, "127.0.0.2"};
    test::LoopbackServer server;
    std::shared_ptr<HttpClient> client;
};

class RedirectTest : public RedirectFixture, public ::testing::WithParamInterface<Carrier> {
protected:
    RedirectTest() : RedirectFixture(GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(Carriers, RedirectTest, ::testing::Values(Carrier::curl, Carrier::hostTransport),
                         carrierName);

// Over the curl transport alone: what it does with a redirect's body, and the words of its failures.
class CurlRedirectTest : public RedirectFixture {
protected:
    CurlRedirectTest() : RedirectFixture(Carrier::curl) {}
};

TEST_P(RedirectTest, plainHttpNeverLeavesTheAllowedServerWhateverTheStatusOrTheFormOfTheAddress) {
    struct Target {
        std::string location;
        // The address it leads to when that is not the allowed server; none: the server's "/x".
        std::optional<std::string> elsewhere;
    };
    const std::string otherPortAddress = otherPort.url("/x");
    const Target targets[] = {
        {otherPortAddress, otherPortAddress},
        {otherAddress.url("/x"), otherAddress.url("/x")},
        {"//127.0.0.1:" + std::to_string(otherPort.port()) + "/x", otherPortAddress},
        {"/x", std::nullopt},
        {server.baseUrl() + "/x", std::nullopt},
    };
    int reachedWithin = 0;
    for (const HttpPolicy& policy : policies()) {
        client->setPolicy(policy);
        for (const HttpMethod method : {HttpMethod::Get, HttpMethod::Post}) {
            for (const int status : {300, 301, 302, 303, 304, 305, 307, 308}) {
                for (const Target& target : targets) {
                    SCOPED_TRACE(std::string(methodName(method)) + " " + std::to_string(status) + " to " +
                                 target.location);
                    const HttpOutcome outcome =
                        outcomeOf({.method = method,
                                   .url = server.baseUrl() + "/hop",
                                   .query = {{"status", std::to_string(status)}, {"to", target.location}},
                                   .body = method == HttpMethod::Post ? "the event" : ""});
                    if (!isFollowed(status)) {
                        // The answer as it came, its Location unfollowed.
                        ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
                        EXPECT_EQ(outcome.value().status, status);
                        EXPECT_EQ(outcome.value().header("Location"), target.location);
                        EXPECT_EQ(outcome.value().body, status == 304 ? "" : "the redirect's own body");
                        EXPECT_FALSE(outcome.value().redirectedTo.has_value());
                    } else if (target.elsewhere) {
                        ASSERT_FALSE(outcome.ok());
                        EXPECT_EQ(outcome.error().localizedDescription,
                                  "The answer (status " + std::to_string(status) + ") redirects to " +
                                      *target.elsewhere + kNotFollowed);
                    } else {
                        ++reachedWithin;
                        ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
                        EXPECT_EQ(outcome.value().status, 200);
                        // A 307 or 308 keeps the method and body; a 303, and a 301 or 302 of a
                        // POST, go on as a GET without the body.
                        const bool keeps = method == HttpMethod::Post && (status == 307 || status == 308);
                        EXPECT_EQ(outcome.value().body, keeps ? "POST the event" : "GET ");
                        EXPECT_EQ(outcome.value().redirectedTo, server.baseUrl() + "/x");
                    }
                }
            }
        }
    }
    expectNothingReachedElsewhere();
    int received = 0;
    for (const auto& request : server.received()) {
        received += request.path == "/x";
    }
    EXPECT_EQ(received, reachedWithin);
}

// Each hop of a chain is judged as the first: a chain within the allowed server is followed, up
// to 5 redirects (a sixth is refused, naming the hop that gave it), and one that then leaves the
// server is refused there. The request is told each hop it sends, each after it was told the
// redirect before it was followed, and nothing of a hop that is refused.
TEST_P(RedirectTest, aChainIsFollowedWithinTheAllowedServerAndRefusedWhereItLeavesIt) {
    const std::string toOtherAddress = "//127.0.0.2:" + std::to_string(otherAddress.port()) + "/x";
    struct Case {
        int within;  // redirects within the server before the last one
        std::string to;
        std::string error;  // empty: the last hop answers
    } cases[] = {
        {4, "/x", ""},
        {5, "/x",
         "The answer (status 302) of " + server.baseUrl() + "/chain redirects to " + server.baseUrl() +
             "/x, and that redirect is not followed: a request follows at most 5 redirects."},
        {2, otherPort.url("/x"),
         "The answer (status 302) redirects to " + otherPort.url("/x") + kNotFollowed},
        {3, toOtherAddress, "The answer (status 302) redirects to " + otherAddress.url("/x") + kNotFollowed},
    };
    for (const HttpPolicy& policy : policies()) {
        client->setPolicy(policy);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(c.within) + " then " + c.to);
            std::mutex toldMutex;
            std::string told;
            HttpRequest request{.url = server.baseUrl() + "/chain",
                                .query = {{"n", std::to_string(c.within)}, {"to", c.to}}};
            request.onSent = [&] {
                std::lock_guard lock(toldMutex);
                told += "s";
            };
            request.onRedirected = [&] {
                std::lock_guard lock(toldMutex);
                told += "r";
            };
            const HttpOutcome outcome = outcomeOf(std::move(request));
            std::string expected = "s";
            for (int hop = 0; hop < std::min(c.within + (c.error.empty() ? 1 : 0), 5); ++hop) {
                expected += "rs";
            }
            EXPECT_EQ(told, expected);
            if (c.error.empty()) {
                ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
                EXPECT_EQ(outcome.value().body, "GET ");
            } else {
                ASSERT_FALSE(outcome.ok());
                EXPECT_EQ(outcome.error().localizedDescription, c.error);
            }
        }
    }
    expectNothingReachedElsewhere();
}

// A server may send interim answers (100 Continue) before its answer, asked for or not: the
// answer after them is judged as any other.
TEST_P(RedirectTest, anInterimAnswerBeforeARedirectChangesNothing) {
    client->setPolicy({.allowInsecureLoopback = true});
    for (const int status : {304, 302}) {
        for (const HttpMethod method : {HttpMethod::Get, HttpMethod::Post}) {
            SCOPED_TRACE(std::string(methodName(method)) + " " + std::to_string(status));
            test::OneAnswerServer raw("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 " + std::to_string(status) +
                                      " Moved\r\nLocation: " + otherPort.url("/x") +
                                      "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            const HttpOutcome outcome = outcomeOf(
                {.method = method, .url = raw.url("/event"), .body = method == HttpMethod::Post ? "e" : ""});
            if (status == 304) {
                ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
                EXPECT_EQ(outcome.value().status, 304);
                EXPECT_EQ(outcome.value().header("Location"), otherPort.url("/x"));
            } else {
                ASSERT_FALSE(outcome.ok());
                EXPECT_EQ(outcome.error().localizedDescription,
                          "The answer (status 302) redirects to " + otherPort.url("/x") + kNotFollowed);
            }
        }
    }
    expectNothingReachedElsewhere();
}

// A Location may end in spaces or tabs, which are no part of it: the redirect within the server
// is followed. One that cannot be read as an address is refused, and the error says so.
TEST_P(RedirectTest, aLocationIsReadWithoutTheBlanksAroundItAndOneThatCannotBeReadIsSaidSo) {
    for (const HttpPolicy& policy : policies()) {
        client->setPolicy(policy);
        for (const std::string& location :
             {std::string("/x\t"), std::string("/x \t "), server.baseUrl() + "/x\t"}) {
            SCOPED_TRACE(location);
            const HttpOutcome outcome =
                outcomeOf({.url = server.baseUrl() + "/hop", .query = {{"status", "302"}, {"to", location}}});
            ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
            EXPECT_EQ(outcome.value().body, "GET ");
            EXPECT_EQ(outcome.value().redirectedTo, server.baseUrl() + "/x");
        }
        for (const std::string location : {"https://bots.example.com:99999/x", "http://[::1/x"}) {
            SCOPED_TRACE(location);
            const HttpOutcome outcome =
                outcomeOf({.url = server.baseUrl() + "/hop", .query = {{"status", "307"}, {"to", location}}});
            ASSERT_FALSE(outcome.ok());
            EXPECT_EQ(outcome.error().localizedDescription,
                      "The answer (status 307) redirects to " + addressExcerpt(location) +
                          ", and that redirect is not followed: its address cannot be read.");
        }
    }
    expectNothingReachedElsewhere();
}

// The body of a redirect followed is nobody's: the request's arrival is offered the answer's body
// alone, and the request's bound counts that alone.
TEST_F(CurlRedirectTest, theBodyOfAFollowedRedirectIsNeitherOfferedNorCounted) {
    client->setPolicy({.allowInsecureLoopback = true});
    auto offered = std::make_shared<std::string>();
    auto mutex = std::make_shared<std::mutex>();
    HttpRequest request{.url = server.baseUrl() + "/hop", .query = {{"status", "302"}, {"to", "/x"}}};
    request.bodyLimit = 8;  // less than the redirect's own body
    request.arrival =
        std::make_shared<HttpArrival>([offered, mutex](std::uint64_t taken, std::string_view piece,
                                                       std::optional<std::uint64_t>, std::uint64_t) {
            std::lock_guard lock(*mutex);
            EXPECT_EQ(taken, offered->size());
            offered->append(piece);
            return true;
        });
    const HttpOutcome outcome = outcomeOf(std::move(request));
    ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
    EXPECT_EQ(outcome.value().body, "GET ");
    std::lock_guard lock(*mutex);
    EXPECT_EQ(*offered, "GET ");
}

// A server on 127.0.0.1 that speaks HTTP by hand: "/moved" answers with `head` (its status line
// and headers) and then a body of `body`, written once, or without end when `endless` (as
// chunks when the head says so), until the client closes the connection; "/x" says how the
// request came, its method and its body. Counts the bytes of the redirect's body it wrote.
class RawRedirectServer {
public:
    RawRedirectServer(std::string head, std::string body, bool endless)
        : m_head(std::move(head)), m_body(std::move(body)), m_endless(endless), m_thread([this] { run(); }) {}
    ~RawRedirectServer() {
        m_stopping = true;
        shutdown(m_listener.fd(), SHUT_RDWR);
        m_thread.join();
        {
            std::lock_guard lock(m_mutex);
            for (const int fd : m_open) {
                shutdown(fd, SHUT_RDWR);
            }
        }
        for (auto& connection : m_connections) {
            connection.join();
        }
    }

    std::string url(const std::string& path) const { return m_listener.url(path); }
    std::size_t bodyBytesWritten() const { return m_written; }

private:
    void run() {
        for (;;) {
            const int fd = accept(m_listener.fd(), nullptr, nullptr);
            if (fd < 0 || m_stopping) {
                if (fd >= 0) {
                    close(fd);
                }
                return;
            }
            std::lock_guard lock(m_mutex);
            m_open.push_back(fd);
            m_connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    bool write(int fd, std::string_view bytes) {
        return send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }

    void serve(int fd) {
        std::string request;
        char buffer[4096];
        std::size_t end = std::string::npos;
        std::size_t length = 0;
        while (end == std::string::npos || request.size() < end + 4 + length) {
            const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                break;
            }
            request.append(buffer, static_cast<std::size_t>(got));
            if (end == std::string::npos && (end = request.find("\r\n\r\n")) != std::string::npos) {
                const auto at = request.find("Content-Length: ");
                if (at != std::string::npos && at < end) {
                    length = std::stoul(request.substr(at + 16));
                }
            }
        }
        if (request.find(" /moved ") != std::string::npos) {
            const bool chunked = m_head.find("chunked") != std::string::npos;
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", m_body.size());
            const std::string piece = chunked ? size + m_body + "\r\n" : m_body;
            bool sent = write(fd, m_head + "\r\n");
            do {
                sent = sent && !m_stopping && write(fd, piece);
                m_written += sent ? piece.size() : 0;
            } while (sent && m_endless);
        } else if (end != std::string::npos) {
            const std::string said =
                request.substr(0, request.find(' ')) + " " + request.substr(end + 4, length);
            write(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(said.size()) +
                          "\r\nConnection: close\r\n\r\n" + said);
        }
        MainLoop::shared().post([] {});
        std::lock_guard lock(m_mutex);
        std::erase(m_open, fd);
        close(fd);
    }

    const std::string m_head;
    const std::string m_body;
    const bool m_endless;
    test::LoopbackListener m_listener;
    std::atomic<bool> m_stopping{false};
    std::atomic<std::size_t> m_written{0};
    std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_connections;
    std::thread m_thread;
};

// The body of a redirect followed is never read nor decoded: the client follows the redirect once
// its head is in, whether its body has no end (the next hop's answer comes at once, and the bytes
// the server could write are bounded) or says it is encoded and is not (the redirect is followed
// rather than failed).
TEST_F(CurlRedirectTest, theBodyOfAFollowedRedirectIsNeitherReadToItsEndNorDecoded) {
    client->setPolicy({.allowInsecureLoopback = true});
    const std::string notGzip = "this is no gzip stream at all";
    struct Case {
        const char* name;
        HttpMethod method;
        std::string head;
        std::string body;
        bool endless;
    } cases[] = {
        {"a 302 with an endless body", HttpMethod::Get, "HTTP/1.1 302 Found\r\nLocation: /x\r\n",
         std::string(64u << 10, 'r'), true},
        {"a 307 with an endless chunked body", HttpMethod::Post,
         "HTTP/1.1 307 Temporary Redirect\r\nLocation: /x\r\nTransfer-Encoding: chunked\r\n",
         std::string(64u << 10, 'r'), true},
        {"a 302 whose body says gzip and is not", HttpMethod::Get,
         "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Encoding: gzip\r\nContent-Length: " +
             std::to_string(notGzip.size()) + "\r\n",
         notGzip, false},
        {"a 307 whose body says gzip and is not", HttpMethod::Post,
         "HTTP/1.1 307 Temporary Redirect\r\nLocation: /x\r\nContent-Encoding: gzip\r\nContent-Length: " +
             std::to_string(notGzip.size()) + "\r\n",
         notGzip, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawRedirectServer raw(c.head, c.body, c.endless);
        const HttpOutcome outcome = outcomeOf({.method = c.method,
                                               .url = raw.url("/moved"),
                                               .body = c.method == HttpMethod::Post ? "the event" : ""});
        ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
        EXPECT_EQ(outcome.value().status, 200);
        EXPECT_EQ(outcome.value().body, c.method == HttpMethod::Post ? "POST the event" : "GET ");
        EXPECT_EQ(outcome.value().redirectedTo, raw.url("/x"));
        EXPECT_LT(raw.bodyBytesWritten(), 16u << 20);
    }
}

// A redirect to https is followed, to any host; when the request then fails, or the answer there
// is cut short, the error says where the redirect led.
TEST_F(CurlRedirectTest, aFailureAfterARedirectSaysWhereItLed) {
    std::string closed;
    {
        // A port that was just listened on and is closed now: nothing answers there.
        test::LoopbackListener gone;
        closed = "https://127.0.0.1:" + std::to_string(gone.port()) + "/x";
    }
    client->setPolicy({.allowInsecureLoopback = true});
    const HttpOutcome failed =
        outcomeOf({.url = server.baseUrl() + "/hop", .query = {{"status", "307"}, {"to", closed}}});
    ASSERT_FALSE(failed.ok());
    const std::string& words = failed.error().localizedDescription;
    EXPECT_TRUE(
        words.starts_with("The answer (status 307) redirects to " + closed + ", where the request failed ("))
        << words;
    EXPECT_TRUE(words.ends_with(").")) << words;

    const HttpOutcome cut =
        outcomeOf({.url = server.baseUrl() + "/hop", .query = {{"status", "301"}, {"to", "/cut"}}});
    ASSERT_FALSE(cut.ok());
    EXPECT_EQ(cut.error().code, kHttpErrorAnswerCutShort);
    EXPECT_EQ(
        cut.error().localizedDescription,
        "The answer (status 301) redirects to " + server.baseUrl() +
            "/cut, where the answer (status 200) was cut short (transfer closed with 375 bytes remaining to "
            "read).");
}

// What the hop after a redirect sends, from the request sent, the status and where it leads: the
// method and body by the status and the method, the headers that described a body dropped with
// it, and the Authorization header to the request's own origin only (whatever the case of its
// name).
TEST(RedirectedRequest, methodBodyAndHeadersFollowTheStatusTheMethodAndTheOrigin) {
    const std::string own = "https://bots.example.com:9002";
    const std::string ownTarget = own + "/moved?k=v";
    const std::string otherTarget = "https://files.example.net/b.json";
    const HttpHeaders headers = {{"authorization", "Bearer t0k"},
                                 {"Content-Type", "application/json"},
                                 {"content-length", "9"},
                                 {"X-Kept", "1"}};
    struct Row {
        HttpMethod method;
        int status;
        bool toOwnOrigin;
        HttpMethod sends;
        bool keepsBody;
        std::vector<std::string> keptHeaders;
    } rows[] = {
        {HttpMethod::Get,
         301,
         true,
         HttpMethod::Get,
         true,
         {"authorization", "Content-Type", "content-length", "X-Kept"}},
        {HttpMethod::Get, 302, false, HttpMethod::Get, true, {"Content-Type", "content-length", "X-Kept"}},
        {HttpMethod::Get,
         303,
         true,
         HttpMethod::Get,
         true,
         {"authorization", "Content-Type", "content-length", "X-Kept"}},
        {HttpMethod::Get, 307, false, HttpMethod::Get, true, {"Content-Type", "content-length", "X-Kept"}},
        {HttpMethod::Post, 301, true, HttpMethod::Get, false, {"authorization", "X-Kept"}},
        {HttpMethod::Post, 302, false, HttpMethod::Get, false, {"X-Kept"}},
        {HttpMethod::Post, 303, true, HttpMethod::Get, false, {"authorization", "X-Kept"}},
        {HttpMethod::Post, 303, false, HttpMethod::Get, false, {"X-Kept"}},
        {HttpMethod::Post,
         307,
         true,
         HttpMethod::Post,
         true,
         {"authorization", "Content-Type", "content-length", "X-Kept"}},
        {HttpMethod::Post, 308, false, HttpMethod::Post, true, {"Content-Type", "content-length", "X-Kept"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(methodName(row.method)) + " " + std::to_string(row.status) +
                     (row.toOwnOrigin ? " to its own origin" : " elsewhere"));
        HttpRequest sent{.method = row.method,
                         .url = own + "/bot",
                         .headers = headers,
                         .query = {{"botUuid", "b"}},
                         .body = row.method == HttpMethod::Post ? "the event" : ""};
        sent.cancellation = std::make_shared<HttpCancellation>();
        sent.onSent = [] {};
        sent.hostQueue = kPictureHostQueue;
        const std::string target = row.toOwnOrigin ? ownTarget : otherTarget;
        const HttpRequest next =
            redirectedRequest(sent, row.status, *httpUrlParts(target), *httpUrlParts(own));
        EXPECT_EQ(next.method, row.sends);
        EXPECT_EQ(next.body, row.keepsBody ? sent.body : "");
        std::vector<std::string> kept;
        for (const auto& [name, value] : next.headers) {
            kept.push_back(name);
        }
        EXPECT_EQ(kept, row.keptHeaders);
        EXPECT_EQ(next.fullUrl(), target);
        EXPECT_FALSE(next.onSent);
        EXPECT_EQ(next.cancellation, sent.cancellation);
        EXPECT_EQ(next.hostQueue, kPictureHostQueue);
    }
}

// Whatever the transport, the client sends each hop to it as a request of its own, to the hop's
// address (so that it counts against that server's bound), with what the hop carries: the
// Authorization header goes to the request's own origin only, and not back to it once dropped.
class RedirectHopsTest : public test::VirtualClockTest {};

TEST_F(RedirectHopsTest, eachHopIsARequestOfItsOwnAndTheTokenStaysWithTheRequestsOwnOrigin) {
    auto transport = std::make_shared<test::ScriptedTransport>();
    const auto redirect = [](int status, std::string to) {
        return HttpResponse{status, {{"Location", std::move(to)}}, "moved"};
    };
    transport->on({.path = "/bot", .answer = redirect(302, "/moved/bot")});
    transport->on({.path = "/moved/bot", .answer = redirect(307, "https://files.example.net/b.json")});
    transport->on({.path = "/b.json", .answer = redirect(301, "https://bots.example.com:9002/back")});
    transport->answer(HttpMethod::Get, "/back", 200, "{}");
    HttpClient client(transport);
    std::optional<HttpOutcome> outcome;
    client.send({.url = "https://bots.example.com:9002/bot",
                 .headers = {{"Authorization", "Bearer t0k"}},
                 .query = {{"botUuid", "b"}}},
                mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
    ASSERT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
    ASSERT_TRUE(outcome->ok()) << outcome->error().localizedDescription;
    EXPECT_EQ(outcome->value().body, "{}");
    EXPECT_EQ(outcome->value().redirectedTo, "https://bots.example.com:9002/back");
    const auto requests = transport->requests();
    std::vector<std::pair<std::string, bool>> hops;
    for (const auto& request : requests) {
        hops.emplace_back(request.fullUrl(), request.header("Authorization").has_value());
    }
    EXPECT_EQ(hops, (std::vector<std::pair<std::string, bool>>{
                        {"https://bots.example.com:9002/bot?botUuid=b", true},
                        {"https://bots.example.com:9002/moved/bot", true},
                        {"https://files.example.net/b.json", false},
                        {"https://bots.example.com:9002/back", false},
                    }));
}

// A request cancelled while a hop is under way, or whose transport is released, ends there: no
// later hop is sent.
TEST_F(RedirectHopsTest, aCancelledRequestOrAReleasedTransportSendsNoFurtherHop) {
    for (const bool releaseTransport : {false, true}) {
        SCOPED_TRACE(releaseTransport ? "transport released" : "cancelled");
        auto transport = std::make_shared<test::ScriptedTransport>();
        transport->on({.path = "/a", .answer = HttpResponse{302, {{"Location", "/b"}}, ""}, .delay = 1});
        transport->answer(HttpMethod::Get, "/b", 200, "b");
        auto client = std::make_shared<HttpClient>(transport);
        std::optional<HttpOutcome> outcome;
        auto cancellation = client->send({.url = "https://h.example/a"}, mainExecutor(),
                                         [&](HttpOutcome o) { outcome = std::move(o); });
        if (releaseTransport) {
            client->setTransport(std::make_shared<test::ScriptedTransport>());
        } else {
            cancellation->cancel();
        }
        std::weak_ptr<test::ScriptedTransport> weak = transport;
        const std::size_t sent = transport->requests().size();
        if (releaseTransport) {
            transport.reset();
        }
        clock.advance(2);
        ASSERT_TRUE(outcome.has_value());
        ASSERT_FALSE(outcome->ok());
        EXPECT_EQ(outcome->error().localizedDescription, kHttpCancelledMessage);
        EXPECT_EQ(sent, 1u);
        if (auto alive = weak.lock()) {
            EXPECT_EQ(alive->requests().size(), 1u);
        }
    }
}

}  // namespace
}  // namespace pf
