/*
 * Pins how NumberFormatter turns numbers into text and back under fixed locales, so the results do
 * not depend on the machine's settings. Much of it concerns state: style, currency, fraction
 * digits and separators are set one after another on the same object, and a later expectation
 * depends on the calls before it. Digits set by hand outlive a change of style or currency, while
 * unset ones are derived anew from both. The static helpers for prices, sizes and currency data
 * are checked without a formatter object.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/runtime/Error.hpp"
#include "platform/values/NumberFormatter.hpp"

namespace pf {
namespace {

// ICU writes these where a blank shows; tests never spell them as ASCII spaces.
const std::string kNumberFormatterNarrowNoBreakSpace = "\u202F";
// French currency text needs both blanks: the narrow one groups the digits and this one stands
// before the euro sign.
const std::string kNoBreakSpace = "\u00A0";

using NumberStyle = NumberFormatter::Style;

TEST(NumberFormatter, formatsByStyleInAPinnedLocale) {
    struct Case {
        NumberStyle style;
        const char* locale;
        double value;
        std::string expected;
    };
    // Decimal keeps at most three fraction digits by default, so 1234.56789 becomes 1,234.568.
    // None rounds to a whole number and does not group, so 1234.75 becomes 1235.
    for (const Case& c : {
             Case{NumberStyle::Decimal, "en_US", 1234.5, "1,234.5"},
             Case{NumberStyle::Decimal, "en_US", 1234.56789, "1,234.568"},
             Case{NumberStyle::Decimal, "en_US", -0.5, "-0.5"},
             Case{NumberStyle::None, "en_US", 1234.75, "1235"},
             Case{NumberStyle::Decimal, "fr_FR", 1234.5, "1" + kNumberFormatterNarrowNoBreakSpace + "234,5"},
             Case{NumberStyle::Decimal, "de_DE", 1234.5, "1.234,5"},
             Case{NumberStyle::Currency, "en_US", 1234.5, "$1,234.50"},
             Case{NumberStyle::Currency, "fr_FR", 1234.5,
                  "1" + kNumberFormatterNarrowNoBreakSpace + "234,50" + kNoBreakSpace + "€"},
         }) {
        NumberFormatter formatter(c.style, c.locale);
        EXPECT_EQ(formatter.string(c.value), c.expected) << c.locale << " " << c.value;
    }
}

// Digits set by the caller win over those the style or currency would bring. Without that, Decimal
// would write 3 as "3" and the yen, which has no fraction digits, as "¥3".
TEST(NumberFormatter, settingTheStyleKeepsDigitsSetBefore) {
    NumberFormatter formatter(NumberStyle::None, "en_US");
    formatter.setMinimumFractionDigits(2);
    formatter.setMaximumFractionDigits(2);
    formatter.setStyle(NumberStyle::Decimal);
    EXPECT_EQ(formatter.string(3), "3.00");
    formatter.setStyle(NumberStyle::Currency);
    formatter.setCurrencyCode("JPY");
    EXPECT_EQ(formatter.string(3), "¥3.00");
}

// With no digits set by hand, the getters report what the current style and currency imply: 0 to 3
// for Decimal, 2 for the euro, 0 for the yen. The formatter is reused on purpose, so a value left
// over from an earlier style would show up here.
TEST(NumberFormatter, unsetDigitsFollowTheStyleAndCurrency) {
    NumberFormatter formatter(NumberStyle::Decimal, "en_US");
    EXPECT_EQ(formatter.minimumFractionDigits(), 0);
    EXPECT_EQ(formatter.maximumFractionDigits(), 3);
    formatter.setStyle(NumberStyle::Currency);
    formatter.setCurrencyCode("EUR");
    EXPECT_EQ(formatter.minimumFractionDigits(), 2);
    EXPECT_EQ(formatter.maximumFractionDigits(), 2);
    formatter.setCurrencyCode("JPY");
    EXPECT_EQ(formatter.maximumFractionDigits(), 0);
    EXPECT_EQ(formatter.string(1234.4), "¥1,234");
    formatter.setStyle(NumberStyle::None);
    EXPECT_EQ(formatter.maximumFractionDigits(), 0);
    EXPECT_FALSE(formatter.usesGroupingSeparator());
}

// Setting one bound moves the other when they would cross, so the minimum never ends up above the
// maximum: a minimum of 5 lifts the default maximum of 3 to 5, and a maximum of 1 then pulls that
// minimum down to 1.
TEST(NumberFormatter, minimumAndMaximumPushEachOther) {
    NumberFormatter formatter(NumberStyle::Decimal, "en_US");
    formatter.setMinimumFractionDigits(5);
    EXPECT_EQ(formatter.maximumFractionDigits(), 5);
    formatter.setMaximumFractionDigits(1);
    EXPECT_EQ(formatter.minimumFractionDigits(), 1);
    // 2.25 is exact in binary, so this is a true tie between 2.2 and 2.3, and it goes to the even
    // digit.
    EXPECT_EQ(formatter.string(2.25), "2.2");
    formatter.setStyle(NumberStyle::Currency);  // a currency with more digits than the maximum set
    formatter.setCurrencyCode("BHD");
    // BHD has three fraction digits of its own, yet the maximum of 1 set above still holds.
    EXPECT_EQ(formatter.maximumFractionDigits(), 1);
    EXPECT_THROW(formatter.setMinimumFractionDigits(-1), ProgrammingError);
}

// The separator setting affects reading as well as writing: with none set, the ungrouped text
// reads back to the same number.
TEST(NumberFormatter, anEmptyGroupingSeparatorWritesNone) {
    NumberFormatter formatter(NumberStyle::Decimal, "en_US");
    formatter.setGroupingSeparator("");
    EXPECT_EQ(formatter.string(1234567.5), "1234567.5");
    EXPECT_EQ(formatter.number("1234567.5"), 1234567.5);
    formatter.setGroupingSeparator("'");
    EXPECT_EQ(formatter.string(1234567.5), "1'234'567.5");
    // The flag overrides the separator, which is still the apostrophe set above.
    formatter.setUsesGroupingSeparator(false);
    EXPECT_EQ(formatter.string(1234567.5), "1234567.5");
}

TEST(NumberFormatter, readsOnlyTheWholeText) {
    NumberFormatter decimal(NumberStyle::Decimal, "en_US");
    NumberFormatter integers(NumberStyle::Decimal, "en_US");
    integers.setAllowsFloats(false);
    struct Case {
        const char* text;
        std::optional<double> decimal;
        std::optional<double> integer;
    };
    // Both formatters read the same text, and the integer one also refuses anything with a
    // fraction. A partial read counts as failure: trailing letters and blanks on either side give
    // no value rather than 12. Grouping must be plausible, so "1,234" reads but "1,2,3" does not,
    // and a byte that is not valid UTF-8 gives no value either.
    for (const Case& c : {
             Case{"12", 12, 12},
             Case{"-3", -3, -3},
             Case{"1,234.5", 1234.5, std::nullopt},
             Case{"1,234", 1234, 1234},
             Case{"1.5", 1.5, std::nullopt},
             Case{"12abc", std::nullopt, std::nullopt},
             Case{"12 ", std::nullopt, std::nullopt},
             Case{" 12", std::nullopt, std::nullopt},
             Case{"", std::nullopt, std::nullopt},
             Case{"abc", std::nullopt, std::nullopt},
             Case{"1,2,3", std::nullopt, std::nullopt},
             Case{"\xFF", std::nullopt, std::nullopt},
         }) {
        EXPECT_EQ(decimal.number(c.text), c.decimal) << c.text;
        EXPECT_EQ(integers.number(c.text), c.integer) << c.text;
    }
}

// The comparisons are exact because nothing is lost on the way: 1234.5 and -98765.125 are exact in
// binary, and their fractions fit the two digits of the euro and the three of Decimal.
TEST(NumberFormatter, readsBackWhatItWrites) {
    for (const char* locale : {"en_US", "fr_FR", "de_DE"}) {
        NumberFormatter currency(NumberStyle::Currency, locale);
        currency.setCurrencyCode("EUR");
        auto text = currency.string(1234.5);
        ASSERT_TRUE(text);
        EXPECT_EQ(currency.number(*text), 1234.5) << *text;
        NumberFormatter decimal(NumberStyle::Decimal, locale);
        EXPECT_EQ(decimal.number(*decimal.string(-98765.125)), -98765.125) << locale;
    }
}

TEST(NumberFormatter, givesTheSeparatorItWrites) {
    EXPECT_EQ(NumberFormatter(NumberStyle::Decimal, "en_US").decimalSeparator(), ".");
    EXPECT_EQ(NumberFormatter(NumberStyle::Decimal, "fr_FR").decimalSeparator(), ",");
    EXPECT_EQ(NumberFormatter(NumberStyle::Currency, "de_CH").decimalSeparator(), ".");
    EXPECT_EQ(NumberFormatter(NumberStyle::Decimal, "fr_FR").groupingSeparator(),
              kNumberFormatterNarrowNoBreakSpace);
}

TEST(NumberFormatter, knowsCurrencies) {
    EXPECT_EQ(NumberFormatter::defaultFractionDigits("EUR"), 2);
    EXPECT_EQ(NumberFormatter::defaultFractionDigits("JPY"), 0);
    EXPECT_EQ(NumberFormatter::defaultFractionDigits("BHD"), 3);
    EXPECT_EQ(NumberFormatter::localeCurrencyCode("fr_FR"), "EUR");
    EXPECT_EQ(NumberFormatter::localeCurrencyCode("en_US"), "USD");
    // A bare language names no country, so there is no currency to derive.
    EXPECT_FALSE(NumberFormatter::localeCurrencyCode("en"));
    NumberFormatter formatter(NumberStyle::Currency, "ja_JP");
    EXPECT_EQ(formatter.currencyCode(), "JPY");
}

// A code that is not three letters long makes both directions fail with no value instead of
// falling back to another currency. Clearing the code returns the formatter to the currency of its
// locale, here the dollar.
TEST(NumberFormatter, anUnusableCurrencyCodeGivesNoText) {
    NumberFormatter formatter(NumberStyle::Currency, "en_US");
    formatter.setCurrencyCode("EURO");
    EXPECT_FALSE(formatter.string(1));
    EXPECT_FALSE(formatter.number("€1.00"));
    formatter.setCurrencyCode("");
    EXPECT_EQ(formatter.string(1), "$1.00");
}

// Two digits are a ceiling, not a fixed width. BHD is cut from its usual three, so 1.2345 gives
// 1.23, while the yen keeps its minimum of none but may show up to two, so 1234.4 keeps its ".4".
// Without a currency code, the locale's own is used.
TEST(NumberFormatter, formatsPricesWithAtMostTwoDigits) {
    EXPECT_EQ(NumberFormatter::formatPrice(1234.567, "EUR", "en_US"), "€1,234.57");
    EXPECT_EQ(NumberFormatter::formatPrice(12.5, std::nullopt, "en_US"), "$12.50");
    EXPECT_EQ(NumberFormatter::formatPrice(12.5, std::nullopt, "fr_FR"), "12,50" + kNoBreakSpace + "€");
    EXPECT_EQ(NumberFormatter::formatPrice(1.2345, "BHD", "en_US"), "BHD" + kNoBreakSpace + "1.23");
    EXPECT_EQ(NumberFormatter::formatPrice(1234.4, "JPY", "en_US"), "¥1,234.4");
}

TEST(NumberFormatter, formatsSizesInTheNextUnitFrom1023) {
    struct Case {
        std::int64_t bytes;
        const char* expected;
    };
    for (const Case& c : {
             Case{0, "0 bytes"},
             Case{1, "1 bytes"},
             Case{1022, "1022 bytes"},
             Case{1023, "0.9990234375 KB"},
             Case{1024, "1.0 KB"},
             Case{1536, "1.5 KB"},
             Case{1500, "1.46484375 KB"},
             Case{1047552, "0.9990234375 MB"},
             Case{1048576, "1.0 MB"},
             Case{1073741824, "1.0 GB"},
             Case{1099511627776, "1024.0 GB"},
             Case{-5, "-5 bytes"},
         }) {
        EXPECT_EQ(NumberFormatter::formatSize(c.bytes), c.expected) << c.bytes;
    }
}

TEST(NumberFormatter, formatSizeTranslatesItsUnits) {
    // The translator receives the bare unit name as its key, without the number, so 2048 passes
    // "KB" and gets back "kKB".
    auto french = [](std::string_view key) {
        return key == "bytes" ? std::string("octets") : "k" + std::string(key);
    };
    EXPECT_EQ(NumberFormatter::formatSize(10, french), "10 octets");
    EXPECT_EQ(NumberFormatter::formatSize(2048, french), "2.0 kKB");
}

// A copy shares no settings with its source: moving the original to en_US leaves the copy's French
// comma in place. The maximum of one digit survives both the copy and the change of locale.
TEST(NumberFormatter, copiesKeepTheirSettings) {
    NumberFormatter original(NumberStyle::Decimal, "fr_FR");
    original.setMaximumFractionDigits(1);
    NumberFormatter copy = original;
    original.setLocale("en_US");
    EXPECT_EQ(copy.string(2.75), "2,8");
    EXPECT_EQ(original.string(2.75), "2.8");
}

}  // namespace
}  // namespace pf
