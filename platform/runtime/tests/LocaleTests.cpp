/*
 * Checks how locale names are split and cleaned, and how the current locale, languages, time zone
 * and platform facts behave as settable, process-wide values. The tests change them through static
 * setters or a reference, and a reset of the service context brings the defaults back.
 */
#include <gtest/gtest.h>

#include "platform/runtime/Locale.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/TimeZone.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class LocaleTest : public test::VirtualClockTest {};

// A four-letter script is skipped, so zh_Hans_CN has region CN and sr_Latn has none. Either
// separator works, and the region is put in upper case: pt-br gives BR.
TEST_F(LocaleTest, identifierSplitsIntoLanguageAndOptionalRegion) {
    struct Case {
        const char* id;
        const char* language;
        std::optional<std::string> region;
    } cases[] = {
        {"en_US", "en", "US"},   {"fr", "fr", std::nullopt}, {"zh_Hans_CN", "zh", "CN"},
        {"es-419", "es", "419"}, {"pt-br", "pt", "BR"},      {"sr_Latn", "sr", std::nullopt},
    };
    for (const auto& c : cases) {
        Locale locale(c.id);
        EXPECT_EQ(locale.languageCode(), c.language) << c.id;
        EXPECT_EQ(locale.regionCode(), c.region) << c.id;
    }
    EXPECT_EQ(Locale("").identifier(), "en_US");
}

TEST_F(LocaleTest, posixNamesLoseEncodingAndModifierAndCFallsBack) {
    EXPECT_EQ(Locale::fromPosix("fr_FR.UTF-8@euro").identifier(), "fr_FR");
    EXPECT_EQ(Locale::fromPosix("de_DE").identifier(), "de_DE");
    EXPECT_EQ(Locale::fromPosix("C.UTF-8").identifier(), "en_US");
    EXPECT_EQ(Locale::fromPosix("POSIX").identifier(), "en_US");
}

TEST_F(LocaleTest, currentIsPinnedInTestsAndSettable) {
    EXPECT_EQ(Locale::current().identifier(), "en_US");
    Locale::setCurrent(Locale("fr_FR"));
    EXPECT_EQ(Locale::current().identifier(), "fr_FR");
    ServiceContext::current().reset();
    EXPECT_EQ(Locale::current().identifier(), "en_US");
}

TEST_F(LocaleTest, preferredLanguagesFollowTheLocaleUntilSet) {
    Locale::setCurrent(Locale("fr_FR"));
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"fr-FR"});
    // A list set by hand wins over the locale; setting an empty one removes it, and the locale's
    // own name, written with a hyphen, is used again.
    Locale::setPreferredLanguages({"de", "en"});
    EXPECT_EQ(Locale::preferredLanguages(), (std::vector<std::string>{"de", "en"}));
    Locale::setPreferredLanguages({});
    EXPECT_EQ(Locale::preferredLanguages(), std::vector<std::string>{"fr-FR"});
}

TEST_F(LocaleTest, timeZoneIsUtcInTestsAndSettable) {
    EXPECT_EQ(TimeZone::current().identifier(), "UTC");
    TimeZone::setCurrent(TimeZone("Europe/Paris"));
    EXPECT_EQ(TimeZone::current().identifier(), "Europe/Paris");
}

TEST_F(LocaleTest, platformInfoHasPhoneDefaultsAndIsResetWithTheContext) {
    auto& info = PlatformInfo::current();
    EXPECT_GE(info.osMajor, 11);
    EXPECT_EQ(info.screenBounds, Rect(0, 0, 375, 667));
    // Changes the shared object through the reference. After the reset the test asks current()
    // again instead of using this reference.
    info.osMajor = 10;
    info.statusBarOrientation = InterfaceOrientation::LandscapeLeft;
    EXPECT_TRUE(PlatformInfo::current().isLandscape());
    ServiceContext::current().reset();
    EXPECT_GE(PlatformInfo::current().osMajor, 11);
}

}  // namespace
}  // namespace pf
