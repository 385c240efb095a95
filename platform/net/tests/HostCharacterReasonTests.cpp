// A host refused for a character that IDNA writes as one a host cannot hold (a no-break or an
// ideographic space as a space, a full-width solidus as "/") is told with that character as the
// address wrote it, escaped as lines escape what shows nothing or a plain space, never as the space
// it became: the reason names what is there to mend.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net/HttpPolicy.hpp"

namespace pf {
namespace {

TEST(HostCharacterReason, aCharacterIdnaMapsIsToldAsTheAddressWroteIt) {
    struct Case {
        const char* address;
        const char* told;  // the character as the reason quotes it
    };
    const std::vector<Case> cases = {
        {"https://bots\xC2\xA0"
         "example.com/a.png",
         "\"\\u00A0\" in its host"},
        {"https://bots\xE3\x80\x80"
         "example.com/a.png",
         "\"\\u3000\" in its host"},
        {"https://bots%C2%A0example.com/a.png", "\"\\u00A0\" in its host"},
        {"https://bots\xEF\xBC\x8F"
         "example.com/a.png",
         "\"\xEF\xBC\x8F\" in its host"},
        {"https://bots\xEF\xBC\x85"
         "example.com/a.png",
         "\"\xEF\xBC\x85\" in its host"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto refusal = refusalOf(c.address, HttpPolicy{});
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->kind, AddressRefusal::Kind::readsOtherwise);
        EXPECT_EQ(refusal->holds.rfind(std::string("it holds ") + c.told, 0), 0u) << refusal->holds;
        const std::string line = refusedAddressError(c.address, *refusal).localizedDescription;
        EXPECT_NE(line.find(c.told), std::string::npos) << line;
        EXPECT_EQ(line.find("\" \""), std::string::npos) << line;
    }
}

}  // namespace
}  // namespace pf
