/*
 * Checks the functions that build phone, profile and application addresses directly from their
 * input, with no controller or URL opener involved. The tests walk tables and compare address
 * strings: characters that would alter the structure of an address must come out percent-encoded
 * or be dropped, and input with nothing usable must give no address.
 */
#include <gtest/gtest.h>

#include "NKExtensions/widgets/NKSystemURLs.hpp"

namespace {

using nk::NKSocialNetwork;

// Gives a missing address a printable placeholder, so that a table can list both outcomes in one
// string column.
std::string text(const std::optional<pf::Url>& url) {
    return url ? url->absoluteString() : "<none>";
}

TEST(SystemURLs, phoneNumbersKeepOnlyDialableCharacters) {
    // From 06/12?x=1#frag the digits 06121 and the hash remain, the hash encoded as %23.
    const std::pair<const char*, const char*> cases[] = {
        {"0612345678", "telprompt://0612345678"},
        {"+33 6 12 34 56 78", "telprompt://+33612345678"},
        {"*31#", "telprompt://*31%23"},
        {"06/12?x=1#frag", "telprompt://06121%23"},
        {"call me", "<none>"},
        {"", "<none>"},
    };
    for (const auto& [number, expected] : cases) {
        EXPECT_EQ(text(nk::callURL(number)), expected) << number;
    }
}

TEST(SystemURLs, accountsAreEncodedIntoTheProfileAddresses) {
    struct Case {
        NKSocialNetwork network;
        const char* account;
        const char* app;
        const char* web;
    };
    // In "../../x y" the slashes become %2F and the space %20 while the dots stay, so the account
    // remains one path segment.
    const Case cases[] = {
        {NKSocialNetwork::facebook, "jdoe", "fb://profile/jdoe", "https://www.facebook.com/jdoe"},
        {NKSocialNetwork::twitter, "jdoe", "twitter://user?screen_name=jdoe", "https://twitter.com/jdoe"},
        {NKSocialNetwork::instagram, "jdoe", "instagram://user?username=jdoe",
         "https://www.instagram.com/jdoe"},
        {NKSocialNetwork::twitter, "a&b=c#d", "twitter://user?screen_name=a%26b%3Dc%23d",
         "https://twitter.com/a%26b%3Dc%23d"},
        {NKSocialNetwork::facebook, "../../x y", "fb://profile/..%2F..%2Fx%20y",
         "https://www.facebook.com/..%2F..%2Fx%20y"},
        {NKSocialNetwork::instagram, "", "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text(nk::socialAppProfileURL(c.network, c.account)), c.app) << c.account;
        EXPECT_EQ(text(nk::socialWebProfileURL(c.network, c.account)), c.web) << c.account;
    }
    EXPECT_EQ(nk::socialAppURL(NKSocialNetwork::facebook).absoluteString(), "fb://");
    EXPECT_EQ(nk::socialAppURL(NKSocialNetwork::twitter).absoluteString(), "twitter://");
    EXPECT_EQ(nk::socialAppURL(NKSocialNetwork::instagram).absoluteString(), "instagram://");
    EXPECT_EQ(nk::socialNetworkTitle(NKSocialNetwork::twitter), "Twitter");
}

}  // namespace
