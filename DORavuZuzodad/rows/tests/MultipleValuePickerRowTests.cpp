/*
 * Checks a row with any number of picker columns, each of which holds its own items and the id of
 * its selection. A set-up only reads: it places the wheels on the stored ids and makes the title.
 * A turn writes the ids of all wheels back into the columns, makes the title again and reports the
 * chosen items as one list. The tests therefore look at the columns themselves as well as at the
 * title and the reports.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/rows/NFBMultipleValuePickerCell.hpp"
#include "DORavuZuzodad/rows/NFBMultipleValuePickerRow.hpp"
#include "DORavuZuzodad/rows/NFBPickerCellNibs.hpp"
#include "DORavuZuzodad/rows/tests/PickerRowTestSupport.hpp"

namespace nfbtest {
namespace {

using MultipleValuePickerRowItems = std::vector<std::shared_ptr<NFBSimpleObject>>;
using Columns = NFBMultipleValuePickerRow::Columns;

// MultipleValuePickerRowItems titled first … last with the ids "id<n>".
MultipleValuePickerRowItems numbered(int first, int last) {
    MultipleValuePickerRowItems items;
    // Both ends are included, so numbered(0, 23) makes 24 items; with last below first the list is
    // empty.
    for (int n = first; n <= last; ++n) {
        items.push_back(std::make_shared<NFBSimpleObject>("id" + std::to_string(n), std::to_string(n)));
    }
    return items;
}

std::shared_ptr<NKPickerColumn> column(MultipleValuePickerRowItems items, std::optional<std::string> selected,
                                       std::optional<std::string> unit = std::nullopt) {
    // Without a unit the closure stays empty and the title shows the bare item, as in "1, 3"; with
    // one it reads "5 kg".
    NKPickerColumn::LabelClosure label;
    if (unit) {
        label = [unit](const NKPickerColumn::Item&) { return unit; };
    }
    return std::make_shared<NKPickerColumn>(label, std::nullopt, std::move(items), std::move(selected));
}

class MultipleValuePickerRowTest : public PickerRowTest {
protected:
    std::vector<MultipleValuePickerRowItems> reports;

    // A null formatter means the default title, which joins the columns' texts with commas.
    std::shared_ptr<NFBMultipleValuePickerRow> pickerRow(
        Columns columns, NFBMultipleValuePickerRow::TitleFormatter formatter = nullptr) {
        return std::make_shared<NFBMultipleValuePickerRow>(
            std::move(columns), std::move(formatter), "Choose", "Weight",
            [this](const std::any& v) { reports.push_back(std::any_cast<MultipleValuePickerRowItems>(v)); });
    }
    Wheels wheelsOf(long row) { return Wheels{cell<NFBMultipleValuePickerCell>(row)->overlayPickerView}; }
    static std::vector<std::string> ids(const MultipleValuePickerRowItems& items) {
        std::vector<std::string> out;
        for (const auto& item : items) {
            // An item without id becomes an empty text and is not skipped, so the result keeps one
            // entry per reported item.
            out.push_back(item->id.value_or(""));
        }
        return out;
    }
};

TEST_F(MultipleValuePickerRowTest, aTurnWritesTheChoiceIntoTheColumnAndReportsTheItems) {
    auto weight = column(numbered(1, 10), "id5", "kg");
    auto row = pickerRow({weight});
    showRows({row});
    EXPECT_EQ(row->title, "5 kg");
    EXPECT_EQ(titleText(*cell<NFBMultipleValuePickerCell>(0)), "5 kg");
    EXPECT_EQ(wheelsOf(0).selectedIds(), std::vector<std::string>{"id5"});
    EXPECT_TRUE(reports.empty()) << "a set-up reports nothing";

    tap(0);
    EXPECT_FALSE(cell<NFBMultipleValuePickerCell>(0)->pickerViewPlaceholder.lock()->isHidden());
    EXPECT_TRUE(reports.empty()) << "nor does opening the wheels";
    ASSERT_TRUE(wheelsOf(0).turn(0, "id7"));
    EXPECT_EQ(weight->currentSelectionId, "id7");
    EXPECT_EQ(row->title, "7 kg");
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].size(), 1u);
    // Compares shared pointers, so an equal copy of the item would fail.
    EXPECT_EQ(reports[0][0], weight->getObject("id7")) << "the very item of the column";
    EXPECT_TRUE(screen->dataHasChanged());
}

TEST_F(MultipleValuePickerRowTest, theDefaultTitleLeavesOutColumnsWithoutSelection) {
    // "missing" is an id that no item has. It is treated like no selection: the column drops out
    // of the title and leaves no stray comma.
    const struct {
        std::optional<std::string> first, second;
        const char* title;
    } cases[] = {
        {"id2", "id30", "2 h, 30 min"},   {std::nullopt, "id30", "30 min"}, {"id2", std::nullopt, "2 h"},
        {std::nullopt, std::nullopt, ""}, {"missing", "id30", "30 min"},
    };
    for (const auto& c : cases) {
        auto row =
            pickerRow({column(numbered(0, 23), c.first, "h"), column(numbered(0, 59), c.second, "min")});
        showRows({row});
        EXPECT_EQ(row->title, c.title);
        EXPECT_EQ(titleText(*cell<NFBMultipleValuePickerCell>(0)), c.title) << "the placeholder never shows";
    }
}

TEST_F(MultipleValuePickerRowTest, aFormatterReplacesTheDefaultTitleUnlessItGivesNone) {
    Columns seen;
    auto custom = pickerRow({column(numbered(1, 3), "id1", "x")}, [&seen](const Columns& columns) {
        seen = columns;
        return std::optional<std::string>("custom");
    });
    // Returning no value differs from returning an empty text: it hands the title back to the
    // default, here "2 x".
    auto fallback = pickerRow({column(numbered(1, 3), "id2", "x")},
                              [](const Columns&) { return std::optional<std::string>(); });
    showRows({custom, fallback});
    EXPECT_EQ(custom->title, "custom");
    // Both are lists of shared pointers, so the formatter must have been given the row's own
    // columns and not copies of them.
    EXPECT_EQ(seen, *custom->model);
    EXPECT_EQ(fallback->title, "2 x");
}

TEST_F(MultipleValuePickerRowTest, turningOneWheelOfThreeReportsEveryColumnInOrder) {
    Columns columns{column(numbered(0, 9), "id1"), column(numbered(0, 9), std::nullopt),
                    column(numbered(0, 9), "id3")};
    auto row = pickerRow(columns);
    showRows({row});
    EXPECT_EQ(row->title, "1, 3");
    tap(0);
    // The turn stores the position of every wheel and not only the one moved. The middle column
    // had no id, but its wheel rests on the first item, so it becomes "id0" and the title grows
    // from "1, 3" to "1, 0, 8".
    ASSERT_TRUE(wheelsOf(0).turn(2, "id8"));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(ids(reports[0]), (std::vector<std::string>{"id1", "id0", "id8"}));
    EXPECT_EQ(columns[1]->currentSelectionId, "id0") << "every column holds a choice after a turn";
    EXPECT_EQ(row->title, "1, 0, 8");

    showRows({row});
    EXPECT_EQ(wheelsOf(0).selectedIds(), (std::vector<std::string>{"id1", "id0", "id8"}))
        << "the next set-up preselects the stored choice";
}

TEST_F(MultipleValuePickerRowTest, aColumnWithoutItemsKeepsItsIdAndTheOthersPairWithTheirOwnItems) {
    auto empty = column({}, "kept");
    auto after = column(numbered(0, 9), "id4");
    auto row = pickerRow({empty, after});
    showRows({row});
    tap(0);
    // The empty column still takes up wheel 0, so the second column is wheel 1. If empty columns
    // were skipped in the count, "id6" would be looked up in the wrong one.
    ASSERT_TRUE(wheelsOf(0).turn(1, "id6"));
    EXPECT_EQ(empty->currentSelectionId, "kept");
    EXPECT_EQ(after->currentSelectionId, "id6");
    // The empty column adds nothing to the report, so a position in this list is not always the
    // number of a column.
    EXPECT_EQ(ids(reports.at(0)), std::vector<std::string>{"id6"});
}

TEST_F(MultipleValuePickerRowTest, aRowWithoutModelCannotBeSetUp) {
    auto row = std::make_shared<NFBMultipleValuePickerRow>();
    // The cell comes from its nib, so its views are connected, as the check on the superview
    // confirms. The throw is then due to the missing model and not to a missing view.
    auto views = DORavuZuzodadNib(nfb::kNFBMultipleValuePickerCellNibName).instantiate();
    auto loose = std::dynamic_pointer_cast<NFBMultipleValuePickerCell>(views.front());
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->overlayPickerView->superview(), loose->pickerViewPlaceholder.lock());
    EXPECT_THROW(loose->setup(row, screen, false), pf::ProgrammingError);
    // Without a model the default title is no value at all, unlike the empty text of columns
    // without a selection.
    EXPECT_FALSE(loose->defaultFormating());
}

}  // namespace
}  // namespace nfbtest
