/*
 * Covers two ways of reading phone numbers. PhoneNumbers judges a complete text and yields either
 * a parsed number or nothing, with isValid expected to agree with parse. PartialFormatter works on
 * text still being typed: formatPartial lays out the digits so far and also updates currentRegion,
 * so the order of calls matters when the region is checked. nationalNumber gives the digits
 * without calling code or national prefix. Both refuse text longer than
 * PhoneNumbers::kMaxTextLength.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/values/PartialFormatter.hpp"
#include "platform/values/PhoneNumbers.hpp"

namespace pf {
namespace {

TEST(PhoneNumbers, parseAcceptsValidNumbersInTheirWrittenForms) {
    struct Case {
        std::string text;
        std::string region;
        int countryCode;
        std::string nationalNumber;
        std::string regionCode;
        PhoneNumber::Type type;
    };
    // The region matters for text without a calling code; "+33" read in US still yields FR. "00"
    // is the French international prefix, so "0033" reads like "+33". The leading 0 of a French
    // number is a dialling prefix and is not part of nationalNumber. A lower-case region is
    // accepted and comes back in upper case.
    const std::vector<Case> cases = {
        {"0612345678", "FR", 33, "612345678", "FR", PhoneNumber::Type::Mobile},
        {"06 12 34 56 78", "FR", 33, "612345678", "FR", PhoneNumber::Type::Mobile},
        {"+33 6 12 34 56 78", "US", 33, "612345678", "FR", PhoneNumber::Type::Mobile},
        {"0033612345678", "FR", 33, "612345678", "FR", PhoneNumber::Type::Mobile},
        {"01 42 68 53 00", "fr", 33, "142685300", "FR", PhoneNumber::Type::FixedLine},
        {"0800 123 456", "FR", 33, "800123456", "FR", PhoneNumber::Type::TollFree},
        {"(650) 253-0000", "US", 1, "6502530000", "US", PhoneNumber::Type::FixedLineOrMobile},
        {"+44 20 7946 0958", "FR", 44, "2079460958", "GB", PhoneNumber::Type::FixedLine},
    };
    for (const auto& c : cases) {
        auto parsed = PhoneNumbers::parse(c.text, c.region);
        // Stops the test here on failure, since the lines below dereference the result.
        ASSERT_TRUE(parsed.has_value()) << c.text;
        EXPECT_EQ(parsed->countryCode, c.countryCode) << c.text;
        EXPECT_EQ(parsed->nationalNumber, c.nationalNumber) << c.text;
        EXPECT_EQ(parsed->regionCode, c.regionCode) << c.text;
        EXPECT_EQ(parsed->type, c.type) << c.text;
        EXPECT_TRUE(PhoneNumbers::isValid(c.text, c.region)) << c.text;
    }
}

TEST(PhoneNumbers, parseRefusesWhatIsNotAValidNumberOfAKnownType) {
    struct Case {
        std::string text;
        std::string region;
    };
    const std::vector<Case> cases = {
        {"", "FR"},
        {"hello", "FR"},
        {"12", "FR"},
        {"06 12 34", "FR"},        // too short for its country
        {"06123456789012", "FR"},  // too long
        {"0612345678", "ZZ"},      // no region to read a national number in
        {"0612345678", ""},
        {"+999 123456", "FR"},          // no such calling code
        {"+33 0 12 34 56 78", "FR"},    // a French number cannot start with 0
        {std::string(300, '1'), "FR"},  // far over any length
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhoneNumbers::parse(c.text, c.region), std::nullopt) << c.text << " in " << c.region;
        EXPECT_FALSE(PhoneNumbers::isValid(c.text, c.region)) << c.text;
    }
}

// A valid number with trailing blanks still reads as that number, up to the longest text a
// phone number may be written in; beyond it the text is refused before any parsing.
TEST(PhoneNumbers, textLongerThanAnyPhoneNumberIsRefusedUnread) {
    const std::string number = "+33 6 12 34 56 78";
    // Padding to exactly the limit puts the boundary between this text and the same text with one
    // more blank.
    const std::string longest = number + std::string(PhoneNumbers::kMaxTextLength - number.size(), ' ');
    ASSERT_EQ(longest.size(), PhoneNumbers::kMaxTextLength);
    EXPECT_TRUE(PhoneNumbers::isValid(longest, "FR"));
    EXPECT_FALSE(PhoneNumbers::isValid(longest + " ", "FR"));
    EXPECT_FALSE(PhoneNumbers::isValid(number + std::string(40'000, ' '), "FR"));
}

TEST(PartialFormatter, formatsAsTheNumberIsTyped) {
    struct Case {
        std::string typed;
        std::string formatted;
        std::string region;
        std::string national;
    };
    // The leading 0 is formatted but left out of the national digits, so "0" alone has none and
    // "0612" has 612. Letters and punctuation are dropped before formatting. A complete calling
    // code is followed by a blank even with nothing after it, as in "+33 ", and it decides the
    // region: "+1" moves from FR to US.
    const std::vector<Case> cases = {
        {"", "", "FR", ""},
        {"+", "+", "FR", ""},
        {"0", "0", "FR", ""},
        {"06", "06", "FR", "6"},
        {"0612", "06 12", "FR", "612"},
        {"061234", "06 12 34", "FR", "61234"},
        {"0612345678", "06 12 34 56 78", "FR", "612345678"},
        {"06 12-34.56/78", "06 12 34 56 78", "FR", "612345678"},
        {"a0b6c1", "061", "FR", "61"},
        {"\uFF10\uFF16\uFF11\uFF12", "06 12", "FR", "612"},  // full-width digits
        {"+33", "+33 ", "FR", ""},
        {"+336", "+33 6", "FR", "6"},
        {"\uFF0B33612345678", "+33 6 12 34 56 78", "FR", "612345678"},
        {"+1650253", "+1 650-253", "US", "650253"},
        {"+16502530000", "+1 650-253-0000", "US", "6502530000"},
        {"+44 20 7946 0958", "+44 20 7946 0958", "GB", "2079460958"},
        {"0033612345678", "00 33 6 12 34 56 78", "FR", "612345678"},
        {"06+12", "06 12", "FR", "612"},  // a plus sign after a digit is dropped
    };
    for (const auto& c : cases) {
        // A new formatter per case keeps the region found for one number from carrying over to the
        // next.
        PartialFormatter formatter("FR");
        // This must run before currentRegion is read, because formatting is what sets the region.
        EXPECT_EQ(formatter.formatPartial(c.typed), c.formatted) << c.typed;
        EXPECT_EQ(formatter.currentRegion(), c.region) << c.typed;
        EXPECT_EQ(formatter.nationalNumber(c.typed), c.national) << c.typed;
    }
}

// The limit counts national digits, so neither the leading 0 nor "+33" uses it up. With 9,
// "061234567899" loses its last two digits and leaves 612345678 behind the 0. With 2, "0612345678"
// leaves 61, written "061". Passing std::nullopt lifts the limit, and a negative one throws.
TEST(PartialFormatter, maxDigitsDropsNationalDigitsFromTheEnd) {
    PartialFormatter formatter("FR", true, 9);
    EXPECT_EQ(formatter.formatPartial("061234567899"), "06 12 34 56 78");
    EXPECT_EQ(formatter.nationalNumber("061234567899"), "612345678");
    EXPECT_EQ(formatter.formatPartial("+33 6 12 34 56 78 99"), "+33 6 12 34 56 78");
    EXPECT_EQ(formatter.nationalNumber("+33 6 12 34 56 78 99"), "612345678");
    EXPECT_EQ(formatter.formatPartial("0612"), "06 12");

    formatter.setMaxDigits(2);
    EXPECT_EQ(formatter.formatPartial("0612345678"), "061");
    EXPECT_EQ(formatter.nationalNumber("0612345678"), "61");
    formatter.setMaxDigits(std::nullopt);
    EXPECT_EQ(formatter.formatPartial("0612345678"), "06 12 34 56 78");
    EXPECT_THROW(formatter.setMaxDigits(-1), ProgrammingError);
}

TEST(PartialFormatter, textLongerThanAnyPhoneNumberIsNeitherReadNorFormatted) {
    PartialFormatter formatter("FR");
    // Moves the region away from the default first, so that the return to FR after the refused
    // text can be seen.
    formatter.formatPartial("+1650");
    ASSERT_EQ(formatter.currentRegion(), "US");
    const std::string tooLong = "+1 650 253 0000" + std::string(PhoneNumbers::kMaxTextLength, '1');
    EXPECT_EQ(formatter.formatPartial(tooLong), std::nullopt);
    EXPECT_EQ(formatter.currentRegion(), "FR");
    EXPECT_EQ(formatter.nationalNumber(tooLong), "");
    // A text of exactly the limit is still read, which shows that the refusal starts one character
    // later.
    const std::string longest(PhoneNumbers::kMaxTextLength, '1');
    EXPECT_EQ(formatter.nationalNumber(longest), longest) << "still read";
}

// With the prefix turned off, the plus sign is dropped and "1650" counts as national digits of the
// default region. Turning it on changes how the same text reads on the next call, without a new
// formatter.
TEST(PartialFormatter, withoutPrefixTakesNoCallingCodeFromTheText) {
    PartialFormatter formatter("FR", false);
    EXPECT_EQ(formatter.formatPartial("+1650")->find('+'), std::string::npos);
    EXPECT_EQ(formatter.currentRegion(), "FR");
    EXPECT_EQ(formatter.nationalNumber("+1650"), "1650");

    formatter.setWithPrefix(true);
    EXPECT_EQ(formatter.formatPartial("+1650"), "+1 650");
    EXPECT_EQ(formatter.currentRegion(), "US");
}

// The region is remembered between calls: a calling code sets it, and the next text without one
// brings it back to the default. The default itself is stored in upper case.
TEST(PartialFormatter, currentRegionFollowsTheLastFormattedNumber) {
    PartialFormatter formatter("fr");
    EXPECT_EQ(formatter.defaultRegion(), "FR");
    EXPECT_EQ(formatter.currentRegion(), "FR");
    formatter.formatPartial("+1650");
    EXPECT_EQ(formatter.currentRegion(), "US");
    formatter.formatPartial("06");
    EXPECT_EQ(formatter.currentRegion(), "FR");

    formatter.setDefaultRegion("US");
    EXPECT_EQ(formatter.formatPartial("6502530000"), "(650) 253-0000");
    EXPECT_EQ(formatter.currentRegion(), "US");
    // In US numbers the leading 1 is the national dialling prefix, so it is dropped just as the 0
    // is in France.
    EXPECT_EQ(formatter.nationalNumber("1 650 253 0000"), "6502530000");
}

}  // namespace
}  // namespace pf
