/*
 * Runs the same checks on two layout constraints that lift a slot by the height of the system
 * keyboard. The typed fixture builds a window with the slot held 8 points above its bottom and
 * wakes the constraint, which then reacts to keyboard notifications. info() and post() make such
 * notifications with chosen parts left out, and the tests read back the constant, the slot's frame
 * and the recorded animations. One test drives the simulated keyboard instead, and the last one
 * covers the listenKeyboard switch of OVKeyboard2LayoutConstraint alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Merrow/chatinputs/Keyboard3LayoutConstraint.hpp"
#include "Merrow/chatinputs/OVKeyboard2LayoutConstraint.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/KeyboardDriver.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using pf::UserInfo;

// A window with a slot pinned to its bottom by the constraint under test (constant 8 in the
// interface file), as the conversation screen's scene holds its input slot.
template <class Constraint>
class KeyboardConstraintTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    std::shared_ptr<pf::UIView> slot = pf::UIView::make();
    std::shared_ptr<pf::UITextField> field = pf::UIView::make<pf::UITextField>(pf::Rect{0, 0, 100, 30});
    std::shared_ptr<Constraint> constraint;

    KeyboardConstraintTest() {
        window->makeKeyAndVisible();
        slot->setTranslatesAutoresizingMaskIntoConstraints(false);
        window->addSubview(slot);
        // The field sits inside the slot, so a test can raise the simulated keyboard by focusing
        // it.
        slot->addSubview(field);
        window->addConstraints({slot->leadingAnchor().constraint(window->leadingAnchor()),
                                slot->trailingAnchor().constraint(window->trailingAnchor()),
                                slot->heightAnchor().constraint(50.0)});
        // The window is the first item and the slot the second, so window bottom = slot bottom +
        // constant. A larger constant therefore lifts the slot; with 8 its bottom lies at 472.
        constraint =
            std::make_shared<Constraint>(window, pf::NSLayoutAttribute::bottom, pf::NSLayoutRelation::equal,
                                         slot, pf::NSLayoutAttribute::bottom, 1, 8);
        window->addConstraint(constraint);
        // The constraint listens only from this call on. The 8 it was built with stays the base to
        // which keyboard heights are added.
        constraint->awakeFromNib();
        window->layoutIfNeeded();
    }

    // A part passed as nullopt is left out of the user info altogether. The end frame reaches up
    // from the window's bottom, so a height of 291 gives a rectangle that starts at y = 189.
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

    // The tests check the constraint right after this returns, so they rely on observers running
    // within the post.
    static void post(const char* name, UserInfo userInfo) {
        pf::NotificationCenter::defaultCenter()->post(name, std::any{}, std::move(userInfo));
    }
};

using Constraints = testing::Types<OVKeyboard2LayoutConstraint, Keyboard3LayoutConstraint>;
// Each typed test below runs once per constraint type. Its fixture is a dependent base class, so
// members have to be reached through this->.
TYPED_TEST_SUITE(KeyboardConstraintTest, Constraints);

TYPED_TEST(KeyboardConstraintTest, theConstantIsTheFileConstantPlusTheWholeEndFrameHeight) {
    // The window's bottom safe area does not shorten the height taken.
    this->window->setSafeAreaInsets(pf::EdgeInsets{44, 0, 34, 0});
    // Taking the 34-point bottom inset off the height would give 8 + 257 = 265, whereas the whole
    // height gives 8 + 291 = 299.
    this->post(pf::kUIKeyboardWillShowNotification, this->info(291));
    EXPECT_DOUBLE_EQ(this->constraint->constant(), 299);
    EXPECT_DOUBLE_EQ(this->constraint->keyboardVisibleHeight(), 291);
    this->post(pf::kUIKeyboardWillShowNotification, this->info(250));
    EXPECT_DOUBLE_EQ(this->constraint->constant(), 258) << "heights replace each other";
    // The hide notification carries an end frame of 291 points too, which must not be added.
    this->post(pf::kUIKeyboardWillHideNotification, this->info(291));
    EXPECT_DOUBLE_EQ(this->constraint->constant(), 8);
    EXPECT_DOUBLE_EQ(this->constraint->offset(), 8);
}

TYPED_TEST(KeyboardConstraintTest, missingPartsOfTheUserInfo) {
    this->post(pf::kUIKeyboardWillShowNotification, this->info(291));
    // No keyboard height used here leads to 1000. A later 299 thus proves that the constant was
    // written again, and a remaining 1000 that it was left alone.
    this->constraint->setConstant(1000);
    this->post(pf::kUIKeyboardWillShowNotification, this->info(std::nullopt));
    EXPECT_DOUBLE_EQ(this->constraint->constant(), 299) << "no end frame: the last height, applied again";
    this->constraint->setConstant(1000);
    this->post(pf::kUIKeyboardWillShowNotification, {});
    EXPECT_DOUBLE_EQ(this->constraint->constant(), 1000) << "no user info changes nothing on will-show";
    // This user info is not empty, but its end frame has the wrong type. The last height of 291 is
    // therefore applied again, unlike with the empty user info above.
    UserInfo notARect;
    notARect[pf::kUIKeyboardFrameEndUserInfoKey] = std::string("{{0, 189}, {320, 291}}");
    this->post(pf::kUIKeyboardWillShowNotification, notARect);
    EXPECT_DOUBLE_EQ(this->constraint->constant(), 299) << "an end frame that is no rectangle is ignored";
    this->post(pf::kUIKeyboardWillHideNotification, {});
    EXPECT_DOUBLE_EQ(this->constraint->constant(), 8) << "will-hide resets even without user info";
}

TYPED_TEST(KeyboardConstraintTest, theLayoutSlidesWithTheKeyboardsCurveAndDuration) {
    auto& recorder = pf::AnimationRecorder::shared();
    const auto before = recorder.records().size();
    // The counts are taken before the post, so the checks below do not depend on what the setup
    // has already recorded or laid out.
    const int layouts = this->window->layoutCounters().layoutIfNeeded;
    this->post(pf::kUIKeyboardWillShowNotification, this->info(291, 0.25, 7));
    ASSERT_EQ(recorder.records().size(), before + 1);
    const auto* shown = recorder.last();
    EXPECT_EQ(shown->kind, pf::AnimationRecord::Kind::plain);
    EXPECT_DOUBLE_EQ(shown->duration, 0.25);
    EXPECT_DOUBLE_EQ(shown->delay, 0);
    EXPECT_EQ(shown->options, 7u << 16);
    EXPECT_EQ(this->window->layoutCounters().layoutIfNeeded, layouts + 1) << "the key window is laid out";
    // The slot's top is the window height less the constant and the slot's own 50 points, here
    // 131. The hide below brings it back to 422.
    EXPECT_DOUBLE_EQ(this->slot->frame().origin.y, 480 - 299 - 50);

    // The hide has a duration and curve of its own, so values kept from the show before would be
    // noticed. Its missing end frame does not matter.
    this->post(pf::kUIKeyboardWillHideNotification, this->info(std::nullopt, 0.3, 3));
    ASSERT_EQ(recorder.records().size(), before + 2);
    EXPECT_DOUBLE_EQ(recorder.last()->duration, 0.3);
    EXPECT_EQ(recorder.last()->options, 3u << 16);
    EXPECT_DOUBLE_EQ(this->slot->frame().origin.y, 480 - 8 - 50);

    struct Case {
        const char* what;
        UserInfo userInfo;
    };
    UserInfo textCurve = this->info(291);
    textCurve[pf::kUIKeyboardAnimationCurveUserInfoKey] = std::string("7");
    // Without a usable duration and curve nothing is animated, so the record count stays at before
    // + 2, yet the constant still returns to 8.
    for (const auto& c : {Case{"no duration", this->info(291, std::nullopt, 7)},
                          Case{"no curve", this->info(291, 0.25, std::nullopt)},
                          Case{"a curve that is no number", textCurve}}) {
        SCOPED_TRACE(c.what);
        this->post(pf::kUIKeyboardWillShowNotification, c.userInfo);
        this->post(pf::kUIKeyboardWillHideNotification, c.userInfo);
        EXPECT_EQ(recorder.records().size(), before + 2);
        EXPECT_DOUBLE_EQ(this->constraint->constant(), 8);
    }
}

TYPED_TEST(KeyboardConstraintTest, theSlotRidesOnTheSimulatedKeyboard) {
    const auto height = pf::SystemKeyboard::shared().systemKeysHeight();
    ASSERT_TRUE(this->field->becomeFirstResponder());
    // The clock is drained so that everything the keyboard has scheduled is done before the
    // constant and the frame are read.
    this->clock.runAll();
    EXPECT_DOUBLE_EQ(this->constraint->constant(), 8 + height);
    EXPECT_DOUBLE_EQ(this->slot->frame().origin.y, 480 - 8 - height - 50);
    this->field->resignFirstResponder();
    this->clock.runAll();
    EXPECT_DOUBLE_EQ(this->slot->frame().origin.y, 480 - 8 - 50);
}

TYPED_TEST(KeyboardConstraintTest, onlyAWokenConstraintListensAndOnlyWhileItLives) {
    auto center = pf::NotificationCenter::defaultCenter();
    // The count is taken after the fixture woke its own constraint, so that one's observers are
    // included.
    const auto before = center->observerCount();
    auto inCode =
        std::make_shared<TypeParam>(this->window, pf::NSLayoutAttribute::bottom, pf::NSLayoutRelation::equal,
                                    this->slot, pf::NSLayoutAttribute::bottom, 1, 20);
    this->post(pf::kUIKeyboardWillShowNotification, this->info(291));
    EXPECT_DOUBLE_EQ(inCode->constant(), 20);
    EXPECT_EQ(center->observerCount(), before);

    // The window shares ownership of the constraint, so both references must go before it is
    // destroyed. Its two observers then go with it.
    this->window->removeConstraint(this->constraint);
    this->constraint.reset();
    EXPECT_EQ(center->observerCount(), before - 2);
}

// Deriving from one concrete instantiation lets the test below name the fixture's members without
// this->.
class OVKeyboard2LayoutConstraintTest : public KeyboardConstraintTest<OVKeyboard2LayoutConstraint> {};

TEST_F(OVKeyboard2LayoutConstraintTest, notListeningKeepsTheFileConstantAndDoesNotAnimate) {
    auto& recorder = pf::AnimationRecorder::shared();
    post(pf::kUIKeyboardWillShowNotification, info(291));
    EXPECT_DOUBLE_EQ(constraint->constant(), 299);
    constraint->listenKeyboard = false;
    // 40 is neither the file constant nor a sum with a keyboard height, so an 8 afterwards must
    // have been written by the notification.
    constraint->setConstant(40);
    const auto before = recorder.records().size();
    post(pf::kUIKeyboardWillShowNotification, info(291));
    EXPECT_DOUBLE_EQ(constraint->constant(), 8) << "the file constant, not the value it had";
    EXPECT_DOUBLE_EQ(constraint->keyboardVisibleHeight(), 0);
    constraint->setConstant(40);
    // While the constraint listens, a will-show with empty user info changes nothing. With the
    // switch off the constant is reset all the same.
    post(pf::kUIKeyboardWillShowNotification, {});
    EXPECT_DOUBLE_EQ(constraint->constant(), 8) << "even without user info";
    post(pf::kUIKeyboardWillHideNotification, info(291));
    EXPECT_DOUBLE_EQ(constraint->constant(), 8);
    EXPECT_EQ(recorder.records().size(), before) << "nothing is animated while not listening";
}

}  // namespace
