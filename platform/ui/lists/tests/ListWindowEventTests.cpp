/*
 * Sends touches through a window to the list inside it and checks what comes of them: a selected
 * row or item, a tap taken by a control in a row, or a drag that scrolls and coasts. The delegates
 * write down what the list reports, and the tests compare that with positions worked out from row
 * heights and the content offset. Each list fills its window from the origin, so a window point
 * becomes a content point by adding the offset. Time moves through the fixture's clock, which the
 * coasting test advances by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/UIControl.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace pf {
namespace {

// Counts the taps it gets.
class TapCounter : public UIControl {
public:
    using UIControl::UIControl;
    int taps = 0;
    void sendActions(UIControlEvents events) override {
        // The comparison is with the exact value, so a call that combined this event with others
        // wouldn't count. The base class still gets every event.
        taps += events == UIControlEvents::touchUpInside ? 1 : 0;
        UIControl::sendActions(events);
    }
};

// Fifty rows of 44 points; logs selection and scrolling. Row 3 holds a control.
class WindowRows : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::vector<std::string> log;
    std::shared_ptr<TapCounter> control = UIView::make<TapCounter>(Rect{200, 2, 100, 40});

    long numberOfRowsInSection(UITableView&, long) override { return 50; }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, const IndexPath& ip) override {
        auto cell = table.dequeueReusableCell("row", ip);
        cell->textLabel()->setText("row " + std::to_string(ip.row));
        if (ip.row == 3) {
            cell->contentView()->addSubview(control);
        } else if (control->superview() && control->superview()->isDescendant(cell.get())) {
            // A reused cell that last served row 3 still holds the control, which would then
            // appear in another row and take its taps. The descendant check leaves the control
            // alone when it sits in a different cell.
            control->removeFromSuperview();
        }
        return cell;
    }
    // With one height for all rows, the row at a content position is that position divided by 44,
    // rounded down.
    std::optional<CGFloat> heightForRowAt(UITableView&, const IndexPath&) override { return 44; }
    void didSelectRowAt(UITableView&, const IndexPath& ip) override {
        log.push_back("select " + std::to_string(ip.row));
    }
    void scrollViewDidEndDecelerating(UIScrollView&) override { log.push_back("didEndDecelerating"); }
};

class TableWindowTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
    std::shared_ptr<WindowRows> rows = std::make_shared<WindowRows>();
    std::shared_ptr<UITableView> table = UIView::make<UITableView>(Rect{0, 0, 320, 480});

    void SetUp() override {
        table->registerClass<UITableViewCell>("row");
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        // The rows get their cells here, before a test sends its first touch.
        window->layoutIfNeeded();
    }
};

}  // namespace

TEST_F(TableWindowTest, aTapOnARowSelectsItAndATapOnAControlInARowDoesNot) {
    // Row 2 spans 88 to 132, so 108 falls inside it, and x = 50 is clear of any control.
    test::tapAt(*window, {50, 44 * 2 + 20});
    EXPECT_EQ(rows->log, (std::vector<std::string>{"select 2"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(2, 0));

    rows->log.clear();
    // Row 3 starts at 132 and the control covers x 200–300 and y 2–42 within it, so the point
    // (250, 152) hits the control. The selection made above has to stay on row 2.
    test::tapAt(*window, {250, 44 * 3 + 20});
    EXPECT_EQ(rows->control->taps, 1);
    EXPECT_TRUE(rows->log.empty());
    EXPECT_EQ(table->indexPathForSelectedRow(), IndexPath::forRow(2, 0));

    // A finger that leaves the row before it lifts selects nothing; one that scrolls neither.
    test::dragThrough(*window, {{50, 44 * 5 + 20}, {50, 44 * 5 + 40}});
    test::dragThrough(*window, {{50, 300}, {50, 250}, {50, 200}});
    EXPECT_TRUE(rows->log.empty());
}

TEST_F(TableWindowTest, aDragReleasedWithVelocityCoastsAndTheRowsFollow) {
    // The finger moves up 60 points and lifts with an upward velocity, the last argument. Upward
    // movement makes the offset grow, which is why the later offsets must be larger than the one
    // at release.
    test::dragThrough(*window, {{100, 400}, {100, 370}, {100, 340}}, {0, -2});
    const CGFloat released = table->contentOffset().y;
    EXPECT_TRUE(table->isDecelerating());
    clock.advance(0.25);
    EXPECT_GT(table->contentOffset().y, released);
    clock.advance(5);
    EXPECT_FALSE(table->isDecelerating());
    EXPECT_EQ(rows->log, (std::vector<std::string>{"didEndDecelerating"}));
    const CGFloat rest = table->contentOffset().y;
    EXPECT_GT(rest, released + 500);
    window->layoutIfNeeded();
    const auto visible = table->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    // The first visible row is the one that contains the offset: at rest on 1000, 1000 / 44 = 22.7
    // gives row 22, which spans 968 to 1012.
    EXPECT_EQ(visible.front().row, static_cast<long>(rest / 44));

    // The row now under the finger is the one a tap selects.
    rows->log.clear();
    // The tap lands at content position rest + 10, which may belong to the row after the first
    // visible one. At rest on 1005, row 22 is the first visible, but 1015 lies in row 23, which
    // starts at 1012.
    test::tapAt(*window, {50, 10});
    EXPECT_EQ(rows->log,
              (std::vector<std::string>{"select " + std::to_string(static_cast<long>((rest + 10) / 44))}));
}

class CollectionWindowTest : public test::VirtualClockTest {};

TEST_F(CollectionWindowTest, aTapOnAnItemSelectsIt) {
    class Items : public UICollectionViewDataSource, public UICollectionViewDelegate {
    public:
        std::vector<long> selected;
        long numberOfItemsInSection(UICollectionView&, long) override { return 6; }
        std::shared_ptr<UICollectionViewCell> cellForItemAt(UICollectionView& view,
                                                            const IndexPath& ip) override {
            return view.dequeueReusableCell("item", ip);
        }
        void didSelectItemAt(UICollectionView&, const IndexPath& ip) override {
            selected.push_back(ip.item());
        }
    };
    auto window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
    auto layout = std::make_shared<UICollectionViewFlowLayout>();
    layout->itemSize = {100, 100};
    auto view = UIView::make<UICollectionView>(Rect{0, 0, 320, 480}, layout);
    auto items = std::make_shared<Items>();
    view->registerClass<UICollectionViewCell>("item");
    view->setDataSource(items);
    view->setDelegate(items);
    window->addSubview(view);
    window->layoutIfNeeded();
    // Index 4 is the middle item of the second line of three, so it has a neighbour on its right.
    // Its frame is read from the cell to spare the test from working out the layout's spacing.
    const Rect fourth = view->cellForItem(IndexPath::forItem(4, 0))->frame();
    test::tapAt(*window, {fourth.midX(), fourth.midY()});
    EXPECT_EQ(items->selected, (std::vector<long>{4}));
    test::tapAt(*window, {fourth.maxX() + 5, fourth.midY()});  // between items
    // The list is unchanged, so the tap in the gap neither selected a neighbour nor reported item
    // 4 again.
    EXPECT_EQ(items->selected, (std::vector<long>{4}));
}

}  // namespace pf
