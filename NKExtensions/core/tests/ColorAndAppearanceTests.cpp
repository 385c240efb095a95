/*
 * Pins down how the colour helpers move between byte components, packed integers, hex text and
 * pf::UIColor, and how the appearance manager settles on its main tint and dark-theme flag. The
 * colour results depend on the arguments alone, so plain tests do. The manager needs a fixture:
 * the key window's tint provider is process-wide, and the shared manager reads it once, when it is
 * made. A test that wants a particular starting tint has to install the provider before its first
 * nk::main() call.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "NKExtensions/core/ColorHelpers.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

TEST(ColorHelpers, integerComponentsScaleBy255) {
    EXPECT_EQ(nk::initWithRed(0, 0, 0), pf::UIColor(0, 0, 0, 1));
    EXPECT_EQ(nk::initWithRed(255, 255, 255), pf::UIColor(1, 1, 1, 1));
    EXPECT_TRUE(nk::initWithHexInt(0xFF8000).isClose(pf::UIColor(1, 128.0 / 255, 0, 1)));
}

TEST(ColorHelpers, componentsOutsideTheByteRangeStopWithTheFirstBadComponent) {
    struct Case {
        std::int64_t r, g, b;
        const char* message;
    };
    // Components are tested in the order red, green, blue and the first bad one names the error,
    // so {0, -1, 300} reports green although blue is out of range too.
    const Case cases[] = {
        {256, 0, 0, "Invalid red component"},
        {0, -1, 300, "Invalid green component"},
        {0, 0, 300, "Invalid blue component"},
        {-1, 999, 999, "Invalid red component"},
    };
    for (const auto& c : cases) {
        try {
            (void)nk::initWithRed(c.r, c.g, c.b);
            ADD_FAILURE() << "no error for " << c.r << "," << c.g << "," << c.b;
        } catch (const pf::ProgrammingError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(ColorHelpers, packedIntegersUseOnlyTheLowThreeBytes) {
    EXPECT_EQ(nk::initWithHexInt(0x12FF8000), nk::initWithHexInt(0xFF8000));
    // -1 has all bits set, so its low three bytes are 0xFFFFFF, white. Above, the top byte 0x12 is
    // dropped rather than read as alpha.
    EXPECT_EQ(nk::initWithHexInt(-1), nk::initWithRed(255, 255, 255));
    EXPECT_EQ(nk::toHexString(nk::initWithHexInt(0xFF8000)), "#ff8000");
}

TEST(ColorHelpers, everyByteRoundTripsThroughTheHexText) {
    // Each component is packed on its own, so every byte value in every position, next to
    // changing neighbours, covers what the full cube of triples would.
    char expected[8];
    for (int v = 0; v < 256; ++v) {
        // Multiplying by the odd number 37 modulo 256 still reaches all byte values: v = 10 gives
        // {10, 245, 114}, from 370 - 256.
        const int triples[][3] = {{v, 0, 0}, {0, v, 0}, {0, 0, v}, {v, 255 - v, (v * 37) & 0xFF}};
        for (const auto& t : triples) {
            std::snprintf(expected, sizeof expected, "#%02x%02x%02x", t[0], t[1], t[2]);
            const pf::UIColor colour = nk::initWithRed(t[0], t[1], t[2]);
            ASSERT_EQ(nk::toHexString(colour), expected);
            ASSERT_EQ(nk::initWithHexString(expected), colour) << expected;
        }
    }
}

TEST(ColorHelpers, hexTextTruncatesAndClampsComponents) {
    struct Case {
        pf::UIColor colour;
        const char* text;
    };
    // Scaling cuts instead of rounding: 0.5 * 255 = 127.5 gives 7f and 0.999 * 255 = 254.745 gives
    // fe. NaN counts as 0, alpha is left out, and a pattern-image colour comes out black.
    const Case cases[] = {
        {pf::UIColor(0.5, 0.5, 0.5, 1), "#7f7f7f"},
        {pf::UIColor(1, 0, 0, 0.5), "#ff0000"},
        {pf::UIColor(1.2, 0, 0, 1), "#ff0000"},
        {pf::UIColor(-0.3, 2, 0.999, 1), "#00fffe"},
        {pf::UIColor(std::nan(""), 0, 1, 1), "#0000ff"},
        {pf::UIColor::withPatternImage(std::make_shared<pf::UIImage>()), "#000000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::toHexString(c.colour), c.text);
    }
}

TEST(ColorHelpers, hexTextsGiveTheirColourOrBlack) {
    const pf::UIColor orange = nk::initWithHexInt(0xFF8000);
    for (const char* text : {"FF8000", "#ff8000", "  #ff8000\n"}) {
        EXPECT_EQ(nk::initWithHexString(text), orange) << text;
    }
    // Three and eight digits have the wrong length; "orange" has the right one, but its first
    // letter is no hex digit.
    for (const char* text : {"#FFF", "#FF8000CC", "", "orange"}) {
        EXPECT_EQ(nk::initWithHexString(text), pf::UIColor::black()) << text;
    }
    EXPECT_EQ(nk::toHexString(nk::initWithHexString("ABCDEF")), "#abcdef");
}

class AppearanceManagerTest : public pf::test::VirtualClockTest {
protected:
    // The provider is static and would outlive the test, so it is cleared here; otherwise a later
    // test expecting blue could start from the tint left behind.
    ~AppearanceManagerTest() override { NKUIDefaultAppearanceManager::setKeyWindowTintProvider(nullptr); }
};

TEST_F(AppearanceManagerTest, mainColourStartsBlueWithoutAKeyWindowTint) {
    EXPECT_EQ(nk::main(), pf::UIColor::blue());
    EXPECT_FALSE(NKUIDefaultAppearanceManager::shared()->darkTheme());
}

TEST_F(AppearanceManagerTest, mainColourStartsFromTheKeyWindowTintWhenThereIsOne) {
    NKUIDefaultAppearanceManager::setKeyWindowTintProvider([] { return pf::UIColor::red(); });
    EXPECT_EQ(nk::main(), pf::UIColor::red());
    NKUIDefaultAppearanceManager::setKeyWindowTintProvider([] { return pf::UIColor::green(); });
    EXPECT_EQ(nk::main(), pf::UIColor::red());  // fixed when the instance was made
}

TEST_F(AppearanceManagerTest, setupAppearanceSetsBothFieldsAndTheSixDefaultTints) {
    auto manager = NKUIDefaultAppearanceManager::shared();
    // The flag is raised first so that the one-argument setupAppearance call can be seen to lower
    // it.
    manager->setDarkTheme(true);
    manager->setupAppearance(pf::UIColor::red());
    EXPECT_FALSE(manager->darkTheme());
    EXPECT_EQ(nk::main(), pf::UIColor::red());
    for (auto kind : {pf::AppearanceViewKind::tabBar, pf::AppearanceViewKind::navigationBar,
                      pf::AppearanceViewKind::searchBar, pf::AppearanceViewKind::textField,
                      pf::AppearanceViewKind::button, pf::AppearanceViewKind::textView}) {
        EXPECT_EQ(pf::AppearanceRegistry::shared().tintColor(kind), pf::UIColor::red());
    }
    manager->setupAppearance(pf::UIColor::blue(), true);
    EXPECT_TRUE(manager->darkTheme());
}

}  // namespace
