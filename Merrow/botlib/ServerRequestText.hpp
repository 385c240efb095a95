// How the bot library tells what became of a request to a server it talks to (the bot server,
// the address of a bot file, the event-log server): one sentence that names who was asked, what
// was asked, the status and what came, and what such a server answers there:
//   [start] <who> answered <request> with [a redirect to <address>, which answered with ][status
//   <status> and ]<what came>: <advice>.
//   <who> did not answer <request> as asked: <why>. <Advice>.
// (a certificate that was not accepted: <Advice> is why and what mends it, pf::certificateAdvice).
// `start` is what a caller's text has always begun with ("Invalid JSON."), or what the caller
// says first of the outcome ("The analytics event was not sent."). Addresses are quoted through
// pf::addressExcerpt(), bodies as excerpts. Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/HttpPolicy.hpp"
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
// When the server's certificate was not accepted (pf::kHttpErrorCertificateNotAccepted, also after
// a redirect), the advice is not what the server answers but why, by the cause the transport found
// (pf::certificateAdvice: the dates of a certificate that expired, the names of one made for another
// host, the authority not trusted), and what mends it; without a cause, which certificates are
// trusted and how an authority of one's own is added to the system's.
std::string transferText(const ServerRequest& request, const pf::Error& failure);

// The address a refused one is written as (pf::AddressRefusal::writeInstead), quoted as messages
// quote addresses (pf::addressExcerpt: without its user info, query and fragment), with what
// becomes of the query: "http://127.0.0.1:9002/a (its query as before)", or, when what was
// escaped stands there, that its query and fragment are written with each such character as
// "%XX".
std::string addressToWrite(const pf::AddressRefusal& refusal);

// True when `address`, refused as `refusal` says, holds a user name and password before its host,
// which the address to write (pf::AddressRefusal::writeInstead) leaves out and its writer keeps:
// read from the refusal's parts, or, where the client read none (an address readers take
// otherwise for what follows its host), from the authority as written, up to the first '/', '?'
// or '#' after "//".
bool keepsUserInfo(const pf::AddressRefusal& refusal, std::string_view address);

// Why a request to a server whose configured address the HTTP client does not load is not sent,
// by the client's own reason (`refusal`, pf::refusalOf under its policy), with the address quoted
// without its user info, query and fragment (pf::addressExcerpt) and what to write instead:
// - an address readers would read otherwise: "The <server>'s address <address> is not loaded, so
//   <what> is not sent: its path holds <what and why>. Write it <the address escaped> with
//   <setter>.";
// - one that is no address of a server: "… is not loaded, so …: it is no address of a server …";
// - plain http elsewhere, or another scheme: "Only https addresses are loaded. The <server>'s
//   address <address> is not one, so <what> is not sent: give the <server> an https address …";
// - plain http to this machine written in a form the client does not take for it ("0.0.0.0",
//   "127.1", "app.localhost", "localhost."): the address to write ("http://127.0.0.1:9002") and,
//   unless the policy opens it already, the origin to name in its insecureLoopbackOrigins;
// - plain http to this machine at an origin the policy does not open: the origin to name there,
//   or, when the policy names it in another form, that it is to be named as the address writes it.
std::string notLoadedText(std::string_view server, const std::string& address, std::string_view what,
                          std::string_view setter, const pf::AddressRefusal& refusal);

}  // namespace ov
