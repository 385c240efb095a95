#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/values/FormatSubstitution.hpp"

namespace pf {
namespace {

TEST(FormatSubstitution, fillsSequentialAndPositionalPlaceholders) {
    struct Case {
        const char* format;
        std::vector<std::string> arguments;
        const char* expected;
    };
    for (const Case& c : {
             Case{"Hello %@!", {"Ann"}, "Hello Ann!"},
             Case{"%@ and %@", {"a", "b"}, "a and b"},
             Case{"%2$@ before %1$@", {"a", "b"}, "b before a"},
             Case{"%1$@%1$@", {"x"}, "xx"},
             Case{"100%% sure, %@", {"Ann"}, "100% sure, Ann"},
             Case{"no placeholder", {"unused"}, "no placeholder"},
             Case{"", {}, ""},
         }) {
        EXPECT_EQ(FormatSubstitution::format(c.format, c.arguments), c.expected) << c.format;
    }
}

TEST(FormatSubstitution, insertsArgumentsLiterally) {
    // An argument that looks like a format is text, never read again.
    EXPECT_EQ(FormatSubstitution::format("%@ / %@", {"%@ %n %s %2$@", "second"}), "%@ %n %s %2$@ / second");
    EXPECT_EQ(FormatSubstitution::format("[%@]", {std::string("a\0b", 3)}), std::string("[a\0b]", 5));
}

TEST(FormatSubstitution, leavesEverythingElseAsWritten) {
    struct Case {
        const char* format;
        const char* expected;
    };
    for (const Case& c : {
             Case{"%d %s %x %n %p", "%d %s %x %n %p"},
             Case{"%@ %@", "only %@"},        // no second argument
             Case{"%3$@ %0$@", "%3$@ %0$@"},  // no such positions
             Case{"%99999999999999999999$@", "%99999999999999999999$@"},
             Case{"%1$s %1$", "%1$s %1$"},
             Case{"trailing %", "trailing %"},
         }) {
        EXPECT_EQ(FormatSubstitution::format(c.format, {"only"}), c.expected) << c.format;
    }
}

TEST(FormatSubstitution, turnsStringPlaceholdersIntoObjectPlaceholders) {
    EXPECT_EQ(FormatSubstitution::objectPlaceholders("%s has %1$s and %2$s"), "%@ has %1$@ and %2$@");
    EXPECT_EQ(FormatSubstitution::objectPlaceholders("costs $s"), "costs $@");
    EXPECT_EQ(FormatSubstitution::objectPlaceholders("no change %d"), "no change %d");
}

}  // namespace
}  // namespace pf
