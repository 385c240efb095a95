/*
 * Checks the column model on its own, without a wheel or window: construction, lookup of items by
 * id, and the text that describes the current selection. The selection is stored as an id and
 * resolved against rows at each call, so the tests change these fields directly and ask again. An
 * id that cannot be resolved yields an empty result, not an error.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/rows/NKPickerColumn.hpp"

namespace {

using PickerColumnItem = std::shared_ptr<NFBSimpleObject>;

// The title is optional so that a missing title can be told from an empty one.
PickerColumnItem item(std::string id, std::optional<std::string> title) {
    return std::make_shared<NFBSimpleObject>(std::move(id), std::move(title));
}

TEST(PickerColumn, initialiserKeepsItsArgumentsAndAlignsRight) {
    std::vector<PickerColumnItem> items{item("a", "A")};
    NKPickerColumn column([](const PickerColumnItem&) { return std::optional<std::string>("u"); }, 80.0,
                          items, "a", true);
    ASSERT_TRUE(column.rows);
    EXPECT_EQ(column.rows->front(), items.front());
    EXPECT_EQ(column.width, 80.0);
    EXPECT_EQ(column.currentSelectionId, "a");
    EXPECT_TRUE(column.infinite);
    EXPECT_TRUE(column.labelClosure);
    EXPECT_EQ(column.textAlignement, pf::NSTextAlignment::right);

    // The short constructor leaves closure, width and wrap-around unset.
    NKPickerColumn plain(items, std::nullopt);
    EXPECT_FALSE(plain.labelClosure);
    EXPECT_FALSE(plain.width);
    EXPECT_FALSE(plain.infinite);
    EXPECT_FALSE(plain.currentSelectionId);
}

TEST(PickerColumn, findsTheFirstItemOfAnIdAndNothingForAnUnknownOne) {
    auto first = item("x", "1");
    auto twin = item("x", "2");
    NKPickerColumn column({item("a", "0"), first, twin}, "x");
    EXPECT_EQ(column.getObject("x"), first);
    // Two items share the id "x", at positions 1 and 2; the first match wins in both lookups.
    EXPECT_EQ(column.indexOf("x"), 1u);
    EXPECT_EQ(column.currentSelectionIndex(), 1u);
    EXPECT_EQ(column.getObject("zz"), nullptr);
    EXPECT_FALSE(column.indexOf("zz"));

    column.currentSelectionId = std::nullopt;
    EXPECT_FALSE(column.currentSelectionIndex());
    column.currentSelectionId = "zz";
    EXPECT_FALSE(column.currentSelectionIndex());
    // Missing rows count as nothing found, the same as an unknown id.
    column.rows = std::nullopt;
    EXPECT_FALSE(column.indexOf("x"));
}

TEST(PickerColumn, defaultDescriptionJoinsTitleAndLabelWithOneSpace) {
    using Closure = NKPickerColumn::LabelClosure;
    const Closure km = [](const PickerColumnItem&) { return std::optional<std::string>("km"); };
    const Closure none = [](const PickerColumnItem&) { return std::optional<std::string>(); };
    struct Case {
        std::optional<std::string> title;
        Closure closure;
        std::optional<std::string> selectionId;
        std::optional<std::string> expected;
    };
    // A space appears only when both title and label exist. An empty title still counts as
    // existing and gives " km", while a missing one gives "km". With a resolved selection but no
    // text at all the result is an empty string; with no selection or an unknown id it is nullopt.
    const Case cases[] = {
        {"5", km, "five", "5 km"},        {"5", nullptr, "five", "5"},
        {"5", none, "five", "5"},         {std::nullopt, km, "five", "km"},
        {std::nullopt, none, "five", ""}, {std::nullopt, nullptr, "five", ""},
        {"", km, "five", " km"},          {"5", km, std::nullopt, std::nullopt},
        {"5", km, "other", std::nullopt},
    };
    for (const auto& c : cases) {
        NKPickerColumn column(c.closure, std::nullopt, {item("five", c.title)}, c.selectionId);
        EXPECT_EQ(column.defaultDescription(), c.expected)
            << c.title.value_or("<none>") << " / " << c.selectionId.value_or("<none>");
    }
}

TEST(PickerColumn, labelClosureSeesTheDescribedItem) {
    auto hour = item("1", "1");
    NKPickerColumn column(
        [](const PickerColumnItem& i) {
            return std::optional<std::string>(i->title == "1" ? "hour" : "hours");
        },
        std::nullopt, {item("0", "0"), hour, item("2", "2")}, "1");
    EXPECT_EQ(column.defaultDescription(), "1 hour");
    // Only the id changes, yet the text moves from "1 hour" to "2 hours", so the description must
    // not be cached.
    column.currentSelectionId = "2";
    EXPECT_EQ(column.defaultDescription(), "2 hours");
}

}  // namespace
