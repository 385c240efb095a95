/*
 * Tests the permission checks for camera and photo library, the alerts that lead to the Settings
 * page, and the file previews. The fixtures build on each other: the first supplies the
 * permissions manager, the second adds a visible window with a root controller, and the preview
 * tests reuse that window. System behaviour comes from fakes with a set status, a prepared prompt
 * answer and a log of opened URLs. Answers can arrive on a later turn, so the tests drain the
 * queues and the virtual clock themselves.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "NKExtensions/widgets/NKQLPreviewController.hpp"
#include "NKExtensions/widgets/NKQuickLookManager.hpp"
#include "NKExtensions/widgets/PhotoAuthorizationsManager.hpp"
#include "platform/media/SystemPermissions.hpp"
#include "platform/media/URLOpener.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using Kind = pf::SystemPermissions::Kind;

class PermissionsTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<PhotoAuthorizationsManager> manager = std::make_shared<PhotoAuthorizationsManager>();
};

// The three ways a completion can be delivered: during the call itself, on a later turn of the
// main loop, or after the system's own queue has run and handed the answer on to the main loop.
enum class Arrives { beforeReturn, onMainLoop, afterSystemQueueThenMainLoop };

TEST_F(PermissionsTest, eachStatusGivesItsAnswerOnItsQueue) {
    struct Case {
        Kind kind;
        int status;
        bool userGrants;
        bool granted;
        bool askedNow;
        Arrives arrives;
    };
    // Status 0 prompts the user and takes over the answer, 1 and 2 refuse, and 3 grants. For the
    // settled statuses the prepared prompt answer is the opposite of the expected result, so a
    // check that wrongly used it would fail. With a settled status the camera replies on the main
    // loop and the photo library at once.
    const Case cases[] = {
        {Kind::camera, 0, true, true, true, Arrives::afterSystemQueueThenMainLoop},
        {Kind::camera, 0, false, false, true, Arrives::afterSystemQueueThenMainLoop},
        {Kind::camera, 1, true, false, false, Arrives::onMainLoop},
        {Kind::camera, 2, true, false, false, Arrives::onMainLoop},
        {Kind::camera, 3, false, true, false, Arrives::onMainLoop},
        {Kind::photoLibrary, 0, true, true, true, Arrives::afterSystemQueueThenMainLoop},
        {Kind::photoLibrary, 0, false, false, true, Arrives::afterSystemQueueThenMainLoop},
        {Kind::photoLibrary, 1, true, false, false, Arrives::beforeReturn},
        {Kind::photoLibrary, 2, true, false, false, Arrives::beforeReturn},
        {Kind::photoLibrary, 3, false, true, false, Arrives::beforeReturn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.kind == Kind::camera ? "camera" : "photo library")
                                        << ", status " << c.status << ", user grants " << c.userGrants);
        // A new service per row starts the prompt count at zero. One manager serves the whole
        // table, so it must look up the current service at each call and not hold on to the first.
        auto permissions = std::make_shared<pf::SystemPermissions>();
        pf::ServiceContext::current().set(permissions);
        permissions->setStatus(c.kind, c.status);
        permissions->setPromptAnswer(c.kind, c.userGrants);

        // A list rather than a single value, so a completion that is called twice is caught by the
        // size check.
        std::vector<std::pair<bool, bool>> answers;
        auto completion = [&](bool granted, bool askedNow) { answers.emplace_back(granted, askedNow); };
        if (c.kind == Kind::camera) {
            manager->checkCameraAuthorization(completion);
        } else {
            manager->checkPhotoLibraryAuthorization(completion);
        }
        if (c.arrives == Arrives::beforeReturn) {
            ASSERT_EQ(answers.size(), 1u);
        } else {
            EXPECT_TRUE(answers.empty()) << "not before the call returns";
            // The queue and the clock are run separately to show the order: after the drain a
            // prompted answer must still be waiting for the main loop.
            pf::DispatchQueue::drainManualQueues();
            if (c.arrives == Arrives::afterSystemQueueThenMainLoop) {
                EXPECT_TRUE(answers.empty()) << "the system's answer is handed to the main loop";
            }
            clock.runAll();
            if (c.arrives == Arrives::onMainLoop) {
                EXPECT_EQ(permissions->promptCount(c.kind), 0);
            }
            ASSERT_EQ(answers.size(), 1u);
        }
        EXPECT_EQ(answers[0].first, c.granted);
        EXPECT_EQ(answers[0].second, c.askedNow);
        EXPECT_EQ(permissions->promptCount(c.kind), c.askedNow ? 1 : 0);
    }
}

// The status is 2 when the check is made and 3 when the main loop runs. The expected grant shows
// that the value is read at delivery, not captured at the call.
TEST_F(PermissionsTest, cameraStatusIsReadAgainWhenTheAnswerRuns) {
    pf::SystemPermissions::shared()->setStatus(Kind::camera, 2);
    std::optional<bool> granted;
    manager->checkCameraAuthorization([&](bool g, bool) { granted = g; });
    pf::SystemPermissions::shared()->setStatus(Kind::camera, 3);
    clock.runAll();
    EXPECT_EQ(granted, true);
}

class SettingsAlertTest : public PermissionsTest {
protected:
    // The members are declared below but have their initialisers run before this body, so window
    // and root exist here. The root has to be in a visible window before it can present an alert.
    SettingsAlertTest() {
        window->makeKeyAndVisible();
        window->setRootViewController(root);
        clock.runAll();
    }
    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    std::shared_ptr<pf::UIViewController> root = std::make_shared<pf::UIViewController>();
};

TEST_F(SettingsAlertTest, settingsButtonComesFirstInTheCancelStyleAndOpensTheSettingsPage) {
    struct Case {
        // A member pointer lets one body cover both alerts. It is called through the dereferenced
        // manager because std::shared_ptr has no ->* operator.
        void (PhotoAuthorizationsManager::*show)(const std::shared_ptr<pf::UIViewController>&);
        const char* title;
    };
    const Case cases[] = {
        {&PhotoAuthorizationsManager::showCameraAuthorizationAlert,
         "Please allow access to the camera in Settings."},
        {&PhotoAuthorizationsManager::showPhotoLibraryAuthorizationAlert,
         "Please allow access to your photos in Settings."},
    };
    for (const auto& c : cases) {
        for (std::size_t tap = 0; tap < 2; ++tap) {
            SCOPED_TRACE(std::string(c.title) + ", button " + std::to_string(tap));
            // The URL log runs on across the loop, so each tap is judged by how much it adds.
            const auto before = pf::URLOpener::shared()->requests().size();
            ((*manager).*c.show)(root);
            // The root keeps a history of its alerts, so the newest is the last entry; a dismissed
            // alert stays in the list.
            auto alert = root->presentedAlerts().back();
            EXPECT_EQ(alert->title(), c.title);
            EXPECT_EQ(alert->message(), std::nullopt);
            ASSERT_EQ(alert->actions().size(), 2u);
            EXPECT_EQ(alert->actions()[0]->title(), "Settings");
            EXPECT_EQ(alert->actions()[0]->style(), pf::UIAlertActionStyle::cancel);
            EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
            EXPECT_EQ(alert->actions()[1]->style(), pf::UIAlertActionStyle::default_);
            // The index is the button's place in the actions: 0 is Settings and 1 is Cancel. The
            // clock then runs so that the alert is gone before the next round presents another.
            pf::test::tapAlertAction(alert, tap);
            clock.runAll();
            const auto& requests = pf::URLOpener::shared()->requests();
            if (tap == 0) {
                ASSERT_EQ(requests.size(), before + 1);
                EXPECT_EQ(requests.back().url.absoluteString(), pf::UIApplicationOpenSettingsURLString);
                EXPECT_TRUE(requests.back().withOptions);
                EXPECT_TRUE(requests.back().options.empty());
                EXPECT_FALSE(requests.back().hadCompletion);
            } else {
                EXPECT_EQ(requests.size(), before);
            }
            EXPECT_EQ(root->presentedViewController(), nullptr);
        }
    }
    const auto shown = root->presentedAlerts().size();
    manager->showCameraAuthorizationAlert(nullptr);
    EXPECT_EQ(root->presentedAlerts().size(), shown) << "no controller, no alert";
}

TEST_F(SettingsAlertTest, settingsPageOpensByTheSystemsFormAndNotWhenItCannotBeOpened) {
    // System version 9 must get the open call without options, while the alert test above expects
    // the form with an empty options map.
    pf::PlatformInfo::current().osMajor = 9;
    manager->openiOSSettings();
    ASSERT_EQ(pf::URLOpener::shared()->requests().size(), 1u);
    EXPECT_FALSE(pf::URLOpener::shared()->requests()[0].withOptions);
    // Leaves the settings page's scheme out of those that can be opened, so the second call must
    // not add a request and the count stays at 1.
    pf::URLOpener::shared()->setInstalledSchemes({"https"});
    manager->openiOSSettings();
    EXPECT_EQ(pf::URLOpener::shared()->requests().size(), 1u);
}

// The alert's button has to go through the virtual method. A direct call to the base version would
// leave opens at 0 and log a URL request. The count is read without running the clock, so the
// opener runs during the tap.
TEST_F(SettingsAlertTest, aSubclassSettingsOpenerIsTheOneTheButtonCalls) {
    struct Counting : PhotoAuthorizationsManager {
        int opens = 0;
        void openiOSSettings() override { ++opens; }
    };
    auto counting = std::make_shared<Counting>();
    counting->showPhotoLibraryAuthorizationAlert(root);
    pf::test::tapAlertAction(root->presentedAlerts().back(), 0);
    EXPECT_EQ(counting->opens, 1);
    EXPECT_TRUE(pf::URLOpener::shared()->requests().empty());
}

class PreviewTest : public SettingsAlertTest {};

// The shared manager is the data source of each preview it makes and holds a single file. A later
// request replaces that file, so an older preview shows the new one after its next reload.
TEST_F(PreviewTest, managerKeepsTheLastFileForEveryPreviewItMade) {
    // This local hides the fixture's permissions manager of the same name.
    auto manager = NKQuickLookManager::shared();
    auto first = std::dynamic_pointer_cast<pf::QLPreviewController>(
        manager->quickFileController(pf::Url::fileURL("/docs/a.pdf").value(), "A"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<NKQLPreviewController>(first), nullptr)
        << "a plain preview controller";
    EXPECT_EQ(first->dataSource(), manager);
    first->reloadData();
    ASSERT_NE(first->currentPreviewItem(), nullptr);
    EXPECT_EQ(first->currentPreviewItem()->previewItemTitle(), "A");

    // The file is stored before the check for whether it can be shown, so a null result still
    // changes what existing previews would load.
    EXPECT_EQ(manager->quickFileController(pf::Url::fileURL("/docs/tool.exe").value(), "Tool"), nullptr);
    ASSERT_EQ(manager->numberOfPreviewItems(*first), 1);
    EXPECT_EQ(manager->previewController(*first, 0)->previewItemURL()->absoluteString(),
              "file:///docs/tool.exe")
        << "the list holds the refused file";

    // The returned controller is dropped on purpose; the call matters here for the file it leaves
    // in the manager.
    manager->quickFileController(pf::Url::fileURL("/docs/b.txt").value(), "B");
    first->reloadData();
    EXPECT_EQ(first->currentPreviewItem()->previewItemTitle(), "B");
    // An index past the one stored file gives null instead of reading beyond the list.
    EXPECT_EQ(manager->previewController(*first, 3), nullptr);
}

TEST_F(PreviewTest, pushingAFileNeedsANavigationControllerAndAPreviewableFile) {
    // The root sits directly in the window with no navigation controller around it, so there is
    // nothing to push onto, and the preview must not be presented as a fallback.
    nk::nkPushFile(*root, pf::Url::fileURL("/docs/a.pdf").value(), "A");
    EXPECT_EQ(root->presentedViewController(), nullptr);

    auto screen = std::make_shared<pf::UIViewController>();
    auto navigation = std::make_shared<pf::UINavigationController>(screen);
    root->present(navigation, false);
    clock.runAll();
    // A refused file yields no controller, so the stack stays at one; the PDF that follows brings
    // it to two.
    nk::nkPushFile(*screen, pf::Url::fileURL("/docs/tool.exe").value(), "Tool");
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
    nk::nkPushFile(*screen, pf::Url::fileURL("/docs/a.pdf").value(), "A");
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    auto preview = std::dynamic_pointer_cast<pf::QLPreviewController>(navigation->topViewController());
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->hidesBottomBarWhenPushed);
    EXPECT_TRUE(navigation->pushes().back().animated);
}

TEST_F(PreviewTest, libraryPreviewPutsAWhiteViewBehindEverything) {
    auto preview = std::make_shared<NKQLPreviewController>();
    // Asking for the view loads it, and that is when the background is added.
    auto view = preview->view();
    ASSERT_FALSE(view->subviews().empty());
    // In UIKit the first subview is the rearmost, so front() here is the view behind the others.
    auto background = view->subviews().front();
    EXPECT_EQ(background->backgroundColor(), pf::UIColor::white());
    EXPECT_EQ(background->frame(), view->bounds());
}

}  // namespace
