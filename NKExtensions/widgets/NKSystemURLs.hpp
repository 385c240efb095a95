// The addresses the system-service helpers open, built so that outside text cannot change
// what they point at.
//
// A phone number keeps only '+', digits, '*' and '#'; an account name is percent-encoded
// down to the unreserved characters (a query value in the applications' addresses, a path
// segment in the web profiles and in Facebook's application address). An empty result gives
// no address. Stateless; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/values/Url.hpp"

namespace nk {

enum class NKSocialNetwork { facebook, twitter, instagram };

// "telprompt://" followed by the number's dialable characters; none when none is left.
std::optional<pf::Url> callURL(std::string_view phoneNumber);
// The bare scheme of the network's application: "fb://", "twitter://", "instagram://".
pf::Url socialAppURL(NKSocialNetwork network);
// "fb://profile/<account>", "twitter://user?screen_name=<account>",
// "instagram://user?username=<account>"; none for an empty account.
std::optional<pf::Url> socialAppProfileURL(NKSocialNetwork network, std::string_view account);
// "https://www.facebook.com/<account>", "https://twitter.com/<account>",
// "https://www.instagram.com/<account>"; none for an empty account.
std::optional<pf::Url> socialWebProfileURL(NKSocialNetwork network, std::string_view account);
// "Facebook", "Twitter", "Instagram": the web page screen's title.
std::string socialNetworkTitle(NKSocialNetwork network);

}  // namespace nk
