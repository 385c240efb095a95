// What the HTTP client loads (HttpPolicy) and the one rule it applies to every hop (pf::mayGo),
// judged on the one reading of an address (pf::readHttpUrl, whose parts alone it reads); why it
// does not load an address (refusalOf) or follow a redirect (redirectRefusalOf), and the lines
// that say so, with what to write instead that, written so, loads. Plain data and pure
// functions, above the request types and below the client and its transports; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net/HttpTypes.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/values/HttpUrlParts.hpp"

namespace pf {

// Everything is loaded over https unless the policy makes an exception for plain http to this
// machine. Redirects (answers of status 301, 302, 303, 307 or 308 with a Location; any other
// status is the answer) are followed, at most kMostRedirects in a row, to https addresses, and
// from a plain-http server that the policy lets through to that same server (scheme, host and
// port) only (pf::mayGo); a refused one fails with an error that says where it led and why (a
// Location that cannot be read as an address says so, one that readers would read otherwise says
// what it holds), too many name the hop that answered, and a failure after a redirect says where
// it led. A request to this machine, in any form a connection reaches it, never goes through a
// proxy (HttpRequest::noProxy, which every transport honours).
struct HttpPolicy {
    // Plain http is accepted for every loopback address (127.0.0.0/8, ::1, localhost) and port,
    // whoever names the address: a bot file's picture as much as the host's own server. Meant for
    // tests that serve everything from one local server.
    bool allowInsecureLoopback = false;
    // The loopback origins ("http://127.0.0.1:8080") of the host's own servers, its bot server
    // and its event log: plain http is accepted for addresses at these alone. An origin that is
    // not plain http to a loopback address (pf::isLoopbackHost: "127.0.0.1", "[::1]",
    // "localhost") opens nothing; loopbackFormToWrite() gives the form to name for a server
    // written otherwise ("http://0.0.0.0:8080", "http://app.localhost:8080").
    std::vector<std::string> insecureLoopbackOrigins;
    std::size_t maxBodyBytes = 16u << 20;
};

// Why the client does not load an address as a request's own.
struct AddressRefusal {
    enum class Kind {
        // Not an absolute http(s) address: no scheme ("cat.png", "/bots/b.json").
        notAbsolute,
        // An absolute address of another scheme ("ftp://…", "file:///…").
        otherScheme,
        // An http(s) address that no reader takes: no host, a port past 65535, an unclosed "[".
        unreadable,
        // An http(s) address that readers would read as different places (UrlRefusal).
        readsOtherwise,
        // Plain http to a host that is not this machine.
        plainHttpElsewhere,
        // Plain http to this machine, written as the policy takes it, at an origin the policy
        // does not open.
        plainHttpNotAllowed,
        // Plain http to this machine written in a form the policy does not take for it
        // ("0.0.0.0", "127.1", "app.localhost", "localhost.", "[::]"): `writeInstead` says how to
        // write it.
        plainHttpOtherForm,
    };
    Kind kind = Kind::notAbsolute;
    // For readsOtherwise: what the address holds, where, and how readers take it, as a clause
    // ("its query holds a space or a control character …", "it holds a percent sign in its host
    // …"; HttpUrlReading::why), so that a line that quotes the address without its query still
    // says where to look.
    std::string holds;
    // The address as the client reads it, for the plain-http kinds (its user info included).
    std::optional<UrlParts> parts;
    // The same address written so that the client loads it, once the origin `originToAllow`
    // names is opened: every space, control character and backslash after the host written as
    // "%XX"; this machine written in the form the policy takes, "http://127.0.0.1:8080/…"; plain
    // http to another machine written with https (`httpsInstead`). The address of the same
    // place, without its user info. None when the refusal lies in the scheme or the host, and for
    // plain http to another machine written as it reads (the line names the same address with
    // https to write).
    std::optional<std::string> writeInstead;
    // For readsOtherwise: `writeInstead` is written with https, since the address, escaped, is
    // plain http to another machine.
    bool httpsInstead = false;
    // For readsOtherwise: true when what was escaped stands in the query or the fragment, which a
    // line quotes no address with (pf::addressExcerpt): it says so in words.
    bool escapedAfterPath = false;
    // For the plain-http kinds to this machine: the origin ("http://127.0.0.1:8080") to name in
    // HttpPolicy::insecureLoopbackOrigins so that `writeInstead` (or the address) is loaded, when
    // the policy does not open it already.
    std::optional<std::string> originToAllow;
    // For plainHttpNotAllowed (and readsOtherwise, when the address escaped is one): an origin of
    // the policy that names this server in a form the client does not take for it
    // ("http://127.1:8080"), as the policy writes it.
    std::optional<std::string> originWrittenOtherwise;
};

// The one rule for where a request may go, for each of its hops, judged on the parts of the hop's
// address (`to`, as pf::readHttpUrl read it):
// - the request's own address (`from` none): an https address anywhere; a plain-http one only to
//   a loopback host (pf::isLoopbackHost) that the policy opens: every one
//   (HttpPolicy::allowInsecureLoopback), or one of the origins it names
//   (HttpPolicy::insecureLoopbackOrigins: the same scheme, host and port);
// - a hop after a redirect (`from`: the parts of the request's own address): an https address
//   anywhere; a plain-http one only at the request's own origin, when the policy lets the
//   request's own address through over plain http.
// HttpClient judges every hop by it before anything is sent there, and the bot checks the
// addresses of bot files; refusalOf says why it refuses an address.
bool mayGo(const UrlParts& to, const std::optional<UrlParts>& from, const HttpPolicy& policy);

// Why the client does not load `url` as a request's own address under `policy` (pf::readHttpUrl,
// then pf::mayGo), none when it loads it.
std::optional<AddressRefusal> refusalOf(std::string_view url, const HttpPolicy& policy);

// The line of a request whose own address `url` the client refuses for `refusal` (refusalOf):
// the client's reason, with the address quoted without its user info, query and fragment
// (pf::addressExcerpt), and all that makes it load: the form to write, the origin to name in the
// policy, https. Its code is libcurl's CURLE_URL_MALFORMAT for an address readers read otherwise,
// 1 (CURLE_UNSUPPORTED_PROTOCOL) for any other.
Error refusedAddressError(std::string_view url, const AddressRefusal& refusal);

// Why the client does not follow a redirect to `location` (an answer's Location, `reading` its
// reading against the hop's address: pf::resolveHttpUrl) from a request whose own address is
// `own`, none when it follows it: the clause that follows "The answer (status …) " ("redirects
// to …, and that redirect is not followed: …"), naming the redirect the client would follow to
// the same place (the Location escaped, this machine in the form the policy takes) when there is
// one, and libcurl's code (CURLE_URL_MALFORMAT for a Location that does not read,
// CURLE_UNSUPPORTED_PROTOCOL for one the rule refuses).
struct RedirectRefusal {
    int code = 0;
    std::string clause;
};
std::optional<RedirectRefusal> redirectRefusalOf(std::string_view location, const HttpUrlReading& reading,
                                                 const UrlParts& own, const HttpPolicy& policy);

// `parts` with this machine written in the form the policy takes for it (loopbackFormToWrite)
// and without its user info: the same place, as the rule may let it through. None for an address
// whose host is in that form already or is not this machine.
std::optional<UrlParts> inPolicyForm(const UrlParts& parts);

// For a host that a connection reaches this machine at but that the policy does not take for it
// (pf::reachesThisMachine, not pf::isLoopbackHost): the form the policy takes for the same place,
// as an address's host is written: "127.0.0.1" for an IPv4 form ("127.1", "0x7f000001",
// "0.0.0.0", "::ffff:127.0.0.1"), "[::1]" for an IPv6 one ("::", "::1%25lo"), "localhost" for a
// name under it ("app.localhost", "localhost."). None for any other host, the forms the policy
// takes included.
std::optional<std::string> loopbackFormToWrite(std::string_view host);

// "http://<host>:<port>" of `parts`, the port written out: the origin that
// HttpPolicy::insecureLoopbackOrigins names for an address of this server. `host` as an address
// writes it (an IPv6 host in brackets).
std::string plainHttpOrigin(std::string_view host, const UrlParts& parts);

}  // namespace pf
