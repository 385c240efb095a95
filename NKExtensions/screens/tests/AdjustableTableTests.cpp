/*
 * Scrolls table screens with a stretchy header and checks what follows from the offset: the
 * header's top constraint, the opacity of the fake bar (navAlpha) and the slide of its labels
 * (textProgress). Tests load HeaderTable alone, where no manager exists, or through push, where
 * navigationMgr carries the values to the container's bar. The manager acts while its screen is
 * visible, so appearance calls decide whether the bar follows. After push, settle should run
 * before offsets are set, or the deferred first scroll can still move the table.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "NKExtensions/screens/NKAdjustableCustomNavBarContainerController.hpp"
#include "NKExtensions/screens/NKAdjustableNavigationController.hpp"
#include "NKExtensions/screens/NKAdjustableTableViewController.hpp"
#include "NKExtensions/ui/UIViewHelpers.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/controllers/UIViewControllerTransitionCoordinator.hpp"
#include "platform/ui/core/CALayer.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

using pf::CGFloat;
using pf::Rect;
using pf::UIViewController;
using AdjustableTableContainer = NKAdjustableCustomNavBarContainerController;

constexpr CGFloat kHeaderHeight = 300;

// A header whose height comes from its content: a block pinned to its edges with a height of
// 300 that gives way (priority 999) when the header is stretched.
std::shared_ptr<pf::UIView> makeHeader() {
    // The frame's 120 differs from the 300 that the constraints ask for, so a wrapper of 300 shows
    // that the height came from fitting.
    auto header = std::make_shared<pf::UIView>(Rect{0, 0, 320, 120});
    auto block = pf::UIView::make();
    nk::addFullScreenView(*header, block);
    auto height = block->heightAnchor().constraint(kHeaderHeight);
    height->setPriority(999);
    height->setActive(true);
    return header;
}

// A table screen with a stretchy header and 30 rows of 44 points.
class HeaderTable : public NKAdjustableTableViewController {
public:
    void viewDidLoad() override {
        // The header has to be in place before the base viewDidLoad, which wraps the one it finds;
        // a table without one stays without.
        tableView()->setTableHeaderView(makeHeader());
        NKAdjustableTableViewController::viewDidLoad();
    }
    long numberOfRowsInSection(pf::UITableView&, long) override { return 30; }
    std::shared_ptr<pf::UITableViewCell> cellForRowAt(pf::UITableView&, const pf::IndexPath&) override {
        return std::make_shared<pf::UITableViewCell>(pf::UITableViewCellStyle::default_, "Cell");
    }
    using NKAdjustableTableViewController::headerView;
};

class AdjustableTableTest : public pf::test::VirtualClockTest {
protected:
    AdjustableTableTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::UIScreen::main().setBounds(Rect{0, 0, 320, 568});
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
    }

    // `table` pushed on an adjustable navigation controller shown in the window.
    std::shared_ptr<AdjustableTableContainer> push(const std::shared_ptr<UIViewController>& table) {
        navigation = std::make_shared<NKAdjustableNavigationController>(std::make_shared<UIViewController>());
        window->setRootViewController(navigation);
        navigation->pushViewController(table, false);
        auto container = std::dynamic_pointer_cast<AdjustableTableContainer>(navigation->topViewController());
        if (container) {
            container->view()->layoutIfNeeded();
        }
        return container;
    }
    // Lets the first appearance's deferred scroll run.
    void settle() {
        // The queues go first, so that timers started by their work also run in the next line.
        pf::DispatchQueue::drainManualQueues();
        clock.runUntilIdle();
    }

    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(Rect{0, 0, 320, 568});
    std::shared_ptr<NKAdjustableNavigationController> navigation;
};

TEST_F(AdjustableTableTest, headerIsWrappedBehindTheRowsAndFittedToTheWidth) {
    auto table = std::make_shared<HeaderTable>();
    table->loadViewIfNeeded();
    auto wrapper = table->tableView()->tableHeaderView();
    ASSERT_NE(wrapper, nullptr);
    ASSERT_NE(table->headerView(), nullptr);
    EXPECT_NE(wrapper, table->headerView());
    EXPECT_EQ(table->headerView()->superview(), wrapper);
    EXPECT_TRUE(table->headerView()->clipsToBounds());
    // Rows have the default zPosition 0, so −1 draws the header beneath them where they overlap.
    EXPECT_EQ(wrapper->layer()->zPosition(), -1.0);
    EXPECT_EQ(wrapper->frame(), (Rect{0, 0, 320, kHeaderHeight}));
    // Outside the fake-bar navigation there is no manager.
    EXPECT_EQ(table->navigationMgr, nullptr);
}

TEST_F(AdjustableTableTest, aTableWithoutHeaderKeepsNone) {
    auto table = std::make_shared<NKAdjustableTableViewController>();
    table->loadViewIfNeeded();
    EXPECT_EQ(table->tableView()->tableHeaderView(), nullptr);
    pf::test::setViewport(*table->tableView(), -30);  // no header: nothing to stretch, no fault
    EXPECT_EQ(table->textProgress(), 1.0);            // a header of height 0 lies above the line
}

TEST_F(AdjustableTableTest, offsetsGiveTheStretchAndBothProgressValues) {
    auto table = std::make_shared<HeaderTable>();
    table->loadViewIfNeeded();
    auto tableView = table->tableView();
    tableView->layoutIfNeeded();
    auto header = table->headerView();
    struct Case {
        CGFloat offset;
        CGFloat top;       // the header's top constraint
        CGFloat navAlpha;  // bar
        CGFloat textProgress;
    };
    // The header's bottom edge lies at 300 − offset. The bar fades in linearly while that edge
    // goes from 172 to 128, the text while it goes from 128 to 64, so the text starts once the bar
    // is opaque. Offset 150 puts the edge at 150: (172 − 150) / 44 = 0.5. Offset 220 puts it at
    // 80: (128 − 80) / 64 = 0.75. Negative offsets go to the top constraint unchanged; from 0 on
    // it stays 0.
    const Case cases[] = {
        {-30, -30, 0, 0}, {0, 0, 0, 0},      {44, 0, 0, 0},  {150, 0, 0.5, 0}, {172, 0, 1, 0},
        {204, 0, 1, 0.5}, {220, 0, 1, 0.75}, {236, 0, 1, 1}, {300, 0, 1, 1},   {500, 0, 1, 1},
    };
    for (const Case& c : cases) {
        pf::test::setViewport(*tableView, c.offset);
        EXPECT_EQ(nk::getTopConstraint(*header)->constant(), c.top) << c.offset;
        EXPECT_DOUBLE_EQ(table->navAlpha(), c.navAlpha) << c.offset;
        EXPECT_DOUBLE_EQ(table->textProgress(), c.textProgress) << c.offset;
    }
    // Pulled 30 points down, the header grows by 30 above its fixed bottom edge.
    pf::test::setViewport(*tableView, -30);
    // The block's height constraint yields to the pinned edges, so a top of −30 with the bottom
    // still at 300 makes 330.
    EXPECT_EQ(header->frame(), (Rect{0, -30, 320, kHeaderHeight + 30}));
}

TEST_F(AdjustableTableTest, aDragBelowTheTopStretchesTheHeaderUntilItBouncesBack) {
    struct Recording : HeaderTable {
        std::vector<CGFloat> tops;
        void scrollViewDidScroll(pf::UIScrollView& scrollView) override {
            HeaderTable::scrollViewDidScroll(scrollView);
            tops.push_back(nk::getTopConstraint(*headerView())->constant());
        }
    };
    auto table = std::make_shared<Recording>();
    table->loadViewIfNeeded();
    table->tableView()->layoutIfNeeded();
    // Scrolls reported during loading and layout would otherwise precede the drag in the list.
    table->tops.clear();
    // Two steps of 20 give offsets −20 and −40; the last entry is the release, which brings the
    // offset and the constraint back to 0.
    pf::test::scroll(*table->tableView(), {0, 40}, 2);
    EXPECT_EQ(table->tops, (std::vector<CGFloat>{-20, -40, 0}));
}

TEST_F(AdjustableTableTest, progressFollowsTheReferenceLine) {
    auto table = std::make_shared<NKAdjustableTableViewController>();
    struct Case {
        std::optional<CGFloat> y;
        CGFloat range;
        CGFloat expected;
    };
    // The value is (64 − y) / range, held between 0 and 1: y = 42 with range 44 gives 22 / 44 =
    // 0.5. No y counts as fully scrolled, 1. Range 0 is a step, 0 at the line and 1 above it,
    // where a plain division would give 0 / 0 for y = 64.
    for (const Case& c :
         {Case{std::nullopt, 44, 1}, Case{64, 44, 0}, Case{64.5, 44, 0}, Case{20, 44, 1}, Case{19.9, 44, 1},
          Case{42, 44, 0.5}, Case{0, 64, 1}, Case{64, 0, 0}, Case{63, 0, 1}}) {
        const CGFloat result = table->progress(c.y, c.range);
        EXPECT_FALSE(std::isnan(result));
        EXPECT_DOUBLE_EQ(result, c.expected) << (c.y ? *c.y : -1) << " " << c.range;
    }
}

TEST_F(AdjustableTableTest, insideTheFakeBarNavigationTheBarFadesInAndTheLabelsSlideIn) {
    auto table = std::make_shared<HeaderTable>();
    auto container = push(table);
    ASSERT_NE(container, nullptr);
    ASSERT_NE(table->navigationMgr, nullptr);
    EXPECT_EQ(table->navigationMgr->insideController.lock(), container);
    EXPECT_TRUE(container->supportFullScreen(table));
    EXPECT_TRUE(table->navigationMgr->isVisible);
    EXPECT_FALSE(table->navigationMgr->isFirstLoad);
    // The scrolling view is the table, pulled up under the bar by its content inset.
    EXPECT_EQ(table->navigationMgr->scrollingView(), table->tableView());
    // −64 cancels the height of the bar, so the table's resting offset is 64 and not 0; the cases
    // below start there.
    EXPECT_EQ(table->tableView()->contentInset().top, -64.0);
    settle();

    auto stack = container->labelContainer;
    ASSERT_NE(stack, nullptr);
    const CGFloat stackHeight = stack->frame().size.height;
    // A height of 0 would turn the expected translations into the identity, and the checks below
    // would prove nothing.
    ASSERT_GT(stackHeight, 0);
    struct Case {
        CGFloat offset;
        CGFloat alpha;
        CGFloat labelsDown;  // in stack heights
    };
    // The labels are shifted down by (1 − textProgress) stack heights: at offset 204 the progress
    // is 0.5, so half a height, and from 236 they are in place. The opacity is navAlpha itself.
    for (const Case& c :
         {Case{64, 0, 1}, Case{150, 0.5, 1}, Case{204, 1, 0.5}, Case{236, 1, 0}, Case{400, 1, 0}}) {
        pf::test::setViewport(*table->tableView(), c.offset);
        EXPECT_DOUBLE_EQ(container->fakeNavBar->alpha(), c.alpha) << c.offset;
        EXPECT_EQ(stack->transform(), pf::AffineTransform::translation(0, stackHeight * c.labelsDown))
            << c.offset;
    }
}

TEST_F(AdjustableTableTest, theFirstAppearanceScrollsTheTopIntoViewOnceOnALaterTurn) {
    auto table = std::make_shared<HeaderTable>();
    auto container = push(table);
    ASSERT_NE(container, nullptr);
    // Moved away from the top, so the scroll has something to bring back; no request may appear
    // until the queue is drained.
    pf::test::setViewport(*table->tableView(), 400);
    EXPECT_TRUE(table->tableView()->scrollRectToVisibleRequests().empty());
    settle();
    ASSERT_EQ(table->tableView()->scrollRectToVisibleRequests().size(), 1u);
    EXPECT_EQ(table->tableView()->scrollRectToVisibleRequests()[0], (Rect{0, 0, 320, 50}));
    // The rectangle lies above the least offset that the content inset of −64 allows.
    EXPECT_EQ(table->tableView()->contentOffset().y, 64);

    // Hidden by another screen and shown again: no second scroll.
    navigation->pushViewController(std::make_shared<UIViewController>(), false);
    EXPECT_FALSE(table->navigationMgr->isVisible);
    navigation->popViewController(false);
    EXPECT_TRUE(table->navigationMgr->isVisible);
    settle();
    EXPECT_EQ(table->tableView()->scrollRectToVisibleRequests().size(), 1u);
}

TEST_F(AdjustableTableTest, scrollingWhileNotVisibleStretchesButLeavesTheBar) {
    auto table = std::make_shared<HeaderTable>();
    auto container = push(table);
    ASSERT_NE(container, nullptr);
    settle();
    pf::test::setViewport(*table->tableView(), 150);
    EXPECT_DOUBLE_EQ(container->fakeNavBar->alpha(), 0.5);

    // Called directly, this makes the manager not visible while the table stays on the stack.
    // Offset 400 would otherwise make the bar opaque; the stretch at −20 is the table's own work
    // and goes on.
    table->viewWillDisappear(false);
    pf::test::setViewport(*table->tableView(), 400);
    EXPECT_DOUBLE_EQ(container->fakeNavBar->alpha(), 0.5);
    pf::test::setViewport(*table->tableView(), -20);
    EXPECT_EQ(nk::getTopConstraint(*table->headerView())->constant(), -20);
    EXPECT_DOUBLE_EQ(container->fakeNavBar->alpha(), 0.5);

    // A manager made by hand, before any appearance, ignores progress too.
    NKAdjustableNavBarManager manager(*table);
    EXPECT_EQ(manager.insideController.lock(), container);
    manager.setTransparentNavBarForProgress(0.25);
    EXPECT_DOUBLE_EQ(container->fakeNavBar->alpha(), 0.5);
}

TEST_F(AdjustableTableTest, withoutFullScreenNavigationThereIsNoManagerAndTheBarStays) {
    struct Plain : HeaderTable {
        // Opting out leaves the table below the bar with no inset. Both progress values are then 1
        // even at offset 0, where a HeaderTable that does not opt out gives 0.
        bool supportFullScreenNavigation() const override { return false; }
    };
    auto table = std::make_shared<Plain>();
    auto container = push(table);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(table->navigationMgr, nullptr);
    EXPECT_FALSE(container->supportFullScreen(table));
    EXPECT_EQ(table->tableView()->contentInset().top, 0);
    settle();
    pf::test::setViewport(*table->tableView(), 0);
    EXPECT_EQ(table->navAlpha(), 1.0);
    EXPECT_EQ(table->textProgress(), 1.0);
    EXPECT_EQ(container->fakeNavBar->alpha(), 1.0);
    EXPECT_EQ(container->labelContainer->transform(), pf::AffineTransform::identity());
    EXPECT_TRUE(table->tableView()->scrollRectToVisibleRequests().empty());
}

TEST_F(AdjustableTableTest, aTableOnTheStackButOutsideAContainerGetsAManagerThatChangesNothing) {
    auto nav = std::make_shared<NKAdjustableNavigationController>(std::make_shared<UIViewController>());
    auto table = std::make_shared<HeaderTable>();
    nav->addChild(table);  // a direct child: no container between them
    table->loadViewIfNeeded();
    // Having the adjustable navigation controller above it is enough for the table to get a
    // manager, yet its parent is no container, so insideController and scrollingView are null.
    ASSERT_NE(table->navigationMgr, nullptr);
    EXPECT_EQ(table->navigationMgr->insideController.lock(), nullptr);
    EXPECT_EQ(table->navigationMgr->scrollingView(), nullptr);
    table->viewWillAppear(false);
    settle();
    pf::test::setViewport(*table->tableView(), 150);
    EXPECT_TRUE(table->tableView()->scrollRectToVisibleRequests().empty());
    EXPECT_EQ(table->tableView()->contentInset().top, 0);
}

TEST_F(AdjustableTableTest, aContainerViewOfTheSubclassDrivesTheProgress) {
    // A 40-point block whose top is 200 points into the header.
    struct Blocked : HeaderTable {
        std::shared_ptr<pf::UIView> block = std::make_shared<pf::UIView>(Rect{0, 200, 320, 40});
        void viewDidLoad() override {
            HeaderTable::viewDidLoad();
            // Added after the base viewDidLoad has run, when headerView gives the header inside
            // its wrapper.
            headerView()->addSubview(block);
        }
        // Returning a view here makes its top edge drive both values in place of the header's
        // bottom.
        std::shared_ptr<pf::UIView> adjustableContainer() override { return block; }
    };
    auto loose = std::make_shared<Blocked>();
    loose->loadViewIfNeeded();
    // No superview: no position, both values 1.
    EXPECT_EQ(loose->textProgress(), 1.0);
    EXPECT_EQ(loose->navAlpha(), 1.0);

    auto table = std::make_shared<Blocked>();
    auto container = push(table);
    ASSERT_NE(container, nullptr);
    settle();
    struct Case {
        CGFloat offset;  // block top on screen = 200 − offset
        CGFloat text;    // band 64 … 24
        CGFloat alpha;   // band 108 … 64
    };
    // Text: offset 156 puts the block's top at 44, and (64 − 44) / 40 = 0.5. Bar: offset 114 puts
    // it at 86, and (108 − 86) / 44 = 0.5. At 136 the top is at 64, where the bar is complete and
    // the text begins.
    for (const Case& c :
         {Case{64, 0, 0}, Case{114, 0, 0.5}, Case{136, 0, 1}, Case{156, 0.5, 1}, Case{180, 1, 1}}) {
        pf::test::setViewport(*table->tableView(), c.offset);
        table->view()->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(table->textProgress(), c.text) << c.offset;
        EXPECT_DOUBLE_EQ(table->navAlpha(), c.alpha) << c.offset;
    }
}

TEST_F(AdjustableTableTest, aSizeChangeRefitsTheHeaderDuringAndAfterTheTransition) {
    // A header as high as half its width.
    struct Proportional : HeaderTable {
        void viewDidLoad() override {
            auto header = std::make_shared<pf::UIView>(Rect{0, 0, 320, 10});
            auto block = pf::UIView::make();
            nk::addFullScreenView(*header, block);
            // Tying height to width makes the fitted height tell which width was used: 320 gives
            // 160, 568 gives 284.
            auto height = block->heightAnchor().constraint(block->widthAnchor(), 0.5, 0);
            height->setPriority(999);
            height->setActive(true);
            tableView()->setTableHeaderView(header);
            NKAdjustableTableViewController::viewDidLoad();
        }
    };
    auto table = std::make_shared<Proportional>();
    table->loadViewIfNeeded();
    auto wrapper = table->tableView()->tableHeaderView();
    EXPECT_EQ(wrapper->frame(), (Rect{0, 0, 320, 160}));

    auto coordinator = std::make_shared<pf::UIViewControllerTransitionCoordinator>(0.3);
    table->viewWillTransition({568, 320}, coordinator);
    // The new size is in place before run, so the fit made alongside the animation sees 568.
    table->view()->setFrame(Rect{0, 0, 568, 320});
    coordinator->run();
    EXPECT_EQ(wrapper->frame(), (Rect{0, 0, 568, 284}));
    // A re-fit resizes the existing wrapper; wrapping again would nest the header one level
    // deeper.
    EXPECT_EQ(table->tableView()->tableHeaderView(), wrapper);

    // The re-fit at the end reads the width the view has then.
    auto second = std::make_shared<pf::UIViewControllerTransitionCoordinator>(0.3);
    table->viewWillTransition({320, 568}, second);
    // Here run comes before the new frame, so the fit alongside still sees 568. The completion,
    // 0.3 seconds later on the clock, fits again at 320 and gives 160.
    second->run();
    table->view()->setFrame(Rect{0, 0, 320, 568});
    EXPECT_EQ(wrapper->frame().size.width, 568);
    clock.advance(0.3);
    EXPECT_EQ(wrapper->frame(), (Rect{0, 0, 320, 160}));
}

}  // namespace
