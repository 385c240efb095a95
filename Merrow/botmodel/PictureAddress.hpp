// The address a picture named by outside data (an image or a GIF a bot file names, a bot's avatar,
// an option's picture) is loaded and cached under.
//
// One picture may be written in many spellings that the HTTP client reads as one address: a host
// in upper case, in Unicode, escaped as UTF-8 or in its IDNA ASCII form ("Bücher.Example",
// "b%C3%BCcher.example", "XN--BCHER-KVA.example"), a letter outside ASCII in the path written as
// it is or escaped, a fragment, which never leaves the machine. The image pipeline keys its cache
// and its shared downloads by the address it is handed, so each spelling is handed on as the
// client's one ASCII form of it: one picture is downloaded once. Pure functions; any thread.
#pragma once

#include <optional>
#include <string_view>

#include "platform/values/Url.hpp"

namespace ov {

// For an address the HTTP client reads (pf::readHttpUrl): the address it reads, written back from
// its parts (pf::UrlParts::address) with its user info, without its fragment. For any other text,
// what pf::webAddress makes of it (a file name, "mailto:…", an address the client refuses, which
// the image loader asks for and fails to load as before), none when it is no address at all.
std::optional<pf::Url> pictureAddress(std::string_view text);

}  // namespace ov
