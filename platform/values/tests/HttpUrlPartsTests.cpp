#include <gtest/gtest.h>

#include <string>

#include "platform/values/HttpUrlParts.hpp"

namespace pf {
namespace {

// Every form in which libcurl and the system read an address of this machine counts for what may
// not leave it; the client's policy takes the plain forms alone (isLoopbackHost). A name, however
// much it looks like an address, is neither.
TEST(HttpUrlParts, everyFormOfALoopbackAddressReadsAsLoopbackAndOnlyThePlainOnesAreLoopbackHosts) {
    struct Case {
        const char* host;
        bool readsAsLoopback;
        bool isLoopbackHost;
    } cases[] = {
        {"127.0.0.1", true, true},
        {"127.9.8.7", true, true},
        {"localhost", true, true},
        {"::1", true, true},
        {"0:0:0:0:0:0:0:1", true, true},
        {"127.1", true, false},
        {"127.0.1", true, false},
        {"0x7f000001", true, false},
        {"0X7F.0.0.1", true, false},
        {"0x7f.1", true, false},
        {"2130706433", true, false},
        {"017700000001", true, false},
        {"0177.0.0.1", true, false},
        {"127.0.0.01", true, false},
        {"::ffff:127.0.0.1", true, false},
        {"::ffff:7f00:1", true, false},
        // Not this machine, or a name.
        {"128.0.0.1", false, false},
        {"2147483649", false, false},
        {"0x80000001", false, false},
        {"10.0.0.1", false, false},
        {"::ffff:10.0.0.1", false, false},
        {"::2", false, false},
        {"127.0.0.1.", false, false},
        {"127.0.0.1.example.com", false, false},
        {"127.attacker.invalid", false, false},
        {"localhost.", false, false},
        {"evil.localhost", false, false},
        {"127.0.0.1.2", false, false},
        {"127..1", false, false},
        {"127.256.0.1", false, false},
        {"127.0.0.256", false, false},
        {"4294967296", false, false},
        {"0x", false, false},
        {"08.0.0.1", false, false},
        {"127.0.0.1 ", false, false},
        {"", false, false},
        {"::1%25lo", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(readsAsLoopback(c.host), c.readsAsLoopback);
        EXPECT_EQ(isLoopbackHost(c.host), c.isLoopbackHost);
    }
}

}  // namespace
}  // namespace pf
