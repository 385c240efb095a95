/*
 * Exercises a table view without a window, by setting its offset, changing its data and asking
 * what it shows. One object serves as data source and delegate: tests set its fields to shape the
 * table and read its log to see which calls were made, in what order. The table catches up when it
 * is queried, so several tests ask for a cell or the visible rows just to load the first screen.
 * Data is set before that first query or followed by a reload. The log and the count of cells made
 * by the registered factory together tell a reused cell from a new one.
 */
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace pf {
namespace {

// Rows of given heights (fixed through the delegate, or measured when automatic); records
// every call the table makes.
class Rows : public UITableViewDataSource, public UITableViewDelegate {
public:
    // One inner vector per section, one entry per row; the initial value is a single empty
    // section. When `automatic` is set, just the sizes of the vectors matter, not the heights in
    // them.
    std::vector<std::vector<CGFloat>> heights{{}};
    // When set, a row's cell is made here instead of dequeued.
    std::function<std::shared_ptr<UITableViewCell>(const IndexPath&)> makeCell;
    std::vector<std::string> log;
    std::map<long, std::string> headerTitles;
    std::map<long, std::shared_ptr<UIView>> headerViews;
    std::map<long, CGFloat> headerHeights;
    std::map<long, std::string> footerTitles;
    bool automatic = false;
    std::vector<CGFloat> endDisplayHeights;

    long numberOfSections(UITableView&) override { return static_cast<long>(heights.size()); }
    long numberOfRowsInSection(UITableView&, long section) override {
        return static_cast<long>(heights[static_cast<std::size_t>(section)].size());
    }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, const IndexPath& ip) override {
        log.push_back("cell " + key(ip));
        // A null result falls through to the dequeue below, so a test can supply its own cell for
        // some rows and leave the rest to the reuse queue.
        if (makeCell) {
            if (auto cell = makeCell(ip)) {
                return cell;
            }
        }
        auto cell = table.dequeueReusableCell("row", ip);
        cell->textLabel()->setText(key(ip));
        return cell;
    }
    std::optional<std::string> titleForHeaderInSection(UITableView&, long s) override {
        auto it = headerTitles.find(s);
        return it == headerTitles.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<std::string> titleForFooterInSection(UITableView&, long s) override {
        auto it = footerTitles.find(s);
        return it == footerTitles.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::optional<CGFloat> heightForRowAt(UITableView&, const IndexPath& ip) override {
        if (automatic) {
            return UITableViewAutomaticDimension;
        }
        return heights[static_cast<std::size_t>(ip.section)][static_cast<std::size_t>(ip.row)];
    }
    std::optional<CGFloat> heightForHeaderInSection(UITableView&, long s) override {
        auto it = headerHeights.find(s);
        // Without an entry the delegate gives no height, and the table takes it from the title or
        // from the header view itself.
        return it == headerHeights.end() ? std::nullopt : std::optional<CGFloat>(it->second);
    }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, long s) override {
        // Logged before the lookup, so a section without a view leaves an entry too. The null that
        // follows lets the table fall back on the section's title.
        log.push_back("header " + std::to_string(s));
        auto it = headerViews.find(s);
        return it == headerViews.end() ? nullptr : it->second;
    }
    void willDisplay(UITableView&, UITableViewCell&, const IndexPath& ip) override {
        log.push_back("willDisplay " + key(ip));
    }
    void didEndDisplaying(UITableView&, UITableViewCell& cell, const IndexPath& ip) override {
        log.push_back("didEnd " + key(ip));
        // The height is copied during the call, because the cell may be given to another row with
        // another height afterwards.
        endDisplayHeights.push_back(cell.frame().height());
    }
    void didEndDisplayingHeaderView(UITableView&, UIView&, long s) override {
        log.push_back("didEndHeader " + std::to_string(s));
    }
    void didSelectRowAt(UITableView&, const IndexPath& ip) override { log.push_back("select " + key(ip)); }
    void didDeselectRowAt(UITableView&, const IndexPath& ip) override {
        log.push_back("deselect " + key(ip));
    }

    static std::string key(const IndexPath& ip) {
        return std::to_string(ip.section) + "." + std::to_string(ip.row);
    }
    // Returns the log and leaves it empty, so that later checks see just the calls made after this
    // point.
    std::vector<std::string> take() { return std::exchange(log, {}); }
    // Matches at the start of an entry: "select" doesn't count "deselect 0.0", and "didEnd " with
    // its space doesn't count "didEndHeader 0".
    long count(const std::string& prefix) const {
        return std::count_if(log.begin(), log.end(),
                             [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
};

// A cell whose content asks for a fixed height through a pinned, constrained subview.
class TallCell : public UITableViewCell {
public:
    using UITableViewCell::UITableViewCell;
    std::shared_ptr<NSLayoutConstraint> height;
    // Call it once per cell, since each call adds another box. The box is pinned to all four sides
    // of the content view, so its height constraint decides the height of the content. The
    // constraint is kept in `height` so that a test can change it later.
    void build(CGFloat h) {
        auto box = UIView::make();
        // Otherwise the box's empty frame would be turned into constraints that conflict with the
        // ones activated below.
        box->setTranslatesAutoresizingMaskIntoConstraints(false);
        contentView()->addSubview(box);
        height = box->heightAnchor().constraint(h);
        NSLayoutConstraint::activate({box->topAnchor().constraint(contentView()->topAnchor()),
                                      box->bottomAnchor().constraint(contentView()->bottomAnchor()),
                                      box->leadingAnchor().constraint(contentView()->leadingAnchor()),
                                      box->trailingAnchor().constraint(contentView()->trailingAnchor()),
                                      height});
    }
};

class TableViewTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<Rows> rows = std::make_shared<Rows>();
    // The 100-point height is the viewport behind the expected rows and offsets, except where a
    // test sets another frame.
    std::shared_ptr<UITableView> table = UIView::make<UITableView>(Rect(0, 0, 320, 100));
    int made = 0;

    void SetUp() override {
        table->registerCell("row", [this](const std::string& id) {
            // Counts cells made through the registration; those from `makeCell` don't pass through
            // here.
            ++made;
            return std::make_shared<UITableViewCell>(UITableViewCellStyle::default_, id);
        });
        table->setDataSource(rows);
        table->setDelegate(rows);
    }
    // Drops the section, so it suits tests with a single section. The query also brings the table
    // up to date with its offset.
    std::vector<long> visibleRows() {
        std::vector<long> out;
        for (const auto& ip : table->indexPathsForVisibleRows()) {
            out.push_back(ip.row);
        }
        return out;
    }
};

TEST_F(TableViewTest, visibleRowsFollowTheOffsetAndTheHeights) {
    rows->heights = {{30, 50, 40, 60, 20, 80}};
    struct Case {
        CGFloat offset;
        std::vector<long> rows;
    };
    // The rows start at 0, 30, 80, 120, 180 and 200, and the content ends at 280. A row that
    // merely touches an edge of the viewport is not visible: at offset 180, row 3 (120–180) is
    // out.
    const std::vector<Case> cases = {
        {0, {0, 1, 2}},   // 0–30, 30–80, 80–120
        {30, {1, 2, 3}},  // row 0 ends exactly at the top edge
        {70, {1, 2, 3}},  // 70–170 meets rows 1 to 3
        {180, {4, 5}},    // the last rows; the offset is the largest there is
    };
    for (const auto& c : cases) {
        test::setViewport(*table, c.offset);
        EXPECT_EQ(visibleRows(), c.rows) << "offset " << c.offset;
        for (const auto& cell : table->visibleCells()) {
            auto ip = table->indexPath(*cell);
            ASSERT_TRUE(ip);
            EXPECT_EQ(cell->frame(), table->rectForRow(*ip));
        }
    }
    EXPECT_EQ(table->contentSize().height, 280);
}

TEST_F(TableViewTest, aHundredThousandRowsMaterialiseOnlyTheVisibleCells) {
    rows->heights = {std::vector<CGFloat>(100'000, 44)};
    EXPECT_EQ(table->visibleCells().size(), 3u);  // 0–44, 44–88, 88–132
    EXPECT_EQ(table->contentSize().height, 4'400'000);
    test::setViewport(*table, 2'200'000);
    // 2,200,000 / 44 is exactly 50,000, so that row starts at the top edge, and the 100 points
    // below it reach into a third row.
    EXPECT_EQ(visibleRows(), (std::vector<long>{50'000, 50'001, 50'002}));
    EXPECT_EQ(made, 3);  // the cells of the first screen were reused
    // Three requests for each of the two screens: the rows jumped over were not asked for.
    EXPECT_EQ(rows->count("cell "), 6);
}

TEST_F(TableViewTest, onlyDequeuedCellsEnterTheReuseQueue) {
    rows->heights = {std::vector<CGFloat>(10, 50)};
    // It has the same identifier as the registered cells, which shows that the identifier alone
    // doesn't get a cell into the queue.
    auto own = std::make_shared<UITableViewCell>(UITableViewCellStyle::default_, "row");
    rows->makeCell = [own](const IndexPath& ip) { return ip.row == 0 ? own : nullptr; };
    // This query also loads the first screen, so that rows 0 and 1 have cells to give up when the
    // table scrolls.
    ASSERT_EQ(visibleRows(), (std::vector<long>{0, 1}));
    auto dequeued = table->cellForRow(IndexPath::forRow(1, 0));

    test::setViewport(*table, 300);  // rows 6 and 7; 0 and 1 leave
    EXPECT_EQ(made, 2);              // row 1's cell served row 6, row 7 needed a new one
    EXPECT_EQ(table->cellForRow(IndexPath::forRow(6, 0)), dequeued);
    EXPECT_EQ(dequeued->prepareForReuseCount(), 1);
    EXPECT_EQ(table->queuedCellCount("row"), 0u);  // the data source's own cell was dropped
    EXPECT_FALSE(own->superview());
    EXPECT_FALSE(own->isReusable());
    EXPECT_TRUE(dequeued->isReusable());
}

TEST_F(TableViewTest, reusedCellsKeepWhatTheyWereGiven) {
    rows->heights = {std::vector<CGFloat>(10, 50)};
    auto first = table->cellForRow(IndexPath::forRow(0, 0));
    first->setAccessoryType(UITableViewCellAccessoryType::checkmark);
    first->setSeparatorInset({0, 40, 0, 0});
    // Two rows fill the viewport and each move replaces both, so row 0's cell serves one of rows 2
    // and 3 before it reaches row 6.
    test::setViewport(*table, 100);
    test::setViewport(*table, 300);
    auto again = table->cellForRow(IndexPath::forRow(6, 0));
    // The checks below mean something just for the same cell. Neither the table nor the data
    // source resets these properties, so a data source that sets them for some rows has to set
    // them for the others too.
    ASSERT_EQ(again, first);
    EXPECT_EQ(again->accessoryType(), UITableViewCellAccessoryType::checkmark);
    EXPECT_EQ(again->separatorInset().left, 40);
}

TEST_F(TableViewTest, didEndDisplayingSeesTheRowHeightOnTheCell) {
    rows->heights = {{70, 50, 50, 50}};
    // Called to load the first screen; without it row 0 would have no cell whose display could
    // end.
    table->cellForRow(IndexPath::forRow(0, 0));
    // Row 0 ends at 70 and is gone at offset 80, while row 1 (70–120) stays, so exactly one height
    // is recorded.
    test::setViewport(*table, 80);
    ASSERT_EQ(rows->endDisplayHeights, (std::vector<CGFloat>{70}));
}

TEST_F(TableViewTest, reloadDataKeepsTheOffsetAndAsksTheVisibleRowsAgain) {
    rows->heights = {std::vector<CGFloat>(20, 40)};
    test::setViewport(*table, 200);
    auto before = visibleRows();
    // Drops the calls of the first load, so that the counts below belong to the reload.
    rows->take();
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, 200);
    EXPECT_EQ(visibleRows(), before);
    auto log = rows->take();
    // Rows 5 to 7 are in view. Each one's display ends and its cell is asked for again, although
    // the same rows come back; the rows out of view cost no call.
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& l) { return l.rfind("didEnd ", 0) == 0; }), 3);
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](auto& l) { return l.rfind("cell ", 0) == 0; }), 3);
}

TEST_F(TableViewTest, reloadDataClampsAnOffsetThatNoLongerFits) {
    rows->heights = {std::vector<CGFloat>(20, 40)};
    test::setViewport(*table, 600);
    rows->heights = {std::vector<CGFloat>(5, 40)};
    table->reloadData();
    EXPECT_EQ(table->contentOffset().y, 100);  // 200 of content, 100 of viewport
    EXPECT_EQ(visibleRows(), (std::vector<long>{2, 3, 4}));
}

TEST_F(TableViewTest, reloadRowsAsksOnlyTheVisibleRows) {
    rows->heights = {std::vector<CGFloat>(100, 40)};
    auto old = table->cellForRow(IndexPath::forRow(1, 0));
    rows->take();
    table->reloadRows({IndexPath::forRow(1, 0), IndexPath::forRow(50, 0)}, UITableViewRowAnimation::none);
    // The whole log is compared, which fixes the order: the old cell's display ends before the new
    // cell is requested. Row 50 is off screen and causes no call at all.
    EXPECT_EQ(rows->take(), (std::vector<std::string>{"didEnd 0.1", "cell 0.1", "willDisplay 0.1"}));
    EXPECT_TRUE(table->cellForRow(IndexPath::forRow(1, 0)));
    EXPECT_FALSE(table->cellForRow(IndexPath::forRow(50, 0)));
}

TEST_F(TableViewTest, selfSizingRowsTakeTheirContentHeightOrTheCellHeight) {
    rows->automatic = true;
    // The zeros just set the number of rows; the heights come from the cells.
    rows->heights = {{0, 0, 0, 0}};
    rows->makeCell = [](const IndexPath& ip) -> std::shared_ptr<UITableViewCell> {
        if (ip.row == 1) {
            // No constraints: the cell's own height counts.
            return std::make_shared<UITableViewCell>(Rect(0, 0, 320, 33));
        }
        auto cell = std::make_shared<TallCell>(UITableViewCellStyle::default_, "tall");
        cell->build(ip.row == 0 ? 25 : 60);
        return cell;
    };
    table->estimatedRowHeight = 44;
    // Measured, the rows end at 25, 58 and 118. Row 2 already passes the viewport's 100, so row 3
    // is not asked for and keeps its estimate.
    EXPECT_EQ(visibleRows(), (std::vector<long>{0, 1, 2}));
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(0, 0)), Rect(0, 0, 320, 25));
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(1, 0)), Rect(0, 25, 320, 33));
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(2, 0)), Rect(0, 58, 320, 60));
    // Row 3 is not measured yet and counts with the estimate.
    EXPECT_EQ(table->contentSize().height, 25 + 33 + 60 + 44);
}

TEST_F(TableViewTest, aScreenfulOfSmallSelfSizingRowsAllGetCells) {
    // Rows far smaller than their estimate: measuring each pulls the next ones into view.
    rows->automatic = true;
    rows->heights = {std::vector<CGFloat>(100, 0)};
    rows->makeCell = [](const IndexPath&) -> std::shared_ptr<UITableViewCell> {
        auto cell = std::make_shared<TallCell>(UITableViewCellStyle::default_, "tall");
        cell->build(10);
        return cell;
    };
    table->estimatedRowHeight = 44;
    table->setFrame(Rect(0, 0, 320, 400));
    // By the estimate, ten rows of 44 would cover the 400 points. Measured at 10 points each it
    // takes 40, so the table has to go on asking for rows until the view is full.
    std::vector<long> expected(40);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(visibleRows(), expected);
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(39, 0)), Rect(0, 390, 320, 10));
    // Row 40 would start at 400, just touching the bottom edge, so it and the 59 rows after it
    // stay at their estimate: 400 + 2640 = 3040.
    EXPECT_EQ(table->contentSize().height, 400 + 60 * 44);
}

TEST_F(TableViewTest, endUpdatesRemeasuresVisibleRowsWithoutNewCells) {
    rows->automatic = true;
    rows->heights = {{0, 0, 0}};
    std::vector<std::shared_ptr<TallCell>> cells;
    rows->makeCell = [&cells](const IndexPath&) -> std::shared_ptr<UITableViewCell> {
        auto cell = std::make_shared<TallCell>(UITableViewCellStyle::default_, "tall");
        cell->build(20);
        cells.push_back(cell);
        return cell;
    };
    ASSERT_EQ(visibleRows(), (std::vector<long>{0, 1, 2}));
    rows->take();
    // The row keeps its old height until the table measures again, which the empty pair of update
    // calls below brings about.
    cells[0]->height->setConstant(50);
    // The update runs inside an animation block so that the move of row 1 from 20 to 50 is
    // recorded as an animated frame change.
    UIView::animate(0.3, [&] {
        table->beginUpdates();
        table->endUpdates();
    });
    // The log was emptied before the update, so zero means that the cells on screen were measured
    // again, not replaced.
    EXPECT_EQ(rows->count("cell "), 0);
    EXPECT_EQ(table->beginUpdatesCount(), 1);
    EXPECT_EQ(table->endUpdatesCount(), 1);
    EXPECT_EQ(cells[1]->frame(), Rect(0, 50, 320, 20));
    EXPECT_TRUE(AnimationRecorder::shared().lastTouching(cells[1], "frame"));
    EXPECT_EQ(table->contentSize().height, 90);
}

TEST_F(TableViewTest, scrollToRowMakesTheLeastChange) {
    rows->heights = {std::vector<CGFloat>(20, 40)};  // 800 high, viewport 100
    struct Case {
        CGFloat start;
        long row;
        UITableViewScrollPosition position;
        CGFloat offset;
    };
    // Row r starts at 40r. For the middle position, row 5's centre (220) meets the viewport's
    // centre: 220 − 50 = 170. Row 19 starts at 760, but the content ends at 800, so the offset
    // stops at 700.
    const std::vector<Case> cases = {
        {0, 5, UITableViewScrollPosition::none, 140},    // below: its bottom (240) at the bottom
        {400, 2, UITableViewScrollPosition::none, 80},   // above: its top at the top
        {100, 3, UITableViewScrollPosition::none, 100},  // fully shown: no change
        {0, 5, UITableViewScrollPosition::top, 200},
        {0, 19, UITableViewScrollPosition::top, 700},  // clamped to the end
        {0, 5, UITableViewScrollPosition::middle, 170},
    };
    for (const auto& c : cases) {
        // Each case sets its own start, because with position `none` the result depends on where
        // the table already is.
        test::setViewport(*table, c.start);
        table->scrollToRow(IndexPath::forRow(c.row, 0), c.position, false);
        EXPECT_EQ(table->contentOffset().y, c.offset) << "row " << c.row;
        // The cell has to be there as soon as the call returns, since the scroll is not animated.
        EXPECT_TRUE(table->cellForRow(IndexPath::forRow(c.row, 0)));
    }
}

TEST_F(TableViewTest, headersAndFootersTakeTheirPlaceAndLeaveTheScreen) {
    rows->heights = {{40, 40}, {40, 40}};
    rows->headerTitles[0] = "First";
    auto custom = UIView::make(Rect(0, 0, 10, 30));
    rows->headerViews[1] = custom;
    rows->footerTitles[1] = "End";
    // Tall enough to show both sections, so that the custom header is on screen and gets measured.
    table->setFrame(Rect(0, 0, 320, 400));
    EXPECT_EQ(table->rectForHeader(0), Rect(0, 0, 320, UITableView::kTitleHeaderHeight));
    auto titled = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(table->headerView(0));
    ASSERT_TRUE(titled);
    EXPECT_EQ(titled->textLabel()->text(), "First");
    EXPECT_EQ(table->headerView(1), custom);
    // 28 + 80, then the custom header measured at its own height, two rows and the footer.
    EXPECT_EQ(table->rectForHeader(1), Rect(0, 108, 320, 30));
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(0, 1)).minY(), 138);
    EXPECT_EQ(table->rectForFooter(1), Rect(0, 218, 320, UITableView::kTitleHeaderHeight));
    EXPECT_EQ(table->contentSize().height, 246);

    table->setFrame(Rect(0, 0, 320, 100));
    // At 100 points high the viewport already leaves out header 1 (108–138), yet its end is
    // expected after this line: the table catches up with the new frame at the scroll below.
    rows->take();
    // The largest offset, 246 − 100. The viewport then starts below header 1, which ends at 138,
    // and takes in the whole last footer (218–246).
    test::setViewport(*table, 146);
    EXPECT_FALSE(table->headerView(0));
    EXPECT_FALSE(table->headerView(1));
    EXPECT_EQ(rows->count("didEndHeader 0"), 1);
    EXPECT_EQ(rows->count("didEndHeader 1"), 1);
    EXPECT_TRUE(table->footerView(1));
}

TEST_F(TableViewTest, registeredHeaderViewsAreReusedAndUnknownOnesAreNone) {
    table->registerHeaderFooterClass<UITableViewHeaderFooterView>("head");
    // An unknown header identifier gives null, not an error.
    EXPECT_FALSE(table->dequeueReusableHeaderFooterView("other"));
    auto first = table->dequeueReusableHeaderFooterView("head");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->reuseIdentifier(), "head");
    rows->heights = {std::vector<CGFloat>(10, 40), std::vector<CGFloat>(10, 40)};
    rows->headerHeights = {{0, 20}, {1, 20}};
    // The view dequeued by hand becomes section 0's header, so the table can queue it again once
    // it leaves the screen.
    rows->headerViews[0] = first;
    table->cellForRow(IndexPath::forRow(0, 0));
    // Header 0 (0–20) is gone, and section 1 starts at 20 + 400 = 420, below the viewport's end at
    // 400. No other header comes in to take the queued view.
    test::setViewport(*table, 300);
    auto again = table->dequeueReusableHeaderFooterView("head");
    EXPECT_EQ(again, first);
    EXPECT_EQ(first->prepareForReuseCount(), 1);
}

TEST_F(TableViewTest, theTableHeaderViewPushesTheSectionsDown) {
    rows->heights = {{40, 40}};
    auto header = UIView::make(Rect(0, 0, 100, 60));
    table->setTableHeaderView(header);
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(0, 0)).minY(), 60);
    header->setFrame(Rect(0, 0, 100, 10));
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(0, 0)).minY(), 60);  // read on assignment only
    // Assigning the same view again is enough to make the table read its height anew.
    table->setTableHeaderView(header);
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(0, 0)).minY(), 10);
    // The table stretches the view to its own width and keeps the height it was given.
    EXPECT_EQ(header->frame(), Rect(0, 0, 320, 10));
    auto footer = UIView::make(Rect(0, 0, 100, 5));
    table->setTableFooterView(footer);
    // 10 for the header view, 80 for the two rows and 5 for the footer view.
    EXPECT_EQ(table->contentSize().height, 95);
    EXPECT_EQ(footer->frame(), Rect(0, 90, 320, 5));
}

TEST_F(TableViewTest, dequeueChecksTheRegistration) {
    // An unregistered identifier throws when an index path is passed and gives null when it isn't.
    EXPECT_THROW(table->dequeueReusableCell("nothing", IndexPath{}), ProgrammingError);
    EXPECT_FALSE(table->dequeueReusableCell("nothing"));
    // "row" is registered, but its factory makes plain cells, so asking for a `TallCell` throws as
    // well.
    EXPECT_THROW(table->dequeueReusableCell<TallCell>("row", IndexPath{}), ProgrammingError);
    table->registerClass<TallCell>("tall");
    table->registerClass<TallCell>("tall");  // registering again is harmless
    auto cell = table->dequeueReusableCell<TallCell>("tall", IndexPath{});
    EXPECT_EQ(cell->reuseIdentifier(), "tall");
}

TEST_F(TableViewTest, nibCellsAwakeAndTakeTheReuseIdentifier) {
    struct NibCell : UITableViewCell {
        bool awoke = false;
        void awakeFromNib() override { awoke = true; }
    };
    UINib::registerNib("RowCell", [](const std::shared_ptr<UIResponder>&) {
        // The cell is built without a reuse identifier; the one checked below comes from the
        // table's registration.
        return std::vector<std::shared_ptr<UIView>>{std::make_shared<NibCell>()};
    });
    auto nib = UINib::named("RowCell");
    ASSERT_TRUE(nib);
    table->registerNib(*nib, "nib");
    auto cell = table->dequeueReusableCell<NibCell>("nib", IndexPath{});
    EXPECT_TRUE(cell->awoke);
    EXPECT_EQ(cell->reuseIdentifier(), "nib");
    EXPECT_EQ(cell->contentView()->superview(), cell);
    EXPECT_FALSE(UINib::named("Missing"));
}

TEST_F(TableViewTest, tappingRowsSelectsAndMovesTheSelection) {
    rows->heights = {{40, 40}};
    ASSERT_TRUE(test::tapRow(*table, IndexPath::forRow(0, 0)));
    ASSERT_TRUE(test::tapRow(*table, IndexPath::forRow(1, 0)));
    EXPECT_EQ(rows->count("select"), 2);
    auto log = rows->take();
    // Moving the selection reports the old row before the new one. The log also holds the calls
    // that loaded the cells, so just its last two entries are compared.
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"deselect 0.0", "select 0.1"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(1, 0));
    EXPECT_TRUE(table->cellForRow(IndexPath::forRow(1, 0))->isSelected());
    EXPECT_FALSE(table->cellForRow(IndexPath::forRow(0, 0))->isSelected());

    // The two rows above fit in the viewport together. Ten rows put row 8 at 320, out of reach of
    // a tap.
    rows->heights = {std::vector<CGFloat>(10, 40)};
    table->reloadData();
    EXPECT_FALSE(test::tapRow(*table, IndexPath::forRow(8, 0)));  // off screen
    // Row 0 is on screen, so the refusal that follows comes from this setting.
    table->allowsSelection = false;
    EXPECT_FALSE(test::tapRow(*table, IndexPath::forRow(0, 0)));
}

TEST_F(TableViewTest, aDragIsCaughtUpByTheNextQuery) {
    rows->heights = {std::vector<CGFloat>(20, 40)};
    ASSERT_EQ(visibleRows(), (std::vector<long>{0, 1, 2}));
    // A drag of 200 points upwards raises the offset by 200. The rows for 200–300 are then worked
    // out by the query below.
    test::scroll(*table, {0, -200});
    EXPECT_EQ(table->contentOffset().y, 200);
    EXPECT_EQ(visibleRows(), (std::vector<long>{5, 6, 7}));
}

TEST_F(TableViewTest, swipeActionsComeFromTheDelegate) {
    struct Swipes : Rows {
        std::optional<std::shared_ptr<UISwipeActionsConfiguration>> leadingSwipeActionsConfigurationForRowAt(
            UITableView&, const IndexPath&) override {
            // An optional that holds a null pointer: the delegate does answer, and its answer is
            // that there is no configuration. An empty optional would mean that it gave no answer.
            return std::shared_ptr<UISwipeActionsConfiguration>();
        }
        std::optional<std::shared_ptr<UISwipeActionsConfiguration>> trailingSwipeActionsConfigurationForRowAt(
            UITableView&, const IndexPath&) override {
            return std::make_shared<UISwipeActionsConfiguration>();
        }
    };
    auto swipes = std::make_shared<Swipes>();
    // Just the delegate is replaced; `rows` remains the data source.
    table->setDelegate(swipes);
    EXPECT_FALSE(table->swipeActionsConfiguration(IndexPath{}, true));
    auto trailing = table->swipeActionsConfiguration(IndexPath{}, false);
    ASSERT_TRUE(trailing);
    // A configuration without actions comes through as an object, distinct from the null on the
    // leading side.
    EXPECT_TRUE(trailing->actions.empty());
}

}  // namespace
}  // namespace pf
