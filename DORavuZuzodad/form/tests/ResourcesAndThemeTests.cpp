/*
 * Checks how the form library finds its strings, images and nibs, and how its theme and text
 * attributes give rows and sections their look. The resource tests share one pattern: look up a
 * name, add a host entry under it, look it up again. The theme tests tell values captured at
 * construction from values resolved at use. The last ones cover the drawing helpers, from the
 * coloured search match to the estimated line height.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBRow.hpp"
#include "DORavuZuzodad/form/NFBSection.hpp"
#include "DORavuZuzodad/form/NFBTextAttribute.hpp"
#include "DORavuZuzodad/form/NFBTextAttributeStyle.hpp"
#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/runtime/ContentSizeCategory.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/UIView.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace {

// Gives each test a new in-memory main bundle named "Host"; the image test registers its host
// image under that same name, so the two must match.
class FormResourcesTest : public pf::test::VirtualClockTest {
protected:
    void SetUp() override { pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host")); }
};

TEST_F(FormResourcesTest, textsComeFromTheHostFirstThenFromTheLibraryTable) {
    EXPECT_EQ(DORavuZuzodadLocalizedString("nfb.validation.isEmpty"), "This field is required.");
    // A key found in neither table comes back as the text itself.
    EXPECT_EQ(DORavuZuzodadLocalizedString("nfb.no.such.key"), "nfb.no.such.key");
    // The same key was already looked up above, so the new text showing up proves that a lookup
    // doesn't hold on to its first answer.
    pf::Bundle::main()->addStrings(pf::Bundle::kDefaultTable, "en", {{"nfb.validation.isEmpty", "Fill me"}});
    EXPECT_EQ(DORavuZuzodadLocalizedString("nfb.validation.isEmpty"), "Fill me");
    EXPECT_EQ(DORavuZuzodadLocalizedString("nfb.validation.toolBar.nextButton"), "Next");
    EXPECT_EQ(DORavuZuzodadBundle()->identifier(), kDORavuZuzodadBundleIdentifier);
    EXPECT_EQ(DORavuZuzodadBundle(), DORavuZuzodadBundle()) << "registered once";
}

TEST_F(FormResourcesTest, aHostImageOfTheSameNameReplacesTheLibrarysImage) {
    pf::UIImage library(std::make_shared<pf::Bitmap>(2, 2));
    pf::UIImage host(std::make_shared<pf::Bitmap>(3, 3));
    pf::ResourceRegistry::shared()->add(pf::kImageKind, kDORavuZuzodadBundleName, "ic_magnify",
                                        std::any(library));
    EXPECT_EQ(DORavuZuzodadImage("ic_magnify"), library);
    pf::ResourceRegistry::shared()->add(pf::kImageKind, "Host", "ic_magnify", std::any(host));
    EXPECT_EQ(DORavuZuzodadImage("ic_magnify"), host);
    EXPECT_FALSE(DORavuZuzodadImage("ic_nowhere"));
}

TEST_F(FormResourcesTest, aHostNibOfTheSameNameReplacesTheLibrarysNib) {
    // Makes a nib builder whose single view has the given width; the width then tells which
    // registration an instantiated nib came from.
    auto viewsOfFrame = [](pf::CGFloat width) {
        return [width](const std::shared_ptr<pf::UIResponder>&) {
            return std::vector<std::shared_ptr<pf::UIView>>{pf::UIView::make(pf::Rect{0, 0, width, 10})};
        };
    };
    nfb::registerLibraryNib("FormCell", viewsOfFrame(1));
    // A second library registration under a taken name changes nothing: the frame below is still 1
    // wide, not 5.
    nfb::registerLibraryNib("FormCell", viewsOfFrame(5));
    EXPECT_EQ(DORavuZuzodadNib("FormCell").instantiate().front()->frame().width(), 1)
        << "a library nib is registered once";
    // Registered directly with the platform, as a host does it; it wins although the library's nib
    // was there first.
    pf::UINib::registerNib("FormCell", viewsOfFrame(2));
    EXPECT_EQ(DORavuZuzodadNib("FormCell").instantiate().front()->frame().width(), 2);

    auto missing = DORavuZuzodadNib("NoSuchCell");
    EXPECT_EQ(missing.name(), "NoSuchCell");
    EXPECT_THROW(missing.instantiate(), pf::ProgrammingError) << "only instantiating finds the nib missing";
}

// The tests below change the shared theme, the main colour and the preferred text size without
// putting them back, while the first one expects the defaults, so it needs shared state that
// nobody has touched.
class FormThemeTest : public pf::test::VirtualClockTest {};

TEST_F(FormThemeTest, defaultThemesHoldTheLibrarysLook) {
    auto theme = NFBTheme::shared();
    EXPECT_EQ(theme, NFBTheme::shared());
    const auto& row = *theme->rowTheme;
    EXPECT_EQ(row.titleTextAttribute->textStyle, pf::UIFont::TextStyle::body);
    EXPECT_EQ(row.titleTextAttribute->color, pf::UIColor::black());
    EXPECT_EQ(row.subtitleTextAttribute->textStyle, pf::UIFont::TextStyle::caption1);
    EXPECT_EQ(row.subtitleTextAttribute->color, pf::UIColor(0.4078193, 0.4078193, 0.4078193, 1));
    // The .0 keeps the division in floating point; 199 / 255 in integers would be 0.
    EXPECT_EQ(row.placeholderColor, pf::UIColor(199 / 255.0, 199 / 255.0, 205 / 255.0, 1));
    EXPECT_EQ(row.leftMargin, 15);
    EXPECT_EQ(row.rightMargin, 10);
    EXPECT_EQ(row.cellBackgroundColor, pf::UIColor::white());
    EXPECT_EQ(row.buttonTextAttribute->font, pf::UIFont::boldSystem(15));
    EXPECT_EQ(row.buttonTextAttribute->color, nk::main());
    const auto& section = *theme->sectionTheme;
    EXPECT_EQ(section.titleTextAttribute->textStyle, pf::UIFont::TextStyle::footnote);
    EXPECT_EQ(section.titleTextAttribute->color, pf::UIColor(0.43, 0.43, 0.45, 1));
    EXPECT_TRUE(section.appleStyleUpperCase);
    EXPECT_TRUE(section.appleStyleBiggerFirstSection);
    const auto& table = *theme->tableViewTheme;
    EXPECT_EQ(table.backgroundColor, pf::UIColor::systemGroupedBackground());
    EXPECT_EQ(table.separatorColor, pf::UIView::make<pf::UITableView>()->separatorColor);
    EXPECT_EQ(table.minCellHeight, 44);
}

TEST_F(FormThemeTest, rowsAndSectionsShareTheThemeObjectOfTheirCreation) {
    auto before = std::make_shared<NFBRow>();
    auto section = std::make_shared<NFBSection>();
    EXPECT_EQ(before->theme, NFBTheme::shared()->rowTheme);
    EXPECT_EQ(section->theme, NFBTheme::shared()->sectionTheme);
    NFBTheme::shared()->rowTheme->cellBackgroundColor = pf::UIColor::red();
    EXPECT_EQ(before->theme->cellBackgroundColor, pf::UIColor::red()) << "shared, not copied";

    // Replacing the pointer, unlike changing the object, reaches only rows made from now on: the
    // earlier row keeps the old object and stays red, the later one starts from the white default.
    NFBTheme::shared()->rowTheme = std::make_shared<NFBRowTheme>();
    auto after = std::make_shared<NFBRow>();
    EXPECT_EQ(before->theme->cellBackgroundColor, pf::UIColor::red());
    EXPECT_EQ(after->theme->cellBackgroundColor, pf::UIColor::white());
}

TEST_F(FormThemeTest, textAttributesCaptureTheMainColourWhenMade) {
    NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::green());
    NFBTextAttribute styled(pf::UIFont::TextStyle::body, pf::UIColor::black());
    NFBTextAttribute fixed(pf::UIFont::system(12));
    // Changed after both attributes were made; they must keep green, so the colour is stored at
    // construction and not read at use.
    NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::red());
    EXPECT_EQ(styled.highlightedColor, pf::UIColor::green());
    EXPECT_EQ(styled.textAlignment, pf::NSTextAlignment::left);
    // An attribute made from a style holds no font, and one made from a font holds no style;
    // preferredFont works from whichever is there.
    EXPECT_FALSE(styled.font);
    EXPECT_EQ(fixed.color, pf::UIColor::green());
    EXPECT_EQ(fixed.highlightedColor, pf::UIColor::green());
    EXPECT_FALSE(fixed.textStyle);
    NFBTextAttribute given(pf::UIFont::TextStyle::body, pf::UIColor::black(), pf::UIColor::blue(),
                           pf::NSTextAlignment::right);
    EXPECT_EQ(given.highlightedColor, pf::UIColor::blue());
    EXPECT_EQ(given.textAlignment, pf::NSTextAlignment::right);
}

TEST_F(FormThemeTest, aTextStyleFollowsThePreferredSizeAndAFixedFontDoesNot) {
    NFBTextAttribute styled(pf::UIFont::TextStyle::body, pf::UIColor::black());
    NFBTextAttribute fixed(pf::UIFont::system(12));
    // Taken before the category changes, from the same object that is asked again afterwards: a
    // larger size then shows that the font is resolved at each call.
    const auto small = styled.preferredFont().pointSize();
    pf::setPreferredContentSizeCategory(pf::ContentSizeCategory::ExtraExtraExtraLarge);
    EXPECT_GT(styled.preferredFont().pointSize(), small);
    EXPECT_EQ(fixed.preferredFont(), pf::UIFont::system(12));
    NFBTextAttribute empty;
    // A try block instead of EXPECT_THROW, because the message is checked too; it is compared
    // character by character, so it must change together with the thrown text.
    try {
        (void)empty.preferredFont();
        ADD_FAILURE() << "an attribute without font or style cannot draw";
    } catch (const pf::ProgrammingError& error) {
        EXPECT_STREQ(error.what(), "no font feined");
    }
}

TEST_F(FormThemeTest, formatTextColoursTheFirstMatchIgnoringCaseAndAccents) {
    NFBTextAttribute attribute(pf::UIFont::TextStyle::body, pf::UIColor::black(), pf::UIColor::red());
    const auto plain = nfb::formatText("Élan Élan", attribute);
    ASSERT_EQ(plain.runs().size(), 1u);
    EXPECT_EQ(plain.attributes(0).foregroundColor, pf::UIColor::black());
    EXPECT_EQ(plain.attributes(0).font, attribute.preferredFont());

    // The search text has neither capital nor accent. Counted in characters, the first "Élan"
    // takes 3 to 6, so 0 lies before it, 3 and 6 are its ends, and 8 starts the second one.
    const auto marked = nfb::formatText("Un Élan Élan", attribute, std::string("elan"));
    EXPECT_EQ(marked.string(), "Un Élan Élan");
    EXPECT_EQ(marked.attributes(0).foregroundColor, pf::UIColor::black());
    EXPECT_EQ(marked.attributes(3).foregroundColor, pf::UIColor::red());
    EXPECT_EQ(marked.attributes(6).foregroundColor, pf::UIColor::red());
    EXPECT_EQ(marked.attributes(8).foregroundColor, pf::UIColor::black()) << "only the first match";
    EXPECT_EQ(nfb::formatText("abc", attribute, std::string("zz")).runs().size(), 1u);

    attribute.color = std::nullopt;
    EXPECT_FALSE(nfb::formatText("abc", attribute).attributes(0).foregroundColor)
        << "no colour is left out, not made up";
}

TEST_F(FormThemeTest, estimatedHeightIsOneLineInTheCurrentFontWhateverTheWidth) {
    // Same font, widths 10 and 1000: if the estimate wrapped its sample text, the narrow one would
    // come out taller.
    NFBTextAttributeStyle narrow(pf::UIFont::system(20), 10);
    NFBTextAttributeStyle wide(pf::UIFont::system(20), 1000);
    const auto line = pf::TextMetrics::current()->size("ZZwPL!", pf::UIFont::system(20)).height;
    EXPECT_EQ(narrow.estimatedHeight(), line);
    EXPECT_EQ(wide.estimatedHeight(), line);
    NFBTextAttributeStyle styled(pf::UIFont::TextStyle::title1, 100);
    EXPECT_EQ(styled.currentFont(), pf::UIFont::preferred(pf::UIFont::TextStyle::title1));
    EXPECT_EQ(NFBTextAttributeStyle().maxWidth, 100);
    EXPECT_THROW((void)NFBTextAttributeStyle().currentFont(), pf::ProgrammingError);
}

}  // namespace
