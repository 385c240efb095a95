/*
 * Checks how the request helpers fill in a pf::HttpRequest: setApplicationJSONContentType and
 * setToken act on the headers, setBody on the body alone. The tests compare whole header lists and
 * whole body texts, so a leftover, doubled or extra entry fails them as much as a missing one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Merrow/botlib/OVELEvent.hpp"
#include "Merrow/botlib/URLRequestJSON.hpp"
#include "platform/runtime/Environment.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace botlib_test {
namespace {

using URLRequestJSONTest = pf::test::VirtualClockTest;

TEST_F(URLRequestJSONTest, theContentTypeAndTheTokenReplaceEarlierHeadersOfAnySpelling) {
    pf::HttpRequest request;
    request.headers = {{"content-type", "text/plain"}, {"Accept", "*/*"}, {"AUTHORIZATION", "Basic old"}};

    ov::setApplicationJSONContentType(request);
    EXPECT_EQ(request.headers, (pf::HttpHeaders{{"Accept", "*/*"},
                                                {"AUTHORIZATION", "Basic old"},
                                                {"Content-Type", "application/json; charset=UTF-8"}}));

    // The token call must drop the old entry although it is spelled in capitals; otherwise the
    // request would carry two credentials.
    ov::setToken(request, "abc123");
    EXPECT_EQ(request.headers, (pf::HttpHeaders{{"Accept", "*/*"},
                                                {"Content-Type", "application/json; charset=UTF-8"},
                                                {"Authorization", "Bearer abc123"}}));
    EXPECT_TRUE(request.body.empty());
}

TEST_F(URLRequestJSONTest, anEmptyTokenLeavesNoAuthorizationHeaderNotAnEmptyBearer) {
    pf::HttpRequest fresh;
    // setToken sets the JSON content type too, even on a request that had no headers.
    ov::setToken(fresh, "");
    EXPECT_EQ(fresh.headers, (pf::HttpHeaders{{"Content-Type", "application/json; charset=UTF-8"}}));

    pf::HttpRequest earlier;
    earlier.headers = {{"authorization", "Bearer old"}, {"Accept", "*/*"}};
    // An empty token still removes the earlier credential, so "Bearer old" is not sent on.
    ov::setToken(earlier, "");
    EXPECT_EQ(earlier.headers,
              (pf::HttpHeaders{{"Accept", "*/*"}, {"Content-Type", "application/json; charset=UTF-8"}}));
}

TEST_F(URLRequestJSONTest, theBodyIsTheCompactJsonOfTheValueWithDatesInMilliseconds) {
    pf::Environment::setInstallationIdProvider([] { return std::optional<std::string>("I9"); });
    OVELEvent event("u1", 7, 2, "c1", "A", "m1", std::nullopt);
    // A date of 1.5 seconds is written as 1500 in the body below.
    event.eventDate = pf::Date(1.5);
    pf::HttpRequest request;

    ov::setBody(request, event);
    EXPECT_EQ(request.body,
              R"({"abTesting":"A","botBuild":7,"botMajorVersion":2,"botUuid":"u1","conversationId":"c1",)"
              R"("eventDate":1500,"installationId":"I9","isFinished":false,"toMessageId":"m1"})");

    ov::setBody(request, pf::Value("fragment"));
    // A bare string is a valid body and keeps its JSON quotes.
    EXPECT_EQ(request.body, R"("fragment")");
    EXPECT_TRUE(request.headers.empty());
}

TEST_F(URLRequestJSONTest, aValueThatCannotBeWrittenAsJsonIsAProgrammingError) {
    pf::HttpRequest request;
    request.body = "kept";

    EXPECT_THROW(ov::setBody(request, pf::Value(std::nan(""))), pf::ProgrammingError);
    // The byte 0xff never occurs in valid UTF-8, so this text has no JSON form.
    EXPECT_THROW(ov::setBody(request, pf::Value(std::string("\xff"))), pf::ProgrammingError);
    EXPECT_EQ(request.body, "kept");
}

}  // namespace
}  // namespace botlib_test
