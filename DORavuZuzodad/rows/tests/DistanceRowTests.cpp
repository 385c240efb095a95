/*
 * Checks distance rows, whose cells offer either a kilometre and a metre wheel or one metre wheel.
 * The row builds the wheels from its mode and picks their starting entries from its distance; a
 * turn sends the selected texts back, and the row turns them into metres, reports the sum and
 * writes its title. Distances are held in metres throughout, while wheel entries are texts that
 * may contain grouping commas. Some tests look at the row's wheel model or its parsing directly,
 * and others go through a shown cell, which must be set up before its wheels can be reached.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "DORavuZuzodad/rows/DistanceHelpers.hpp"
#include "DORavuZuzodad/rows/NFBDistanceCell.hpp"
#include "DORavuZuzodad/rows/NFBDistanceRow.hpp"
#include "DORavuZuzodad/rows/SuiteUntil.hpp"
#include "DORavuZuzodad/rows/tests/PickerRowTestSupport.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace nfbtest {
namespace {

using UnitStyle = pf::LengthFormatter::UnitStyle;

// Supplies distance rows whose reports are recorded, and access to the wheels and the view tree of
// a shown cell.
class DistanceRowTest : public PickerRowTest {
protected:
    std::vector<double> reports;

    // The callback casts to double, so a report of another type throws. The default mode gives
    // kilometres 0 to 998 and metres 0 to 900 in steps of 100.
    std::shared_ptr<NFBDistanceRow> distanceRow(double metres,
                                                DistanceMode mode = DistanceMode::kmMeter(999, 100)) {
        auto row = std::make_shared<NFBDistanceRow>(metres, "unused", "Run", [this](const std::any& v) {
            reports.push_back(std::any_cast<double>(v));
        });
        row->mode = mode;
        return row;
    }
    // The cell at this index must already be on screen, because its wheel picker is read through
    // the cell.
    Wheels wheelsOf(long row) { return Wheels{cell<NFBDistanceCell>(row)->overlayPickerView}; }

    // The cell's view tree, laid out, down to the wheel picker (its rows left out).
    std::string rowTree(pf::UIView& cellView) {
        // Pending layout is finished first so that the dumped frames match the present open or
        // closed state.
        screen->tableView()->layoutIfNeeded();
        const std::string dump = pf::ViewTreeDump::dump(cellView);
        const auto picker = dump.find("NKOverlayPicker");
        // Ends the text after the line that names the picker, which drops its subviews; a tree
        // without a picker is returned whole.
        const auto end = picker == std::string::npos ? dump.size() : dump.find('\n', picker) + 1;
        return dump.substr(0, end);
    }
};

// The two parts add up to the input again, with the same sign: -1500 gives -1 km and -500 m, where
// rounding down would give -2 km and 500 m.
TEST(DistanceHelpers, wholeKilometresTruncateTowardZeroAndTheMetresAreWhatIsLeft) {
    const struct {
        double metres, km, rest;
    } cases[] = {{1999, 1, 999}, {-1500, -1, -500}, {1234.5, 1, 234.5},
                 {2000, 2, 0},   {999, 0, 999},     {0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(nfb::km(c.metres), c.km) << c.metres;
        EXPECT_EQ(nfb::meterComponent(c.metres), c.rest) << c.metres;
    }
}

// With two wheels the title switches to kilometres for longer distances, so 999 stays "999 m" and
// 1500 becomes "1.5 km". With the single metre wheel it stays in metres, so 1500 reads "1,500 m".
TEST_F(DistanceRowTest, theTitleReadsMetresOrKilometresInTheRowsUnitStyle) {
    const struct {
        double metres;
        DistanceMode mode;
        UnitStyle style;
        const char* title;
    } cases[] = {
        {0, DistanceMode::kmMeter(999, 100), UnitStyle::Medium, "0 m"},
        {500, DistanceMode::kmMeter(999, 100), UnitStyle::Medium, "500 m"},
        {999, DistanceMode::kmMeter(999, 100), UnitStyle::Medium, "999 m"},
        {2000, DistanceMode::kmMeter(999, 100), UnitStyle::Medium, "2 km"},
        {1500, DistanceMode::kmMeter(999, 100), UnitStyle::Medium, "1.5 km"},
        {1500, DistanceMode::kmMeter(999, 100), UnitStyle::Long, "1.5 kilometers"},
        {500, DistanceMode::kmMeter(999, 100), UnitStyle::Long, "500 meters"},
        {1500, DistanceMode::meter(5000, 50), UnitStyle::Medium, "1,500 m"},
        {12000, DistanceMode::meter(50000, 50), UnitStyle::Medium, "12,000 m"},
    };
    for (const auto& c : cases) {
        auto row = distanceRow(c.metres, c.mode);
        row->titleFormaterStyle = c.style;
        // The title is written when the cell is set up, so it must be read after showRows.
        EXPECT_FALSE(row->title) << "no title before the cell's set-up";
        showRows({row});
        EXPECT_EQ(row->title, c.title) << c.metres;
        EXPECT_EQ(titleText(*cell<NFBDistanceCell>(0)), c.title) << c.metres;
    }
}

TEST_F(DistanceRowTest, aCustomFormatterGivesTheTitle) {
    auto row = distanceRow(1500);
    row->customFormatter = [](double) { return std::string("far"); };
    showRows({row});
    EXPECT_EQ(row->title, "far");
}

// Each wheel is matched on its own: 1500 splits into 1 and 500, and both are entries. When a part
// has no entry only its own wheel falls back to the first one, and the row's distance is not what
// the wheels show.
TEST_F(DistanceRowTest, theWheelsStartOnTheDistanceWhenItLiesOnTheirGrid) {
    const struct {
        double metres;
        std::vector<std::string> ids;
    } cases[] = {
        {0, {"0", "0"}},      {1500, {"1", "500"}}, {2000, {"2", "0"}},
        {999, {"0", "0"}},     // 999 m is off the metre grid: that wheel keeps its first entry
        {999000, {"0", "0"}},  // 999 km is past the kilometre wheel
    };
    for (const auto& c : cases) {
        auto row = distanceRow(c.metres);
        showRows({row});
        EXPECT_EQ(wheelsOf(0).selectedIds(), c.ids) << c.metres;
        // value() throws for a wheel without a selection, so this also requires both wheels to
        // have one.
        EXPECT_EQ(row->distanceComponent(),
                  (std::vector<std::string>{row->pickerModel()[0]->currentSelectionId.value(),
                                            row->pickerModel()[1]->currentSelectionId.value()}));
    }
}

TEST_F(DistanceRowTest, theWheelsOfEachModeHaveTheirEntriesWidthsAndWrapping) {
    auto kmMeter = distanceRow(0);
    auto columns = kmMeter->pickerModel();
    ASSERT_EQ(columns.size(), 2u);
    // The limit is a count that includes 0, so 999 entries end at 998.
    EXPECT_EQ(columns[0]->rows->size(), 999u);
    EXPECT_EQ(columns[0]->rows->back()->title, "998");
    EXPECT_EQ(columns[1]->rows->size(), 10u);
    EXPECT_EQ(columns[1]->rows->back()->id, "900");
    EXPECT_EQ(columns[0]->width, 100);
    EXPECT_EQ(columns[1]->width, 100);
    EXPECT_FALSE(columns[0]->infinite);
    EXPECT_TRUE(columns[1]->infinite) << "the metre wheel wraps around";

    // The number of metre entries is 1000 divided by the step, in whole numbers: 1000 / 300 gives
    // 3 entries, so the wheel ends at 600 and has no 900.
    auto oddStep = distanceRow(0, DistanceMode::kmMeter(10, 300));
    std::vector<std::string> ids;
    // Kept in a variable so that the columns live as long as the loop that walks through their
    // rows.
    const auto oddColumns = oddStep->pickerModel();
    for (const auto& item : *oddColumns[1]->rows) {
        ids.push_back(*item->id);
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"0", "300", "600"}));

    auto meter = distanceRow(1500, DistanceMode::meter(5000, 50));
    auto single = meter->pickerModel();
    ASSERT_EQ(single.size(), 1u);
    EXPECT_EQ(single[0]->width, 150);
    EXPECT_FALSE(single[0]->infinite);
    // 5000 / 50 gives 100 entries, from 0 to 4950.
    EXPECT_EQ(single[0]->rows->size(), 100u);
    // Ids are the texts as shown, grouping comma included, so looking for "1500" would find no
    // entry.
    EXPECT_EQ(single[0]->currentSelectionId, "1,500");
}

TEST_F(DistanceRowTest, openingShowsTheWheelsUnderTheRowWithTheirUnits) {
    auto row = distanceRow(1500);
    row->titleFormaterStyle = UnitStyle::Long;
    showRows({row});
    auto distanceCell = cell<NFBDistanceCell>(0);
    auto placeholder = distanceCell->pickerViewPlaceholder.lock();
    ASSERT_TRUE(placeholder);
    EXPECT_TRUE(placeholder->isHidden());
    // The picker sits inside the placeholder, so hiding or showing the placeholder is enough to
    // hide or show the wheels.
    EXPECT_EQ(distanceCell->overlayPickerView->superview(), placeholder);
    const pf::CGFloat closed = height(0);

    tap(0);
    EXPECT_FALSE(placeholder->isHidden());
    EXPECT_GT(height(0), closed + 200);
    // The numbers fit together: the title block of 36.8 and margins of 12 make the closed height
    // of 48.8, and the wheels add 216 to reach 264.8.
    EXPECT_EQ(rowTree(*distanceCell),
              "NFBDistanceCell (0 0 320 264.8)\n"
              "  UIView (0 0 320 264.8)\n"
              "    UIStackView (15 6 295 252.8)\n"
              "      UIStackView (0 0 295 36.8)\n"
              "        UIImageView (0 0 0 0) hidden\n"
              "        UIStackView (0 0 295 36.8)\n"
              "          UILabel (0 0 295 20.4) \"1.5 kilometers\"\n"
              "          UILabel (0 22.4 295 14.4) \"Run\"\n"
              "          UILabel (0 0 0 0) hidden\n"
              "        UIStackView (0 0 0 0) hidden\n"
              "          UIButton (0 0 0 0) hidden\n"
              "          UIButton (0 0 0 0) hidden\n"
              "      UIView (0 36.8 295 216)\n"
              "        NKOverlayPicker (0 0 295 216)\n")
        << "the wheels open under the title, at their full height";
    // The row's style is Long here, which changes the title to "1.5 kilometers" but not the units
    // beside the wheels.
    EXPECT_EQ(wheelsOf(0).fixedLabels(), (std::vector<std::string>{"km", "m"})) << "wheel labels stay medium";
    EXPECT_TRUE(reports.empty()) << "opening the wheels reports nothing";

    tap(0);
    EXPECT_TRUE(placeholder->isHidden());
    EXPECT_EQ(height(0), closed);
    const std::string closedTree = rowTree(*distanceCell);
    EXPECT_EQ(closedTree.substr(0, closedTree.find('\n')), "NFBDistanceCell (0 0 320 48.8)");
    // The hidden area keeps its frame of 216, so the shrinking has to be read from the cell's own
    // height, not from this view.
    EXPECT_NE(closedTree.find("      UIView (0 36.8 295 216) hidden\n"), std::string::npos)
        << "closed, the wheels' area is hidden and the row shrinks back to the title";
}

// Every turn combines the current texts of both wheels: 3 and 0 give 3000, then 3 and 200 give
// 3200. Each result is reported by itself, so two turns leave two reports.
TEST_F(DistanceRowTest, eachWheelTurnStoresReportsAndRetitles) {
    auto row = distanceRow(0);
    showRows({row});
    tap(0);
    auto wheels = wheelsOf(0);
    ASSERT_TRUE(wheels.turn(0, "3"));
    EXPECT_EQ(row->distanceInMeter, 3000);
    ASSERT_TRUE(wheels.turn(1, "200"));
    EXPECT_EQ(row->distanceInMeter, 3200);
    EXPECT_EQ(reports, (std::vector<double>{3000, 3200}));
    EXPECT_EQ(row->title, "3.2 km");
    EXPECT_EQ(titleText(*cell<NFBDistanceCell>(0)), "3.2 km");
    EXPECT_TRUE(screen->dataHasChanged());
    EXPECT_EQ(screen->state(), NFBStateMode::editMode());
}

// The stored 999 m survives being shown, but a turn rebuilds the distance from the wheels alone: 1
// km plus the 0 on the metre wheel gives 1000, not 1999.
TEST_F(DistanceRowTest, aTurnReplacesWhatLayOffTheGrid) {
    auto row = distanceRow(999);
    showRows({row});
    EXPECT_EQ(row->title, "999 m");
    tap(0);
    ASSERT_TRUE(wheelsOf(0).turn(0, "1"));
    EXPECT_EQ(row->distanceInMeter, 1000) << "the metre wheel showed 0";

    auto single = distanceRow(1500, DistanceMode::meter(5000, 50));
    showRows({single});
    tap(0);
    ASSERT_TRUE(wheelsOf(0).turn(0, "1,550"));
    EXPECT_EQ(single->distanceInMeter, 1550);
    EXPECT_EQ(single->title, "1,550 m");
}

// A wheel without values still offers 0, so the metres are never read as kilometres.
TEST_F(DistanceRowTest, aWheelWithoutValuesOffersZeroAndKeepsItsPlace) {
    // Texts are read by position, the first as kilometres. If the empty kilometre wheel were
    // dropped, the metre wheel would move to the front and its 600 would count as kilometres.
    auto row = distanceRow(0, DistanceMode::kmMeter(0, 100));
    showRows({row});
    tap(0);
    auto wheels = wheelsOf(0);
    EXPECT_EQ(wheels.selectedIds(), (std::vector<std::string>{"0", "0"}));
    ASSERT_TRUE(wheels.turn(1, "600"));
    EXPECT_EQ(row->distanceInMeter, 600) << "600 m, not 600 km";

    // 30 / 50 is 0 in whole numbers, so the computed count has no entries and the wheel is given
    // the single entry 0.
    auto single = distanceRow(0, DistanceMode::meter(30, 50));
    EXPECT_EQ(single->pickerModel()[0]->rows->size(), 1u);
    EXPECT_EQ(single->pickerModel()[0]->rows->front()->id, "0");
}

// A step below 1 steps by 1 and a wheel of more entries than a wheel may have ends after
// kMaxWheelEntries: each is one error line naming the wheel and the value, every time the
// wheels are made, and the user still turns the wheels to a distance.
TEST_F(DistanceRowTest, impossibleOrOversizedWheelsAreMadeUsableWithAnErrorLine) {
    const struct {
        DistanceMode mode;
        std::vector<std::string> lines;
        std::vector<std::size_t> sizes;
        std::vector<std::string> turned;  // the entries the user turns each wheel to
        double metres;                    // the distance they stand for
    } cases[] = {
        {DistanceMode::kmMeter(999, 0),
         {"NFBDistanceRow: the metre wheel: its step 0 is not positive; it steps by 1"},
         {999, 1000},
         {"3", "7"},
         3007},
        {DistanceMode::kmMeter(999, -100),
         {"NFBDistanceRow: the metre wheel: its step -100 is not positive; it steps by 1"},
         {999, 1000},
         {"0", "999"},
         999},
        {DistanceMode::meter(5000, 0),
         {"NFBDistanceRow: the metre wheel: its step 0 is not positive; it steps by 1"},
         {5000},
         {"1,234"},
         1234},
        {DistanceMode::kmMeter(nfb::kMaxWheelEntries + 1, 100),
         {"NFBDistanceRow: the kilometre wheel: up to 10001 in steps of 1 makes 10001 entries, more than "
          "10000; it ends at 9999"},
         {10000, 10},
         {"9,999", "900"},
         9999900},
        {DistanceMode::kmMeter(5'000'000'000, 0),
         {"NFBDistanceRow: the kilometre wheel: up to 5000000000 in steps of 1 makes 5000000000 entries, "
          "more than 10000; it ends at 9999",
          "NFBDistanceRow: the metre wheel: its step 0 is not positive; it steps by 1"},
         {10000, 1000},
         {"12", "34"},
         12034},
        {DistanceMode::meter(1'000'000'000'000, 50),
         {"NFBDistanceRow: the metre wheel: up to 1000000000000 in steps of 50 makes 20000000000 entries, "
          "more than 10000; it ends at 499950"},
         {10000},
         {"499,950"},
         499950},
    };
    for (const auto& c : cases) {
        const std::string name = c.lines.front();
        auto row = distanceRow(0, c.mode);
        // Starts just before the wheels are built, and the lines are copied straight afterwards.
        // Showing the row later builds the wheels again and logs again, which must not enter the
        // count.
        pf::test::LogCapture logs;
        const auto columns = row->pickerModel();
        std::vector<std::string> lines;
        for (const auto& entry : logs.entries()) {
            EXPECT_EQ(entry.level, pf::LogLevel::Error) << entry.message;
            lines.push_back(entry.message);
        }
        // The loop below indexes the expected lines by the actual ones, so the test stops here
        // when the counts differ.
        ASSERT_EQ(lines.size(), c.lines.size()) << name;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_NE(lines[i].find(c.lines[i]), std::string::npos) << lines[i];
        }
        std::vector<std::size_t> sizes;
        for (const auto& column : columns) {
            sizes.push_back(column->rows->size());
        }
        EXPECT_EQ(sizes, c.sizes) << name;

        // The recorder is shared by all cases; without this, a case that reported nothing could
        // pass on the values of the one before.
        reports.clear();
        showRows({row});
        tap(0);
        auto wheels = wheelsOf(0);
        // Turns the wheels from left to right, so only the last report holds the full distance:
        // for "9,999" and "900" that is 9999 * 1000 + 900 = 9999900.
        for (std::size_t i = 0; i < c.turned.size(); ++i) {
            ASSERT_TRUE(wheels.turn(static_cast<long>(i), c.turned[i])) << name << ": " << c.turned[i];
        }
        EXPECT_EQ(row->distanceInMeter, c.metres) << name;
        ASSERT_FALSE(reports.empty()) << name;
        EXPECT_EQ(reports.back(), c.metres) << name;
    }
    // The boundary itself: 10000 * 50 / 50 gives exactly 10000 entries and nothing is cut off,
    // while the case with one entry more is shortened.
    EXPECT_EQ(
        distanceRow(0, DistanceMode::meter(nfb::kMaxWheelEntries * 50, 50))->pickerModel()[0]->rows->size(),
        static_cast<std::size_t>(nfb::kMaxWheelEntries))
        << "a wheel of exactly the largest size is whole";
}

// Each text is judged separately, and one that cannot be read counts 0 without spoiling the other:
// "1,000" and "x" give 1000 km plus 0 m, while "1.5" and "100" give 0 km plus 100 m. No cell is
// needed, because setupDistance works on the row alone.
TEST_F(DistanceRowTest, wheelTextsReadBackAsTheyAreWrittenAndAnythingElseCountsZero) {
    auto row = distanceRow(0);
    row->setupDistance({"12", "300"});
    EXPECT_EQ(row->distanceInMeter, 12300);
    row->setupDistance({"1,000", "x"});
    EXPECT_EQ(row->distanceInMeter, 1000000);
    row->setupDistance({"1.5", "100"});
    EXPECT_EQ(row->distanceInMeter, 100) << "a fraction is not a wheel text";
}

}  // namespace
}  // namespace nfbtest
