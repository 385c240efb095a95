/*
 * Checks that the header of a section below the screen adds the delegate's estimate to the content
 * height. The table is laid out once without an estimate and once with one, and the test compares
 * the two heights. The expected difference is the whole 70 points, so a header with no estimate
 * has to count as nothing until it is measured.
 */
#include <gtest/gtest.h>

#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace pf {
namespace {

// Two sections far apart; the second one's header is off screen, so it counts with its
// estimate, which the delegate may give.
class FarHeaders : public UITableViewDataSource, public UITableViewDelegate {
public:
    std::optional<CGFloat> estimate;
    long numberOfSections(UITableView&) override { return 2; }
    long numberOfRowsInSection(UITableView&, long) override { return 1; }
    std::shared_ptr<UITableViewCell> cellForRowAt(UITableView& table, const IndexPath& ip) override {
        return table.dequeueReusableCell("row", ip);
    }
    // One row fills four of the 100-point viewports, which keeps section 1 and its header below
    // the screen.
    std::optional<CGFloat> heightForRowAt(UITableView&, const IndexPath&) override { return 400; }
    std::shared_ptr<UIView> viewForHeaderInSection(UITableView&, long) override {
        return UIView::make(Rect{0, 0, 320, 10});
    }
    std::optional<CGFloat> estimatedHeightForHeaderInSection(UITableView&, long section) override {
        return section == 1 ? estimate : std::nullopt;
    }
};

class HeaderEstimateTest : public test::VirtualClockTest {};

TEST_F(HeaderEstimateTest, anUnmeasuredHeaderCountsWithTheDelegatesEstimate) {
    auto rows = std::make_shared<FarHeaders>();
    auto table = UIView::make<UITableView>(Rect{0, 0, 320, 100});
    table->registerClass<UITableViewCell>("row");
    table->setDataSource(rows);
    table->setDelegate(rows);
    table->layoutIfNeeded();
    const CGFloat without = table->contentSize().height;
    rows->estimate = 70;
    // The table isn't told that the estimate changed; the reload makes it ask the delegate again
    // before the second height is read.
    table->reloadData();
    table->layoutIfNeeded();
    EXPECT_EQ(table->contentSize().height, without + 70);
}

}  // namespace
}  // namespace pf
