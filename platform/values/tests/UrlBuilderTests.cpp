#include <gtest/gtest.h>

#include "platform/values/UrlBuilder.hpp"

namespace pf {
namespace {

Url base(const char* text) {
    auto url = Url::parse(text);
    EXPECT_TRUE(url) << text;
    return *url;
}

TEST(UrlBuilder, encodesQueryValuesSoTheyStayOneItem) {
    Url url = UrlBuilder(base("https://bots.example.com/bot"))
                  .addQueryItem("uuid", "a&b=c d+e/f?g#h")
                  .addQueryItem("major version", "2")
                  .build();
    EXPECT_EQ(url.absoluteString(),
              "https://bots.example.com/bot?uuid=a%26b%3Dc%20d%2Be%2Ff%3Fg%23h&major%20version=2");
    EXPECT_FALSE(url.fragment());
}

TEST(UrlBuilder, encodesPathSegmentsSoTheyStayOneLevel) {
    Url url = UrlBuilder(base("https://example.com/users")).appendPathSegment("../admin/x?y#z").build();
    EXPECT_EQ(url.absoluteString(), "https://example.com/users/..%2Fadmin%2Fx%3Fy%23z");
    EXPECT_EQ(url.host(), "example.com");
}

TEST(UrlBuilder, encodesUtf8ByteByByte) {
    EXPECT_EQ(UrlBuilder::percentEncoded("caf\xC3\xA9 ~-._"), "caf%C3%A9%20~-._");
}

TEST(UrlBuilder, joinsSegmentsWithOneSlash) {
    struct Case {
        const char* base;
        const char* expected;
    };
    for (const Case& c :
         {Case{"https://h", "https://h/a/b"}, Case{"https://h/", "https://h/a/b"},
          Case{"https://h/api", "https://h/api/a/b"}, Case{"https://h/api/", "https://h/api/a/b"}}) {
        EXPECT_EQ(
            UrlBuilder(base(c.base)).appendPathSegment("a").appendPathSegment("b").build().absoluteString(),
            c.expected);
    }
}

TEST(UrlBuilder, keepsTheBaseQueryAndFragment) {
    Url url = UrlBuilder(base("https://h/p?x=1#top")).appendPathSegment("q").addQueryItem("y", "2").build();
    EXPECT_EQ(url.absoluteString(), "https://h/p/q?x=1&y=2#top");
}

}  // namespace
}  // namespace pf
