/*
 * Pushes screens on an NKAdjustableNavigationController and checks the container that the push
 * puts around them: its geometry, view order, labels, gradient and bottom-bar flag, and the way a
 * screen finds it again. The fixture owns the window; show installs the navigation controller
 * there before pushing, so the container is loaded and laid out when a test reads it. The root
 * stays unwrapped, and the screen under test is the one pushed on top. Bundle, system version and
 * resource registry are shared settings, so tests change them before they build a container.
 */
#include <gtest/gtest.h>

#include "NKExtensions/core/NKExtensionsBundle.hpp"
#include "NKExtensions/screens/NKAdjustableCustomNavBarContainerController.hpp"
#include "NKExtensions/screens/NKAdjustableNavigationController.hpp"
#include "NKExtensions/screens/UIViewControllerNavBarHelpers.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UICollectionViewController.hpp"
#include "platform/ui/controllers/UITabBarController.hpp"
#include "platform/ui/controllers/UITableViewController.hpp"
#include "platform/ui/controls/UIImageView.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using pf::Rect;
using pf::UIViewController;
using Container = NKAdjustableCustomNavBarContainerController;

class AdjustableNavigationTest : public pf::test::VirtualClockTest {
protected:
    // The window already exists here, since member initialisers run before the constructor body.
    // The bundle name Host is also the key under which the gradient test registers its image.
    AdjustableNavigationTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
    }

    // A navigation controller on screen with a plain root; `pushed` is pushed on it.
    std::shared_ptr<Container> show(const std::shared_ptr<NKAdjustableNavigationController>& navigation,
                                    const std::shared_ptr<UIViewController>& pushed) {
        window->setRootViewController(navigation);
        navigation->pushViewController(pushed, false);
        // Null when the top controller is not a container, so callers assert on the result first.
        // Pushing without animation makes the new screen the top one at once.
        auto container = std::dynamic_pointer_cast<Container>(navigation->topViewController());
        if (container) {
            container->view()->layoutIfNeeded();
        }
        return container;
    }
    std::shared_ptr<NKAdjustableNavigationController> navigation() {
        return std::make_shared<NKAdjustableNavigationController>(std::make_shared<UIViewController>());
    }

    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(Rect{0, 0, 320, 568});
};

TEST_F(AdjustableNavigationTest, barIsTransparentAndTheStatusBarLight) {
    auto nav = navigation();
    nav->loadViewIfNeeded();
    EXPECT_TRUE(nav->navigationBar()->isTranslucent());
    // As in UIKit, a bar without these images draws its standard background and hairline, so
    // transparency needs both to be present.
    ASSERT_TRUE(nav->navigationBar()->backgroundImage(pf::UIBarMetrics::default_).has_value());
    EXPECT_TRUE(nav->navigationBar()->shadowImage.has_value());
    EXPECT_EQ(nav->preferredStatusBarStyle(), pf::UIStatusBarStyle::lightContent);
    // The base class makes it its own delegate.
    EXPECT_EQ(nav->delegate(), std::static_pointer_cast<pf::UINavigationControllerDelegate>(nav));
}

TEST_F(AdjustableNavigationTest, pushWrapsTheScreenInAContainerThatCarriesItsBottomBarFlag) {
    auto nav = navigation();
    auto root = nav->viewControllers().front();
    EXPECT_EQ(std::dynamic_pointer_cast<Container>(root), nullptr);  // the root is not wrapped

    auto screen = std::make_shared<UIViewController>();
    // Set before the push, because the navigation controller deals with the container, which has
    // to carry the flag on the screen's behalf.
    screen->hidesBottomBarWhenPushed = true;
    auto container = show(nav, screen);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->embeddedController, screen);
    EXPECT_EQ(screen->parent(), container);
    EXPECT_TRUE(container->hidesBottomBarWhenPushed);
    ASSERT_EQ(nav->pushes().size(), 1u);
    EXPECT_FALSE(nav->pushes()[0].animated);
    // The container's back item has the blank title of the base class.
    ASSERT_NE(container->navigationItem()->backBarButtonItem, nullptr);
    EXPECT_EQ(container->navigationItem()->backBarButtonItem->title(), " ");

    // A container pushed is wrapped once more.
    auto again = Container::controller(std::make_shared<UIViewController>());
    // Wrapping does not depend on the class of what is pushed, so a caller that wraps by hand ends
    // up with two containers.
    nav->pushViewController(again, true);
    auto outer = std::dynamic_pointer_cast<Container>(nav->topViewController());
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(outer->embeddedController, again);
}

TEST_F(AdjustableNavigationTest, fakeBarHeightFollowsTheSafeAreaOnNewerSystems) {
    struct Case {
        int osMajor;
        pf::CGFloat topInset;
        pf::CGFloat height;
    };
    // On versions 11 and 13 the height is 44 plus the top inset: 44 + 44 = 88 and 20 + 44 = 64. An
    // inset of 0 falls back to 64, and version 10 gives 64 even with an inset of 44.
    for (const Case& c : {Case{13, 44, 88}, Case{11, 20, 64}, Case{13, 0, 64}, Case{10, 44, 64}}) {
        // Both inputs are in place before show lays the container out, so the frames checked
        // belong to this case and not to the one before.
        pf::PlatformInfo::current().osMajor = c.osMajor;
        window->setSafeAreaInsets(pf::EdgeInsets{c.topInset, 0, 0, 0});
        auto screen = std::make_shared<UIViewController>();
        auto container = show(navigation(), screen);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(container->getFakeNavBar(), c.height) << c.osMajor << " " << c.topInset;
        EXPECT_EQ(container->fakeNavBar->frame(), (Rect{0, 0, 320, c.height}));
        // The gradient lies under the fake bar with the same height; a plain screen starts below.
        auto gradient = std::dynamic_pointer_cast<pf::UIImageView>(container->view()->subviews()[1]);
        ASSERT_NE(gradient, nullptr);
        EXPECT_EQ(gradient->frame(), (Rect{0, 0, 320, c.height}));
        // Converted to the container's coordinates, as the screen's view sits inside a holder
        // view. A bar of 88 leaves 568 − 88 = 480 points.
        EXPECT_EQ(screen->view()->convert(screen->view()->bounds(), container->view().get()),
                  (Rect{0, c.height, 320, 568 - c.height}));
    }
}

TEST_F(AdjustableNavigationTest, tableAndCollectionScreensRunUnderTheBar) {
    for (std::shared_ptr<UIViewController> screen :
         {std::shared_ptr<UIViewController>(std::make_shared<pf::UITableViewController>()),
          std::shared_ptr<UIViewController>(std::make_shared<pf::UICollectionViewController>())}) {
        auto container = show(navigation(), screen);
        ASSERT_NE(container, nullptr);
        EXPECT_EQ(screen->view()->convert(screen->view()->bounds(), container->view().get()),
                  (Rect{0, 0, 320, 568}));
        // Lying under the bar comes from being a table or collection controller; supportFullScreen
        // is a separate answer and stays false for these plain ones.
        EXPECT_FALSE(container->supportFullScreen(screen));
    }
}

TEST_F(AdjustableNavigationTest, viewsStackFromBackToFrontWithTheLabelsInsetInTheBar) {
    auto container = show(navigation(), std::make_shared<UIViewController>());
    ASSERT_NE(container, nullptr);
    const auto& subviews = container->view()->subviews();
    ASSERT_EQ(subviews.size(), 3u);
    // The embedded view is one level down, inside the rearmost subview. The order is holder,
    // gradient, bar, and other tests rely on it when they take the gradient as subview 1.
    EXPECT_EQ(container->embeddedController->view()->superview(), subviews[0]);
    EXPECT_EQ(subviews[2], container->fakeNavBar);
    EXPECT_NE(std::dynamic_pointer_cast<pf::UINavigationBar>(container->fakeNavBar), nullptr);
    EXPECT_TRUE(container->fakeNavBar->clipsToBounds());

    ASSERT_NE(container->labelContainer, nullptr);
    EXPECT_EQ(container->labelContainer->superview(), container->fakeNavBar);
    // The bar is 64 high here. Insets of 28 at both sides, 24 above and 4 below leave 264 by 36
    // for the labels.
    EXPECT_EQ(container->labelContainer->frame(), (Rect{28, 24, 320 - 56, 64 - 28}));
    EXPECT_EQ(container->labelContainer->arrangedSubviews(),
              (std::vector<std::shared_ptr<pf::UIView>>{container->titleLabel, container->subtitleLabel}));
    EXPECT_EQ(container->labelContainer->axis(), pf::UILayoutConstraintAxis::vertical);
    EXPECT_EQ(container->labelContainer->alignment(), pf::UIStackViewAlignment::center);
    EXPECT_EQ(container->titleLabel->font().pointSize(), 15);
    EXPECT_TRUE(container->titleLabel->font().isBold());
    EXPECT_EQ(container->subtitleLabel->font().pointSize(), 12);
    EXPECT_FALSE(container->subtitleLabel->font().isBold());
    EXPECT_EQ(container->titleLabel->textAlignment(), pf::NSTextAlignment::center);
    EXPECT_FALSE(container->titleLabel->text().has_value());
}

TEST_F(AdjustableNavigationTest, labelFactoriesThatGiveNoneLeaveTheirLabelsOut) {
    struct NoSubtitle : NKAdjustableNavigationController {
        using NKAdjustableNavigationController::NKAdjustableNavigationController;
        // The factories belong to the navigation controller, so a subclass of it decides which
        // labels the container gets; null means no such label.
        std::shared_ptr<pf::UILabel> customSubTitleLabel(const Rect&) override { return nullptr; }
    };
    struct NoLabels : NoSubtitle {
        using NoSubtitle::NoSubtitle;
        std::shared_ptr<pf::UILabel> customTitleLabel(const Rect&) override { return nullptr; }
    };
    auto one = show(std::make_shared<NoSubtitle>(std::make_shared<UIViewController>()),
                    std::make_shared<UIViewController>());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->subtitleLabel, nullptr);
    ASSERT_NE(one->labelContainer, nullptr);
    EXPECT_EQ(one->labelContainer->arrangedSubviews(),
              (std::vector<std::shared_ptr<pf::UIView>>{one->titleLabel}));

    auto none = show(std::make_shared<NoLabels>(std::make_shared<UIViewController>()),
                     std::make_shared<UIViewController>());
    ASSERT_NE(none, nullptr);
    // With neither label there is no stack view either, so code that uses labelContainer has to
    // allow for null.
    EXPECT_EQ(none->labelContainer, nullptr);
    EXPECT_EQ(none->fakeNavBar->subviews().size(), 0u);
}

TEST_F(AdjustableNavigationTest, gradientComesFromTheHostFirst) {
    auto hostImage = pf::UIImage();
    // Registered before the container is shown, under the name of the main bundle set by the
    // fixture; the host's image then wins over the library's.
    pf::ResourceRegistry::shared()->add(pf::kImageKind, "Host", "Gradient_Down", hostImage);
    auto container = show(navigation(), std::make_shared<UIViewController>());
    ASSERT_NE(container, nullptr);
    auto gradient = std::dynamic_pointer_cast<pf::UIImageView>(container->view()->subviews()[1]);
    ASSERT_NE(gradient, nullptr);
    ASSERT_TRUE(gradient->image().has_value());
    EXPECT_EQ(*gradient->image(), hostImage);
    EXPECT_EQ(gradient->contentMode(), pf::UIViewContentMode::scaleToFill);
}

TEST_F(AdjustableNavigationTest, withoutAHostGradientTheLibraryShipsItsOwn) {
    auto container = show(navigation(), std::make_shared<UIViewController>());
    ASSERT_NE(container, nullptr);
    auto gradient = std::dynamic_pointer_cast<pf::UIImageView>(container->view()->subviews()[1]);
    ASSERT_NE(gradient, nullptr);
    ASSERT_TRUE(gradient->image().has_value());
    // Keeps the comparison below from passing on two empty images.
    EXPECT_FALSE(gradient->image()->isEmpty());
    EXPECT_EQ(gradient->image(), nk::NKExtensionsImage("Gradient_Down"));
}

TEST_F(AdjustableNavigationTest, brokenPreconditionsAreProgrammingErrors) {
    // No embedded screen.
    auto nav = navigation();
    window->setRootViewController(nav);
    // Default construction leaves embeddedController unset, and the push has to throw instead of
    // showing an empty page.
    auto empty = std::make_shared<Container>();
    EXPECT_THROW(nav->pushViewController(empty, false), pf::ProgrammingError);

    // A container outside an adjustable navigation controller.
    auto plain = std::make_shared<pf::UINavigationController>(std::make_shared<UIViewController>());
    window->setRootViewController(plain);
    // A plain navigation controller does not wrap what it is given, so the container is built by
    // hand. It needs an adjustable navigation controller around it, and the push throws without
    // one.
    EXPECT_THROW(
        plain->pushViewController(Container::controller(std::make_shared<UIViewController>()), false),
        pf::ProgrammingError);
}

TEST_F(AdjustableNavigationTest, screensReachTheContainersItemAndNavigationController) {
    auto nav = navigation();
    auto screen = std::make_shared<UIViewController>();
    auto container = show(nav, screen);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(nk::nkAdjustableCustomNavBar(*screen), container);
    EXPECT_EQ(nk::nkNavigationItem(*screen), container->navigationItem());
    EXPECT_EQ(nk::nkNavigationController(*screen), nav);

    // Nested two levels: its own item; no container parent.
    auto nested = std::make_shared<UIViewController>();
    screen->addChild(nested);
    // The search stops at the direct parent: nested has screen as its parent, and the container
    // one level further up is not found.
    EXPECT_EQ(nk::nkAdjustableCustomNavBar(*nested), nullptr);
    EXPECT_EQ(nk::nkNavigationItem(*nested), nested->navigationItem());

    // A container that is on no stack: the screen falls back to its own navigation controller.
    auto looseScreen = std::make_shared<UIViewController>();
    auto loose = Container::controller(looseScreen);
    // addChild sets the parent link without a push, so the two lookups can be told apart: the item
    // comes from the container, while neither the container nor the screen has a navigation
    // controller to give.
    loose->addChild(looseScreen);
    auto other = std::make_shared<pf::UINavigationController>(std::make_shared<UIViewController>());
    EXPECT_EQ(nk::nkNavigationController(*looseScreen), nullptr);
    EXPECT_EQ(nk::nkNavigationItem(*looseScreen), loose->navigationItem());
    EXPECT_EQ(nk::nkNavigationItem(*other->viewControllers().front()),
              other->viewControllers().front()->navigationItem());
}

TEST_F(AdjustableNavigationTest, aScreenThatHidesTheBottomBarHidesTheTabBarThroughItsContainer) {
    auto nav = navigation();
    auto tabs = std::make_shared<pf::UITabBarController>();
    tabs->setViewControllers({nav});
    window->setRootViewController(tabs);
    auto screen = std::make_shared<UIViewController>();
    // The tab bar reacts to the flag of the controller on the stack, which is the container. The
    // pop brings back the root, whose flag is unset, and with it the bar.
    screen->hidesBottomBarWhenPushed = true;
    nav->pushViewController(screen, false);
    EXPECT_TRUE(tabs->tabBar()->isHidden());
    nav->popViewController(false);
    EXPECT_FALSE(tabs->tabBar()->isHidden());
}

}  // namespace
