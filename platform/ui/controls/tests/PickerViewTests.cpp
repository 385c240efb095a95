#include <gtest/gtest.h>

#include <set>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIPickerView.hpp"
#include "platform/ui/core/UITapGestureRecognizer.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace pf {
namespace {

// Column 0: 100 000 virtual rows over 60 items; column 1: 5 rows with titles only.
class Wheels : public UIPickerViewDataSource, public UIPickerViewDelegate {
public:
    long components = 2;
    int viewCalls = 0;
    int titleCalls = 0;
    std::set<long> rowsAsked;
    std::vector<std::shared_ptr<UIView>> reusedViews;
    std::vector<std::string> events;
    std::weak_ptr<UIPickerView> picker;

    long numberOfComponents(UIPickerView&) override { return components; }
    long numberOfRowsInComponent(UIPickerView&, long component) override {
        return component == 0 ? 100000 : 5;
    }
    std::optional<CGFloat> widthForComponent(UIPickerView&, long component) override {
        return component == 0 ? 120.0 : 80.0;
    }
    std::shared_ptr<UIView> viewForRow(UIPickerView&, long row, long component,
                                       const std::shared_ptr<UIView>& reusing) override {
        if (component != 0) {
            return nullptr;
        }
        ++viewCalls;
        rowsAsked.insert(row);
        auto label = std::dynamic_pointer_cast<UILabel>(reusing);
        if (label) {
            reusedViews.push_back(label);
        } else {
            label = std::make_shared<UILabel>();
        }
        label->setText(std::to_string(row % 60));
        return label;
    }
    std::optional<std::string> titleForRow(UIPickerView&, long row, long) override {
        ++titleCalls;
        return "row " + std::to_string(row);
    }
    void didSelectRow(UIPickerView& p, long row, long component) override {
        events.push_back("didSelect " + std::to_string(row) + "/" + std::to_string(component) + " selected " +
                         std::to_string(p.selectedRowInComponent(component)));
    }
};

// The picker in a window, 100 points from its top. Column 0 (120 points wide) spans x 60…180,
// column 1 (80 points) x 180…260; the selection band lies at y 192…224 of the window.
class PickerViewTest : public test::VirtualClockTest {
protected:
    static constexpr CGFloat kRow = UIPickerView::kDefaultRowHeight;
    static constexpr Point kWheel0{120, 208};
    static constexpr Point kWheel1{220, 208};

    PickerViewTest() {
        window->makeKeyAndVisible();
        picker = UIView::make<UIPickerView>(Rect{0, 0, 320, 216});
        wheels = std::make_shared<Wheels>();
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
    }
    // Shows the picker in the window.
    void show() {
        picker->setFrame({0, 100, 320, 216});
        window->addSubview(picker);
        window->layoutIfNeeded();
    }
    // A finger on the wheel at `at` drags it by `rows` rows (up for positive: later rows come
    // under the band), after the touch slop, and rests before it lifts unless it flicks on
    // at `velocity` (points per millisecond, the finger's).
    void drag(Point at, double rows, Point velocity = {}) {
        const CGFloat dir = rows > 0 ? -1 : 1;
        const Point taken{at.x, at.y + dir * (UIWindow::kTouchSlop + 1)};
        std::vector<Point> points{at, taken};
        for (int i = 1; i <= 4; ++i) {
            points.push_back({taken.x, taken.y - static_cast<CGFloat>(rows) * kRow * i / 4});
        }
        test::dragThrough(*window, points, velocity);
    }
    double position(long component) { return picker->columnView(component)->position(); }

    std::shared_ptr<UIWindow> window = UIView::make<UIWindow>(Rect{0, 0, 320, 480});
    std::shared_ptr<UIPickerView> picker;
    std::shared_ptr<Wheels> wheels;
};

TEST_F(PickerViewTest, aHundredThousandVirtualRowsAreNeverMaterialised) {
    EXPECT_EQ(picker->numberOfRowsInComponent(0), 100000);
    picker->selectRow(50003, 0, false);
    EXPECT_EQ(wheels->viewCalls, 0);  // nothing is made before layout
    picker->layoutIfNeeded();
    EXPECT_EQ(picker->visibleRows(0), (std::vector<long>{50001, 50002, 50003, 50004, 50005}));
    EXPECT_EQ(wheels->viewCalls, 5);
    auto shown = std::dynamic_pointer_cast<UILabel>(picker->viewForRow(50003, 0));
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), "23");
    EXPECT_EQ(picker->viewForRow(60000, 0), nullptr);
    // The row under the selection sits in the middle; the column is 120 points wide.
    EXPECT_EQ(shown->frame(), (Rect{60, 92, 120, 32}));
    // Turning by one row makes one view, reusing the one that left.
    picker->selectRow(50004, 0, false);
    picker->layoutIfNeeded();
    EXPECT_EQ(wheels->viewCalls, 6);
    EXPECT_EQ(wheels->reusedViews.size(), 1u);
    EXPECT_LE(picker->subviews().size(), 10u);
}

TEST_F(PickerViewTest, rowsWithoutViewsShowTheirTitle) {
    picker->selectRow(0, 1, false);
    EXPECT_EQ(picker->visibleRows(1), (std::vector<long>{0, 1, 2}));
    auto label = std::dynamic_pointer_cast<UILabel>(picker->viewForRow(2, 1));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "row 2");
    EXPECT_EQ(wheels->titleCalls, 3);
}

TEST_F(PickerViewTest, selectingInCodeCallsNoDelegateAndTheSelectionOutlivesReloads) {
    EXPECT_EQ(picker->selectedRowInComponent(0), 0);
    picker->selectRow(42, 0, true);
    EXPECT_TRUE(wheels->events.empty());
    picker->reloadAllComponents();
    EXPECT_EQ(picker->selectedRowInComponent(0), 42);
    // A new data source (a new set-up) keeps the wheel where it was.
    auto other = std::make_shared<Wheels>();
    picker->setDataSource(other);
    picker->setDelegate(other);
    EXPECT_EQ(picker->selectedRowInComponent(0), 42);
    // Read back inside the current row count.
    picker->selectRow(9, 1, false);
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);
}

TEST_F(PickerViewTest, userSelectionSetsTheRowBeforeTellingTheDelegate) {
    show();
    test::simulateUserSelect(picker, 7, 0);
    EXPECT_EQ(wheels->events, (std::vector<std::string>{"didSelect 7/0 selected 7"}));
}

TEST_F(PickerViewTest, aDragTurnsTheWheelThenItSettlesOnARowAndTellsTheDelegateOnce) {
    struct Case {
        double rows;     // how far the finger drags, in rows
        Point velocity;  // the finger's at release
        long expected;   // the row it rests on, from row 2
    };
    for (const Case& c : {Case{1, {}, 3}, Case{-2, {}, 0}, Case{2.4, {}, 4}, Case{1.6, {}, 4},
                          Case{-0.4, {}, 2}, Case{-5, {}, 0},
                          // A flick upwards coasts on; its target is rounded to a row.
                          Case{1, {0, -0.5}, 3 + 2}}) {
        SCOPED_TRACE(c.rows);
        picker->removeFromSuperview();
        picker->selectRow(2, 1, false);
        picker->selectRow(2, 0, false);
        show();
        wheels->events.clear();
        drag(kWheel0, c.rows, c.velocity);
        clock.advance(2);
        EXPECT_EQ(picker->selectedRowInComponent(0), c.expected);
        EXPECT_EQ(position(0), static_cast<double>(c.expected)) << "on the row, not between two";
        if (c.expected == 2) {
            EXPECT_TRUE(wheels->events.empty()) << "back on its row: nothing new was selected";
        } else {
            EXPECT_EQ(wheels->events,
                      (std::vector<std::string>{"didSelect " + std::to_string(c.expected) + "/0 selected " +
                                                std::to_string(c.expected)}));
        }
        EXPECT_EQ(picker->selectedRowInComponent(1), 2) << "the other wheel stays";
    }
}

TEST_F(PickerViewTest, aWheelLetGoBetweenRowsSettlesOnTheClockAndShowsItsRowsInFlight) {
    show();
    picker->selectRow(50, 0, false);
    drag(kWheel0, 1.5, {0, -1.2});
    // Coasting: the rows sit between two places, and nothing is selected yet.
    clock.advance(0.05);
    EXPECT_TRUE(picker->columnView(0)->isTurning());
    const double now = position(0);
    EXPECT_GT(now, 51.5);
    EXPECT_NE(now, std::round(now));
    auto row = picker->viewForRow(52, 0);
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row->frame().minY(), 108 - kRow / 2 + (52 - now) * kRow);
    EXPECT_TRUE(wheels->events.empty()) << "the delegate hears of the row only when the wheel rests";
    clock.advance(3);
    EXPECT_FALSE(picker->columnView(0)->isTurning());
    const long rested = picker->selectedRowInComponent(0);
    EXPECT_GT(rested, 52);
    EXPECT_EQ(wheels->events.size(), 1u);
    EXPECT_EQ(picker->viewForRow(rested, 0)->frame().minY(), 108 - kRow / 2);
}

TEST_F(PickerViewTest, aFingerOnACoastingWheelStopsItOnTheNearestRow) {
    show();
    picker->selectRow(50, 0, false);
    drag(kWheel0, 1, {0, -2});
    clock.advance(0.05);
    const double stoppedAt = position(0);
    test::tapAt(*window, {kWheel0.x, kWheel0.y + 2 * kRow});  // lands on a row below the band
    clock.advance(1);
    EXPECT_EQ(picker->selectedRowInComponent(0), std::lround(stoppedAt))
        << "the finger stops the wheel; its tap picks no row";
    EXPECT_EQ(wheels->events.size(), 1u);
}

TEST_F(PickerViewTest, aTapOnARowAboveOrBelowTheBandTurnsTheWheelToIt) {
    show();
    picker->selectRow(2, 1, false);
    struct Case {
        CGFloat dy;  // from the band's middle
        long expected;
    };
    for (const Case& c : {Case{kRow, 3}, Case{2 * kRow, 4}, Case{-2 * kRow, 0}, Case{0, 2},
                          // Below the last row: nothing there to pick.
                          Case{3 * kRow, 2}}) {
        SCOPED_TRACE(c.dy);
        picker->selectRow(2, 1, false);
        wheels->events.clear();
        test::tapAt(*window, {kWheel1.x, kWheel1.y + c.dy});
        EXPECT_EQ(picker->selectedRowInComponent(1), 2) << "the wheel turns on the clock";
        clock.advance(UIPickerColumnView::kSettleDuration + 0.05);
        EXPECT_EQ(picker->selectedRowInComponent(1), c.expected);
        EXPECT_EQ(wheels->events.size(), c.expected == 2 ? 0u : 1u);
    }
}

TEST_F(PickerViewTest, eachNotchOfTheMouseWheelMovesTheWheelOneRow) {
    show();
    picker->selectRow(3, 1, false);
    EXPECT_TRUE(test::scrollWheel(*window, kWheel1, {0, 40}));
    clock.advance(1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 4);
    EXPECT_EQ(wheels->events, (std::vector<std::string>{"didSelect 4/1 selected 4"}));
    // Two quick notches back: two rows, one rest.
    EXPECT_TRUE(test::scrollWheel(*window, kWheel1, {0, -3}));
    EXPECT_TRUE(test::scrollWheel(*window, kWheel1, {0, -120}));
    clock.advance(1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 2);
    EXPECT_EQ(wheels->events.size(), 2u);
    // At the end of the wheel the notch goes on to what lies behind; sideways ones too.
    picker->selectRow(4, 1, false);
    EXPECT_FALSE(test::scrollWheel(*window, kWheel1, {0, 40}));
    EXPECT_FALSE(test::scrollWheel(*window, kWheel1, {40, 0}));
}

struct Taps : NSObject {
    int count = 0;
    void tapped() { ++count; }
};

TEST_F(PickerViewTest, aTapRecogniserAroundTheWheelDoesNotTakeItsTaps) {
    auto taps = std::make_shared<Taps>();
    window->addGestureRecognizer(std::make_shared<UITapGestureRecognizer>(taps, PF_SELECTOR(Taps, tapped)));
    show();
    test::tapAt(*window, {kWheel1.x, kWheel1.y + kRow});
    clock.advance(1);
    EXPECT_EQ(picker->selectedRowInComponent(1), 1);
    EXPECT_EQ(taps->count, 0);
    test::tapAt(*window, {160, 400});  // beside the picker the recogniser takes the tap
    EXPECT_EQ(taps->count, 1);
}

TEST_F(PickerViewTest, aWheelInsideAScrollViewTakesTheVerticalDrag) {
    auto scroll = UIView::make<UIScrollView>(Rect{0, 0, 320, 480});
    scroll->setContentSize({320, 2000});
    window->addSubview(scroll);
    picker->setFrame({0, 100, 320, 216});
    scroll->addSubview(picker);
    window->layoutIfNeeded();
    drag(kWheel0, 3);
    EXPECT_EQ(picker->selectedRowInComponent(0), 3);
    EXPECT_EQ(scroll->contentOffset(), (Point{0, 0})) << "the list behind stays";
    // Below the picker the drag scrolls the list.
    drag({160, 400}, 1);
    EXPECT_EQ(scroll->contentOffset().y, kRow);
}

TEST_F(PickerViewTest, dataSourceIsAskedLiveAndHeldWeakly) {
    picker->layoutIfNeeded();
    wheels->components = 1;
    EXPECT_EQ(picker->numberOfComponents(), 1);
    picker->setNeedsLayout();
    EXPECT_TRUE(picker->visibleRows(1).empty());
    wheels.reset();
    EXPECT_EQ(picker->numberOfComponents(), 0);
    EXPECT_EQ(picker->selectedRowInComponent(0), -1);
}

TEST_F(PickerViewTest, reloadMakesTheShownRowsAgain) {
    picker->layoutIfNeeded();
    const int before = wheels->viewCalls;
    picker->reloadComponent(0);
    picker->layoutIfNeeded();
    EXPECT_EQ(wheels->viewCalls, before + 3);
    EXPECT_EQ(picker->reloadCount(), 1);
}

}  // namespace
}  // namespace pf
