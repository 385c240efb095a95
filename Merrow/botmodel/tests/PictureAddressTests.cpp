#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Merrow/botmodel/PictureAddress.hpp"
#include "platform/values/HttpUrlParts.hpp"

namespace {

// Every spelling of one picture that the HTTP client reads as one address is handed on as that
// one address, so that the image pipeline, which keys its cache and its downloads by the address,
// downloads it once.
TEST(PictureAddress, everySpellingTheClientReadsAsOneAddressGivesThatOneAddress) {
    const struct Group {
        std::string address;
        std::vector<std::string> spellings;
    } groups[] = {
        {"https://xn--bcher-kva.example/a.png",
         {"https://b\xC3\xBC"
          "cher.example/a.png",
          "https://B\xC3\x9C"
          "CHER.EXAMPLE/a.png",
          "https://b%C3%BCcher.example/a.png", "https://xn--bcher-kva.example/a.png",
          "https://XN--BCHER-KVA.example/a.png", "HTTPS://Xn--Bcher-Kva.Example/a.png#top"}},
        {"http://localhost:8080/b%C3%BCcher.png",
         {"http://localhost:8080/b\xC3\xBC"
          "cher.png",
          "http://LOCALHOST:8080/b%C3%BCcher.png",
          "HTTP://LocalHost:8080/b\xC3\xBC"
          "cher.png#x"}},
    };
    for (const Group& group : groups) {
        for (const std::string& spelling : group.spellings) {
            SCOPED_TRACE(spelling);
            // The client reads each so; the picture goes by the same form.
            const auto parts = pf::httpUrlParts(spelling);
            ASSERT_TRUE(parts.has_value());
            EXPECT_EQ(parts->address(), group.address);
            const auto url = ov::pictureAddress(spelling);
            ASSERT_TRUE(url.has_value());
            EXPECT_EQ(url->absoluteString(), group.address);
        }
    }
}

// The user info stays with the address (the client sends it as "Authorization: Basic …"); a text
// that the client does not read keeps what pf::webAddress makes of it.
TEST(PictureAddress, userInfoStaysAndOtherTextsAreTakenAsBefore) {
    EXPECT_EQ(ov::pictureAddress("https://bot:pw@CDN.example.com/a.png")->absoluteString(),
              "https://bot:pw@cdn.example.com/a.png");
    for (const std::string text : {"cat.png", "mailto:cat@example.com", "https://cdn%2eevil.example/a.png",
                                   "a cat", "https://cdn.example.com/my cat.png", ""}) {
        SCOPED_TRACE(text);
        const auto url = ov::pictureAddress(text);
        const auto before = pf::webAddress(text);
        ASSERT_EQ(url.has_value(), before.has_value());
        if (url) {
            EXPECT_EQ(url->absoluteString(), before->absoluteString());
        }
    }
}

}  // namespace
