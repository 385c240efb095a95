/*
 * Checks how a standard row with a header, an accessory title and an accessory subtitle is drawn
 * by its cell. The fixture gives the shared row theme distinct colours, then each test builds a
 * row, shows it in a one-section form and reads the labels of the resulting cell. Two tests also
 * call the cell's set-up directly, to replay reuse and to try a cell built outside the table. The
 * theme is changed before any row exists, so the rows of these tests are drawn with the colours
 * set here.
 */
#include <gtest/gtest.h>

#include <string>

#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "DORavuZuzodad/form/tests/FormTestSupport.hpp"
#include "DORavuZuzodad/rows/NFBStandardAccessoryCell.hpp"
#include "DORavuZuzodad/rows/NFBStandardAccessoryRow.hpp"

namespace nfbtest {
namespace {

// A form that highlights a searched text, as a searchable list does.
struct SearchScreen : FormScreen {
    using FormScreen::FormScreen;
    // Empty unless a test sets it, so the other tests run without highlighting.
    std::optional<std::string> searched;
    std::optional<std::string> textToBeHiglightedInCell() const override { return searched; }
};

class StandardAccessoryRowTest : public FormTest {
protected:
    // Every attribute gets its own colour, so a label drawn with the wrong attribute fails a
    // colour check. The third argument is the colour expected on highlighted text; the header
    // attribute is given none.
    StandardAccessoryRowTest() {
        auto& theme = *NFBTheme::shared()->rowTheme;
        theme.titleHeaderTextAttribute =
            std::make_shared<NFBTextAttribute>(pf::UIFont::TextStyle::caption1, pf::UIColor::gray());
        theme.accessoryTitleTextAttribute = std::make_shared<NFBTextAttribute>(
            pf::UIFont::TextStyle::headline, pf::UIColor::blue(), pf::UIColor::red());
        theme.accessorySubtitleTextAttribute = std::make_shared<NFBTextAttribute>(
            pf::UIFont::TextStyle::footnote, pf::UIColor::darkGray(), pf::UIColor::green());
    }

    std::shared_ptr<SearchScreen> screen = std::make_shared<SearchScreen>(pf::UITableViewStyle::grouped);
};

TEST_F(StandardAccessoryRowTest, eachExtraTextIsDrawnInItsOwnAttributeAndMissingOnesHide) {
    auto row = std::make_shared<NFBStandardAccessoryRow>("Paris", "France", std::nullopt, "12 €");
    EXPECT_EQ(row->nkfIdentifier(), "NFBStandardAccessoryCell");
    EXPECT_FALSE(row->selectionBlock);
    show(screen, {section({row})});

    auto cell = cellAt<NFBStandardAccessoryCell>(*screen, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->nkTitleLabel->text(), "Paris");
    EXPECT_EQ(cell->nkSubTitleLabel->text(), "France");
    EXPECT_EQ(cell->accessoryTitleLabel->text(), "12 €");
    EXPECT_FALSE(cell->accessoryTitleLabel->isHidden());
    const auto attributes = cell->accessoryTitleLabel->attributedText()->attributes(0);
    const auto& theme = *row->theme;
    EXPECT_EQ(attributes.foregroundColor, pf::UIColor::blue());
    EXPECT_EQ(attributes.font, theme.accessoryTitleTextAttribute->preferredFont());
    EXPECT_TRUE(cell->titleHeaderLabel->isHidden());
    EXPECT_TRUE(cell->accessorySubtitleLabel->isHidden());
    EXPECT_EQ(cell->accessorySubtitleLabel->text(), std::nullopt);
}

TEST_F(StandardAccessoryRowTest, theSearchedTextIsHighlightedInTheExtraTexts) {
    // Set before the form is shown, because the labels' attributed texts are read straight after
    // that first set-up.
    screen->searched = "ris";
    auto row =
        std::make_shared<NFBStandardAccessoryRow>("Paris", std::nullopt, "Capitals", "Paris", "Paris area");
    show(screen, {section({row})});
    auto cell = cellAt<NFBStandardAccessoryCell>(*screen, 0);

    const auto& subtitle = *cell->accessorySubtitleLabel->attributedText();
    EXPECT_EQ(subtitle.string(), "Paris area");
    EXPECT_EQ(subtitle.attributes(0).foregroundColor, pf::UIColor::darkGray());
    // In "Paris area" the match "ris" covers indexes 2 to 4, so 0 and 5 lie just outside it and
    // keep the base colour, while 2 takes the highlight.
    EXPECT_EQ(subtitle.attributes(2).foregroundColor, pf::UIColor::green())
        << "the subtitle's highlight colour";
    EXPECT_EQ(subtitle.attributes(5).foregroundColor, pf::UIColor::darkGray());
    EXPECT_EQ(cell->accessoryTitleLabel->attributedText()->attributes(3).foregroundColor, pf::UIColor::red());
    const auto& header = *cell->titleHeaderLabel->attributedText();
    EXPECT_EQ(header.attributes(0).foregroundColor, pf::UIColor::gray());
    EXPECT_FALSE(cell->titleHeaderLabel->isHidden());
}

TEST_F(StandardAccessoryRowTest, aReusedCellKeepsNoTextOfItsPreviousRow) {
    auto full = std::make_shared<NFBStandardAccessoryRow>("A", std::nullopt, "Header", "Acc", "Sub");
    show(screen, {section({full})});
    auto cell = cellAt<NFBStandardAccessoryCell>(*screen, 0);
    ASSERT_FALSE(cell->accessorySubtitleLabel->isHidden());

    auto bare = std::make_shared<NFBStandardAccessoryRow>();
    // Setting up the same cell again stands in for reuse by the table. The bare row has none of
    // the extra texts, so whatever "full" left behind must be hidden, and the subtitle's text
    // cleared too.
    cell->setup(bare, screen, false);
    EXPECT_TRUE(cell->titleHeaderLabel->isHidden());
    EXPECT_TRUE(cell->accessoryTitleLabel->isHidden());
    EXPECT_TRUE(cell->accessorySubtitleLabel->isHidden());
    EXPECT_EQ(cell->accessorySubtitleLabel->text(), std::nullopt);

    // Another row class gets the base set-up only and keeps the labels as they are.
    cell->setup(full, screen, false);
    cell->setup(std::make_shared<TestRow>("Plain"), screen, false);
    EXPECT_EQ(cell->nkTitleLabel->text(), "Plain");
    EXPECT_EQ(cell->accessoryTitleLabel->text(), "Acc");
}

TEST_F(StandardAccessoryRowTest, missingOutletsAreSkipped) {
    show(screen, {section({std::make_shared<TestRow>("Plain")})});
    // Made directly instead of through the table, so its label outlets were never connected. All
    // five texts are given, so each label's set-up is attempted.
    auto bare = pf::UIView::make<NFBStandardAccessoryCell>();
    EXPECT_NO_THROW(
        bare->setup(std::make_shared<NFBStandardAccessoryRow>("A", "B", "C", "D", "E"), screen, false));
}

}  // namespace
}  // namespace nfbtest
