/*
 * Checks how camera and photo library permissions are asked for, answered and remembered. Requests
 * go through the public AVCaptureDevice and PHPhotoLibrary calls, while SystemPermissions holds
 * the status, the scripted user answer and the number of prompts. An answer never arrives inside
 * the request: in manual mode it waits until the dispatch queues are drained, and in threaded mode
 * it comes from a worker thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>

#include "platform/media/AVCaptureDevice.hpp"
#include "platform/media/PHPhotoLibrary.hpp"
#include "platform/media/SystemPermissions.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

using Kind = SystemPermissions::Kind;

class PermissionsTest : public test::VirtualClockTest {};

// userGrants is what the user would say if asked. It matters only when prompted is true; otherwise
// statusAfter equals statusBefore.
struct PermissionCase {
    Kind kind;
    int statusBefore;
    bool userGrants;
    int statusAfter;
    bool prompted;
};

TEST_F(PermissionsTest, requestPromptsOnlyWhenNotDeterminedAndAnswersOnTheSystemQueue) {
    // Status 0 means not yet determined and is the only one that prompts, moving to 3 on a grant
    // and 2 on a refusal. For example, camera with status 2 and a willing user stays at 2 with no
    // prompt.
    const PermissionCase cases[] = {
        {Kind::camera, 0, true, 3, true},        {Kind::camera, 0, false, 2, true},
        {Kind::camera, 1, true, 1, false},       {Kind::camera, 2, true, 2, false},
        {Kind::camera, 3, false, 3, false},      {Kind::photoLibrary, 0, true, 3, true},
        {Kind::photoLibrary, 0, false, 2, true}, {Kind::photoLibrary, 1, true, 1, false},
        {Kind::photoLibrary, 2, true, 2, false}, {Kind::photoLibrary, 3, false, 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << static_cast<int>(c.kind) << " status " << c.statusBefore
                                        << " grants " << c.userGrants);
        auto permissions = std::make_shared<SystemPermissions>();
        // A new service per case starts the prompt count at zero, and placing it in the context
        // makes the static request calls use it.
        ServiceContext::current().set(permissions);
        permissions->setStatus(c.kind, c.statusBefore);
        permissions->setPromptAnswer(c.kind, c.userGrants);

        std::optional<int> reported;
        if (c.kind == Kind::camera) {
            // The camera callback gives just a bool, so a grant is noted as 3 and a refusal as -1.
            // Statuses 1 and 2 therefore both report -1.
            AVCaptureDevice::requestAccess(AVMediaType::video,
                                           [&](bool granted) { reported = granted ? 3 : -1; });
        } else {
            PHPhotoLibrary::requestAuthorization(
                [&](PHAuthorizationStatus s) { reported = static_cast<int>(s); });
        }
        EXPECT_FALSE(reported) << "never inside the call";
        clock.runUntilIdle();
        // Running the virtual clock is not enough; the answer sits on a dispatch queue until that
        // is drained.
        EXPECT_FALSE(reported) << "not on the main loop";
        DispatchQueue::drainManualQueues();
        ASSERT_TRUE(reported);
        if (c.kind == Kind::camera) {
            EXPECT_EQ(*reported, c.statusAfter == 3 ? 3 : -1);
            EXPECT_EQ(static_cast<int>(AVCaptureDevice::authorizationStatus(AVMediaType::video)),
                      c.statusAfter);
        } else {
            EXPECT_EQ(*reported, c.statusAfter);
            EXPECT_EQ(static_cast<int>(PHPhotoLibrary::authorizationStatus()), c.statusAfter);
        }
        EXPECT_EQ(permissions->promptCount(c.kind), c.prompted ? 1 : 0);
    }
}

TEST_F(PermissionsTest, theUserIsAskedOncePerPermission) {
    auto permissions = SystemPermissions::shared();
    permissions->setPromptAnswer(Kind::camera, false);
    int answers = 0;
    AVCaptureDevice::requestAccess(AVMediaType::video, [&](bool) { ++answers; });
    // The second request is made before the first answer has been delivered. Both callbacks are
    // answered, yet the user sees one prompt.
    AVCaptureDevice::requestAccess(AVMediaType::video, [&](bool) { ++answers; });
    DispatchQueue::drainManualQueues();
    EXPECT_EQ(answers, 2);
    EXPECT_EQ(permissions->promptCount(Kind::camera), 1);
    EXPECT_EQ(permissions->promptCount(Kind::photoLibrary), 0);
    EXPECT_EQ(PHPhotoLibrary::authorizationStatus(), PHAuthorizationStatus::notDetermined);
}

TEST_F(PermissionsTest, aStatusOutsideTheFourValuesIsAProgrammingError) {
    // Valid values run from 0 to 3, so 4 is the first one beyond the range.
    EXPECT_THROW(SystemPermissions::shared()->setStatus(Kind::camera, 4), ProgrammingError);
}

TEST(PermissionsThreads, answersArriveOnAThreadOtherThanMain) {
    // This test does not use the fixture, so it switches the mode itself, before the service is
    // created, and puts manual mode back at the end.
    DispatchQueue::setMode(DispatchQueue::Mode::Threads);
    auto permissions = std::make_shared<SystemPermissions>();
    const auto mainThread = std::this_thread::get_id();
    std::atomic<bool> done{false};
    // Starts as true so that a callback that never ran cannot pass the final check.
    std::atomic<bool> onMain{true};
    permissions->request(Kind::photoLibrary, [&](int) {
        onMain = std::this_thread::get_id() == mainThread;
        done = true;
    });
    permissions.reset();  // lets the queued answer finish, then ends the worker thread
    EXPECT_TRUE(done.load());
    EXPECT_FALSE(onMain.load());
    DispatchQueue::setMode(DispatchQueue::Mode::Manual);
}

}  // namespace
}  // namespace pf
