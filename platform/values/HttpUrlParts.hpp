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

}  // namespace pf
