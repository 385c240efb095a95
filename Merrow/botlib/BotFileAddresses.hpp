// What becomes of the addresses a bot file gives for pictures, GIFs, pages and avatars, read as
// the chat reads them: the texts of its "image" messages, the texts of its "text" messages that
// the chat shows as a picture, a GIF or a page (ov::textType), its "avatarUrl" and the
// "imageUrl" of its inputs' options. Each is read once as the HTTP client reads it
// (pf::readHttpUrl) and a picture is judged under the client's policy (pf::refusalOf,
// pf::mayGo), so that what the registration warns of is what the chat then does: an address the
// client refuses is told with the client's own reason and the form to write, which the client
// loads. A page is opened by the web view, not by the client: it is told only when it is no
// address, so that the chat shows its text instead.
//
// Pure functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "platform/net/HttpPolicy.hpp"

class OVWMBot;

namespace ov {

// One phrase for each address of `bot` that the chat does not show as written, as
// OVWMBot::unsupportedValues() words its phrases (without the file's name and the final full
// stop): the avatar first, then the messages and the options in document order. A text that may
// hold a placeholder ("<name>") is left out: the bot context fills it before it is read. The phrase
// says what the address is not, what the chat shows instead and, where the HTTP client gives a
// reason, that reason and what to write:
//   message "m1" of type "image" has the text "<address>"[ (shown without its user info, query and
//   fragment)][ (<the client's reason>)], which is not <what the chat shows>: its bubble
//   <what it shows instead>[. Write it <the address as the client reads it>[, and name the origin
//   <origin> in the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins)]]
// Texts that the client gives no reason for and that one message draws alike are told together
// ("has the text "a cat" and 2 more that are not …"). An address whose user info readers split
// from its host each their own way (a backslash before its "@") is not quoted: the part that
// one reader takes for its host another takes for a user name and password.
std::vector<std::string> unshownAddresses(const OVWMBot& bot, const pf::HttpPolicy& policy);

}  // namespace ov
