// The client's line for a request's own address that is plain http to another machine names the
// address to write, the same one with https, which the client then loads; the user info, which
// lines never quote, and the query, which they leave out, are not shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/HttpClient.hpp"
#include "platform/net/HttpPolicy.hpp"

namespace pf {
namespace {

TEST(RefusedAddressForm, plainHttpToAnotherMachineNamesTheHttpsFormToWrite) {
    const struct Case {
        const char* address;
        const char* form;
    } cases[] = {
        {"http://cdn.example.com/cat.png", "https://cdn.example.com/cat.png"},
        {"http://me:pw@cdn.example.com:8080/a.png?sig=S", "https://cdn.example.com:8080/a.png"},
        {"http://B%C3%BCcher.example/a.png", "https://xn--bcher-kva.example/a.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto refusal = refusalOf(c.address, HttpPolicy{});
        ASSERT_TRUE(refusal.has_value());
        ASSERT_EQ(refusal->kind, AddressRefusal::Kind::plainHttpElsewhere);
        EXPECT_EQ(
            refusedAddressError(c.address, *refusal).localizedDescription,
            std::string("Only https addresses are loaded. The address ") + addressExcerpt(c.address) +
                " is plain http to another machine: write it " + c.form +
                ", with https (plain http is loaded only from a server on this machine whose origin the "
                "policy names).");
        EXPECT_TRUE(HttpClient(nullptr).allows(c.form));
    }
}

}  // namespace
}  // namespace pf
