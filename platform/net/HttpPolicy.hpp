// What the HTTP client loads (HttpPolicy), and why it does not load an address (refusalOf): the
// one reading (pf::readHttpUrl) and the one rule (pf::mayGo) the client applies, told so that a
// line that refuses an address says the client's own reason and what to write instead. Plain
// data and pure functions, below the client and its transports; any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // The same address written so that the client reads it (every space, control character and
    // backslash after the host written as "%XX"; this machine written in the form the policy
    // takes, "http://127.0.0.1:8080/…"), when there is such a form: the address of the same
    // place, without its user info. None when the refusal lies in the scheme or the host.
    std::optional<std::string> writeInstead;
    // For readsOtherwise: true when what was escaped stands in the query or the fragment, which a
    // line quotes no address with (pf::addressExcerpt): it says so in words.
    bool escapedAfterPath = false;
    // For the plain-http kinds to this machine: the origin ("http://127.0.0.1:8080") to name in
    // HttpPolicy::insecureLoopbackOrigins so that `writeInstead` (or the address) is loaded, when
    // the policy does not open it already.
    std::optional<std::string> originToAllow;
    // For plainHttpNotAllowed: an origin of the policy that names this server in a form the
    // client does not take for it ("http://127.1:8080"), as the policy writes it.
    std::optional<std::string> originWrittenOtherwise;
};

// Why the client does not load `url` as a request's own address under `policy` (pf::readHttpUrl,
// then pf::mayGo), none when it loads it.
std::optional<AddressRefusal> refusalOf(std::string_view url, const HttpPolicy& policy);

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
