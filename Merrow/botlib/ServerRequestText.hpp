// How the bot library tells what became of a request to a server it talks to (the bot server,
// the address of a bot file, the event-log server): one sentence that names who was asked, what
// was asked, the status and what came, and what such a server answers there:
//   [start] <who> answered <request> with [a redirect to <address>, which answered with ][status
//   <status> and ]<what came>: <advice>.
//   <who> did not answer <request> as asked: <why>. <Advice>.
// `start` is what a caller's text has always begun with ("Invalid JSON."), or what the caller
// says first of the outcome ("The analytics event was not sent."). Addresses are quoted through
// pf::addressExcerpt(), bodies as excerpts. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpClient.hpp"
#include "platform/net/HttpTypes.hpp"
#include "platform/runtime/Error.hpp"

namespace ov {

// Who was asked ("The bot server https://host:9002"), what was asked ("its update check
// (/bot)"), and what such a server answers it with ("a bot server answers it with …").
struct ServerRequest {
    std::string who;
    std::string request;
    std::string advice;
};

// What a sentence knows of an answer that came: its status, and where the redirects followed had
// led the request when the answer came from there (none when it came from the address asked).
struct AnswerHead {
    std::optional<int> status;
    std::optional<std::string> redirectedTo;
};

AnswerHead headOf(const pf::HttpResponse& response);
// Nothing is known when no answer came.
AnswerHead headOf(const std::optional<pf::HttpResponse>& response);

// True for a body that shows nothing: none at all, or nothing but white space and line breaks.
bool isBlank(std::string_view body);

// What a body that the reader could not take shows of itself: "no body", "a body of white space
// only (3 bytes)", "a body that is not UTF-8 text (4 bytes)", or "the body "<excerpt>"".
std::string bodyCame(std::string_view body);

// "[start ]<who> answered <request> with [a redirect to <address>, which answered with ][status
// <status> and ]<came>: <advice>."
std::string answeredText(const ServerRequest& request, const AnswerHead& head, const std::string& came,
                         std::string_view start = {});

// "<who> did not answer <request> as asked: <why>. <Advice>." for a request that got no answer to
// read: `failure` is the HTTP layer's (the transfer failed, or a redirect was refused on the way).
std::string transferText(const ServerRequest& request, const pf::Error& failure);

// Why a request to a server whose configured address the HTTP client does not load (under
// `policy`) is not sent: "Only https addresses are loaded. The <server>'s address <address> is not
// one, so <what> is not sent: " and the remedy. For a plain-http address whose host is this machine
// written in a form the client does not take for it ("127.1", "0x7f000001", "[::ffff:127.0.0.1]"),
// or one whose origin the policy names in such a form, the remedy is the form to write
// ("http://127.0.0.1:9002"); otherwise it is "give the <server> an https address with <setter>, or,
// for a server on this machine, allow its plain-http origin in the HTTP client's policy
// (pf::HttpPolicy::insecureLoopbackOrigins)."
std::string notLoadedText(std::string_view server, const std::string& address, std::string_view what,
                          std::string_view setter, const pf::HttpPolicy& policy);

}  // namespace ov
