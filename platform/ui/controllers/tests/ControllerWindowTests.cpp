#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ControllerTestSupport.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"

namespace pf::test {
namespace {

class Counter : public NSObject {
public:
    int taps = 0;
    void tapped() { ++taps; }
};

struct DismissCounter : UIPopoverPresentationControllerDelegate {
    int dismissals = 0;
    std::optional<UIModalPresentationStyle> adaptivePresentationStyle(
        UIPopoverPresentationController&) override {
        return UIModalPresentationStyle::none;
    }
    void popoverPresentationControllerDidDismissPopover(UIPopoverPresentationController&) override {
        ++dismissals;
    }
};

class ControllerWindowTest : public ControllerTest {
protected:
    Point centreInWindow(const UIView& view) {
        const Rect b = view.bounds();
        return view.convert(Point{b.midX(), b.midY()}, nullptr);
    }
    std::shared_ptr<UINavigationController> showNavigation() {
        auto navigation = std::make_shared<UINavigationController>(controller("first"));
        window->setRootViewController(navigation);
        window->layoutIfNeeded();
        return navigation;
    }
};

}  // namespace

TEST_F(ControllerWindowTest, theNavigationBarShowsItsItemsAndTheirButtonsTakeTaps) {
    auto navigation = showNavigation();
    auto second = controller("second");
    second->navigationItem()->title = "Second";
    auto counter = std::make_shared<Counter>();
    second->navigationItem()->setRightBarButtonItem(std::make_shared<UIBarButtonItem>(
        "Edit", UIBarButtonItemStyle::plain, counter, PF_SELECTOR(Counter, tapped)));
    navigation->viewControllers().front()->navigationItem()->title = "First";
    navigation->pushViewController(second, false);
    window->layoutIfNeeded();

    auto bar = navigation->navigationBar();
    ASSERT_EQ(bar->rightItemViews().size(), 1u);
    ASSERT_NE(bar->backButton(), nullptr);
    EXPECT_EQ(bar->titleLabel()->text(), "Second");
    EXPECT_EQ(bar->backButton()->title(UIControlState::normal), "‹ First");
    const Rect right = bar->rightItemViews()[0]->frame();
    EXPECT_EQ(right.maxX(), bar->bounds().width() - 8);

    tapAt(*window, centreInWindow(*bar->rightItemViews()[0]));
    EXPECT_EQ(counter->taps, 1);

    // The back button pops, and the bar then shows the first item without one.
    tapAt(*window, centreInWindow(*bar->backButton()));
    clock.runAll();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    window->layoutIfNeeded();
    EXPECT_EQ(bar->backButton(), nullptr);
    EXPECT_EQ(bar->titleLabel()->text(), "First");
    EXPECT_TRUE(bar->rightItemViews().empty());
}

TEST_F(ControllerWindowTest, anItemAddedAfterLayoutIsThereWhenTheFingerComes) {
    auto navigation = showNavigation();
    auto counter = std::make_shared<Counter>();
    auto item =
        std::make_shared<UIBarButtonItem>(UIBarButtonSystemItem::done, counter, PF_SELECTOR(Counter, tapped));
    navigation->topViewController()->navigationItem()->setRightBarButtonItem(item);
    // No layout pass: the bar reads its items again when touched.
    tapAt(*window, {window->bounds().width() - 30, navigation->navigationBar()->frame().midY()});
    EXPECT_EQ(counter->taps, 1);
}

TEST_F(ControllerWindowTest, anAlertActionTakesATapAtTheWindow) {
    auto root = controller("root");
    window->setRootViewController(root);
    auto alert =
        std::make_shared<UIAlertController>("Delete?", "It cannot be undone.", UIAlertControllerStyle::alert);
    std::vector<std::string> handled;
    alert->addAction(std::make_shared<UIAlertAction>(
        "Cancel", UIAlertActionStyle::cancel, [&](UIAlertAction& a) { handled.push_back(*a.title()); }));
    alert->addAction(std::make_shared<UIAlertAction>(
        "Delete", UIAlertActionStyle::destructive, [&](UIAlertAction& a) { handled.push_back(*a.title()); }));
    root->present(alert, true);
    clock.runAll();
    window->layoutIfNeeded();
    ASSERT_EQ(alert->actionLabels().size(), 2u);
    tapAt(*window, centreInWindow(*alert->actionLabels()[1]));
    EXPECT_EQ(handled, (std::vector<std::string>{"Delete"}));
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ControllerWindowTest, aTapOutsideAPopoverDismissesItAndOneInsideDoesNot) {
    auto root = controller("root");
    window->setRootViewController(root);
    auto source = UIView::make(Rect{100, 200, 40, 20});
    root->view()->addSubview(source);
    auto under = UIView::make<UIButton>(Rect{0, 400, 320, 100});
    root->view()->addSubview(under);
    auto counter = std::make_shared<Counter>();
    under->addTarget(counter, PF_SELECTOR(Counter, tapped), UIControlEvents::touchUpInside);

    auto menu = controller("menu");
    menu->setModalPresentationStyle(UIModalPresentationStyle::popover);
    menu->preferredContentSize = Size{200, 100};
    auto delegate = std::make_shared<DismissCounter>();
    menu->popoverPresentationController()->setDelegate(delegate);
    menu->popoverPresentationController()->setSourceView(source);
    menu->popoverPresentationController()->sourceRect = source->bounds();
    root->present(menu, true);
    clock.runAll();

    // The popover is drawn with an outline just behind it.
    const auto& shown = window->subviews();
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown.back(), menu->view());
    const std::size_t windowViews = shown.size();
    EXPECT_EQ(shown[windowViews - 2]->frame(), menu->view()->frame().insetBy(-1, -1));

    tapAt(*window, centreInWindow(*menu->view()));
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), menu);

    // The tap outside closes the popover and reaches nothing under it.
    tapAt(*window, {160, 450});
    clock.runAll();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->dismissals, 1);
    EXPECT_EQ(counter->taps, 0);
    EXPECT_EQ(window->subviews().size(), windowViews - 2);
    tapAt(*window, {160, 450});
    EXPECT_EQ(counter->taps, 1);
}

TEST_F(ControllerWindowTest, escapeGoesBackThenClosesWhatIsPresented) {
    auto navigation = showNavigation();
    navigation->pushViewController(controller("second"), false);
    EXPECT_TRUE(pressKey(*window, UIKey::escape));
    clock.runAll();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    EXPECT_FALSE(pressKey(*window, UIKey::escape));

    auto sheet = controller("sheet");
    navigation->present(sheet, false);
    clock.runAll();
    EXPECT_TRUE(pressKey(*window, UIKey::escape));
    clock.runAll();
    EXPECT_EQ(navigation->presentedViewController(), nullptr);

    // An alert closes through its cancel action; one without stays.
    std::vector<std::string> handled;
    auto alert = std::make_shared<UIAlertController>("Sure?", std::nullopt, UIAlertControllerStyle::alert);
    alert->addAction(std::make_shared<UIAlertAction>(
        "OK", UIAlertActionStyle::default_, [&](UIAlertAction& a) { handled.push_back(*a.title()); }));
    navigation->present(alert, false);
    clock.runAll();
    EXPECT_FALSE(pressKey(*window, UIKey::escape));
    alert->addAction(std::make_shared<UIAlertAction>(
        "Not now", UIAlertActionStyle::cancel, [&](UIAlertAction& a) { handled.push_back(*a.title()); }));
    EXPECT_TRUE(pressKey(*window, UIKey::escape));
    clock.runAll();
    EXPECT_EQ(handled, (std::vector<std::string>{"Not now"}));
    EXPECT_EQ(navigation->presentedViewController(), nullptr);
}

}  // namespace pf::test
