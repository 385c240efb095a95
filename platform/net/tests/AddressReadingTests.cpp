// The client reads a request's address once and hands the transport the address it judged,
// written so that every common reader takes it to the same scheme, host and port: read here
// again by libcurl and by a reader written from the URL Standard (UrlStandardReader.hpp), which
// browsers and many HTTP libraries follow. An address those readers would take to different
// places (a backslash that the URL Standard reads as a slash, a tab it drops) is refused, with a
// line that says why, and never reaches the transport, nor a server: over real servers, through
// the curl transport and a transport written as a host writes one, no connection reaches another
// port and the request's Authorization header never leaves its origin.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/HttpClient.hpp"
#include "platform/net/tests/Carriers.hpp"
#include "platform/net/tests/UrlStandardReader.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/net/EasyTransport.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"
#include "platform/values/Base64.hpp"
#include "platform/values/Url.hpp"

namespace pf {
namespace {

using test::UrlStandardPlace;
using test::urlStandardPlace;

// A host as both readers are compared on: an IPv4 address in four decimal parts, an IPv6 one as
// inet_ntop writes it (with its zone after "%25"), a name lower-cased, one in Unicode (as libcurl's
// URL reader gives it: libcurl writes it in ASCII only as it connects) in its ASCII form by the
// URL Standard's mapping.
std::string comparable(std::string host) {
    if (std::any_of(host.begin(), host.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        host = test::urlstandard::domainToAscii(host).value_or(host);
    }
    if (host.starts_with('[') && host.ends_with(']')) {
        host = host.substr(1, host.size() - 2);
    }
    const auto percent = host.find('%');
    const std::string address = host.substr(0, percent);
    in6_addr v6{};
    char text[INET6_ADDRSTRLEN] = {};
    if (inet_pton(AF_INET6, address.c_str(), &v6) == 1) {
        inet_ntop(AF_INET6, &v6, text, sizeof text);
        return text + (percent == std::string::npos ? "" : host.substr(percent));
    }
    in_addr v4{};
    if (inet_aton(host.c_str(), &v4) == 1) {
        inet_ntop(AF_INET, &v4, text, sizeof text);
        return text;
    }
    for (char& c : host) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return host;
}

// Where libcurl takes `url` (read against `base` when one is given); none when it refuses it.
std::optional<UrlStandardPlace> curlPlace(const std::string& url,
                                          const std::optional<std::string>& base = {}) {
    CURLU* handle = curl_url();
    std::optional<UrlStandardPlace> place;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    char* zone = nullptr;
    if ((!base || curl_url_set(handle, CURLUPART_URL, base->c_str(), 0) == CURLUE_OK) &&
        curl_url_set(handle, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(handle, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
        std::string written = host;
        if (curl_url_get(handle, CURLUPART_ZONEID, &zone, 0) == CURLUE_OK && zone) {
            written = written.substr(0, written.size() - 1) + "%25" + zone + "]";
        }
        place = UrlStandardPlace{scheme, comparable(written), std::stoi(port)};
    }
    for (char* part : {scheme, host, port, zone}) {
        curl_free(part);
    }
    curl_url_cleanup(handle);
    return place;
}

std::optional<UrlStandardPlace> standardPlace(const std::string& url,
                                              const std::optional<UrlStandardPlace>& base = {}) {
    auto place = urlStandardPlace(url, base);
    if (place) {
        place->host = comparable(place->host);
    }
    return place;
}

class AddressReadingTest : public test::VirtualClockTest {
protected:
    AddressReadingTest() : client(transport) {
        client.setPolicy({.insecureLoopbackOrigins = {"http://127.0.0.1:2222"}});
    }

    HttpOutcome outcomeOf(const std::string& url) {
        std::optional<HttpOutcome> outcome;
        client.send({.url = url}, mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        clock.runUntilIdle();
        return outcome.value_or(HttpOutcome(Error{"test", 0, "no outcome"}));
    }

    std::shared_ptr<test::ScriptedTransport> transport = std::make_shared<test::ScriptedTransport>();
    HttpClient client;
};

// The attack forms are real: the two readers take them to different places.
TEST_F(AddressReadingTest, theReadersTakeAnAddressWithABackslashOrATabToDifferentPlaces) {
    struct Case {
        std::string address;
        std::optional<UrlStandardPlace> standard;
        std::optional<UrlStandardPlace> curl;
    } cases[] = {
        {"http://127.0.0.1:1111\\@127.0.0.1:2222/x", UrlStandardPlace{"http", "127.0.0.1", 1111},
         UrlStandardPlace{"http", "127.0.0.1", 2222}},
        {"https://127.0.0.1:1111\\@bots.example.com/b", UrlStandardPlace{"https", "127.0.0.1", 1111},
         UrlStandardPlace{"https", "bots.example.com", 443}},
        {"https://bots.example.com\t.evil.example/",
         UrlStandardPlace{"https", "bots.example.com.evil.example", 443}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(standardPlace(c.address), c.standard);
        EXPECT_EQ(curlPlace(c.address), c.curl);
    }
    const auto base = UrlStandardPlace{"http", "127.0.0.1", 2222};
    EXPECT_EQ(standardPlace("/\t/127.0.0.1:1111/x", base), (UrlStandardPlace{"http", "127.0.0.1", 1111}));
    EXPECT_EQ(standardPlace("/\\127.0.0.1:1111/x", base), (UrlStandardPlace{"http", "127.0.0.1", 1111}));
}

// Every address the client hands over is read by libcurl and by the URL Standard as the place the
// client judged; one they would read otherwise never reaches the transport, and its line says why
// and names it without its user info.
TEST_F(AddressReadingTest, theAddressHandedOverReadsAlikeForEveryReaderOrIsRefusedSayingWhy) {
    struct Case {
        std::string address;
        // Where it goes; none: refused, with an error that starts with `line`.
        std::optional<UrlStandardPlace> place;
        std::string line;
    } cases[] = {
        {"https://example.com/a?b=1#f", UrlStandardPlace{"https", "example.com", 443}, ""},
        {"HTTPS://User:Pw@Example.COM:009002/bot", UrlStandardPlace{"https", "example.com", 9002}, ""},
        {"http://127.0.0.1:2222/x", UrlStandardPlace{"http", "127.0.0.1", 2222}, ""},
        {"http://127.0.0.1:2222?@evil.example", UrlStandardPlace{"http", "127.0.0.1", 2222}, ""},
        {"http://127.0.0.1:2222#@evil.example", UrlStandardPlace{"http", "127.0.0.1", 2222}, ""},
        {"http://a@b:c@127.0.0.1:2222/x", UrlStandardPlace{"http", "127.0.0.1", 2222}, ""},
        {"https://[::1]:8443/x", UrlStandardPlace{"https", "::1", 8443}, ""},
        {"https://[::ffff:127.0.0.1]/x", UrlStandardPlace{"https", "::ffff:127.0.0.1", 443}, ""},
        {"https://127.1/x", UrlStandardPlace{"https", "127.0.0.1", 443}, ""},
        {"https://0x7f000001:8443/x", UrlStandardPlace{"https", "127.0.0.1", 8443}, ""},
        {"https://cdn.example.com/caf\xC3\xA9.png?s=\"a\"", UrlStandardPlace{"https", "cdn.example.com", 443},
         ""},
        // A name in Unicode in its IDNA ASCII form, as every reader connects to it.
        {"https://user:SECRET@b\xC3\xBC"
         "cher.example/cover.png",
         UrlStandardPlace{"https", "xn--bcher-kva.example", 443}, ""},
        {"https://B\xC3\xBC"
         "cher.Example:8443/x",
         UrlStandardPlace{"https", "xn--bcher-kva.example", 8443}, ""},
        {"https://b%C3%BC"
         "cher.example/",
         UrlStandardPlace{"https", "xn--bcher-kva.example", 443}, ""},
        {"https://\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.jp/a",
         UrlStandardPlace{"https", "xn--wgv71a119e.jp", 443}, ""},
        {"https://fa\xC3\x9F.de/", UrlStandardPlace{"https", "xn--fa-hia.de", 443}, ""},
        {"http://127.0.0.1:1111\\@127.0.0.1:2222/x", std::nullopt,
         "The address http://127.0.0.1:2222/x is not loaded: it holds a backslash, which some readers take "
         "for a "
         "slash that ends the host and others for a character of the user info or the path."},
        {"https://127.0.0.1:1111\\@bots.example.com/b", std::nullopt,
         "The address https://bots.example.com/b is not loaded: it holds a backslash"},
        {"https:\\\\evil.example/", std::nullopt,
         "The address https:\\\\evil.example/ is not loaded: it holds a backslash"},
        {"https://bots.example.com\t.evil.example/", std::nullopt,
         "The address https://bots.example.com\\t.evil.example/ is not loaded: it holds a space or a control "
         "character (a tab, a line break), which some readers drop and others keep."},
        {"https://exa%6Dple.com/", std::nullopt,
         "The address https://exa%6Dple.com/ is not loaded: it holds a percent sign in its host"},
        // Symbols and emoji as browsers take them (UTS #46 without the STD3 rules).
        {"https://user:SECRET@\xE2\x98\x83.net/", UrlStandardPlace{"https", "xn--n3h.net", 443}, ""},
        {"https://i\xE2\x9D\xA4.ws/", UrlStandardPlace{"https", "xn--i-7iq.ws", 443}, ""},
        {"https://\xF0\x9F\x98\x80.example/a.png", UrlStandardPlace{"https", "xn--e28h.example", 443}, ""},
        // A zero-width joiner where its script allows none: the line quotes it escaped.
        {"https://user:SECRET@a\xE2\x80\x8D"
         "b.example/",
         std::nullopt,
         "The address https://a\\u200Db.example/ is not loaded: it holds a host name that IDNA, the rules by "
         "which a name in Unicode is written in ASCII to be looked up, refuses: it has a zero-width joiner "
         "or "
         "non-joiner (U+200D, U+200C) where its script does not allow one."},
        {"https://127.0.0.1./", std::nullopt,
         "The address https://127.0.0.1./ is not loaded: it holds a host that ends in a number"},
        {"http://127.1:2222/x", std::nullopt, "Only https addresses are loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::size_t before = transport->requests().size();
        const HttpOutcome outcome = outcomeOf(c.address);
        const auto requests = transport->requests();
        if (!c.place) {
            ASSERT_FALSE(outcome.ok());
            EXPECT_TRUE(outcome.error().localizedDescription.starts_with(c.line))
                << outcome.error().localizedDescription;
            EXPECT_EQ(outcome.error().localizedDescription.find("SECRET"), std::string::npos);
            EXPECT_EQ(requests.size(), before);
            continue;
        }
        ASSERT_EQ(requests.size(), before + 1);
        const std::string handed = requests.back().fullUrl();
        EXPECT_EQ(standardPlace(handed), c.place) << handed;
        EXPECT_EQ(curlPlace(handed), c.place) << handed;
        // The client judged the address as the URL Standard reads the address as given.
        EXPECT_EQ(standardPlace(c.address), c.place);
        EXPECT_FALSE(httpUrlParts(handed)->userInfo) << "the user info goes as a header";
    }
}

// A redirect's Location is read against the hop that gave it by the client's reader: what it
// hands over next reads, for both readers, as the Location read against that hop does; one the
// readers would read otherwise is refused and says why.
TEST_F(AddressReadingTest, aLocationIsReadAlikeForEveryReaderOrRefusedSayingWhy) {
    const std::string hop = "http://127.0.0.1:2222/dir/page?q=1";
    const UrlStandardPlace hopPlace{"http", "127.0.0.1", 2222};
    struct Case {
        std::string location;
        std::optional<UrlStandardPlace> place;  // none: refused
        std::string why;
    } cases[] = {
        {"/x", hopPlace, ""},
        {"x?y=1", hopPlace, ""},
        {"//127.0.0.1:2222/y", hopPlace, ""},
        {"https://bots.example.com/b", UrlStandardPlace{"https", "bots.example.com", 443}, ""},
        {"https://[::1]:1/x", UrlStandardPlace{"https", "::1", 1}, ""},
        {"https://127.1:8443/x", UrlStandardPlace{"https", "127.0.0.1", 8443}, ""},
        {"https://B\xC3\xBC"
         "cher.Example:8443/b",
         UrlStandardPlace{"https", "xn--bcher-kva.example", 8443}, ""},
        {"https://b%C3%BC"
         "cher.example/b",
         UrlStandardPlace{"https", "xn--bcher-kva.example", 443}, ""},
        {"https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/",
         UrlStandardPlace{"https", "xn--r8jz45g.xn--zckzah", 443}, ""},
        {"https://\xE2\x98\x83.net/", UrlStandardPlace{"https", "xn--n3h.net", 443}, ""},
        {"https://a\xE2\x80\x8D"
         "b.example/",
         std::nullopt, "its address holds a host name that IDNA"},
        {"https://127.0.0.1:1111\\@bots.example.com/b", std::nullopt, "its address holds a backslash"},
        {"http://127.0.0.1:1111\\@127.0.0.1:2222/x", std::nullopt, "its address holds a backslash"},
        {"/\\127.0.0.1:1111/x", std::nullopt, "its address holds a backslash"},
        {"\\\\127.0.0.1:1111/x", std::nullopt, "its address holds a backslash"},
        {"http:\\\\127.0.0.1:1111/x", std::nullopt, "its address holds a backslash"},
        {"/\t/127.0.0.1:1111/x", std::nullopt, "its address holds a space or a control character"},
        {"https:bots.example.com/b", std::nullopt, "its address cannot be read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        auto scripted = std::make_shared<test::ScriptedTransport>();
        scripted->on({.path = "/dir/page", .answer = HttpResponse{307, {{"Location", c.location}}, ""}});
        client.setTransport(scripted);
        const HttpOutcome outcome = outcomeOf(hop);
        const auto requests = scripted->requests();
        if (!c.place) {
            ASSERT_FALSE(outcome.ok());
            EXPECT_NE(
                outcome.error().localizedDescription.find(", and that redirect is not followed: " + c.why),
                std::string::npos)
                << outcome.error().localizedDescription;
            EXPECT_EQ(requests.size(), 1u);
            continue;
        }
        ASSERT_EQ(requests.size(), 2u);
        const std::string handed = requests[1].fullUrl();
        EXPECT_EQ(standardPlace(handed), c.place) << handed;
        EXPECT_EQ(curlPlace(handed), c.place) << handed;
        EXPECT_EQ(standardPlace(c.location, hopPlace), c.place);
        EXPECT_EQ(curlPlace(c.location, hop), c.place);
    }
}

using test::Carrier;
using test::carrierName;

// The allowed plain-http server, and two listeners nothing may reach: another port of this
// machine and another of its addresses. A listener nobody reads from never answers, so the
// requests have a short timeout.
class AddressOverServersTest : public test::VirtualClockTest, public ::testing::WithParamInterface<Carrier> {
protected:
    AddressOverServersTest() : client(test::clientCarriedBy(GetParam())) {}

    void SetUp() override {
        server.server().Get("/hop", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 307;
            res.set_header("Location", req.get_param_value("to"));
        });
        server.server().Get("/x", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("reached", "text/plain");
        });
        server.start();
        client->setPolicy({.insecureLoopbackOrigins = {server.baseUrl()}});
    }

    HttpOutcome outcomeOf(HttpRequest request) {
        request.timeout = 2;
        std::optional<HttpOutcome> outcome;
        client->send(std::move(request), mainExecutor(), [&](HttpOutcome o) { outcome = std::move(o); });
        EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(HttpOutcome(Error{"test", 0, "no outcome"}));
    }

    test::LoopbackListener otherPort;
    test::LoopbackListener otherAddress{64, "127.0.0.2"};
    test::LoopbackServer server;
    std::shared_ptr<HttpClient> client;
};

INSTANTIATE_TEST_SUITE_P(Carriers, AddressOverServersTest,
                         ::testing::Values(Carrier::curl, Carrier::hostTransport), carrierName);

TEST_P(AddressOverServersTest, anAddressReadToAnotherPlaceReachesNothingAndTheTokenStaysAtItsOrigin) {
    const std::string serverPort = std::to_string(server.port());
    const std::string elsewhere = "127.0.0.1:" + std::to_string(otherPort.port());
    const std::string otherHost = "127.0.0.2:" + std::to_string(otherAddress.port());
    const HttpHeaders token = {{"Authorization", "Bearer t0k"}};

    const HttpOutcome own =
        outcomeOf({.url = "http://" + elsewhere + "\\@127.0.0.1:" + serverPort + "/x", .headers = token});
    ASSERT_FALSE(own.ok());
    EXPECT_EQ(
        own.error().localizedDescription,
        "The address " + server.baseUrl() +
            "/x is not loaded: it holds a backslash, which some readers take for a slash that ends the host "
            "and others for a character of the user info or the path.");

    for (const std::string& location : {"http://" + elsewhere + "\\@127.0.0.1:" + serverPort + "/x",
                                        "https://" + elsewhere + "\\@" + otherHost + "/x",
                                        "/\\" + elsewhere + "/x", "/\t/" + elsewhere + "/x"}) {
        SCOPED_TRACE(location);
        const HttpOutcome outcome =
            outcomeOf({.url = server.baseUrl() + "/hop", .headers = token, .query = {{"to", location}}});
        ASSERT_FALSE(outcome.ok());
        EXPECT_TRUE(outcome.error().localizedDescription.starts_with("The answer (status 307) redirects to "))
            << outcome.error().localizedDescription;
        EXPECT_NE(outcome.error().localizedDescription.find(
                      ", and that redirect is not followed: its address holds "),
                  std::string::npos)
            << outcome.error().localizedDescription;
    }
    EXPECT_FALSE(otherPort.hasConnectionWaiting());
    EXPECT_FALSE(otherAddress.hasConnectionWaiting());
    const auto received = server.received();
    EXPECT_EQ(received.size(), 4u);
    for (const auto& request : received) {
        EXPECT_EQ(request.path, "/hop");
    }
}

// An address's user info goes as a Basic Authorization header, to its own server, unless the
// request carries an Authorization header of its own; the transport is handed no user info.
TEST_P(AddressOverServersTest, theUserInfoOfAnAddressGoesAsBasicAuthorizationUnlessTheRequestHasItsOwn) {
    const std::string address = "http://us%40er:p%3Ass@127.0.0.1:" + std::to_string(server.port()) + "/x";
    const HttpOutcome basic = outcomeOf({.url = address});
    ASSERT_TRUE(basic.ok()) << basic.error().localizedDescription;
    EXPECT_EQ(basic.value().body, "reached");
    const HttpOutcome bearer = outcomeOf({.url = address, .headers = {{"Authorization", "Bearer t0k"}}});
    ASSERT_TRUE(bearer.ok()) << bearer.error().localizedDescription;
    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].headers.count("Authorization"), 1u);
    EXPECT_EQ(received[0].headers.find("Authorization")->second,
              "Basic " + Base64::encode(Data::fromString("us@er:p:ss")));
    EXPECT_EQ(received[1].headers.count("Authorization"), 1u);
    EXPECT_EQ(received[1].headers.find("Authorization")->second, "Bearer t0k");
}

}  // namespace
}  // namespace pf
