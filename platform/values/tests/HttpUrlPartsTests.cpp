#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/values/HttpUrlParts.hpp"

namespace pf {
namespace {

// Every form in which libcurl and the system read an address of this machine counts for what may
// not leave it; the client's policy takes the plain forms alone (isLoopbackHost). A name, however
// much it looks like an address, is neither.
TEST(HttpUrlParts, everyFormOfALoopbackAddressReadsAsLoopbackAndOnlyThePlainOnesAreLoopbackHosts) {
    struct Case {
        const char* host;
        bool readsAsLoopback;
        bool isLoopbackHost;
    } cases[] = {
        {"127.0.0.1", true, true},
        {"127.9.8.7", true, true},
        {"localhost", true, true},
        {"::1", true, true},
        {"0:0:0:0:0:0:0:1", true, true},
        {"127.1", true, false},
        {"127.0.1", true, false},
        {"0x7f000001", true, false},
        {"0X7F.0.0.1", true, false},
        {"0x7f.1", true, false},
        {"2130706433", true, false},
        {"017700000001", true, false},
        {"0177.0.0.1", true, false},
        {"127.0.0.01", true, false},
        {"::ffff:127.0.0.1", true, false},
        {"::ffff:7f00:1", true, false},
        // Not this machine, or a name.
        {"128.0.0.1", false, false},
        {"2147483649", false, false},
        {"0x80000001", false, false},
        {"10.0.0.1", false, false},
        {"::ffff:10.0.0.1", false, false},
        {"::2", false, false},
        {"127.0.0.1.", false, false},
        {"127.0.0.1.example.com", false, false},
        {"127.attacker.invalid", false, false},
        {"localhost.", false, false},
        {"evil.localhost", false, false},
        {"127.0.0.1.2", false, false},
        {"127..1", false, false},
        {"127.256.0.1", false, false},
        {"127.0.0.256", false, false},
        {"4294967296", false, false},
        {"0x", false, false},
        {"08.0.0.1", false, false},
        {"127.0.0.1 ", false, false},
        {"", false, false},
        {"::1%25lo", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(readsAsLoopback(c.host), c.readsAsLoopback);
        EXPECT_EQ(isLoopbackHost(c.host), c.isLoopbackHost);
    }
}

// An address is read once into its parts and written back from them: lower-cased scheme and
// host, the port as a number, no fragment, bytes outside ASCII and characters that readers escape
// each their own way written as "%XX"; the user info is kept apart, up to the last '@' of the
// authority, which ends at the first '/', '?' or '#'.
TEST(HttpUrlParts, anAddressIsWrittenBackFromItsParts) {
    struct Case {
        const char* address;
        const char* written;
        const char* origin;
        std::optional<std::string> userInfo;
    } cases[] = {
        {"https://example.com/a?b=1#frag", "https://example.com/a?b=1", "https://example.com:443", {}},
        {"HTTPS://User:Pw@Example.COM:009002/bot", "https://example.com:9002/bot", "https://example.com:9002",
         "User:Pw"},
        {"http://127.0.0.1:/x", "http://127.0.0.1/x", "http://127.0.0.1:80", {}},
        {"http://[::1]:8080", "http://[::1]:8080", "http://[::1]:8080", {}},
        {"http://[::1%25lo]:8/x", "http://[::1%25lo]:8/x", "http://[::1%25lo]:8", {}},
        {"http://a@b@127.0.0.1:8080/x", "http://127.0.0.1:8080/x", "http://127.0.0.1:8080", "a@b"},
        {"http://127.0.0.1?@example.com", "http://127.0.0.1?@example.com", "http://127.0.0.1:80", {}},
        {"http://127.0.0.1#@example.com", "http://127.0.0.1", "http://127.0.0.1:80", {}},
        {"https://127.1/x", "https://127.1/x", "https://127.1:443", {}},
        {"https://h.example/caf\xC3\xA9.png?q=\"<a>\"&b={`|^}",
         "https://h.example/caf%C3%A9.png?q=%22%3Ca%3E%22&b=%7B%60%7C%5E%7D",
         "https://h.example:443",
         {}},
        // A name in Unicode, written as it is or escaped as UTF-8, is written in its IDNA ASCII
        // form: capitals small, "ß" kept (non-transitional), "。" a dot, full-width digits digits.
        {"https://b\xC3\xBC"
         "cher.example/cover.png",
         "https://xn--bcher-kva.example/cover.png",
         "https://xn--bcher-kva.example:443",
         {}},
        {"https://u:p@B\xC3\xBC"
         "cher.Example:8443/x",
         "https://xn--bcher-kva.example:8443/x", "https://xn--bcher-kva.example:8443", "u:p"},
        {"https://b%C3%BC"
         "cher.example/",
         "https://xn--bcher-kva.example/",
         "https://xn--bcher-kva.example:443",
         {}},
        {"https://B%C3%9C"
         "CHER.example/",
         "https://xn--bcher-kva.example/",
         "https://xn--bcher-kva.example:443",
         {}},
        {"https://b\xC3\xBC"
         "cher\xE3\x80\x82"
         "example/",
         "https://xn--bcher-kva.example/",
         "https://xn--bcher-kva.example:443",
         {}},
        {"https://\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E.jp/a",
         "https://xn--wgv71a119e.jp/a",
         "https://xn--wgv71a119e.jp:443",
         {}},
        {"https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/",
         "https://xn--r8jz45g.xn--zckzah/",
         "https://xn--r8jz45g.xn--zckzah:443",
         {}},
        {"http://fa\xC3\x9F.de/", "http://xn--fa-hia.de/", "http://xn--fa-hia.de:80", {}},
        {"http://b\xC3\xBC"
         "cher.localhost.:8080/",
         "http://xn--bcher-kva.localhost.:8080/",
         "http://xn--bcher-kva.localhost.:8080",
         {}},
        {"http://\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x97.\xEF\xBC\x90.\xEF\xBC\x90.\xEF\xBC\x91:8080/",
         "http://127.0.0.1:8080/",
         "http://127.0.0.1:8080",
         {}},
        {"https://xn--bcher-kva.example/",
         "https://xn--bcher-kva.example/",
         "https://xn--bcher-kva.example:443",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const HttpUrlReading reading = readHttpUrl(c.address);
        ASSERT_TRUE(reading.parts);
        EXPECT_EQ(reading.parts->address(), c.written);
        EXPECT_EQ(reading.parts->origin(), c.origin);
        EXPECT_EQ(reading.parts->userInfo, c.userInfo);
        // What is written back reads as itself.
        EXPECT_EQ(httpUrlParts(reading.parts->address())->address(), c.written);
    }
}

// An address that readers would take to different places is refused, and says why; one that no
// reader takes, or that is no http(s) address, is refused as such.
TEST(HttpUrlParts, anAddressThatReadersWouldReadOtherwiseIsRefusedSayingWhy) {
    struct Case {
        const char* address;
        UrlRefusal refusal;
        const char* why;  // the start of it
    } cases[] = {
        {"http://127.0.0.1:1111\\@127.0.0.1:2222/x", UrlRefusal::readsOtherwise, "a backslash"},
        {"https://127.0.0.1:1111\\@bots.example.com/", UrlRefusal::readsOtherwise, "a backslash"},
        {"https:\\\\evil.example/", UrlRefusal::readsOtherwise, "a backslash"},
        {"https://bots.example.com/a\\b", UrlRefusal::readsOtherwise, "a backslash"},
        {"http://127.0.0.1:2222\t/x", UrlRefusal::readsOtherwise, "a space or a control character"},
        {"https://bots.example.com\n.evil.example/", UrlRefusal::readsOtherwise,
         "a space or a control character"},
        {"https://bots.example.com /x", UrlRefusal::readsOtherwise, "a space or a control character"},
        {"https://bots.example.com/x\x7F", UrlRefusal::readsOtherwise, "a space or a control character"},
        {"https://exa%6Dple.com/", UrlRefusal::readsOtherwise, "a percent sign in its host"},
        {"https://exa%2Fmple.com/", UrlRefusal::readsOtherwise, "a percent sign in its host"},
        {"https://exa%6.com/", UrlRefusal::readsOtherwise, "a percent sign in its host"},
        {"https://b%C3%BC"
         "ch%65r.example/",
         UrlRefusal::readsOtherwise, "a percent sign in its host"},
        {"https://b%C3%BC"
         "cher.exa%zz/",
         UrlRefusal::readsOtherwise, "a percent sign in its host"},
        // Refused by the URL Standard's mapping, each said in a clause of its own.
        {"https://xn--te\xC5\xA1la.example/", UrlRefusal::readsOtherwise,
         "a host name that IDNA, the rules by which a name in Unicode is written in ASCII to be looked up, "
         "refuses: it has a label in \"xn--\" that is not valid Punycode"},
        {"https://XN--A.example/", UrlRefusal::readsOtherwise,
         "a host name that IDNA, the rules by which a name in Unicode is written in ASCII to be looked up, "
         "refuses: it has a"},
        {"https://a\xE2\x80\x8D"
         "b.example/",
         UrlRefusal::readsOtherwise,
         "a host name that IDNA, the rules by which a name in Unicode is written in ASCII to be looked up, "
         "refuses: it has a zero-width joiner or non-joiner (U+200D, U+200C) where its script does not "
         "allow one"},
        {"https://\xD7\x90"
         "a.example/",
         UrlRefusal::readsOtherwise,
         "a host name that IDNA, the rules by which a name in Unicode is written in ASCII to be looked up, "
         "refuses: it has right-to-left letters mixed with others as host names may not mix them"},
        {"https://\xEF\xBF\xBD.example/", UrlRefusal::readsOtherwise,
         "a host name that IDNA, the rules by which a name in Unicode is written in ASCII to be looked up, "
         "refuses: it has a character that host names may not hold"},
        {"https://b%FC"
         "cher.example/",
         UrlRefusal::readsOtherwise,
         "a host name that IDNA, the rules by which a name in Unicode is written in ASCII to be looked up, "
         "refuses: it has bytes that are no UTF-8 text"},
        {"https://b\xC3\xBC"
         "!.example/",
         UrlRefusal::readsOtherwise, "\"!\" in its host"},
        {"https://exa!mple.com/", UrlRefusal::readsOtherwise, "\"!\" in its host"},
        {"https://127.0.0.1./", UrlRefusal::readsOtherwise, "a host that ends in a number"},
        {"https://1.2.3.4.5/", UrlRefusal::readsOtherwise, "a host that ends in a number"},
        {"https://08.0.0.1/", UrlRefusal::readsOtherwise, "a host that ends in a number"},
        {"https://a.127.0.0.1/", UrlRefusal::readsOtherwise, "a host that ends in a number"},
        {"https://example.0x1/", UrlRefusal::readsOtherwise, "a host that ends in a number"},
        {"https://h:99999/", UrlRefusal::unreadable, ""},
        {"https://h:0/", UrlRefusal::unreadable, ""},
        {"https://h:8x/", UrlRefusal::unreadable, ""},
        {"https://h:+8/", UrlRefusal::unreadable, ""},
        {"http://[::1/x", UrlRefusal::unreadable, ""},
        {"http://[::1%lo]/x", UrlRefusal::unreadable, ""},
        {"http://[::1]x/", UrlRefusal::unreadable, ""},
        {"http://[127.0.0.1]/", UrlRefusal::unreadable, ""},
        {"https://", UrlRefusal::unreadable, ""},
        {"https:///bots.example.com/", UrlRefusal::unreadable, ""},
        {"https:/bots.example.com/", UrlRefusal::unreadable, ""},
        {"https://user@/x", UrlRefusal::unreadable, ""},
        {"ftp://example.com/", UrlRefusal::notHttp, ""},
        {"cat.png", UrlRefusal::notHttp, ""},
        {" https://example.com/", UrlRefusal::notHttp, ""},
        {"", UrlRefusal::notHttp, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const HttpUrlReading reading = readHttpUrl(c.address);
        EXPECT_FALSE(reading.parts);
        EXPECT_EQ(reading.refusal, c.refusal);
        EXPECT_TRUE(reading.why.starts_with(c.why)) << reading.why;
        EXPECT_FALSE(httpUrlParts(c.address));
    }
}

// A redirect's Location is read against the address of the hop that gave it, and what it makes
// is read as any address.
TEST(HttpUrlParts, aReferenceIsReadAgainstItsBaseAndThenAsAnyAddress) {
    const UrlParts base = *httpUrlParts("http://user:pw@127.0.0.1:8080/dir/page?q=1#f");
    struct Case {
        const char* reference;
        std::optional<std::string> written;  // none: refused so
        UrlRefusal refusal = UrlRefusal::notHttp;
    } cases[] = {
        {"/x", "http://127.0.0.1:8080/x"},
        {"x?y=2", "http://127.0.0.1:8080/dir/x?y=2"},
        {"../x", "http://127.0.0.1:8080/dir/../x"},
        {"?z", "http://127.0.0.1:8080/dir/page?z"},
        {"#g", "http://127.0.0.1:8080/dir/page?q=1"},
        {"//h.example/x", "http://h.example/x"},
        {"HTTPS://H.example:443/x", "https://h.example:443/x"},
        {"https://u@h.example/x", "https://h.example/x"},
        {"https://127.0.0.1:1111\\@bots.example.com/", std::nullopt, UrlRefusal::readsOtherwise},
        {"/\\evil.example/x", std::nullopt, UrlRefusal::readsOtherwise},
        {"\\\\evil.example/x", std::nullopt, UrlRefusal::readsOtherwise},
        {"//evil.example\t/x", std::nullopt, UrlRefusal::readsOtherwise},
        {"///evil.example/x", std::nullopt, UrlRefusal::unreadable},
        {"http:x", std::nullopt, UrlRefusal::unreadable},
        {"https:evil.example", std::nullopt, UrlRefusal::unreadable},
        {"ftp://h.example/x", std::nullopt, UrlRefusal::notHttp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reference);
        const HttpUrlReading reading = resolveHttpUrl(base, c.reference);
        if (c.written) {
            ASSERT_TRUE(reading.parts);
            EXPECT_EQ(reading.parts->address(), *c.written);
        } else {
            EXPECT_FALSE(reading.parts);
            EXPECT_EQ(reading.refusal, c.refusal);
        }
    }
    // A path without a directory is read from the root.
    EXPECT_EQ(resolveHttpUrl(*httpUrlParts("https://h.example"), "x").parts->address(),
              "https://h.example/x");
}

// Every host that a connection takes to this machine reaches it, whatever form it is written in:
// the request goes through no proxy. A name only like one does not.
TEST(HttpUrlParts, everyFormOfThisMachineReachesIt) {
    for (const char* host :
         {"127.0.0.1", "127.1", "0x7f000001", "2130706433", "localhost", "app.localhost", "localhost.",
          "app.localhost.", "::1", "::1%25lo", "::ffff:127.0.0.1", "::ffff:7f00:1", "0.0.0.0", "0",
          "::", "::ffff:0:0", "::ffff:0.0.0.0", "xn--bcher-kva.localhost"}) {
        EXPECT_TRUE(reachesThisMachine(host)) << host;
    }
    for (const char* host : {"example.com", "localhost.example.com", "evil-localhost", "localhostx",
                             "10.0.0.1", "0.0.0.1", "::2%25lo", "fe80::1%25lo", "127.0.0.1.example.com",
                             "::ffff:10.0.0.1", "::ffff:0.0.0.1", "localhost..", "127.0.0.1."}) {
        EXPECT_FALSE(reachesThisMachine(host)) << host;
        EXPECT_TRUE(thisMachineAddresses(host).empty()) << host;
    }
}

// What reaches this machine is connected to at the loopback address it reaches, with no name
// server asked: an address of 127.0.0.0/8 at itself, whatever its form; the address of no machine
// at the loopback address of its family; a name under localhost at either.
TEST(HttpUrlParts, eachFormOfThisMachineIsConnectedToAtItsLoopbackAddress) {
    struct Case {
        const char* host;
        std::vector<std::string> addresses;
    } cases[] = {
        {"127.0.0.1", {"127.0.0.1"}},
        {"127.9.8.7", {"127.9.8.7"}},
        {"127.1", {"127.0.0.1"}},
        {"0x7f000002", {"127.0.0.2"}},
        {"2130706433", {"127.0.0.1"}},
        {"0177.0.0.1", {"127.0.0.1"}},
        {"0.0.0.0", {"127.0.0.1"}},
        {"0", {"127.0.0.1"}},
        {"localhost", {"127.0.0.1", "::1"}},
        {"localhost.", {"127.0.0.1", "::1"}},
        {"app.localhost", {"127.0.0.1", "::1"}},
        {"x.app.localhost.", {"127.0.0.1", "::1"}},
        {"::1", {"::1"}},
        {"::1%25lo", {"::1"}},
        {"::", {"::1"}},
        {"::ffff:127.0.0.2", {"127.0.0.2"}},
        {"::ffff:7f00:1", {"127.0.0.1"}},
        {"::ffff:0:0", {"127.0.0.1"}},
        {"::ffff:0.0.0.0", {"127.0.0.1"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thisMachineAddresses(c.host), c.addresses) << c.host;
    }
    // What the reader makes of the forms of an address reaches this machine as the forms do.
    for (const char* address :
         {"http://[::ffff:0:0]:8080/", "http://[::FFFF:0.0.0.0]/", "http://App.Localhost./",
          "http://b%C3%BC"
          "cher.localhost/"}) {
        EXPECT_TRUE(reachesThisMachine(httpUrlParts(address)->host)) << address;
    }
}

TEST(HttpUrlParts, anAddressFromOutsideDataIsTakenAsWrittenOrAsTheClientReadsIt) {
    const struct {
        const char* text;
        std::optional<std::string> url;
    } cases[] = {
        // A URI reference stays as written, whatever its scheme.
        {"https://example.com/a.png?b=1#f", "https://example.com/a.png?b=1#f"},
        {"mailto:a@b.example", "mailto:a@b.example"},
        {"cat.png", "cat.png"},
        // A host name in Unicode (German, Japanese, capitals) is the client's ASCII form.
        {"https://B\xC3\xBC"
         "cher.example/cover.png#top",
         "https://xn--bcher-kva.example/cover.png"},
        {"https://\xE4\xBE\x8B\xE3\x81\x88.\xE3\x83\x86\xE3\x82\xB9\xE3\x83\x88/a.jpg",
         "https://xn--r8jz45g.xn--zckzah/a.jpg"},
        {"https://u:p@b\xC3\xBC"
         "cher.example:8443/caf\xC3\xA9.gif",
         "https://u:p@xn--bcher-kva.example:8443/caf%C3%A9.gif"},
        // Neither a URI reference nor an address the client reads.
        {"https://exa mple.com/a.png", std::nullopt},
        {"https://b\xC3\xBC"
         "cher example/a.png",
         std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto url = webAddress(c.text);
        EXPECT_EQ(url ? std::optional<std::string>(url->absoluteString()) : std::nullopt, c.url) << c.text;
    }
}

}  // namespace
}  // namespace pf
