/*
 * Drives an overlay picker in a window: a wheel with one component per column, and a stack of
 * fixed labels lying over the selected row. A test hands columns to setup, moves the wheel either
 * from code with selectRow or like a user with simulateUserSelect, then reads the wheel, the
 * stack's cells and the recorded closure calls. Only the user route is expected to reach the
 * closure. Items are shared objects compared by pointer, so a match means the very item that was
 * passed in. Tests that read frames or row views run layoutIfNeeded after setup first.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/rows/NFBRowsResources.hpp"
#include "DORavuZuzodad/rows/NKOverlayPicker.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

using Item = std::shared_ptr<NFBSimpleObject>;
using OverlayPickerItems = std::vector<Item>;

// n items titled "0" … "n-1" with the ids "id0" … .
OverlayPickerItems overlayPickerNumbered(int n) {
    OverlayPickerItems items;
    for (int i = 0; i < n; ++i) {
        // Position, title and id number agree, so a wheel row can be checked by arithmetic: row
        // 100 of 60 items must show the title "40", the remainder.
        items.push_back(std::make_shared<NFBSimpleObject>("id" + std::to_string(i), std::to_string(i)));
    }
    return items;
}

// Builds a label closure that picks its word from the item's title, not its position or id. Only
// the exact title "1" gives the singular, so "0" takes the plural as well.
NKPickerColumn::LabelClosure unit(std::string one, std::string many) {
    return [one, many](const Item& item) -> std::optional<std::string> {
        return item->title == "1" ? one : many;
    };
}

// The constant width (or height) constraints a view holds on itself.
std::vector<pf::CGFloat> ownSizes(const pf::UIView& view, pf::NSLayoutAttribute attribute) {
    std::vector<pf::CGFloat> sizes;
    for (const auto& c : view.constraints()) {
        // Without a second item the constraint is a plain constant. Constraints that tie the view
        // to another view are skipped, so a test can compare the whole list and thereby also
        // notice a duplicate.
        if (c->firstAttribute() == attribute && c->firstItem().is(&view) && c->secondItem().isNone()) {
            sizes.push_back(c->constant());
        }
    }
    return sizes;
}

class OverlayPickerTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<NKOverlayPicker> overlay = NKOverlayPicker::view();
    // Initialised from overlay, so it has to stay declared below it. The outlet itself is only
    // locked for use; this member keeps a strong reference for the whole test.
    std::shared_ptr<pf::UIPickerView> wheel = overlay->picker.lock();
    // One entry per closure call, holding the items passed in that call. Calling setup again does
    // not clear it.
    std::vector<OverlayPickerItems> calls;

    void SetUp() override {
        // Column widths depend on the screen, which is shared state that one test changes, so the
        // size is set afresh before each test.
        pf::UIScreen::main().setBounds({0, 0, 375, 667});
        overlay->setFrame({0, 0, 375, 216});
        // In a window, where a person's finger reaches the wheels.
        window->makeKeyAndVisible();
        window->addSubview(overlay);
    }

    // Although written below SetUp, this is a member initialiser and so runs with the fixture's
    // construction, before SetUp uses the window.
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});

    // Installs the columns with a closure that records into calls. Tests that need another closure
    // call overlay->setup directly.
    void setup(NKOverlayPicker::Columns columns) {
        overlay->setup(std::move(columns),
                       [this](const OverlayPickerItems& items) { calls.push_back(items); });
    }

    std::vector<std::shared_ptr<NKOverlayCell>> fixedCells() {
        std::vector<std::shared_ptr<NKOverlayCell>> cells;
        for (const auto& view : overlay->overlayStackView.lock()->arrangedSubviews()) {
            // A view of another class becomes a null entry instead of being dropped, so an index
            // in the result stays equal to the column index.
            cells.push_back(std::dynamic_pointer_cast<NKOverlayCell>(view));
        }
        return cells;
    }

    // Tells three outcomes apart: a marker text when the cell or its label is missing, nullopt
    // when the label exists but has no text, and otherwise the text. An EXPECT_FALSE on the result
    // therefore also proves that cell and label are there.
    std::optional<std::string> fixedLabel(std::size_t column) {
        auto cells = fixedCells();
        if (column >= cells.size() || !cells[column]) {
            return "<no cell>";
        }
        auto label = cells[column]->overlayLabel.lock();
        return label ? label->text() : "<no label>";
    }
};

TEST_F(OverlayPickerTest, viewComesFromItsFileWithoutColumnsAndIsTheWheelsDataSource) {
    ASSERT_TRUE(wheel);
    ASSERT_TRUE(overlay->overlayStackView.lock());
    EXPECT_FALSE(overlay->translatesAutoresizingMaskIntoConstraints());
    EXPECT_FALSE(overlay->columns);
    // The cast to the interface type makes both sides point at the same base part of the object;
    // the delegate check in the next test does the same.
    EXPECT_EQ(wheel->dataSource().get(), static_cast<pf::UIPickerViewDataSource*>(overlay.get()));
    EXPECT_EQ(wheel->delegate(), nullptr) << "the delegate is set by setup";
    EXPECT_EQ(wheel->numberOfComponents(), 0);
    // Reading the selection must work before setup, while columns is still empty.
    EXPECT_TRUE(overlay->selectedRows().empty());
}

TEST_F(OverlayPickerTest, preselectsFiniteAndWrapAroundColumnsByIdWithoutCallingTheClosure) {
    auto five = overlayPickerNumbered(5);
    auto ten = overlayPickerNumbered(10);
    auto sixty = overlayPickerNumbered(60);
    setup({
        std::make_shared<NKPickerColumn>(five, "id2"),
        std::make_shared<NKPickerColumn>(ten, "id3", true),
        std::make_shared<NKPickerColumn>(sixty, "id15", true),
        std::make_shared<NKPickerColumn>(overlayPickerNumbered(4), std::nullopt),
        std::make_shared<NKPickerColumn>(overlayPickerNumbered(4), "unknown"),
    });
    EXPECT_EQ(wheel->delegate().get(), static_cast<pf::UIPickerViewDelegate*>(overlay.get()));
    ASSERT_EQ(wheel->numberOfComponents(), 5);
    EXPECT_EQ(wheel->numberOfRowsInComponent(0), 5);
    // A wrap-around column reports a fixed large row count in place of its 10 items, and starts
    // near the middle so that the user can turn it both ways.
    EXPECT_EQ(wheel->numberOfRowsInComponent(1), nfb::maxInfinite);
    EXPECT_EQ(wheel->numberOfRowsInComponent(2), nfb::maxInfinite);
    EXPECT_EQ(wheel->numberOfRowsInComponent(3), 4);

    EXPECT_EQ(wheel->selectedRowInComponent(0), 2);
    EXPECT_EQ(wheel->selectedRowInComponent(1), nfb::maxInfinite / 2 + 3);
    // 49995 is 833 * 60 + 15: the start row is aligned to a whole turn of 60 before the item's
    // index 15 is added. Without that alignment the remainder would name another item.
    EXPECT_EQ(wheel->selectedRowInComponent(2), 49995);
    EXPECT_EQ(wheel->selectedRowInComponent(2) % 60, 15);
    EXPECT_EQ(wheel->selectedRowInComponent(3), 0) << "no id: left where the wheel puts it";
    EXPECT_EQ(wheel->selectedRowInComponent(4), 0) << "an unknown id: no preselection, no error";

    const auto selected = overlay->selectedRows();
    ASSERT_EQ(selected.size(), 5u);
    EXPECT_EQ(selected[0], five[2]);
    EXPECT_EQ(selected[1], ten[3]) << "the real item of a wrap-around column";
    EXPECT_EQ(selected[2], sixty[15]);
    EXPECT_TRUE(calls.empty()) << "selecting rows from code is no user selection";
}

TEST_F(OverlayPickerTest, wheelRowsMapBackToItemsByRemainder) {
    auto sixty = overlayPickerNumbered(60);
    auto three = overlayPickerNumbered(3);
    setup({std::make_shared<NKPickerColumn>(sixty, std::nullopt, true),
           std::make_shared<NKPickerColumn>(three, std::nullopt)});
    struct Case {
        long component;
        long row;
        Item expected;
    };
    // The remainder applies to both kinds of column: row 100 of 60 items gives 40, row 60 gives 0,
    // and in the finite column of three, row 4 gives 1.
    for (const auto& c :
         {Case{0, 100, sixty[40]}, Case{0, 0, sixty[0]}, Case{0, 59, sixty[59]}, Case{0, 60, sixty[0]},
          Case{0, nfb::maxInfinite - 1, sixty[(nfb::maxInfinite - 1) % 60]}, Case{1, 2, three[2]},
          Case{1, 4, three[1]}}) {
        EXPECT_EQ(overlay->row(c.component, c.row), c.expected) << c.component << "/" << c.row;
    }
    // The remainder must not hide bad input: a negative row is rejected, and so is component 2
    // when the columns are 0 and 1.
    EXPECT_THROW((void)overlay->row(0, -1), pf::ProgrammingError);
    EXPECT_THROW((void)overlay->row(2, 0), pf::ProgrammingError);
}

TEST_F(OverlayPickerTest, columnsTakeTheirWidthOrAShareOfTheScreensSmallerSide) {
    struct Case {
        pf::Rect screen;
        std::vector<std::optional<pf::CGFloat>> widths;
        std::vector<pf::CGFloat> expected;
    };
    // The share is the smaller screen side less 40, divided by the number of all columns: (375 -
    // 40) / 2 = 167.5, in portrait and landscape alike. An explicit width is not taken off first,
    // so beside a column of 80 the other two still get 335 / 3 each. A single column on a 320
    // screen gets 280.
    const Case cases[] = {
        {{0, 0, 375, 667}, {std::nullopt, std::nullopt}, {167.5, 167.5}},
        {{0, 0, 667, 375}, {std::nullopt, std::nullopt}, {167.5, 167.5}},
        {{0, 0, 375, 667}, {80.0, std::nullopt, std::nullopt}, {80, 335.0 / 3, 335.0 / 3}},
        {{0, 0, 320, 568}, {std::nullopt}, {280}},
    };
    for (const auto& c : cases) {
        // The screen is changed before setup and layout, so that each case is measured against its
        // own size. The same overlay is set up again for each case.
        pf::UIScreen::main().setBounds(c.screen);
        NKOverlayPicker::Columns columns;
        for (auto width : c.widths) {
            columns.push_back(
                std::make_shared<NKPickerColumn>(unit("u", "us"), width, overlayPickerNumbered(3), "id1"));
        }
        setup(columns);
        overlay->layoutIfNeeded();
        const auto cells = fixedCells();
        ASSERT_EQ(cells.size(), c.expected.size());
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const long component = static_cast<long>(i);
            EXPECT_DOUBLE_EQ(wheel->rowSizeForComponent(component).width, c.expected[i]);
            EXPECT_EQ(wheel->rowSizeForComponent(component).height, 40);
            // Comparing the whole list also checks that the cell holds exactly one width
            // constraint of its own.
            EXPECT_EQ(ownSizes(*cells[i], pf::NSLayoutAttribute::width),
                      std::vector<pf::CGFloat>{c.expected[i]})
                << "each fixed-label cell is exactly as wide as its column";
            EXPECT_DOUBLE_EQ(cells[i]->frame().size.width, c.expected[i]);
        }
    }
}

TEST_F(OverlayPickerTest, fixedLabelsFollowTheItemUnderTheSelectionAndHoldAnUnseenPlace) {
    setup({std::make_shared<NKPickerColumn>(unit("hour", "hours"), std::nullopt, overlayPickerNumbered(24),
                                            "id1"),
           std::make_shared<NKPickerColumn>(unit("minute", "minutes"), std::nullopt,
                                            overlayPickerNumbered(60), "id5", true),
           std::make_shared<NKPickerColumn>(overlayPickerNumbered(3), "id0")});
    auto cells = fixedCells();
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(fixedLabel(0), "hour");
    EXPECT_EQ(fixedLabel(1), "minutes");
    // The value label of a fixed cell is present but fully transparent. It keeps the place where
    // the wheel's own value shows through, so the unit word lands beside that value.
    for (const auto& cell : cells) {
        auto label = cell->label.lock();
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), "0");
        EXPECT_EQ(label->alpha(), 0);
        EXPECT_EQ(label->textAlignment(), pf::NSTextAlignment::right);
    }
    EXPECT_TRUE(cells[2]->overlayLabel.expired())
        << "a column without closure uses the file without fixed label";

    // Moves from the item "1" to the item "7", so the word must change from singular to plural.
    pf::test::simulateUserSelect(wheel, 7, 0);
    EXPECT_EQ(fixedLabel(0), "hours");
    // The old cells are still held by the local vector, so a new cell cannot reuse an old address
    // and the pointer comparison is reliable.
    EXPECT_NE(fixedCells()[0], cells[0]) << "the cells are made again after a user selection";
    EXPECT_EQ(fixedCells().size(), 3u);
    // Counts subviews, not arranged subviews: taking a view out of a stack's arrangement alone
    // leaves it in the view tree.
    EXPECT_EQ(overlay->overlayStackView.lock()->subviews().size(), 3u) << "old cells leave the stack";

    // A row of another turn of the wrap-around wheel showing the item "1".
    const long minutes = wheel->selectedRowInComponent(1);
    // Goes to the start of the current turn, one turn on, then to index 1. From a row 60k + 5 this
    // gives 60(k + 1) + 1, whose remainder 1 is the item titled "1".
    pf::test::simulateUserSelect(wheel, minutes - minutes % 60 + 60 + 1, 1);
    EXPECT_EQ(fixedLabel(1), "minute") << "a wrap-around column's label reads the real item";
}

TEST_F(OverlayPickerTest, rowViewsShowTheItemTitleInTheColumnsAlignmentAtTheColumnsSize) {
    auto hours =
        std::make_shared<NKPickerColumn>(unit("hour", "hours"), 100.0, overlayPickerNumbered(24), "id4");
    hours->textAlignement = pf::NSTextAlignment::center;
    auto plain = std::make_shared<NKPickerColumn>(overlayPickerNumbered(60), "id59", true);
    setup({hours, plain});
    overlay->layoutIfNeeded();

    auto four = std::dynamic_pointer_cast<NKOverlayCell>(wheel->viewForRow(4, 0));
    ASSERT_TRUE(four);
    EXPECT_EQ(four->label.lock()->text(), "4");
    EXPECT_EQ(four->label.lock()->textAlignment(), pf::NSTextAlignment::center);
    // The column has a closure, so its row views come with the overlay label, but its text must
    // stay unset or the unit would appear on every row of the wheel.
    EXPECT_FALSE(four->overlayLabel.lock()->text()) << "a row view shows no fixed label";
    EXPECT_EQ(ownSizes(*four, pf::NSLayoutAttribute::width), std::vector<pf::CGFloat>{100});
    EXPECT_EQ(ownSizes(*four, pf::NSLayoutAttribute::height), std::vector<pf::CGFloat>{40});
    EXPECT_EQ(wheel->viewForRow(5, 0)->frame().size, (pf::Size{100, 40}));

    const long start = wheel->selectedRowInComponent(1);
    // The selected item is index 59 of 60, so the next row has remainder 0.
    auto next = std::dynamic_pointer_cast<NKOverlayCell>(wheel->viewForRow(start + 1, 1));
    ASSERT_TRUE(next);
    EXPECT_EQ(next->label.lock()->text(), "0") << "after the last item the wheel starts again";
    EXPECT_TRUE(next->overlayLabel.expired());
    EXPECT_EQ(next->label.lock()->textAlignment(), pf::NSTextAlignment::right);
    EXPECT_EQ(ownSizes(*next, pf::NSLayoutAttribute::width), std::vector<pf::CGFloat>{335.0 / 2})
        << "a column without width takes an equal share, whatever the others take";
}

TEST_F(OverlayPickerTest, reusedRowViewsKeepOneSizeConstraintEach) {
    setup({std::make_shared<NKPickerColumn>(unit("u", "us"), std::nullopt, overlayPickerNumbered(60), "id0",
                                            true)});
    overlay->layoutIfNeeded();
    const long start = wheel->selectedRowInComponent(0);
    // Thirty moves of three rows travel 90 rows, enough to bring views back for other rows. A view
    // that gained a new size constraint on each use would then hold several.
    for (long step = 1; step <= 30; ++step) {
        pf::test::simulateUserSelect(wheel, start + step * 3, 0);
        overlay->layoutIfNeeded();
    }
    const long last = start + 90;
    for (long row : wheel->visibleRows(0)) {
        auto cell = std::dynamic_pointer_cast<NKOverlayCell>(wheel->viewForRow(row, 0));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->label.lock()->text(), std::to_string(row % 60));
        EXPECT_EQ(ownSizes(*cell, pf::NSLayoutAttribute::width).size(), 1u) << row;
        EXPECT_EQ(ownSizes(*cell, pf::NSLayoutAttribute::height).size(), 1u) << row;
    }
    // The start row is a multiple of 60 because "id0" is selected, so 90 rows further on the title
    // is "30".
    EXPECT_EQ(overlay->selectedRows().front()->title, std::to_string(last % 60));
}

TEST_F(OverlayPickerTest, aUserTurnCallsTheClosureOnceWithEveryColumnsItemInOrder) {
    auto hours = overlayPickerNumbered(24);
    auto minutes = overlayPickerNumbered(60);
    setup({std::make_shared<NKPickerColumn>(hours, "id1"),
           std::make_shared<NKPickerColumn>(minutes, "id30", true)});
    // Moves the hours wheel silently. The later call must still report hours[3], which shows that
    // the items are read from the wheel and not from the ids given to setup.
    wheel->selectRow(3, 0, false);
    EXPECT_TRUE(calls.empty()) << "a row selected in code calls nothing";

    pf::test::simulateUserSelect(wheel, wheel->selectedRowInComponent(1) + 5, 1);
    // Turning only the minutes wheel still delivers both columns: the untouched hours and 30 + 5 =
    // 35.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], (OverlayPickerItems{hours[3], minutes[35]}));

    pf::test::simulateUserSelect(wheel, 10, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], (OverlayPickerItems{hours[10], minutes[35]}));
    EXPECT_EQ(overlay->selectedRows(), calls[1]);
    EXPECT_EQ(overlay->columns->front()->currentSelectionId, "id1")
        << "the picker never moves the column's id";
}

TEST_F(OverlayPickerTest, setupAgainReplacesTheColumnsAndTheClosure) {
    int first = 0;
    // This closure must never run: the second setup replaces it before any wheel is turned, so
    // first has to stay 0.
    overlay->setup({std::make_shared<NKPickerColumn>(overlayPickerNumbered(5), "id1")},
                   [&](const OverlayPickerItems&) { ++first; });
    auto letters = OverlayPickerItems{std::make_shared<NFBSimpleObject>("a", "A"),
                                      std::make_shared<NFBSimpleObject>("b", "B")};
    setup({std::make_shared<NKPickerColumn>(unit("u", "us"), std::nullopt, letters, "b"),
           std::make_shared<NKPickerColumn>(overlayPickerNumbered(3), std::nullopt)});
    EXPECT_EQ(wheel->numberOfComponents(), 2);
    EXPECT_EQ(fixedCells().size(), 2u);
    EXPECT_EQ(fixedLabel(0), "us");
    pf::test::simulateUserSelect(wheel, 0, 0);
    EXPECT_EQ(first, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].front(), letters[0]);
}

TEST_F(OverlayPickerTest, theClosureMaySetThePickerUpAgain) {
    auto items = overlayPickerNumbered(4);
    overlay->setup({std::make_shared<NKPickerColumn>(items, std::nullopt)},
                   [&](const OverlayPickerItems& chosen) {
                       calls.push_back(chosen);
                       // Runs inside the picker's own callback and replaces the very closure being
                       // executed, so the picker has to cope with setup being re-entered from
                       // there. The new closure is null, and a later user turn must accept that.
                       overlay->setup({std::make_shared<NKPickerColumn>(items, chosen.front()->id)}, nullptr);
                   });
    pf::test::simulateUserSelect(wheel, 2, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(overlay->columns->front()->currentSelectionId, "id2");
    pf::test::simulateUserSelect(wheel, 3, 0);
    EXPECT_EQ(calls.size(), 1u) << "the closure was replaced by none";
}

TEST_F(OverlayPickerTest, aColumnWithoutItemsShowsNothingAndAddsNothing) {
    auto items = overlayPickerNumbered(2);
    // Wrap-around is on although there are no items. The row count must be 0 here and not the
    // large one, since a remainder by zero items is undefined.
    setup({std::make_shared<NKPickerColumn>(unit("u", "us"), std::nullopt, OverlayPickerItems{}, "id0", true),
           std::make_shared<NKPickerColumn>(items, "id1")});
    EXPECT_EQ(wheel->numberOfRowsInComponent(0), 0);
    overlay->layoutIfNeeded();
    EXPECT_TRUE(wheel->visibleRows(0).empty());
    EXPECT_FALSE(fixedLabel(0));
    // The empty column is left out of the result, not filled with a null. Positions in the result
    // therefore match column positions only when no column is empty.
    EXPECT_EQ(overlay->selectedRows(), OverlayPickerItems{items[1]});
}

TEST_F(OverlayPickerTest, fixedLabelsLieOverTheSelectionBandSideBySide) {
    setup(
        {std::make_shared<NKPickerColumn>(unit("km", "km"), std::nullopt, overlayPickerNumbered(100), "id5"),
         std::make_shared<NKPickerColumn>(unit("m", "m"), std::nullopt, overlayPickerNumbered(10), "id0")});
    overlay->layoutIfNeeded();
    auto stack = overlay->overlayStackView.lock();
    // The wheel is 216 points high: its selection band of 40 points lies at 88 … 128.
    EXPECT_EQ(stack->frame(), (pf::Rect{20, 88, 335, 40}));
    // Each cell is split at half its width, 167.5 / 2 = 83.75, and the unit starts 6 points
    // further on, at 89.75. Text measures 8.5 points per character here, so "km" is 17 wide and
    // "m" 8.5.
    EXPECT_EQ(pf::ViewTreeDump::dump(*stack),
              "UIStackView (20 88 335 40)\n"
              "  NKOverlayCell (0 0 167.5 40)\n"
              "    UILabel (0 0 83.75 40) \"0\" alpha=0\n"
              "    UILabel (89.75 0 17 40) \"km\"\n"
              "  NKOverlayCell (167.5 0 167.5 40)\n"
              "    UILabel (0 0 83.75 40) \"0\" alpha=0\n"
              "    UILabel (89.75 0 8.5 40) \"m\"\n");
    auto five = wheel->viewForRow(5, 0);
    EXPECT_EQ(five->frame(), (pf::Rect{20, 88, 167.5, 40})) << "the selected row sits under its fixed label";
    EXPECT_EQ(pf::ViewTreeDump::line(*five->subviews().front()), "UILabel (0 0 83.75 40) \"5\"");

    // A unit word takes the width it needs beside the value, past its column when it is long.
    setup({std::make_shared<NKPickerColumn>(unit("kilometres", "kilometres"), pf::CGFloat(60),
                                            overlayPickerNumbered(100), "id5")});
    overlay->layoutIfNeeded();
    const auto longUnit = fixedCells().front()->overlayLabel.lock();
    ASSERT_NE(longUnit, nullptr);
    // Half of 60 plus the gap of 6 gives 36. Ten characters take 85 points, so the label ends at
    // 121, well past the 60 point column.
    EXPECT_EQ(longUnit->frame(), (pf::Rect{36, 0, 10 * 8.5, 40}));
}

TEST_F(OverlayPickerTest, theHostsFileWinsAndABrokenFileIsAPackagingError) {
    struct HostPicker : NKOverlayPicker {};
    pf::UINib::registerNib(nfb::kNKOverlayPickerNibName, [](const std::shared_ptr<pf::UIResponder>&) {
        auto view = pf::UIView::make<HostPicker>();
        auto wheel = pf::UIView::make<pf::UIPickerView>();
        auto stack = pf::UIView::make<pf::UIStackView>();
        // The outlets do not own their views, so wheel and stack must be added as subviews to
        // outlive this function.
        view->addSubview(wheel);
        view->addSubview(stack);
        wheel->setDataSource(std::static_pointer_cast<pf::UIPickerViewDataSource>(view));
        view->picker = wheel;
        view->overlayStackView = stack;
        return std::vector<std::shared_ptr<pf::UIView>>{view};
    });
    EXPECT_TRUE(std::dynamic_pointer_cast<HostPicker>(NKOverlayPicker::view()));

    pf::UINib::registerNib(nfb::kNKOverlayPickerNibName, [](const std::shared_ptr<pf::UIResponder>&) {
        // The class is right, but picker and overlayStackView are never connected, so view() has
        // to fail instead of returning an unusable picker.
        return std::vector<std::shared_ptr<pf::UIView>>{pf::UIView::make<NKOverlayPicker>()};
    });
    EXPECT_THROW(NKOverlayPicker::view(), pf::ProgrammingError) << "outlets not connected";

    pf::UINib::registerNib(nfb::kNKOverlayCellNibName, [](const std::shared_ptr<pf::UIResponder>&) {
        // Here the top view has the wrong class. Only the file with the fixed label is replaced,
        // so viewWithNoOverlay still succeeds.
        return std::vector<std::shared_ptr<pf::UIView>>{pf::UIView::make<pf::UIView>()};
    });
    EXPECT_THROW(NKOverlayCell::view(), pf::ProgrammingError);
    EXPECT_TRUE(NKOverlayCell::viewWithNoOverlay());
}

}  // namespace
