// The parts of an absolute http(s) address that decide whether it may be loaded: its scheme and
// host, lower-cased, and its port. The HTTP client lets an address through by them (https, or
// plain http to a loopback host when its policy allows it), and checks of outside documents read
// addresses through the same functions, so that they judge an address as the client does.
// Pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pf {

// Scheme and host of an absolute http(s) URL, lower-cased; none when it is not one.
struct UrlParts {
    std::string scheme;
    std::string host;
    int port = -1;
};
std::optional<UrlParts> httpUrlParts(std::string_view url);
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

}  // namespace pf
