/*
 * Exercises a layout constraint that adds the visible keyboard height to its constant. The fixture
 * builds the constraint the way an interface file would and posts keyboard notifications by hand;
 * each test then reads the constant, the recorded animations or the layout counters. One test
 * drives it through the simulated keyboard instead. The notification center, animation recorder
 * and application are shared objects, so the tests compare counts against a value taken beforehand
 * or undo what they set.
 */
#include <gtest/gtest.h>

#include "NKExtensions/widgets/KeyboardLayoutConstraint.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UILayoutGuide.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using pf::UserInfo;

// The container is the outer view and the content the one whose bottom edge is pushed up. The 480
// point height matches the keyboard frames that info() builds, so a keyboard of height h ends at
// the container's lower edge.
class KeyboardLayoutConstraintTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<pf::UIView> container = pf::UIView::make(pf::Rect{0, 0, 320, 480});
    std::shared_ptr<pf::UIView> content = pf::UIView::make();

    void SetUp() override { container->addSubview(content); }

    // A bottom constraint as an interface file loads it: constant 20, then awakeFromNib.
    std::shared_ptr<KeyboardLayoutConstraint> loaded(pf::NSLayoutItem second) {
        // The relation reads second.bottom = content.bottom + constant, so a larger constant lifts
        // the content: with 20 for the margin and 300 for the keyboard, its bottom edge sits 320
        // above the lower edge.
        auto constraint = std::make_shared<KeyboardLayoutConstraint>(second, pf::NSLayoutAttribute::bottom,
                                                                     pf::NSLayoutRelation::equal, content,
                                                                     pf::NSLayoutAttribute::bottom, 1, 20);
        container->addConstraint(constraint);
        constraint->awakeFromNib();
        return constraint;
    }

    // A missing argument leaves its key out of the dictionary instead of storing a zero, so a test
    // can tell "not sent" from "sent as 0". info(std::nullopt) therefore still carries a duration
    // and a curve, unlike an empty UserInfo.
    static UserInfo info(std::optional<double> height, std::optional<double> duration = 0.25,
                         std::optional<std::uint64_t> curve = 7) {
        UserInfo userInfo;
        if (height) {
            userInfo[pf::kUIKeyboardFrameEndUserInfoKey] = pf::Rect{0, 480 - *height, 320, *height};
        }
        if (duration) {
            userInfo[pf::kUIKeyboardAnimationDurationUserInfoKey] = *duration;
        }
        if (curve) {
            userInfo[pf::kUIKeyboardAnimationCurveUserInfoKey] = *curve;
        }
        return userInfo;
    }

    // The sender is an empty std::any, so a constraint that filtered on a particular sender would
    // not react to these posts.
    static void post(const char* name, UserInfo userInfo) {
        pf::NotificationCenter::defaultCenter()->post(name, std::any{}, std::move(userInfo));
    }
};

TEST_F(KeyboardLayoutConstraintTest, visibleHeightSubtractsTheKeyWindowsBottomInsetFromOs11) {
    struct Case {
        int osMajor;
        bool keyWindow;
        double expected;
    };
    // With a bottom inset of 34 the visible height is 300 - 34 = 266. The last two rows each drop
    // one condition, the key window or the system version, and must get the full 300.
    for (const auto& c :
         {Case{13, true, 266}, Case{11, true, 266}, Case{13, false, 300}, Case{10, true, 300}}) {
        SCOPED_TRACE(testing::Message() << "os " << c.osMajor << " key window " << c.keyWindow);
        pf::PlatformInfo::current().osMajor = c.osMajor;
        std::shared_ptr<pf::UIWindow> window;
        if (c.keyWindow) {
            window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
            window->setSafeAreaInsets(pf::EdgeInsets{44, 0, 34, 0});
            window->makeKeyAndVisible();
        }
        auto constraint = loaded(container);
        post(pf::kUIKeyboardWillShowNotification, info(300));
        EXPECT_DOUBLE_EQ(constraint->keyboardVisibleHeight(), c.expected);
        EXPECT_DOUBLE_EQ(constraint->constant(), 20 + c.expected);
        // The key window belongs to the shared application and would otherwise carry over into the
        // row that expects none.
        if (window) {
            pf::UIApplication::shared().setKeyWindow(nullptr);
        }
        // The container holds its own reference, so without this the constraint of one row would
        // still be around, and listening, when the next row posts.
        container->removeConstraint(constraint);
    }
}

// The new height replaces the old one: 300 and then 250 gives 20 + 250 = 270, not 570. The margin
// of 20 is kept apart from the keyboard part, which is why hiding can restore it exactly.
TEST_F(KeyboardLayoutConstraintTest, heightsNeverAddUpAndHideRestoresTheFileValue) {
    auto constraint = loaded(container);
    post(pf::kUIKeyboardWillShowNotification, info(300));
    post(pf::kUIKeyboardWillShowNotification, info(250));
    EXPECT_DOUBLE_EQ(constraint->constant(), 270);
    post(pf::kUIKeyboardWillShowNotification, info(std::nullopt));
    EXPECT_DOUBLE_EQ(constraint->constant(), 270) << "no end frame keeps the height";
    post(pf::kUIKeyboardWillShowNotification, {});
    EXPECT_DOUBLE_EQ(constraint->constant(), 270) << "no user info changes nothing";
    post(pf::kUIKeyboardWillHideNotification, {});
    EXPECT_DOUBLE_EQ(constraint->constant(), 20) << "hide restores even without user info";
    EXPECT_DOUBLE_EQ(constraint->offset(), 20);
}

TEST_F(KeyboardLayoutConstraintTest, theCurveIsPassedAsRawAnimationOptionsAfterAShortDelay) {
    auto constraint = loaded(container);
    auto& recorder = pf::AnimationRecorder::shared();
    // The recorder is shared, so the test counts from here rather than from zero.
    const auto before = recorder.records().size();
    post(pf::kUIKeyboardWillShowNotification, info(300, 0.25, 7));
    ASSERT_EQ(recorder.records().size(), before + 1);
    EXPECT_DOUBLE_EQ(recorder.last()->duration, 0.25);
    EXPECT_DOUBLE_EQ(recorder.last()->delay, 0.1);
    EXPECT_EQ(recorder.last()->options, 7u);
    post(pf::kUIKeyboardWillHideNotification, info(std::nullopt, 0.3, 3));
    ASSERT_EQ(recorder.records().size(), before + 2);
    EXPECT_EQ(recorder.last()->options, 3u);
    // These two posts lack the duration and the curve in turn; either one missing is enough to
    // skip the animation.
    post(pf::kUIKeyboardWillShowNotification, info(300, std::nullopt, 7));
    post(pf::kUIKeyboardWillHideNotification, info(300, 0.25, std::nullopt));
    EXPECT_EQ(recorder.records().size(), before + 2) << "no animation without duration and curve";
}

// No notification is posted by hand here: focusing the field has to bring up the keyboard, whose
// own notification moves the constraint. The window has no safe area inset set, so the full
// keyboard height is expected.
TEST_F(KeyboardLayoutConstraintTest, theSimulatedKeyboardDrivesIt) {
    auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    window->addSubview(container);
    auto field = pf::UIView::make<pf::UITextField>(pf::Rect{0, 0, 100, 30});
    content->addSubview(field);
    auto constraint = loaded(container);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_DOUBLE_EQ(constraint->constant(), 20 + pf::SystemKeyboard::shared().frame().size.height);
    field->resignFirstResponder();
    EXPECT_DOUBLE_EQ(constraint->constant(), 20);
}

// Same arguments as loaded(), but awakeFromNib is not called. Observation starts there, so the
// constant stays at 20.
TEST_F(KeyboardLayoutConstraintTest, aConstraintMadeInCodeIgnoresTheKeyboard) {
    auto constraint = std::make_shared<KeyboardLayoutConstraint>(container, pf::NSLayoutAttribute::bottom,
                                                                 pf::NSLayoutRelation::equal, content,
                                                                 pf::NSLayoutAttribute::bottom, 1, 20);
    container->addConstraint(constraint);
    post(pf::kUIKeyboardWillShowNotification, info(300));
    EXPECT_DOUBLE_EQ(constraint->constant(), 20);
}

// layoutViews must lay out both items. A guide is no view and cannot be laid out itself, so its
// owning view, the container, stands in for it.
TEST_F(KeyboardLayoutConstraintTest, layoutReachesTheViewsOrTheGuidesOwner) {
    auto guide = std::make_shared<pf::UILayoutGuide>();
    container->addLayoutGuide(guide);
    auto toGuide = loaded(guide);
    content->setNeedsLayout();
    container->setNeedsLayout();
    const int contentBefore = content->layoutCounters().layoutIfNeeded;
    const int containerBefore = container->layoutCounters().layoutIfNeeded;
    toGuide->layoutViews();
    EXPECT_EQ(content->layoutCounters().layoutIfNeeded, contentBefore + 1);
    EXPECT_EQ(container->layoutCounters().layoutIfNeeded, containerBefore + 1);

    // A height constraint has no second item. Laying out must cope with the null and reach the
    // content alone.
    auto alone = std::make_shared<KeyboardLayoutConstraint>(content, pf::NSLayoutAttribute::height,
                                                            pf::NSLayoutRelation::equal, nullptr,
                                                            pf::NSLayoutAttribute::notAnAttribute, 1, 10);
    const int containerAfter = container->layoutCounters().layoutIfNeeded;
    alone->layoutViews();
    EXPECT_EQ(content->layoutCounters().layoutIfNeeded, contentBefore + 2);
    EXPECT_EQ(container->layoutCounters().layoutIfNeeded, containerAfter);
}

// Waking adds two observers. The inner block ends the local reference after the container has
// dropped its own, so the count is read once both owners have let go; a center that kept the
// constraint alive would leave it too high.
TEST_F(KeyboardLayoutConstraintTest, theObservationEndsWithTheConstraint) {
    auto center = pf::NotificationCenter::defaultCenter();
    const auto before = center->observerCount();
    {
        auto constraint = loaded(container);
        EXPECT_EQ(center->observerCount(), before + 2);
        container->removeConstraint(constraint);
    }
    EXPECT_EQ(center->observerCount(), before);
}

}  // namespace
