// The parts of an absolute http(s) address that decide where it may be loaded, read by one strict
// reader: its scheme, host and port, its user info and its path and query. The HTTP client reads
// a request's address once into these parts, judges the parts, and hands its transport the
// address written back from them (UrlParts::address), which libcurl, RFC 3986 and the URL
// Standard (browsers and the many HTTP libraries that follow it) read alike. An address those
// readers would read otherwise (a backslash, which the URL Standard takes for a slash and libcurl
// for a character of the user info; a tab, which the URL Standard drops) is refused, with a clause
// that says why. A host name in Unicode is handed on in its one ASCII form (IDNA, as the URL
// Standard maps it). Checks of outside
// documents read addresses through the same functions, so that they judge an address as the client does. Pure
// functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/values/Url.hpp"

namespace pf {

// An absolute http(s) address as the strict reader (readHttpUrl) read it.
struct UrlParts {
    // "http" or "https", lower-cased.
    std::string scheme;
    // Lower-cased; an IPv6 address without its brackets ("::1"), with its zone as written
    // ("fe80::1%25eth0"); a name in Unicode in its IDNA ASCII form ("xn--bcher-kva.example" for
    // "Bücher.Example"), which origin() and address() write.
    std::string host;
    // -1 when the address names none.
    int port = -1;
    // The user info before the host ("user:password"), as written, none when there is none.
    std::optional<std::string> userInfo;
    // The path and the query, from the first '/' or '?' after the host ("" when neither), with
    // every byte outside ASCII and every character that readers escape each their own way
    // written as "%XX". The fragment, which never leaves the machine, is no part of it.
    std::string pathAndQuery;

    // The port, or the scheme's own (443, 80) when the address names none.
    int portOrDefault() const;
    // "scheme://host:port", the port written out: the transfers to one origin are counted
    // together, and a request's Authorization header stays with its own.
    std::string origin() const;
    // The address written back from the parts, without the user info (and without a fragment):
    // "scheme://host[:port]pathAndQuery", an IPv6 host in brackets.
    std::string address() const;
};

// Why the strict reader did not read an address.
enum class UrlRefusal {
    // Not an absolute http(s) address ("ftp://…", "cat.png").
    notHttp,
    // An http(s) address that no reader takes: no host, a port past 65535, an unclosed "[".
    unreadable,
    // An http(s) address that readers would read as different schemes, hosts or ports, or a host
    // name in Unicode that IDNA refuses (which readers refuse or look up each in its own way).
    readsOtherwise,
};

// The part of an address where what readers take otherwise stands.
enum class UrlSection { authority, path, query, fragment };

// What the strict reader made of an address: its parts, or why it has none.
struct HttpUrlReading {
    std::optional<UrlParts> parts;
    UrlRefusal refusal = UrlRefusal::notHttp;
    // For readsOtherwise: what the address holds that readers take otherwise, and how ("a
    // backslash, which some readers take for a slash …"), to follow "it holds ".
    std::string why;
    // For notHttp: the scheme the text names, lower-cased ("ftp" of "FTP://…"); none when it names
    // none ("cat.png", "/bots/b.json").
    std::optional<std::string> scheme;
    // For a space, a control character or a backslash (readsOtherwise): where the first one stands
    // (the authority when it stands in or before the host).
    UrlSection refusedIn = UrlSection::authority;
    // For those characters, when every one stands after the host: the parts of the same address
    // with each written as "%XX" (a space as %20), when it reads so. None otherwise: in or before
    // the host no escape keeps the place.
    std::optional<UrlParts> escaped;
    // True when one of those characters stands in the query or the fragment, which lines quote no
    // address with (pf::addressExcerpt).
    bool escapedAfterPath = false;
};

// Reads an absolute http(s) address: "http://" or "https://" (any case), then the authority up to
// the first '/', '?' or '#' (user info up to its last '@', a host, a port of 1 to 65535), then the
// path and query up to a '#'. A host name with letters outside ASCII, written as they are or
// escaped as UTF-8 ("b%C3%BCcher.example"), or with a label in "xn--" (any case), is taken in its
// IDNA ASCII form as the URL Standard's host parser, and so browsers, write it (ICU's UTS #46,
// non-transitional, bidi and joiner rules checked, hyphens, lengths and the STD3 rules not):
// "https://Bücher.Example/" reads as "https://xn--bcher-kva.example/", "https://i❤.ws/" as
// "https://xn--i-7iq.ws/", and invisible characters that IDNA leaves out ("local\u2060host") are
// left out. Refused as reading otherwise: a space, a control character or a backslash anywhere; a
// '%' in the host other than an escape of a byte outside ASCII ("exa%6Dple.com", which some readers
// decode and others keep); a name IDNA refuses (saying why); a host that holds, in ASCII, a character other
// than letters, digits, '.', '-' and '_'; a host that ends in a number and is no IPv4 address every reader
// takes alike ("127.0.0.1.", "1.2.3.4.5", "08.0.0.1"). An IPv6 host in brackets may have a zone
// ("[fe80::1%25eth0]").
HttpUrlReading readHttpUrl(std::string_view url);
// `reference` (a redirect's Location: absolute, scheme-relative "//host/…", a path "/…" or
// "a/b", a query "?…" or a fragment "#…") read against `base`, and the address it makes read by
// readHttpUrl. Dot segments are left to the readers, which all remove them alike.
HttpUrlReading resolveHttpUrl(const UrlParts& base, std::string_view reference);
// The parts of an address the strict reader reads; none for any other.
std::optional<UrlParts> httpUrlParts(std::string_view url);
// An address from outside data (a picture, a GIF or a page a bot file names, an avatar) as a Url:
// the text as written when it is a URI reference (Url::parse); otherwise, when the strict reader
// reads it (a host name written in Unicode, a letter outside ASCII in the path), the address it
// read, its host in IDNA's ASCII form and every byte outside ASCII escaped, with its user info and
// without its fragment, so that it is loaded, cached and quoted as the client loads it. None for
// any other text.
std::optional<Url> webAddress(std::string_view text);

// True for a lower-cased host (as UrlParts holds it) written as an IP address, which a connection
// reaches with no name looked up: an IPv4 address in one to four parts, each decimal, octal or
// hexadecimal ("127.0.0.1", "127.1", "0x7f000001"), or an IPv6 one, with or without a zone.
bool isIpAddress(std::string_view host);

// True for a lower-cased host of this machine: "localhost", the IPv6 loopback address ("::1") or an
// IPv4 address literal in 127.0.0.0/8 ("127.0.0.1"). A name that only looks like one
// ("127.0.0.1.example.com", "127.attacker.invalid") is not.
bool isLoopbackHost(std::string_view host);
// True for a lower-cased host that libcurl and the system read as an address of this machine, in
// any of the forms they take: what isLoopbackHost takes, an IPv4 address in 127.0.0.0/8 written
// in one to four parts, each decimal, octal (a leading 0) or hexadecimal (0x) ("127.1",
// "0x7f000001", "2130706433", "0177.0.0.1"), and an IPv4-mapped IPv6 one ("::ffff:127.0.0.1").
// Wider than isLoopbackHost, which the client's policy keeps to the forms every reader takes
// alike: for deciding what may not leave the machine (no proxy sees it), never what may be
// loaded.
bool readsAsLoopback(std::string_view host);
// The addresses of this machine that a connection to a lower-cased host (as UrlParts holds it)
// reaches, in the order to try them; none for a host that a connection takes elsewhere, or
// wherever a name server says. These hosts are:
// - an IPv4 address in 127.0.0.0/8, in any form readsAsLoopback takes ("127.1", "0x7f000001",
//   "2130706433", "0177.0.0.1"): that address, in four decimal parts;
// - 0.0.0.0, the address of no machine, in any of those forms ("0.0.0.0", "0"), which the system
//   connects to itself: 127.0.0.1;
// - "localhost" and every name under it ("app.localhost"), with or without a final dot, which
//   name this machine whatever a name server says: 127.0.0.1, then ::1;
// - the IPv6 loopback address "::1" and the unspecified one "::", with or without a zone
//   ("::1%25lo"): ::1;
// - an IPv4-mapped IPv6 address of one of the IPv4 addresses above ("::ffff:127.0.0.1",
//   "::ffff:0.0.0.0", "::ffff:0:0"): its IPv4 address, as above.
// The HTTP client sends a request to such a host through no proxy (HttpRequest::noProxy) and has
// the transport connect to these addresses rather than ask a name server
// (HttpRequest::connectTo), so that what goes to this machine stays on it.
std::vector<std::string> thisMachineAddresses(std::string_view host);
// True for a host that a connection reaches this machine at: one that thisMachineAddresses
// gives addresses for.
bool reachesThisMachine(std::string_view host);

}  // namespace pf
