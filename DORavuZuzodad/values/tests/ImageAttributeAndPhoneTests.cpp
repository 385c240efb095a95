#include <gtest/gtest.h>

#include "DORavuZuzodad/values/NFBImageAttribute.hpp"
#include "DORavuZuzodad/values/PhoneCheck.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

class ImageAttributeTest : public pf::test::VirtualClockTest {};

TEST_F(ImageAttributeTest, defaultsLeaveTheSizeAloneAndTintWithTheMainColourOfTheirMoment) {
    NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::red());
    NFBImageAttribute plain;
    EXPECT_FALSE(plain.imageSize);
    EXPECT_EQ(plain.imageContentMode, pf::UIViewContentMode::scaleAspectFit);
    EXPECT_EQ(plain.tintColor, pf::UIColor::red());
    EXPECT_EQ(plain.imageBackgroundColor, pf::UIColor::clear());
    EXPECT_EQ(plain.cornerRadius, 0);

    NFBImageAttribute sized(pf::Size{24, 16});
    EXPECT_EQ(sized.imageSize, (pf::Size{24, 16}));
    EXPECT_EQ(sized.imageContentMode, pf::UIViewContentMode::scaleAspectFit);
    EXPECT_EQ(sized.tintColor, pf::UIColor::red());

    NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::green());
    EXPECT_EQ(plain.tintColor, pf::UIColor::red()) << "the tint is read when the attribute is made";
    NFBImageAttribute full(pf::Size{1, 2}, pf::UIViewContentMode::center, pf::UIColor::blue(),
                           pf::UIColor::white(), 4);
    EXPECT_EQ(full.imageContentMode, pf::UIViewContentMode::center);
    EXPECT_EQ(full.tintColor, pf::UIColor::blue());
    EXPECT_EQ(full.imageBackgroundColor, pf::UIColor::white());
    EXPECT_EQ(full.cornerRadius, 4);
}

class PhoneCheckTest : public pf::test::VirtualClockTest {};

TEST_F(PhoneCheckTest, numbersAreReadInTheRegionOfTheCurrentLocale) {
    struct Case {
        const char* locale;
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"fr_FR", "06 12 34 56 78", true},
        {"fr_FR", "+33 6 12 34 56 78", true},
        {"fr_FR", "+1 201-555-0123", true},
        {"en_US", "(201) 555-0123", true},
        {"en_US", "06 12 34 56 78", false},
        {"en_US", "+33612345678", true},
        {"en", "201 555 0123", true},
        {"fr_FR", "", false},
        {"fr_FR", "abc", false},
        {"fr_FR", "12", false},
    };
    for (const auto& c : cases) {
        pf::Locale::setCurrent(pf::Locale(c.locale));
        EXPECT_EQ(nfb::isPhoneInternal(c.text), c.valid) << c.locale << " " << c.text;
    }
    pf::Locale::setCurrent(pf::Locale("en"));
    EXPECT_EQ(nfb::defaultPhoneRegionCode(), "US");
}

}  // namespace
