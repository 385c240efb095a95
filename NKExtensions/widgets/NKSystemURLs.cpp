/*
 * Turns phone numbers and social account names into addresses that can be opened, and networks
 * into titles. Phone text is filtered character by character and then encoded, while account text
 * is encoded whole, as part of an application address or as one path segment of a web address. The
 * functions share no state and depend only on their arguments.
 */
#include "NKExtensions/widgets/NKSystemURLs.hpp"

#include "platform/values/UrlBuilder.hpp"

namespace nk {

std::optional<pf::Url> callURL(std::string_view phoneNumber) {
    std::string dialable;
    // Spaces, brackets, dashes and letters are dropped and the order of the rest is kept: "+1 (23)
    // 4#" becomes "+1234#" and ends up in the address as "+1234%23".
    for (char c : phoneNumber) {
        if ((c >= '0' && c <= '9') || c == '+' || c == '*' || c == '#') {
            dialable += c;
        }
    }
    if (dialable.empty()) {
        return std::nullopt;
    }
    // '#' starts a fragment in an address, so it travels encoded.
    std::string encoded;
    for (char c : dialable) {
        encoded += c == '#' ? std::string("%23") : std::string(1, c);
    }
    return pf::Url::parse("telprompt://" + encoded);
}

pf::Url socialAppURL(NKSocialNetwork network) {
    switch (network) {
        case NKSocialNetwork::facebook:
            // The dereference relies on this fixed text parsing; an edited text that no longer
            // parses would dereference an empty optional.
            return *pf::Url::parse("fb://");
        case NKSocialNetwork::twitter:
            return *pf::Url::parse("twitter://");
        // Leaves the switch for the return below it, so every path through the function ends in a
        // return.
        case NKSocialNetwork::instagram:
            break;
    }
    return *pf::Url::parse("instagram://");
}

std::optional<pf::Url> socialAppProfileURL(NKSocialNetwork network, std::string_view account) {
    const auto encoded = pf::UrlBuilder::percentEncoded(account);
    if (encoded.empty()) {
        return std::nullopt;
    }
    switch (network) {
        case NKSocialNetwork::facebook:
            return pf::Url::parse("fb://profile/" + encoded);
        case NKSocialNetwork::twitter:
            return pf::Url::parse("twitter://user?screen_name=" + encoded);
        case NKSocialNetwork::instagram:
            break;
    }
    return pf::Url::parse("instagram://user?username=" + encoded);
}

std::optional<pf::Url> socialWebProfileURL(NKSocialNetwork network, std::string_view account) {
    if (account.empty()) {
        return std::nullopt;
    }
    // Instagram is the starting value and the two other networks replace it.
    const char* site = "https://www.instagram.com";
    if (network == NKSocialNetwork::facebook) {
        site = "https://www.facebook.com";
    } else if (network == NKSocialNetwork::twitter) {
        site = "https://twitter.com";
    }
    return pf::UrlBuilder(*pf::Url::parse(site)).appendPathSegment(account).build();
}

std::string socialNetworkTitle(NKSocialNetwork network) {
    switch (network) {
        case NKSocialNetwork::facebook:
            return "Facebook";
        case NKSocialNetwork::twitter:
            return "Twitter";
        case NKSocialNetwork::instagram:
            break;
    }
    return "Instagram";
}

}  // namespace nk
