/*
 * Checks colour values and how fonts are found and varied. The colour tests need no fixture; the
 * font tests run on the virtual clock fixture because they use the face registry and the content
 * size category. Fonts are reached in three ways: as system fonts, by name through the registry,
 * and by text style, whose size follows the category.
 */
#include <gtest/gtest.h>

#include "platform/gfx/FontRegistry.hpp"
#include "platform/gfx/UIColor.hpp"
#include "platform/gfx/UIFont.hpp"
#include "platform/gfx/UIImage.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

TEST(UIColor, constantsHaveTheirComponents) {
    struct Case {
        UIColor colour;
        double r, g, b, a;
    };
    const Case cases[] = {
        {UIColor::white(), 1, 1, 1, 1},
        {UIColor::black(), 0, 0, 0, 1},
        {UIColor::clear(), 0, 0, 0, 0},
        {UIColor::red(), 1, 0, 0, 1},
        {UIColor::blue(), 0, 0, 1, 1},
        {UIColor::gray(), 0.5, 0.5, 0.5, 1},
        {UIColor::darkGray(), 1.0 / 3, 1.0 / 3, 1.0 / 3, 1},
        {UIColor::lightGray(), 2.0 / 3, 2.0 / 3, 2.0 / 3, 1},
        {UIColor::withWhite(0.25, 0.5), 0.25, 0.25, 0.25, 0.5},
    };
    for (const auto& c : cases) {
        // Compares with isClose because components such as 1.0 / 3 have no exact binary form.
        EXPECT_TRUE(c.colour.isClose(UIColor(c.r, c.g, c.b, c.a)))
            << c.colour.r() << " " << c.colour.g() << " " << c.colour.b() << " " << c.colour.a();
    }
}

TEST(UIColor, keepsExtendedRangeAndChangesOnlyAlpha) {
    // Components outside 0 to 1 must come back unclamped, here 1.2 and -0.1, and changing the
    // alpha must leave them alone.
    UIColor c(1.2, -0.1, 0.5, 1);
    UIColor half = c.withAlphaComponent(0.5);
    double r = 0, g = 0, b = 0, a = 0;
    ASSERT_TRUE(half.getRGBA(&r, &g, &b, &a));
    EXPECT_DOUBLE_EQ(r, 1.2);
    EXPECT_DOUBLE_EQ(g, -0.1);
    EXPECT_DOUBLE_EQ(b, 0.5);
    EXPECT_DOUBLE_EQ(a, 0.5);
    EXPECT_EQ(c.cgColor(), c);
    EXPECT_NE(half, c);
}

TEST(UIColor, patternColourHasNoRgbFormAndLeavesComponentsAlone) {
    auto image = std::make_shared<UIImage>();
    UIColor pattern = UIColor::withPatternImage(image);
    // Starting from 7, a value no case here would produce, shows that a refused getRGBA writes
    // nothing to its outputs.
    double r = 7, g = 7, b = 7, a = 7;
    EXPECT_FALSE(pattern.getRGBA(&r, &g, &b, &a));
    EXPECT_EQ(r, 7);
    EXPECT_EQ(a, 7);
    EXPECT_NE(pattern, UIColor::black());
}

class UIFontTest : public test::VirtualClockTest {};

TEST_F(UIFontTest, systemFontsDescribeThemselves) {
    UIFont regular = UIFont::system(15);
    UIFont bold = UIFont::boldSystem(15);
    EXPECT_EQ(regular.pointSize(), 15);
    EXPECT_FALSE(regular.isBold());
    EXPECT_TRUE(bold.isBold());
    EXPECT_EQ(bold.symbolicTraits(), UIFont::traitBold);
    EXPECT_EQ(regular.fontName(), ".SFUI-Regular");
    EXPECT_EQ(bold.fontName(), ".SFUI-Bold");
    EXPECT_DOUBLE_EQ(regular.lineHeight(), 15 * UIFont::kLineHeightFactor);
    EXPECT_NE(regular, bold);
    // A default-constructed font has size 17.
    EXPECT_EQ(UIFont().pointSize(), 17);
}

TEST_F(UIFontTest, namedFontComesFromTheRegistryOrNotAtAll) {
    auto helvetica = UIFont::named("Helvetica", 12);
    ASSERT_TRUE(helvetica.has_value());
    EXPECT_EQ(helvetica->fontName(), "Helvetica");
    EXPECT_EQ(helvetica->familyName(), "Helvetica");
    EXPECT_FALSE(UIFont::named("NoSuchFont-Regular", 12).has_value());

    // The same kind of look-up that failed for an unknown name succeeds once the face is
    // registered.
    FontRegistry::shared().registerFace({"Custom-Regular", "Custom", false, false});
    EXPECT_TRUE(UIFont::named("Custom-Regular", 12).has_value());
}

TEST_F(UIFontTest, registeredFacesDoNotOutliveTheServiceContext) {
    // The test above registers this very face, so finding none here shows that the registration
    // did not carry over.
    EXPECT_FALSE(UIFont::named("Custom-Regular", 12).has_value());
}

TEST_F(UIFontTest, symbolicTraitsSwitchFacesWithinTheFamily) {
    struct Case {
        const char* name;
        std::uint32_t traits;
        std::optional<std::string> expected;
    };
    // A family with a single face, for the case where the wanted variant does not exist.
    FontRegistry::shared().registerFace({"Solo-Regular", "Solo", false, false});
    // The traits asked for replace the font's own and are not added to them, so Helvetica-Bold
    // with 0 goes back to Helvetica. Solo has no bold face, and the answer is none rather than the
    // regular face.
    const Case cases[] = {
        {"Helvetica", UIFont::traitBold, "Helvetica-Bold"},
        {"Helvetica", UIFont::traitItalic, "Helvetica-Oblique"},
        {"Helvetica", UIFont::traitBold | UIFont::traitItalic, "Helvetica-BoldOblique"},
        {"Helvetica-Bold", 0, "Helvetica"},
        {"Solo-Regular", UIFont::traitBold, std::nullopt},
    };
    for (const auto& c : cases) {
        // The result of named is dereferenced unchecked, so every name in the table must be a
        // known face: a new family has to be registered first, as Solo is.
        auto font = UIFont::named(c.name, 20)->withSymbolicTraits(c.traits);
        ASSERT_EQ(font.has_value(), c.expected.has_value()) << c.name;
        if (font) {
            EXPECT_EQ(font->fontName(), *c.expected);
            EXPECT_EQ(font->pointSize(), 20);
            EXPECT_EQ(font->symbolicTraits(), c.traits);
        }
    }
    // The system font takes both traits without any face being registered here, and keeps its
    // size.
    auto boldItalic = UIFont::system(11).withSymbolicTraits(UIFont::traitBold | UIFont::traitItalic);
    ASSERT_TRUE(boldItalic.has_value());
    EXPECT_TRUE(boldItalic->isBold());
    EXPECT_TRUE(boldItalic->isItalic());
    EXPECT_EQ(boldItalic->pointSize(), 11);
}

TEST_F(UIFontTest, preferredFontsFollowTheContentSizeCategory) {
    using S = UIFont::TextStyle;
    struct Case {
        S style;
        double large;
        double extraSmall;
        double accessibilityLargest;
    };
    // The sizes do not move by a common step: from large to extra small, body loses 3 points,
    // footnote 1 and caption2 none.
    const Case cases[] = {
        {S::largeTitle, 34, 31, 60}, {S::body, 17, 14, 53},     {S::footnote, 13, 12, 44},
        {S::caption1, 12, 11, 43},   {S::headline, 17, 14, 53}, {S::caption2, 11, 11, 40},
    };
    for (const auto& c : cases) {
        // No category has been set yet, so preferred() must give the sizes of the large column.
        EXPECT_EQ(UIFont::preferred(c.style).pointSize(), c.large);
        EXPECT_EQ(UIFont::preferredPointSize(c.style, ContentSizeCategory::ExtraSmall), c.extraSmall);
        EXPECT_EQ(UIFont::preferredPointSize(c.style, ContentSizeCategory::AccessibilityExtraExtraExtraLarge),
                  c.accessibilityLargest);
    }
    EXPECT_EQ(UIFont::preferred(S::headline).weight(), UIFont::Weight::semibold);
    // From here on preferred() follows the new category, and body grows from 17 to 19.
    setPreferredContentSizeCategory(ContentSizeCategory::ExtraLarge);
    EXPECT_EQ(UIFont::preferred(S::body).pointSize(), 19);
    // Unspecified gives the large size, 17, and not the 19 of the category just set.
    EXPECT_EQ(UIFont::preferredPointSize(S::body, ContentSizeCategory::Unspecified), 17);
}

}  // namespace
}  // namespace pf
