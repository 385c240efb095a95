#include <gtest/gtest.h>

#include <set>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/controls/UIPickerView.hpp"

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

class PickerViewTest : public test::VirtualClockTest {
protected:
    PickerViewTest() {
        picker = UIView::make<UIPickerView>(Rect{0, 0, 320, 216});
        wheels = std::make_shared<Wheels>();
        picker->setDataSource(wheels);
        picker->setDelegate(wheels);
    }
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
    test::simulateUserSelect(picker, 7, 0);
    EXPECT_EQ(wheels->events, (std::vector<std::string>{"didSelect 7/0 selected 7"}));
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
