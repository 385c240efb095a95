// A host name is written in ASCII as the URL Standard's host parser writes it (UTS #46,
// non-transitional, bidi and joiner rules checked, no STD3 rules, hyphens and lengths not checked),
// and so as browsers load it: the answers below are the URL Standard's own for these names,
// checked on the client's reader and on the second reader written from the URL Standard
// (UrlStandardReader.hpp). A name the standard fails is refused with a clause that reads as a
// sentence, and a line quotes a host's invisible characters escaped.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/net/HttpPolicy.hpp"
#include "platform/net/tests/UrlStandardReader.hpp"
#include "platform/values/HttpUrlParts.hpp"
#include "platform/values/Url.hpp"

namespace pf {
namespace {

struct Mapping {
    const char* host;
    // The ASCII host the URL Standard gives; none: it fails the address.
    std::optional<std::string> ascii;
};

// The URL Standard's answers (its host parser, domain to ASCII with beStrict false).
const Mapping kMappings[] = {
    // Symbols and emoji are valid without the STD3 rules.
    {"i\xE2\x9D\xA4.ws", "xn--i-7iq.ws"},
    {"\xF0\x9F\x98\x80.example", "xn--e28h.example"},
    {"\xE2\x98\x83.example", "xn--n3h.example"},
    {"\xE2\x98\x95", "xn--53h"},
    {"\xF0\x9F\x92\xA9", "xn--ls8h"},
    {"xn--ls8h", "xn--ls8h"},
    // Non-transitional: "ß" stays itself; capitals and full-width letters map to small ones.
    {"fa\xC3\x9F.ExAmPlE", "xn--fa-hia.example"},
    {"\xEF\xBC\xA7\xEF\xBD\x8F.com", "go.com"},
    {"\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xBD\xA0\xE5\xA5\xBD", "xn--6qqa088eba"},
    {"www.foo\xE3\x80\x82"
     "bar.com",
     "www.foo.bar.com"},
    // Hyphens and empty labels are not checked.
    {"a\xE2\x80\xA0--", "xn--a---kp0a"},
    {"-\xE2\x80\xA0", "xn----xhn"},
    {"x-.\xC3\x9F", "x-.xn--zca"},
    {"x..\xC3\x9F", "x..xn--zca"},
    {"xn--zca.xn--zca", "xn--zca.xn--zca"},
    {"xn--zca.\xC3\x9F", "xn--zca.xn--zca"},
    {"XN--BCHER-KVA.example", "xn--bcher-kva.example"},
    // Invisible characters that the mapping leaves out.
    {"a\xC2\xAD"
     "b",
     "ab"},
    {"local\xE2\x81\xA0host", "localhost"},
    // Failures: Punycode that does not decode or decodes to what may not stand there, a joiner
    // where its script has none, a non-character, a full-width percent sign (a forbidden code
    // point once mapped), nothing left once mapped.
    {"xn--a", std::nullopt},
    {"xn--a.\xC3\x9F", std::nullopt},
    {"xn--te\xC5\xA1la", std::nullopt},
    {"a.b.c.xn--pokxncvks", std::nullopt},
    {"\xE2\x80\x8D", std::nullopt},
    {"a\xE2\x80\x8D"
     "b.example",
     std::nullopt},
    {"\xEF\xB7\x90zyx.com", std::nullopt},
    {"\xEF\xBC\x85\xEF\xBC\x94\xEF\xBC\x91.com", std::nullopt},
    {"\xC2\xAD", std::nullopt},
};

TEST(HostMapping, theSecondReaderGivesTheUrlStandardsAnswers) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.host);
        const auto place = test::urlStandardPlace(std::string("https://") + m.host + "/");
        ASSERT_EQ(place.has_value(), m.ascii.has_value());
        if (place) {
            EXPECT_EQ(place->host, *m.ascii);
        }
    }
}

TEST(HostMapping, theClientMapsAHostAsTheUrlStandardDoesOrRefusesItInASentence) {
    for (const Mapping& m : kMappings) {
        SCOPED_TRACE(m.host);
        const std::string url = std::string("https://") + m.host + "/a.png";
        const HttpUrlReading reading = readHttpUrl(url);
        if (m.ascii) {
            ASSERT_TRUE(reading.parts) << reading.why;
            EXPECT_EQ(reading.parts->host, *m.ascii);
            EXPECT_EQ(reading.parts->address(), "https://" + *m.ascii + "/a.png");
            continue;
        }
        ASSERT_FALSE(reading.parts);
        // Refused as the name it is, said as a clause of the client's own that ends a sentence.
        const Error line = refusedAddressError(url, *refusalOf(url, HttpPolicy{}));
        EXPECT_TRUE(line.localizedDescription.ends_with(".")) << line.localizedDescription;
        EXPECT_EQ(line.localizedDescription.find("string "), std::string::npos) << line.localizedDescription;
        EXPECT_EQ(line.localizedDescription.find("libidn2"), std::string::npos) << line.localizedDescription;
    }
}

// Each IDNA refusal reads as a sentence of its own: what the name has that IDNA refuses.
TEST(HostMapping, anIdnaRefusalSaysWhatTheNameHas) {
    const struct {
        const char* url;
        const char* line;
    } cases[] = {
        {"https://xn--te\xC5\xA1la.example/",
         "The address https://xn--te\xC5\xA1la.example/ is not loaded: it holds a host name that IDNA, the "
         "rules by which a name in Unicode is written in ASCII to be looked up, refuses: it has a label in "
         "\"xn--\" that is not valid Punycode."},
        {"https://a\xE2\x80\x8D"
         "b.example/",
         "The address https://a\\u200Db.example/ is not loaded: it holds a host name that IDNA, the rules by "
         "which a name in Unicode is written in ASCII to be looked up, refuses: it has a zero-width joiner "
         "or "
         "non-joiner (U+200D, U+200C) where its script does not allow one."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(refusedAddressError(c.url, *refusalOf(c.url, HttpPolicy{})).localizedDescription, c.line);
    }
}

// A host's invisible characters are quoted escaped, so that a line never shows one name for
// another: "local\u2060host" reads as the client reads it, localhost, and is quoted as written.
TEST(HostMapping, invisibleCharactersOfAHostAreQuotedEscaped) {
    EXPECT_EQ(addressExcerpt("http://local\xE2\x81\xA0host:9/a?k=s"), "http://local\\u2060host:9/a");
    EXPECT_EQ(addressExcerpt("https://ex\xE2\x80\x8B"
                             "ample.com/"),
              "https://ex\\u200Bample.com/");
    EXPECT_EQ(addressExcerpt("https://a\xC2\xA0"
                             "b.example/"),
              "https://a\\u00A0b.example/");
    // Visible letters outside ASCII are quoted as they are.
    EXPECT_EQ(addressExcerpt("https://b\xC3\xBC"
                             "cher.example/"),
              "https://b\xC3\xBC"
              "cher.example/");
    const std::string url = "http://local\xE2\x81\xA0host:9/";
    EXPECT_EQ(refusedAddressError(url, *refusalOf(url, HttpPolicy{})).localizedDescription,
              "Only https addresses are loaded. The address http://local\\u2060host:9/ is plain http to this "
              "machine: name its origin http://localhost:9 in the HTTP client's policy "
              "(pf::HttpPolicy::insecureLoopbackOrigins), or write it with https.");
}

}  // namespace
}  // namespace pf
