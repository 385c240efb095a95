#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/runtime/FileManager.hpp"
#include "platform/testkit/RemovedCurrentFolder.hpp"
#include "platform/values/Url.hpp"

namespace pf {
namespace {

TEST(Url, acceptsUriReferences) {
    for (const char* text : {
             "https://example.com",
             "http://example.com/a/b?c=d&e=f#frag",
             "HTTPS://EXAMPLE.COM/",
             "http://user:pa%20ss@host:8080/p",
             "http://host:/p",  // an empty port is allowed
             "http://[::1]:8080/",
             "http://[2001:db8::7]/",
             "http://[::ffff:192.0.2.128]/",
             "http://[1:2:3:4:5:6:7:8]/",
             "http://[v7.fe80::a+en1]/",
             "http://192.168.0.1/",
             "file:///tmp/a%20b",
             "mailto:someone@example.com",
             "telprompt://0612345678",
             "urn:isbn:0451450523",
             "a/b/c",
             "/absolute/path",
             "./a:b",
             "?query",
             "#fragment",
             "//host/path",
             "x+y-z.w:rest",
             "http://example.com/%7Euser/?q=a/b?c",
         }) {
        auto url = Url::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_EQ(url->absoluteString(), text);
    }
}

TEST(Url, refusesTextsThatAreNotUriReferences) {
    for (const char* text : {
             "",
             " https://example.com",
             "https://example.com ",
             "https://exa mple.com",
             "http://example.com/a b",
             "http://example.com/caf\xC3\xA9",
             "http://example.com/%zz",
             "http://example.com/%4",
             "http://host:80a/",
             "http://[::1/",
             "http://[1:2:3:4:5:6:7:8:9]/",
             "http://[1::2::3]/",
             "http://[::256.0.0.1]/",
             "http://[::01.2.3.4]/",
             "http://[fe80::1%en0]/",
             "http://a@b@c/",
             "http://host/#a#b",
             "1http://x",
             ":nothing",
             "a:b|c",
             "http://ho^st/",
             "<https://example.com>",
             "https://example.com/\"quoted\"",
         }) {
        EXPECT_FALSE(Url::parse(text)) << text;
    }
}

TEST(Url, givesItsComponents) {
    auto url = Url::parse("HTTPS://user@Ex%41mple.com:8443/a%20b/c/?x=1#top");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "HTTPS");
    EXPECT_EQ(url->host(), "ExAmple.com");
    EXPECT_EQ(url->path(), "/a b/c");
    EXPECT_EQ(url->query(), "x=1");
    EXPECT_EQ(url->fragment(), "top");
    EXPECT_TRUE(url->isHttpOrHttps());
}

// What a message quotes of an address keeps where it leads and drops where secrets travel: the
// user info, the query (a pre-signed address's signature) and the fragment, also in texts that
// are not URI references, and a long or odd address still comes out short and on one line.
TEST(Url, addressExcerptLeavesOutUserInfoQueryAndFragment) {
    const struct Case {
        std::string address;
        std::string shown;
    } cases[] = {
        {"https://bucket.example.com/bots/"
         "kay_10.json?X-Amz-Credential=AKIA%2F20261215&X-Amz-Signature=5ec4e7",
         "https://bucket.example.com/bots/kay_10.json"},
        {"https://user:s3cret@host:8443/a/b.json?sig=1#frag", "https://host:8443/a/b.json"},
        {"HTTP://a%40b:p@[::1]:8080/x#sig=1", "HTTP://[::1]:8080/x"},
        {"https://host/files/a@b.json", "https://host/files/a@b.json"},
        {"https://host?token=t", "https://host"},
        {"https://host#token=t", "https://host"},
        {"/relative/path?token=t", "/relative/path"},
        // Not URI references: a space, a raw "@" in the password, a "?" before the "@".
        {"https://user:pa ss@host/a b?sig=1", "https://host/a b"},
        {"https://user:p@ss@host/x?sig=1", "https://host/x"},
        {"https://user:p?ss@host/x y", "https://host/x y"},
        {"not an address?sig=1#f", "not an address"},
        // A web address with one slash or none after its scheme, valid or not.
        {"https:/user:pw@host/a.png?sig=1", "https:/host/a.png"},
        {"https:user:pw@host/a.png", "https:host/a.png"},
        {"HTTP:/a:b@host", "HTTP:/host"},
        {"https:/admin:SECRETPW@cdn.example.com/caf\xC3\xA9.png", "https:/cdn.example.com/caf\xC3\xA9.png"},
        {"https:\\\\user:pw@host/x y", "https:\\\\host/x y"},
        {"https://admin:SECRETPW@cdn.example.com/caf\xC3\xA9 2.png",
         "https://cdn.example.com/caf\xC3\xA9 2.png"},
        {"file:/home/user:pw@host/a", "file:/host/a"},
        // An authority without a host name: the user info that follows the slashes is left out.
        {"https:///user:pw@host/a.png?sig=1", "https:///host/a.png"},
        {"https:////admin:SECRETPW@cdn.example.com/a.png", "https:////cdn.example.com/a.png"},
        {"HTTPS://@/user:pw@host/a", "HTTPS:///host/a"},
        {"https://user:pw@:8443/user2:pw2@host/a", "https://:8443/host/a"},
        {"///user:pw@host/a", "///host/a"},
        {"//user:pw@host/a", "//host/a"},
        {"file:///home/a/pics/b.png", "file:///home/a/pics/b.png"},
        // Characters that reorder or break a line are escaped.
        {"https://host/a\xE2\x80\xAEgnp.png", "https://host/a\\u202Egnp.png"},
        {"https://host/a\xE2\x80\xA8"
         "b.png?sig=1",
         "https://host/a\\u2028b.png"},
        {"https://host/a\nb c?sig=1", "https://host/a\\nb c"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(addressExcerpt(c.address), c.shown) << c.address;
    }
    // Long addresses are cut at the limit, and the query goes before the cut.
    const std::string path = "https://host/" + std::string(300, 'p');
    const std::string shown = addressExcerpt(path + "?sig=1");
    EXPECT_EQ(shown, addressExcerpt(path));
    EXPECT_TRUE(shown.ends_with("\xE2\x80\xA6")) << shown;
    EXPECT_EQ(addressExcerpt("https://host/abcdef?sig=1", 12), "https://hos\xE2\x80\xA6");
}

// The user info goes whatever form the address takes: after a scheme, an empty one or none,
// scheme-relative, before a bracketed IPv6 host. Without "//" and without a scheme that a slash
// follows, a reader (libcurl among them) takes what stands before the "@" of the first segment
// for a user and a password: "admin:s3cret@host" is no address of the scheme "admin".
TEST(Url, addressExcerptLeavesOutUserInfoWhateverTheFormOfTheAddress) {
    const struct Case {
        std::string address;
        std::string shown;
    } cases[] = {
        // No scheme a reader takes as one.
        {"admin:s3cret@cdn.example.com/cat.png", "cdn.example.com/cat.png"},
        {"admin:s3cret@bots.example.com/api?token=t", "bots.example.com/api"},
        {"admin:s3cret@[::1]:8080/api", "[::1]:8080/api"},
        {"admin:s3cret@[::1]", "[::1]"},
        {"admin@cdn.example.com/pics/cat@2x.png", "cdn.example.com/pics/cat@2x.png"},
        {"admin:s3c@ret@host/a b", "host/a b"},
        {"admin:s3cret@host/a//b@c", "host/a//b@c"},
        {"admin:s3cret@host\\a", "host\\a"},
        {"1admin:s3cret@host/a", "host/a"},
        {"mailto:someone@example.com?subject=s", "example.com"},
        // An empty scheme, a scheme-relative address, a scheme with its slashes.
        {"://admin:s3cret@cdn.example.com/cat.png", "://cdn.example.com/cat.png"},
        {"://admin:s3cret@[::1]:8080/api", "://[::1]:8080/api"},
        {"//admin:s3cret@[::1]:8080/api", "//[::1]:8080/api"},
        {"//admin:s3cret@bots.example.com/api", "//bots.example.com/api"},
        {"https://admin:s3cret@[::1]:8080/api", "https://[::1]:8080/api"},
        {"ftp://admin:s3cret@files.example/a.png", "ftp://files.example/a.png"},
        {"ftp:/admin:s3cret@files.example/a.png", "ftp:/files.example/a.png"},
        // No user info: nothing goes but the query.
        {"images/cat@2x.png?v=2", "images/cat@2x.png"},
        {"cdn.example.com/pics/cat@2x.png", "cdn.example.com/pics/cat@2x.png"},
        {"urn:isbn:0451450523", "urn:isbn:0451450523"},
        {"[::1]:8080/api", "[::1]:8080/api"},
    };
    for (const Case& c : cases) {
        const std::string shown = addressExcerpt(c.address);
        EXPECT_EQ(shown, c.shown) << c.address;
        EXPECT_EQ(shown.find("s3c"), std::string::npos) << c.address;
        EXPECT_EQ(shown.find("admin"), std::string::npos) << c.address;
    }
}

TEST(Url, relativeReferencesHaveNoSchemeOrHost) {
    auto url = Url::parse("images/a.png?size=2");
    ASSERT_TRUE(url);
    EXPECT_FALSE(url->scheme());
    EXPECT_FALSE(url->host());
    EXPECT_EQ(url->path(), "images/a.png");
    EXPECT_FALSE(url->isHttpOrHttps());
}

TEST(Url, ipLiteralHostsLoseTheirBrackets) {
    EXPECT_EQ(Url::parse("http://[::1]:80/")->host(), "::1");
    EXPECT_FALSE(Url::parse("file:///etc/hosts")->host());
    EXPECT_EQ(Url::parse("file:///etc/hosts")->path(), "/etc/hosts");
    EXPECT_EQ(Url::parse("http://h/")->path(), "/");
    EXPECT_EQ(Url::parse("http://h")->path(), "");
}

TEST(Url, onlyHttpAndHttpsCountAsWeb) {
    struct Case {
        const char* text;
        bool web;
    };
    for (const Case& c :
         {Case{"http://a", true}, Case{"hTTpS://a", true}, Case{"ftp://a", false}, Case{"file:///a", false},
          Case{"javascript:alert(1)", false}, Case{"httpx://a", false}, Case{"//a/b", false}}) {
        auto url = Url::parse(c.text);
        ASSERT_TRUE(url) << c.text;
        EXPECT_EQ(url->isHttpOrHttps(), c.web) << c.text;
    }
}

TEST(Url, fileUrlEncodesThePathAndReadsItBack) {
    Url url = Url::fileURL("/tmp/my file#1?.txt").value();
    EXPECT_EQ(url.absoluteString(), "file:///tmp/my%20file%231%3F.txt");
    EXPECT_EQ(url.scheme(), "file");
    EXPECT_EQ(url.path(), "/tmp/my file#1?.txt");
}

TEST(Url, fileUrlOfARelativePathStartsAtTheCurrentDirectory) {
    Url url = Url::fileURL("docs").value();
    EXPECT_EQ(url.path(), (std::filesystem::current_path() / "docs").string());
}

// A host's current folder may be removed under it: a relative path then has no file URL and
// says why, and an absolute path still has one.
TEST(Url, fileUrlOfARelativePathFailsWhileTheCurrentFolderIsRemoved) {
    test::RemovedCurrentFolder gone;
    ASSERT_TRUE(gone.removed());
    for (const char* path : {"notes.txt", "", "./a/b"}) {
        auto url = Url::fileURL(path);
        ASSERT_FALSE(url.ok()) << path;
        EXPECT_EQ(url.error().domain, kFileErrorDomain);
        EXPECT_EQ(url.error().code, ENOENT);
        EXPECT_NE(url.error().localizedDescription.find(std::string("relative path \"") + path + "\""),
                  std::string::npos)
            << url.error().localizedDescription;
    }
    EXPECT_EQ(Url::fileURL("/tmp/notes.txt").value().path(), "/tmp/notes.txt");
}

}  // namespace
}  // namespace pf
