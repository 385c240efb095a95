/*
 * Checks how a standard row picks its cell, and how that cell arranges and fills the title,
 * subtitle and image. Most tests build a row, show it alone in a fresh form and inspect the cell
 * that comes back, looking at the stack views around the labels and image for order and at the
 * labels for text, colour and alignment. Table-driven cases cover the layouts and the placeholder
 * rules. The reuse and wrong-class tests keep their form at hand instead, because they call the
 * cell's set-up a second time with another row.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "DORavuZuzodad/rows/NFBStandardCell.hpp"
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"
#include "DORavuZuzodad/rows/tests/RowsTestSupport.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/ui/core/UIStackView.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using rowstest::FormScreen;

class StandardRowTest : public rowstest::RowsTest {
protected:
    // Shows the row alone in a new form and returns its cell. The form is stored in the fixture,
    // since the caller receives only the cell.
    std::shared_ptr<NFBStandardCell> showOne(const std::shared_ptr<NFBRow>& row) {
        auto screen = std::make_shared<FormScreen>();
        screens.push_back(screen);
        show(screen, {section({row})});
        return cellAt<NFBStandardCell>(*screen, 0);
    }

    // Gives the stack view directly around a view, or null when the superview is missing or of
    // another class, which is why callers assert the result before using it.
    static std::shared_ptr<pf::UIStackView> stackOf(const std::shared_ptr<pf::UIView>& view) {
        return std::dynamic_pointer_cast<pf::UIStackView>(view->superview());
    }

    // Keeps every form made by showOne alive until the test ends, so cells from earlier calls can
    // still be examined.
    std::vector<std::shared_ptr<FormScreen>> screens;
};

TEST_F(StandardRowTest, theLayoutsAxisNamesTheCell) {
    NFBStandardRow row;
    EXPECT_EQ(row.nkfIdentifier(), "NFBStandardVertical");
    EXPECT_EQ(row.xibName(), "NFBStandardVertical");
    // All four combinations of the two flags are tried on each axis, showing that only the axis
    // decides the identifier. Switching back and forth on one row also shows that the name is
    // worked out from the current layout and not fixed at construction.
    for (bool titleFirst : {false, true}) {
        for (bool imageFirst : {false, true}) {
            row.layoutOption = NKFStandardLayout::horizontalLayout(titleFirst, imageFirst);
            EXPECT_EQ(row.nkfIdentifier(), "NFBStandardHorizontal");
            row.layoutOption = NKFStandardLayout::verticalLayout(titleFirst, imageFirst);
            EXPECT_EQ(row.nkfIdentifier(), "NFBStandardVertical");
        }
    }
    row.customXibName = "Mine";
    EXPECT_EQ(row.nkfCellIdentifier(), "Mine");
}

TEST_F(StandardRowTest, initialisersStoreTheirArgumentsOverTheDefaults) {
    NFBStandardRow plain;
    EXPECT_EQ(plain.layoutOption, NKFStandardLayout::verticalLayout(false, true));
    EXPECT_FALSE(plain.placeholder);
    EXPECT_EQ(plain.theme, NFBTheme::shared()->rowTheme);

    bool ran = false;
    // With four arguments the order is title, placeholder, subtitle, block. With two, as further
    // down, the second argument is the subtitle and the placeholder stays empty.
    NFBStandardRow full("T", "P", "S", [&](const auto&, auto) { ran = true; });
    EXPECT_EQ(full.title, "T");
    EXPECT_EQ(full.placeholder, "P");
    EXPECT_EQ(full.subtitle, "S");
    ASSERT_TRUE(full.selectionBlock);
    // The block under test ignores both arguments, so a null row and an empty completion are
    // enough to prove it was stored.
    full.selectionBlock(nullptr, [] {});
    EXPECT_TRUE(ran);

    NFBStandardRow two("T", "S");
    EXPECT_EQ(two.title, "T");
    EXPECT_EQ(two.subtitle, "S");
    EXPECT_FALSE(two.placeholder);
    EXPECT_FALSE(two.selectionBlock);
}

// One layout with the order and alignments expected from it. The flags describe positions inside
// the stacks, so they can be compared with the first or last arranged view.
struct LayoutCase {
    NKFStandardLayout layout;
    bool titleFirstInStack;
    bool imageFirstInStack;
    // Alignments of title and subtitle; none: as the base set-up left them.
    std::optional<pf::NSTextAlignment> titleAlignment;
    std::optional<pf::NSTextAlignment> subtitleAlignment;
};

TEST_F(StandardRowTest, everyLayoutOrdersLabelsAndImageAsTheTableSays) {
    using A = pf::NSTextAlignment;
    // Vertical layouts leave the alignments alone. Horizontal ones push the labels to opposite
    // edges: whichever comes first is aligned left and the other right, so horizontalLayout(false,
    // true) puts the subtitle first at the left and the title second at the right.
    const LayoutCase cases[] = {
        {NKFStandardLayout::verticalLayout(false, true), false, true, std::nullopt, std::nullopt},
        {NKFStandardLayout::verticalLayout(true, true), true, true, std::nullopt, std::nullopt},
        {NKFStandardLayout::verticalLayout(true, false), true, false, std::nullopt, std::nullopt},
        {NKFStandardLayout::horizontalLayout(true, true), true, true, A::left, A::right},
        {NKFStandardLayout::horizontalLayout(false, false), false, false, A::right, A::left},
        {NKFStandardLayout::horizontalLayout(false, true), false, true, A::right, A::left},
    };
    // Serves as the expected value for both labels when a case names no alignment, so this test
    // relies on the theme's title and subtitle attributes sharing one alignment.
    const A baseAlignment = NFBTheme::shared()->rowTheme->titleTextAttribute->textAlignment;
    for (const auto& c : cases) {
        auto row = std::make_shared<NFBStandardRow>("Title", "Subtitle");
        // Without an image the image view would be hidden, and the visibility check at the end of
        // the loop would fail.
        row->image = pf::UIImage(std::make_shared<pf::Bitmap>(10, 10));
        row->layoutOption = c.layout;
        auto cell = showOne(row);
        ASSERT_TRUE(cell);
        const std::string label = row->nkfIdentifier() +
                                  (c.titleFirstInStack ? " title first" : " subtitle first") +
                                  (c.imageFirstInStack ? ", image first" : ", image last");
        auto texts = stackOf(cell->nkTitleLabel);
        ASSERT_TRUE(texts) << label;
        EXPECT_EQ(texts->axis(), c.layout.isHorizontal() ? pf::UILayoutConstraintAxis::horizontal
                                                         : pf::UILayoutConstraintAxis::vertical)
            << label;
        const auto& first = c.titleFirstInStack ? cell->nkTitleLabel : cell->nkSubTitleLabel;
        const auto& second = c.titleFirstInStack ? cell->nkSubTitleLabel : cell->nkTitleLabel;
        // Asserted before the stack is indexed, and exactly two, so nothing but the title and
        // subtitle may sit in it.
        ASSERT_EQ(texts->arrangedSubviews().size(), 2u) << label;
        EXPECT_EQ(texts->arrangedSubviews()[0], first) << label;
        // On screen too: the first label stands above (vertical) or left of (horizontal) the other.
        const pf::Rect a = first->convert(first->bounds(), nullptr);
        // Both frames are converted to the same target space, so their origins can be compared
        // even if the labels' own coordinates differ.
        const pf::Rect b = second->convert(second->bounds(), nullptr);
        if (c.layout.isHorizontal()) {
            EXPECT_LT(a.minX(), b.minX()) << label << "\n" << pf::ViewTreeDump::dump(*cell);
        } else {
            EXPECT_LT(a.minY(), b.minY()) << label << "\n" << pf::ViewTreeDump::dump(*cell);
        }
        EXPECT_EQ(cell->nkTitleLabel->textAlignment(), c.titleAlignment.value_or(baseAlignment)) << label;
        EXPECT_EQ(cell->nkSubTitleLabel->textAlignment(), c.subtitleAlignment.value_or(baseAlignment))
            << label;

        auto images = stackOf(cell->nkImageView);
        ASSERT_TRUE(images) << label;
        const auto& arranged = images->arrangedSubviews();
        // Uses the two ends instead of fixed indexes, so the check does not depend on how many
        // views the stack holds.
        EXPECT_EQ(c.imageFirstInStack ? arranged.front() : arranged.back(), cell->nkImageView) << label;
        EXPECT_FALSE(cell->nkImageView->isHidden()) << label;
    }
}

TEST_F(StandardRowTest, aReusedCellFollowsTheRowItShowsNow) {
    auto screen = std::make_shared<FormScreen>();
    auto first = std::make_shared<NFBStandardRow>("Title", "Subtitle");
    first->layoutOption = NKFStandardLayout::horizontalLayout(true, false);
    show(screen, {section({first})});
    auto cell = cellAt<NFBStandardCell>(*screen, 0);
    ASSERT_TRUE(cell);

    auto second = std::make_shared<NFBStandardRow>("Other", "Sub");
    // Both layouts are horizontal and so share one cell identifier, but each flag is reversed. The
    // label order, both alignments and the image position must therefore all change, and anything
    // left from the first row shows up.
    second->layoutOption = NKFStandardLayout::horizontalLayout(false, true);
    cell->setup(second, screen, false);
    auto texts = stackOf(cell->nkTitleLabel);
    EXPECT_EQ(texts->arrangedSubviews()[0], cell->nkSubTitleLabel);
    EXPECT_EQ(cell->nkSubTitleLabel->textAlignment(), pf::NSTextAlignment::left);
    EXPECT_EQ(cell->nkTitleLabel->textAlignment(), pf::NSTextAlignment::right);
    EXPECT_EQ(stackOf(cell->nkImageView)->arrangedSubviews().front(), cell->nkImageView);
}

struct PlaceholderCase {
    std::optional<std::string> title;
    std::optional<std::string> placeholder;
    // What the title label shows; none: hidden.
    std::optional<std::string> shown;
    // Compared with whether the label's colour equals the theme's placeholder colour, so false
    // means that the title must not look like a placeholder.
    bool inPlaceholderColour;
};

TEST_F(StandardRowTest, aPlaceholderStandsInForAMissingOrEmptyTitle) {
    // A missing title and an empty one both fall back to the placeholder. An empty placeholder
    // still counts as present: the last case expects a visible label with empty text, while the
    // first, having neither, expects a hidden one.
    const PlaceholderCase cases[] = {
        {std::nullopt, std::nullopt, std::nullopt, false},
        {std::nullopt, "Pick one", "Pick one", true},
        {"", "Pick one", "Pick one", true},
        {"A", "Pick one", "A", false},
        {std::nullopt, "", "", true},
    };
    const pf::UIColor placeholderColour = NFBTheme::shared()->rowTheme->placeholderColor;
    for (const auto& c : cases) {
        auto row = std::make_shared<NFBStandardRow>(c.title, c.placeholder, "Sub", nullptr);
        auto cell = showOne(row);
        const std::string label =
            "title " + c.title.value_or("<none>") + ", placeholder " + c.placeholder.value_or("<none>");
        const auto& title = cell->nkTitleLabel;
        if (!c.shown) {
            EXPECT_TRUE(title->isHidden()) << label;
            // A hidden label has no expected text or colour, so the remaining checks are skipped.
            continue;
        }
        EXPECT_FALSE(title->isHidden()) << label;
        // The fallback keeps a label without text apart from one with empty text, which the last
        // case needs.
        EXPECT_EQ(title->text().value_or("<none>"), *c.shown) << label;
        EXPECT_EQ(title->textColor() == placeholderColour, c.inPlaceholderColour) << label;
    }
}

TEST_F(StandardRowTest, anImageAttributeSizesTheImageOnlyWhenItHasASize) {
    auto sized = std::make_shared<NFBStandardRow>("Sized", std::nullopt);
    sized->image = pf::UIImage(std::make_shared<pf::Bitmap>(10, 10));
    // Differs from both the 10 by 10 bitmap and the 30 by 30 size expected without a size, so a
    // matching frame can only come from the attribute.
    sized->imageAttribute = std::make_shared<NFBImageAttribute>(pf::Size{24, 18});
    EXPECT_EQ(sized->imageAttribute->imageContentMode, pf::UIViewContentMode::scaleAspectFit);
    EXPECT_EQ(sized->imageAttribute->tintColor, nk::main());
    EXPECT_EQ(sized->imageAttribute->imageBackgroundColor, pf::UIColor::clear());
    EXPECT_EQ(sized->imageAttribute->cornerRadius, 0);
    auto cell = showOne(sized);
    // Frames are settled by layout, so a pass is forced before the size is read.
    cell->layoutIfNeeded();
    EXPECT_EQ(cell->nkImageView->frame().size, (pf::Size{24, 18})) << pf::ViewTreeDump::dump(*cell);

    auto unsized = std::make_shared<NFBStandardRow>("Plain", std::nullopt);
    unsized->image = pf::UIImage(std::make_shared<pf::Bitmap>(10, 10));
    unsized->imageAttribute = std::make_shared<NFBImageAttribute>();
    auto other = showOne(unsized);
    other->layoutIfNeeded();
    EXPECT_EQ(other->nkImageView->frame().size, (pf::Size{30, 30})) << "the nib's own size";
}

TEST_F(StandardRowTest, aRowWithoutImageHidesTheImageView) {
    auto cell = showOne(std::make_shared<NFBStandardRow>("Title", "Sub"));
    EXPECT_TRUE(cell->nkImageView->isHidden());
    const auto dump = pf::ViewTreeDump::dump(*cell);
    EXPECT_NE(dump.find("\"Title\""), std::string::npos) << dump;
    EXPECT_NE(dump.find("\"Sub\""), std::string::npos) << dump;
}

TEST_F(StandardRowTest, anImageAddressAloneShowsTheImageViewOnceTheLoadStarts) {
    // Not http(s): the pipeline fails it without any request.
    auto row = std::make_shared<NFBStandardRow>("Title", "Sub");
    // The row has an address but no image of its own, so the view must become visible without any
    // picture having been decoded.
    row->imageUrl = pf::Url::fileURL("/nonexistent/picture.png").value();
    auto cell = showOne(row);
    EXPECT_FALSE(cell->nkImageView->isHidden());
}

TEST_F(StandardRowTest, anotherRowClassIsAProgrammingError) {
    auto screen = std::make_shared<FormScreen>();
    auto row = std::make_shared<NFBStandardRow>("Title", "Sub");
    show(screen, {section({row})});
    auto cell = cellAt<NFBStandardCell>(*screen, 0);
    // Reports the same identifier as a vertical standard row, so the name fits the cell and only
    // the row's class is wrong. Set-up has to notice that itself and throw.
    struct Stranger : NFBRow {
        std::string nkfIdentifier() const override { return "NFBStandardVertical"; }
    };
    EXPECT_THROW(cell->setup(std::make_shared<Stranger>(), screen, false), pf::ProgrammingError);
}

}  // namespace
