/*
 * Drives the photo authorizations manager against scripted system permissions, an in-memory string
 * bundle and a virtual clock, checking when its completions run, with what values, and what its
 * alerts show and open. The fixture puts a window and a root screen in place, and its run helper
 * samples the completion's answer at three moments, so a test can tell an immediate answer from
 * one that waits for the main loop. Both permission tests walk through one shared table of
 * statuses. The alert tests present on the fixture's screen and move the clock by hand between
 * steps.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

#include "Merrow/photo/OVPhotoAuthorizationsManager.hpp"
#include "platform/media/SystemPermissions.hpp"
#include "platform/media/URLOpener.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/ui/controllers/UIAlertController.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using Kind = pf::SystemPermissions::Kind;
using AuthorizationsAnswer = std::optional<std::pair<bool, bool>>;

// The constructor body uses window and screen although they are declared further down: members are
// initialised before the body runs, so both exist by then.
class AuthorizationsTest : public pf::test::VirtualClockTest {
protected:
    AuthorizationsTest() {
        auto host = pf::Bundle::inMemory("Host", "com.example.host");
        // The alert test compares titles and buttons with these values, so changing one here means
        // changing it there as well.
        host->addStrings("Localizable", "en",
                         {{"authorization.camera.request.message", "Allow the camera"},
                          {"authorization.photo_library.request.message", "Allow your photos"},
                          {"common.actions.settings", "Settings"},
                          {"common.actions.cancel", "Cancel"}});
        pf::Bundle::setMain(host);
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
        window->setRootViewController(screen);
    }

    // Runs the check; `answer` is read before the check returns, after the system answers,
    // and after the main loop runs.
    struct Steps {
        // An empty optional means that no answer has come yet, which keeps "not answered" apart
        // from an answer of (false, false).
        AuthorizationsAnswer inside;
        AuthorizationsAnswer afterSystem;
        AuthorizationsAnswer afterMainLoop;
    };
    template <class Check>
    Steps run(Check check) {
        Steps steps;
        AuthorizationsAnswer answer;
        // The completion holds a reference to a local, so it must have run before this function
        // returns; draining the queues and the loop below sees to that. A second call would
        // overwrite the first answer.
        check([&answer](bool granted, bool asked) { answer = std::make_pair(granted, asked); });
        steps.inside = answer;
        // The clock stands still during this step, so an answer that still has to pass through the
        // main loop reads as empty in afterSystem.
        pf::DispatchQueue::drainManualQueues();
        steps.afterSystem = answer;
        clock.runUntilIdle();
        steps.afterMainLoop = answer;
        return steps;
    }

    std::shared_ptr<OVPhotoAuthorizationsManager> manager = std::make_shared<OVPhotoAuthorizationsManager>();
    std::shared_ptr<pf::SystemPermissions> permissions = pf::SystemPermissions::shared();
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    std::shared_ptr<pf::UIViewController> screen = std::make_shared<pf::UIViewController>();
};

// One row sets the system's status and the scripted reply to a prompt, then gives the pair the
// completion should receive.
struct StatusCase {
    int status;
    bool prompt;
    bool granted;
    bool asked;
};

// The prompt column matters just for status 0. In the restricted row it is true, yet the expected
// answer is (false, false), because a settled status is reported without asking. A refused prompt
// still counts as asked.
constexpr StatusCase kCases[] = {
    {0, true, true, true},    // not determined, the user accepts
    {0, false, false, true},  // not determined, the user refuses
    {1, true, false, false},  // restricted
    {2, true, false, false},  // denied
    {3, true, true, false},   // authorized
};

// Even a settled status takes the main loop here: for status 3 the first two samples are empty and
// the last is (true, false).
TEST_F(AuthorizationsTest, cameraAnswersAlwaysArriveOnTheMainLoop) {
    for (const auto& c : kCases) {
        permissions->setStatus(Kind::camera, c.status);
        permissions->setPromptAnswer(Kind::camera, c.prompt);
        // The count runs on across the rounds, so the check below compares the difference and not
        // the total.
        const int promptsBefore = permissions->promptCount(Kind::camera);
        auto steps = run([this](auto completion) { manager->checkCameraAuthorization(completion); });
        // Tests whether an answer exists, not whether access was granted; a (false, false) answer
        // would fail here too.
        EXPECT_FALSE(steps.inside) << c.status;
        EXPECT_FALSE(steps.afterSystem) << c.status;
        EXPECT_EQ(steps.afterMainLoop, std::make_pair(c.granted, c.asked)) << c.status;
        EXPECT_EQ(permissions->promptCount(Kind::camera) - promptsBefore, c.asked ? 1 : 0) << c.status;
    }
}

// Unlike the camera check, a settled status calls the completion before the check returns. Only
// status 0, which has to prompt, waits for the main loop.
TEST_F(AuthorizationsTest, aDeterminedPhotoLibraryAnswersAtOnceAndAPromptLater) {
    for (const auto& c : kCases) {
        permissions->setStatus(Kind::photoLibrary, c.status);
        permissions->setPromptAnswer(Kind::photoLibrary, c.prompt);
        auto steps = run([this](auto completion) { manager->checkPhotoLibraryAuthorization(completion); });
        const auto expected = std::make_pair(c.granted, c.asked);
        if (c.asked) {
            EXPECT_FALSE(steps.inside) << c.status;
            EXPECT_FALSE(steps.afterSystem) << c.status;
        } else {
            EXPECT_EQ(steps.inside, expected) << c.status;
        }
        // Also run for immediate answers, so a later call with different values would show up.
        EXPECT_EQ(steps.afterMainLoop, expected) << c.status;
    }
}

TEST_F(AuthorizationsTest, theSettingsAlertOpensTheApplicationsSettingsPage) {
    struct AlertCase {
        // A pointer to member lets one loop cover both alerts, which differ just in their message
        // text.
        void (OVPhotoAuthorizationsManager::*show)(const std::shared_ptr<pf::UIViewController>&);
        const char* title;
    };
    const AlertCase cases[] = {
        {&OVPhotoAuthorizationsManager::showCameraAuthorizationAlert, "Allow the camera"},
        {&OVPhotoAuthorizationsManager::showPhotoLibraryAuthorizationAlert, "Allow your photos"}};
    for (const auto& c : cases) {
        ((*manager).*c.show)(screen);
        auto alert = std::dynamic_pointer_cast<pf::UIAlertController>(screen->presentedViewController());
        ASSERT_TRUE(alert) << c.title;
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_FALSE(alert->message());
        EXPECT_EQ(alert->preferredStyle(), pf::UIAlertControllerStyle::alert);
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), "Settings");
        EXPECT_EQ(alert->actions()[0]->style(), pf::UIAlertActionStyle::cancel);
        EXPECT_EQ(alert->actions()[1]->title(), "Cancel");
        EXPECT_EQ(alert->actions()[1]->style(), pf::UIAlertActionStyle::default_);
        // Virtual time moves only when told to, so a second is allowed to pass on both sides of
        // the tap. The next round presents on the same screen again.
        clock.advance(1);
        ASSERT_TRUE(pf::test::tapAlertAction(alert, "Cancel"));
        clock.advance(1);
        // Requests pile up over the rounds, so an empty list also proves that the earlier Cancel
        // opened nothing.
        EXPECT_TRUE(pf::URLOpener::shared()->requests().empty());
    }

    // Both Cancel rounds left the request list empty, so the single request expected below must
    // come from this tap on Settings.
    manager->showCameraAuthorizationAlert(screen);
    auto alert = std::dynamic_pointer_cast<pf::UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    clock.advance(1);
    ASSERT_TRUE(pf::test::tapAlertAction(alert, "Settings"));
    clock.advance(1);
    EXPECT_EQ(pf::URLOpener::shared()->openedURLs(), (std::vector<std::string>{"app-settings:"}));
    ASSERT_EQ(pf::URLOpener::shared()->requests().size(), 1u);
    EXPECT_TRUE(pf::URLOpener::shared()->requests()[0].withOptions);
}

TEST_F(AuthorizationsTest, noControllerShowsNothingAndAnUnopenableSettingsPageIsIgnored) {
    // With a null controller there is nowhere to present, and the call must return without falling
    // back to the window's root screen.
    manager->showPhotoLibraryAuthorizationAlert(nullptr);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    // Once the scheme is gone the settings address can't be opened. The call must still return
    // normally and leave the list of opened addresses empty.
    pf::URLOpener::shared()->uninstallScheme("app-settings");
    manager->openiOSSettings();
    clock.advance(1);
    EXPECT_TRUE(pf::URLOpener::shared()->openedURLs().empty());
}

}  // namespace
