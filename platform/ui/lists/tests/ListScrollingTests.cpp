// Long lists scrolled the way a person scrolls them, through the window: the wheel, and drags
// that coast after the finger lifts. At every step the list's subviews (what is drawn, read
// without a query that could catch up) must be the cells of exactly the rows or items in view,
// each showing its own row, and the cells must be reused.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace pf {
namespace {

constexpr long kCount = 200;
constexpr double kFrame = 1.0 / 60.0;

// How the person moves the list.
enum class Gesture { wheel, flick };

const char* name(Gesture gesture) {
    return gesture == Gesture::wheel ? "wheel" : "flick";
}

// A cell that remembers the row it was last given; its content asks for a height through a
// pinned, constrained box.
class RowCell : public UITableViewCell {
public:
    using UITableViewCell::UITableViewCell;
    long shows = -1;
    std::shared_ptr<NSLayoutConstraint> height;

    void setContentHeight(CGFloat h) {
        if (height) {
            height->setConstant(h);
            return;
        }
        auto box = UIView::make();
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

// Two hundred rows of heights 30 to 70 points, given by the delegate or, when `selfSizing`,
// measured from the cells' content.
class LongRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    bool selfSizing = false;

    static CGFloat heightOf(long row) { return 30 + static_cast<CGFloat>(row % 5) * 10; }

    long numberOfRowsInSection(UITableView&, long) override { return kCount; }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, const IndexPath& ip) override {
        auto cell = table.dequeueReusableCell<RowCell>("row", ip);
        cell->shows = ip.row;
        cell->textLabel()->setText("row " + std::to_string(ip.row));
        cell->setContentHeight(heightOf(ip.row));
        return cell;
    }
    std::optional<CGFloat> heightForRowAt(UITableView&, const IndexPath& ip) override {
        return selfSizing ? UITableViewAutomaticDimension : heightOf(ip.row);
    }
};

// How the rows of a test get their heights.
enum class Heights { fixed, selfSizing };

struct TableCase {
    Gesture gesture;
    Heights heights;
};

std::string nameOf(const TableCase& c) {
    return std::string(name(c.gesture)) + (c.heights == Heights::fixed ? "FixedHeights" : "SelfSizing");
}

// The same step by step: a wheel notch, a frame of a finger's move or a frame of coasting.
class Stepper {
public:
    Stepper(UIWindow& window, UIScrollView& list, VirtualClock& clock)
        : m_window(window), m_list(list), m_clock(clock) {}

    // Moves the list towards its end (`down`) or its start until it stops, calling `check`
    // before the first step and after every step. False when the list did not reach that end.
    bool run(Gesture gesture, bool down, const std::function<void()>& check) {
        const Point middle{m_list.frame().midX(), m_list.frame().midY()};
        check();
        for (int guard = 0; guard < 2000; ++guard) {
            if (atEnd(down)) {
                return true;
            }
            if (gesture == Gesture::wheel) {
                if (!test::scrollWheel(m_window, middle, {0, down ? 37.0 : -37.0})) {
                    return atEnd(down);
                }
                check();
                continue;
            }
            // A finger moves 90 points in three frames and flicks at 2 points per millisecond.
            const CGFloat sign = down ? -1 : 1;
            const Point start{middle.x, middle.y - sign * 45};
            double t = MainLoop::shared().now();
            m_window.sendTouch(UITouch::Phase::began, start, t);
            for (int i = 1; i <= 3; ++i) {
                t += kFrame;
                m_window.sendTouch(UITouch::Phase::moved, {start.x, start.y + sign * 30 * i}, t);
                check();
            }
            m_window.sendTouch(UITouch::Phase::ended, {start.x, start.y + sign * 120}, t + kFrame);
            check();
            for (int frame = 0; frame < 1000 && m_list.isDecelerating(); ++frame) {
                m_clock.advance(kFrame);
                check();
            }
            m_clock.advance(0.5);
        }
        return atEnd(down);
    }

private:
    bool atEnd(bool down) const {
        return down ? m_list.contentOffset().y >= m_list.maximumContentOffset().y
                    : m_list.contentOffset().y <= m_list.minimumContentOffset().y;
    }

    UIWindow& m_window;
    UIScrollView& m_list;
    VirtualClock& m_clock;
};

class TableScrollingTest : public test::VirtualClockTest, public ::testing::WithParamInterface<TableCase> {
protected:
    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
    std::shared_ptr<LongRows> rows = std::make_shared<LongRows>();
    std::shared_ptr<UITableView> table = UIView::make<UITableView>(Rect{0, 40, 320, 400});
    std::vector<std::weak_ptr<UITableViewCell>> made;

    void SetUp() override {
        table->registerCell("row", [this](const std::string& id) {
            auto cell = std::make_shared<RowCell>(UITableViewCellStyle::default_, id);
            made.push_back(cell);
            return cell;
        });
        // Estimates well above the rows' heights: the content shrinks as they are measured.
        rows->selfSizing = GetParam().heights == Heights::selfSizing;
        table->estimatedRowHeight = 100;
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        window->layoutIfNeeded();
    }

    long liveCells() const {
        return std::count_if(made.begin(), made.end(), [](const auto& weak) { return !weak.expired(); });
    }

    // The cells drawn in the table are those of the rows in view, each at its row's place
    // showing its row. Returns the rows shown.
    std::set<long> expectDrawnRowsAreTheRowsInView() {
        const Rect viewport = table->bounds();
        std::map<long, Rect> drawn;
        for (const auto& view : table->subviews()) {
            auto cell = std::dynamic_pointer_cast<RowCell>(view);
            if (!cell || cell->isHidden()) {
                continue;
            }
            EXPECT_TRUE(cell->frame().intersects(viewport)) << "row " << cell->shows << " is out of view";
            EXPECT_EQ(cell->textLabel()->text(), "row " + std::to_string(cell->shows));
            EXPECT_TRUE(drawn.emplace(cell->shows, cell->frame()).second)
                << "row " << cell->shows << " twice";
        }
        std::set<long> shown;
        for (long r = 0; r < kCount; ++r) {
            const Rect rect = table->rectForRow(IndexPath::forRow(r, 0));
            if (!rect.intersects(viewport)) {
                continue;
            }
            auto it = drawn.find(r);
            if (it == drawn.end()) {
                ADD_FAILURE() << "row " << r << " is in view at offset " << viewport.minY()
                              << " but not drawn";
                continue;
            }
            EXPECT_EQ(it->second, rect) << "row " << r;
            shown.insert(r);
        }
        EXPECT_EQ(shown.size(), drawn.size()) << "at offset " << viewport.minY();
        return shown;
    }
};

TEST_P(TableScrollingTest, everyRowIsDrawnOnTheWayDownAndBackUpWithCellsReused) {
    std::set<long> seen;
    long mostLive = 0;
    auto check = [&] {
        const auto shown = expectDrawnRowsAreTheRowsInView();
        seen.insert(shown.begin(), shown.end());
        mostLive = std::max(mostLive, liveCells());
    };
    Stepper stepper(*window, *table, clock);
    ASSERT_TRUE(stepper.run(GetParam().gesture, true, check));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
    // The end of the content rests at the bottom of the view.
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(kCount - 1, 0)).maxY(), table->bounds().maxY());
    EXPECT_EQ(table->contentSize().height, 200 / 5 * (30 + 40 + 50 + 60 + 70));

    seen.clear();
    ASSERT_TRUE(stepper.run(GetParam().gesture, false, check));
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
    for (long r = 0; r < kCount; ++r) {
        EXPECT_EQ(seen.count(r), 1u) << r;
    }
    EXPECT_EQ(table->contentOffset().y, 0);

    // A screen of 400 points holds at most 15 rows of 30 points at once; the cells that left
    // the screen were given to the rows that came in.
    EXPECT_LE(mostLive, 16);
    EXPECT_LE(static_cast<long>(made.size()), 16);
}

INSTANTIATE_TEST_SUITE_P(Gestures, TableScrollingTest,
                         ::testing::Values(TableCase{Gesture::wheel, Heights::fixed},
                                           TableCase{Gesture::flick, Heights::fixed},
                                           TableCase{Gesture::wheel, Heights::selfSizing},
                                           TableCase{Gesture::flick, Heights::selfSizing}),
                         [](const auto& info) { return nameOf(info.param); });

class ProgrammaticTableScrollingTest : public TableScrollingTest {};

TEST_P(ProgrammaticTableScrollingTest, programmaticScrollsDrawTheRowsInViewAtOnce) {
    // The end, as far as the estimates tell: the rows measured there keep the end at the bottom.
    table->setContentOffset({0, table->maximumContentOffset().y});
    EXPECT_EQ(expectDrawnRowsAreTheRowsInView().count(kCount - 1), 1u);
    EXPECT_EQ(table->rectForRow(IndexPath::forRow(kCount - 1, 0)).maxY(), table->bounds().maxY());

    table->setContentOffset({0, 3000});
    expectDrawnRowsAreTheRowsInView();
    table->scrollToRow(IndexPath::forRow(kCount - 1, 0), UITableViewScrollPosition::bottom, false);
    EXPECT_EQ(expectDrawnRowsAreTheRowsInView().count(kCount - 1), 1u);
    table->scrollRectToVisible(Rect{0, 0, 320, 10}, true);
    EXPECT_EQ(expectDrawnRowsAreTheRowsInView().count(0), 1u);
}

INSTANTIATE_TEST_SUITE_P(Heights, ProgrammaticTableScrollingTest,
                         ::testing::Values(TableCase{Gesture::wheel, Heights::fixed},
                                           TableCase{Gesture::wheel, Heights::selfSizing}),
                         [](const auto& info) { return nameOf(info.param); });

// A collection cell that remembers the item it was last given.
class ItemCell : public UICollectionViewCell {
public:
    long shows = -1;
};

// Two hundred items, three to a line; item 7 is a cell the data source makes itself.
class LongItems : public UICollectionViewDataSource, public UICollectionViewDelegate {
public:
    std::weak_ptr<ItemCell> ownCell;
    std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& view,
                                                        const IndexPath& ip) override {
        std::shared_ptr<ItemCell> cell;
        if (ip.item() == 7) {
            cell = std::make_shared<ItemCell>();
            ownCell = cell;
        } else {
            cell = view.dequeueReusableCell<ItemCell>("item", ip);
        }
        cell->shows = ip.item();
        return cell;
    }
    long numberOfItemsInSection(UICollectionView&, long) override { return kCount; }
};

class CollectionScrollingTest : public test::VirtualClockTest, public ::testing::WithParamInterface<Gesture> {
protected:
    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
    std::shared_ptr<LongItems> items = std::make_shared<LongItems>();
    std::shared_ptr<UICollectionViewFlowLayout> layout = std::make_shared<UICollectionViewFlowLayout>();
    std::shared_ptr<UICollectionView> view = UIView::make<UICollectionView>(Rect{0, 40, 320, 400}, layout);
    std::vector<std::weak_ptr<ItemCell>> made;

    void SetUp() override {
        layout->itemSize = {100, 90};
        layout->minimumLineSpacing = 10;
        view->registerCell("item", [this] {
            auto cell = std::make_shared<ItemCell>();
            made.push_back(cell);
            return cell;
        });
        view->setDataSource(items);
        view->setDelegate(items);
        window->addSubview(view);
        window->layoutIfNeeded();
    }

    long liveCells() const {
        return std::count_if(made.begin(), made.end(), [](const auto& weak) { return !weak.expired(); });
    }

    std::set<long> expectDrawnItemsAreTheItemsInView() {
        const Rect viewport = view->bounds();
        std::map<long, Rect> drawn;
        for (const auto& subview : view->subviews()) {
            auto cell = std::dynamic_pointer_cast<ItemCell>(subview);
            if (!cell || cell->isHidden()) {
                continue;
            }
            EXPECT_TRUE(cell->frame().intersects(viewport)) << "item " << cell->shows << " is out of view";
            EXPECT_TRUE(drawn.emplace(cell->shows, cell->frame()).second)
                << "item " << cell->shows << " twice";
        }
        std::set<long> shown;
        for (long i = 0; i < kCount; ++i) {
            const Rect rect = layout->layoutAttributesForItem(IndexPath::forItem(i, 0))->frame;
            if (!rect.intersects(viewport)) {
                continue;
            }
            auto it = drawn.find(i);
            if (it == drawn.end()) {
                ADD_FAILURE() << "item " << i << " is in view at offset " << viewport.minY()
                              << " but not drawn";
                continue;
            }
            EXPECT_EQ(it->second, rect) << "item " << i;
            shown.insert(i);
        }
        EXPECT_EQ(shown.size(), drawn.size()) << "at offset " << viewport.minY();
        return shown;
    }
};

TEST_P(CollectionScrollingTest, everyItemIsDrawnOnTheWayDownAndBackUpWithCellsReused) {
    std::set<long> seen;
    long mostLive = 0;
    auto check = [&] {
        const auto shown = expectDrawnItemsAreTheItemsInView();
        seen.insert(shown.begin(), shown.end());
        mostLive = std::max(mostLive, liveCells());
    };
    Stepper stepper(*window, *view, clock);
    ASSERT_TRUE(stepper.run(GetParam(), true, check)) << name(GetParam());
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
    // The cell the data source made itself went away with its item; it never entered a queue.
    EXPECT_TRUE(items->ownCell.expired());

    seen.clear();
    ASSERT_TRUE(stepper.run(GetParam(), false, check)) << name(GetParam());
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kCount));
    EXPECT_EQ(view->contentOffset().y, 0);

    // Five lines of 100 points meet a 400-point screen at once, three items each.
    EXPECT_LE(mostLive, 15);
    EXPECT_LE(static_cast<long>(made.size()), 15);
}

INSTANTIATE_TEST_SUITE_P(Gestures, CollectionScrollingTest, ::testing::Values(Gesture::wheel, Gesture::flick),
                         [](const auto& info) { return std::string(name(info.param)); });

TEST_F(CollectionScrollingTest, aReusedCellKeepsItsLeftoversAndASelectedItemComesBackSelected) {
    auto first = view->cellForItem(IndexPath::forItem(0, 0));
    ASSERT_NE(first, nullptr);
    first->setBackgroundColor(UIColor::red());
    view->selectItem(IndexPath::forItem(1, 0), false);
    std::weak_ptr<UICollectionViewCell> weakFirst = first;
    first.reset();

    // The first line leaves the screen, the fifth comes in with the cells the first had.
    view->setContentOffset({0, 100});
    expectDrawnItemsAreTheItemsInView();
    EXPECT_EQ(view->cellForItem(IndexPath::forItem(0, 0)), nullptr);
    auto reused = std::dynamic_pointer_cast<ItemCell>(weakFirst.lock());
    ASSERT_NE(reused, nullptr);
    EXPECT_GE(reused->shows, 12);
    EXPECT_EQ(view->cellForItem(IndexPath::forItem(reused->shows, 0)), reused);
    EXPECT_EQ(reused->backgroundColor(), UIColor::red());
    EXPECT_EQ(reused->prepareForReuseCount(), 1);
    EXPECT_FALSE(reused->isSelected());
    EXPECT_EQ(made.size(), 11u);  // item 7 has a cell of its own

    view->scrollToItem(IndexPath::forItem(1, 0), UICollectionViewScrollPosition::top, false);
    expectDrawnItemsAreTheItemsInView();
    auto selected = view->cellForItem(IndexPath::forItem(1, 0));
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->isSelected());
    EXPECT_EQ(view->indexPathsForSelectedItems(), std::vector<IndexPath>{IndexPath::forItem(1, 0)});
}

}  // namespace
}  // namespace pf
