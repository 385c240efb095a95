/*
 * Checks a controller that shows a privacy note: how it holds the text before its view exists, how
 * it appears as a popover over a small badge, and which storyboard it is built from. The tests
 * make the controller from a string, let its view load directly or through a presentation, and
 * then read the label and picture through weak outlets. The fixture first sets the main bundle,
 * the key window and the main colour, since lookup, presentation and tinting depend on them.
 * Animated steps finish when the virtual clock is run.
 */
#include <gtest/gtest.h>

#include "Merrow/bubbles/OVChatControllerStoryboard.hpp"
#include "Merrow/bubbles/OVPrivacyViewController.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"
#include "platform/ui/controllers/UIPopoverPresentationControllerDelegate.hpp"
#include "platform/ui/controllers/UIStoryboard.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

// Stands for the bubble list: asks for no adaptation and forgets the popover when it goes.
struct Presenter : pf::UIPopoverPresentationControllerDelegate {
    int dismissals = 0;
    // Answering none keeps the controller a popover in a window just 320 points wide. The 300 by
    // 200 frame checked below depends on it.
    std::optional<pf::UIModalPresentationStyle> adaptivePresentationStyle(
        pf::UIPopoverPresentationController&) override {
        return pf::UIModalPresentationStyle::none;
    }
    void popoverPresentationControllerDidDismissPopover(pf::UIPopoverPresentationController&) override {
        ++dismissals;
    }
};

class PrivacyViewControllerTest : public pf::test::VirtualClockTest {
protected:
    PrivacyViewControllerTest() {
        pf::Bundle::setMain(host);
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        // The colour has to be in place before a privacy view loads, because the picture takes its
        // tint during loading.
        NKUIDefaultAppearanceManager::shared()->setMainColor(pf::UIColor::green());
    }

    std::shared_ptr<pf::Bundle> host = pf::Bundle::inMemory("Host", "com.example.host");
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    std::shared_ptr<pf::UIViewController> root = std::make_shared<pf::UIViewController>();
};

TEST_F(PrivacyViewControllerTest, controllerHoldsTheNoteUntilItsViewLoadsAndShowsItThen) {
    auto privacy = OVPrivacyViewController::controller("We keep your answers for 30 days.");
    EXPECT_FALSE(privacy->isViewLoaded());
    EXPECT_EQ(privacy->text, "We keep your answers for 30 days.");

    privacy->loadViewIfNeeded();
    // The outlets are weak, so they are locked and checked for null before use. The loaded view
    // hierarchy is what keeps the label and picture alive.
    auto label = privacy->label.lock();
    auto picture = privacy->imageView.lock();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(label->text(), "We keep your answers for 30 days.");
    EXPECT_EQ(picture->ownTintColor(), pf::UIColor::green());

    // The note is read once: a later change does not reach the label.
    privacy->text = "changed";
    EXPECT_EQ(label->text(), "We keep your answers for 30 days.");
}

TEST_F(PrivacyViewControllerTest, popoverAtTheBadgeShowsTheWholeNoteAndGoesOnAnOutsideTap) {
    auto badge = pf::UIView::make(pf::Rect{40, 300, 20, 20});
    root->view()->addSubview(badge);
    const std::string note =
        "First line of the note.\nSecond line.\nThird line, somewhat longer than the others.";
    auto privacy = OVPrivacyViewController::controller(note);
    privacy->setModalPresentationStyle(pf::UIModalPresentationStyle::popover);
    auto popover = privacy->popoverPresentationController();
    ASSERT_NE(popover, nullptr);
    auto presenter = std::make_shared<Presenter>();
    popover->setDelegate(presenter);
    popover->setSourceView(badge);
    // The rectangle is in the badge's own coordinates, hence its bounds and not its frame.
    popover->sourceRect = badge->bounds();
    privacy->preferredContentSize = pf::Size{300, 200};
    root->present(privacy, true);
    // The presentation is animated, so its frames are final once the virtual clock has run out of
    // work.
    clock.runAll();

    EXPECT_EQ(root->presentedViewController(), privacy);
    EXPECT_EQ(privacy->view()->frame().size, (pf::Size{300, 200}));
    auto label = privacy->label.lock();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), note);
    // Zero lines means no limit, which the three-line note needs to avoid being cut short.
    EXPECT_EQ(label->numberOfLines(), 0);

    privacy->text = "later";
    EXPECT_EQ(label->text(), note);
    // Below the badge with room for the popover's arrow, clear of the window's edge, picture at
    // the top left and the note beside it.
    EXPECT_EQ(pf::ViewTreeDump::dump(*privacy->view()),
              "UIView (10 330 300 200)\n"
              "  UIImageView (12 12 20 20)\n"
              "  UILabel (40 12 248 176) \"First line of the note.\\nSecond line.\\nThird line, somewhat "
              "longer than the others.\"\n");

    EXPECT_TRUE(pf::test::tapOutsidePopover(privacy));
    clock.runAll();
    EXPECT_EQ(presenter->dismissals, 1);
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

// Adds no behaviour. Its type alone lets a dynamic cast tell a controller built by the host's
// storyboard from one built by the framework's.
class HostPrivacy : public OVPrivacyViewController {
public:
    using OVPrivacyViewController::OVPrivacyViewController;
};

TEST_F(PrivacyViewControllerTest, frameworkStoryboardWinsOverTheHostsOfTheSameName) {
    pf::UIStoryboard::Definition hostStoryboard;
    // The scene has the same identifier, and the storyboard the same name, as the framework's own,
    // so the bundle is what sets the two apart.
    hostStoryboard.scenes[ov::kPrivacyViewControllerSceneId] = {
        [] { return std::make_shared<HostPrivacy>(std::nullopt, nullptr); }, {}, {}};
    pf::UIStoryboard::registerStoryboard(host->name(), ov::kChatControllerStoryboardName, hostStoryboard);
    auto privacy = OVPrivacyViewController::controller("note");
    EXPECT_EQ(std::dynamic_pointer_cast<HostPrivacy>(privacy), nullptr);
    EXPECT_EQ(privacy->nibBundle(), ov::MerrowBundle());
}

TEST_F(PrivacyViewControllerTest, sceneWithoutItsOutletsIsAPackagingError) {
    // The nib yields a bare view and connects neither label nor picture, so loading has to fail
    // with an error instead of showing an empty note.
    pf::UIViewController::registerNib(host->name(), "Bare",
                                      [](pf::UIViewController&) { return pf::UIView::make(); });
    auto bare = std::make_shared<OVPrivacyViewController>(std::string("Bare"), host);
    EXPECT_THROW(bare->loadViewIfNeeded(), pf::ProgrammingError);
}

}  // namespace
