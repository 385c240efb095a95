/*
 * Tests how keyboards enter and leave the conversation screen's input slot and which heights are
 * announced for them. Most tests put an input in through the fixture's place(), which hides the
 * current keyboard before it shows the new one, and then compare frames, transforms and recorded
 * animations. Time comes from the virtual clock, so the 0.05 s announcement and the end of a slide
 * out are reached by advancing it in exact steps. Some tests call the slot's keyboard-timed
 * operations, the height helper or the drawer lookup directly. Expected frames follow from a 375
 * by 667 window with the slot at its bottom.
 */
#include <gtest/gtest.h>

#include <any>
#include <memory>
#include <string>
#include <vector>

#include "Merrow/chatinputs/InputSizeHelpers.hpp"
#include "Merrow/chatinputs/OVBooleanInputKeyboard.hpp"
#include "Merrow/chatinputs/OVButtonInputKeyboard.hpp"
#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatinputs/OVButtonInputViewController.hpp"
#include "Merrow/chatinputs/OVCustomInputType.hpp"
#include "Merrow/chatinputs/OVSlotKeyboard.hpp"
#include "Merrow/chatinputs/tests/InputSlotFixture.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UITextField.hpp"

namespace {

using ov::test::InputSlotTest;

std::shared_ptr<OVSimpleObject> slotItem(const std::string& id, std::optional<std::string> title) {
    auto object = std::make_shared<OVSimpleObject>();
    object->id = id;
    object->title = std::move(title);
    return object;
}

// Two bars of 56 points make the slot 112 high, so its top lies at 667 - 112 = 555.
std::shared_ptr<OVBooleanInputKeyboard> yesNo() {
    return std::make_shared<OVBooleanInputKeyboard>(slotItem("y", "Sure"), slotItem("n", "Never"));
}

// Three bars of 56 points make 168, which puts the slot's top at 667 - 168 = 499.
std::shared_ptr<OVButtonInputKeyboard> threeChoices() {
    return std::make_shared<OVButtonInputKeyboard>(std::vector<std::shared_ptr<OVSimpleObject>>{
        slotItem("a", "Alpha"), slotItem("b", "Beta"), slotItem("c", "Gamma")});
}

// A host input: fixed-size by its base, but no keyboard.
class HostInput : public OVCustomInputType {
public:
    // The override is needed for a usable host input, because associatedController() of the base
    // class throws.
    std::shared_ptr<pf::UIViewController> associatedController() override {
        return std::make_shared<pf::UIViewController>();
    }
};

// The result can be null, so callers assert on it before they read the record.
const pf::AnimationRecord* lastSlotMove(const std::shared_ptr<OVPlaceHolderInputView>& slot) {
    return pf::AnimationRecorder::shared().lastTouching(slot, "transform");
}

TEST_F(InputSlotTest, aKeyboardSlidesInWithTheThemesSpringAndItsHeightIsAnnouncedAfterFiftyMilliseconds) {
    // The theme is changed before place(), because the slide in is recorded during that call. The
    // three values differ, so a mix-up of duration, damping and velocity would show.
    theme->animationDuration = 0.4;
    theme->animationSpringDamping = 0.6;
    theme->animationSpringInitialVelocity = 0.2;
    auto keyboard = yesNo();
    // With place() alone, not placeAndSettle(), the clock has not moved yet and the wait for the
    // announcement can be measured from the show.
    place(keyboard);

    ASSERT_TRUE(keyboard->mainController);
    EXPECT_EQ(keyboard->mainController->parent(), screen);
    ASSERT_EQ(slot->container->subviews().size(), 1u);
    EXPECT_EQ(slot->container->subviews().front(), keyboard->mainController->view());
    EXPECT_EQ(slot->frame(), (pf::Rect{0, 555, 375, 112})) << "the slot is as tall as its two bars";

    const auto* move = lastSlotMove(slot);
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->kind, pf::AnimationRecord::Kind::spring);
    EXPECT_DOUBLE_EQ(move->duration, 0.4);
    EXPECT_DOUBLE_EQ(move->delay, 0);
    EXPECT_DOUBLE_EQ(move->damping, 0.6);
    EXPECT_DOUBLE_EQ(move->velocity, 0.2);
    EXPECT_EQ(move->options, 0u);
    // The cast yields the address of the complete object, whichever base class the pointer names,
    // and the change is looked up by that address.
    const auto change = move->change(dynamic_cast<const void*>(slot.get()), "transform");
    ASSERT_TRUE(change);
    EXPECT_EQ(std::get<pf::AffineTransform>(change->from), pf::AffineTransform::translation(0, 112))
        << "the slot starts one height below its place";
    EXPECT_EQ(slot->transform(), pf::AffineTransform::identity());
    EXPECT_EQ(slot->frame(), (pf::Rect{0, 555, 375, 112})) << "the frame never moves";

    // 0.049 s falls just short of the delay and the next 0.001 s completes 0.05 s. The two further
    // seconds show that no second announcement follows.
    clock.advance(0.049);
    EXPECT_TRUE(heights.empty());
    clock.advance(0.001);
    EXPECT_EQ(heights, (std::vector<pf::CGFloat>{112}));
    clock.advance(2);
    EXPECT_EQ(heights.size(), 1u);
}

TEST_F(InputSlotTest, aNewKeyboardReplacesTheOldOneWhenTheSlideOutEnds) {
    auto first = yesNo();
    placeAndSettle(first);
    // The first keyboard's announcement is dropped, so the counts below belong to the replacement
    // alone.
    heights.clear();
    auto firstView = first->mainController->view();

    auto second = threeChoices();
    // The slide out of the first keyboard and the show of the second start at the same clock time,
    // so the waits below all count from here.
    place(second);
    EXPECT_EQ(first->mainController->parent(), nullptr) << "the old screen leaves its parent at once";
    EXPECT_EQ(second->mainController->parent(), screen);
    ASSERT_EQ(slot->container->subviews().size(), 2u) << "both views while the old one slides out";
    clock.advance(0.049);
    EXPECT_TRUE(heights.empty());
    clock.advance(0.001);
    EXPECT_EQ(heights.size(), 1u) << "one announcement, 0.05 s after the new keyboard's show";
    // 0.049 + 0.001 + 0.45 makes 0.5 s since place(). By then the slide out is over and has taken
    // only the old view with it.
    clock.advance(0.45);
    ASSERT_EQ(slot->container->subviews().size(), 1u);
    EXPECT_EQ(slot->container->subviews().front(), second->mainController->view());
    EXPECT_EQ(firstView->superview(), nullptr);
    EXPECT_EQ(slot->transform(), pf::AffineTransform::identity());
    clock.advance(1);
    window->layoutIfNeeded();
    EXPECT_EQ(heights.size(), 1u);

    // Alone in the slot, the new keyboard gives it its height.
    EXPECT_EQ(slot->frame(), (pf::Rect{0, 499, 375, 168}));
    std::vector<pf::Rect> barFrames;
    for (const auto& bar : std::dynamic_pointer_cast<OVButtonInputViewController>(second->mainController)
                               ->stackView.lock()
                               ->arrangedSubviews()) {
        barFrames.push_back(bar->frame());
    }
    EXPECT_EQ(barFrames, (std::vector<pf::Rect>{{0, 0, 375, 56}, {0, 56, 375, 56}, {0, 112, 375, 56}}));
    // The automatic announcement came while both views were still in the slot, so only its count
    // was checked. Asking again now measures from the slot's top at 499 to the window's bottom at
    // 667, which gives 168.
    ov::postNotificationKeyboardInputChangeSize(*second->mainController);
    EXPECT_EQ(heights.back(), 168);
}

TEST_F(InputSlotTest, aQuestionWithoutInputHidesTheSlotAtOnceAndAnnouncesNothing) {
    auto keyboard = yesNo();
    placeAndSettle(keyboard);
    heights.clear();
    place(nullptr);
    // The alpha drops at once, but the view stays until the slide out is over, so an invisible
    // slot does not yet mean an empty container.
    EXPECT_DOUBLE_EQ(slot->alpha(), 0);
    EXPECT_EQ(slot->container->subviews().size(), 1u) << "the old view goes when the slide out ends";
    clock.advance(0.5);
    EXPECT_TRUE(slot->container->subviews().empty());
    EXPECT_EQ(slot->transform(), pf::AffineTransform::identity());
    EXPECT_TRUE(heights.empty());
}

// A keyboard that makes its 120-point screen once and shows that same screen every time, as
// the photo input does.
class OneScreenKeyboard : public OVSlotKeyboard {
public:
    // Because each show uses the same view object, a slide out still pending from an earlier hide
    // refers to the very view that is wanted again.
    std::shared_ptr<pf::UIViewController> screen = std::make_shared<pf::UIViewController>();

    OneScreenKeyboard() { screen->view()->addConstraint(screen->view()->heightAnchor().constraint(120.0)); }
    // The answer closure is ignored, since this keyboard gives no answers. The input view must
    // have been set before, which place() does just ahead of show().
    void show(const std::shared_ptr<pf::UIViewController>& presenting, OVInputSendClosure) override {
        requiredInputView("OneScreenKeyboard").addControllerAndAnimation(presenting, screen);
    }
    void hide() override {
        // The slide out starts first and the screen then leaves its parent at once, while its view
        // remains in the container until the slide ends.
        requiredInputView("OneScreenKeyboard").removeSubviewWithAnimation();
        screen->removeFromParent();
    }
};

// The same keyboard shown again while it still slides out (an input picked twice from the
// Test menu) keeps its screen: only a slide out that started after its last show takes it out.
TEST_F(InputSlotTest, aKeyboardShownAgainWhileItSlidesOutStaysInTheSlot) {
    auto keyboard = std::make_shared<OneScreenKeyboard>();
    auto view = keyboard->screen->view();
    placeAndSettle(keyboard);

    place(nullptr);
    // 0.2 s lies within the slide out. placeAndSettle() then advances a full second, well past the
    // end of that slide, so its completion has run when the slot is checked.
    clock.advance(0.2);
    placeAndSettle(keyboard);
    EXPECT_EQ(slot->container->subviews(), (std::vector<std::shared_ptr<pf::UIView>>{view}));
    EXPECT_EQ(keyboard->screen->parent(), screen);
    EXPECT_EQ(slot->frame(), (pf::Rect{0, 547, 375, 120}));
    EXPECT_DOUBLE_EQ(slot->alpha(), 1);

    // Shown anew, then hidden again: the earlier slide's end leaves it, the later one's takes it.
    place(nullptr);
    // Counted from the hide above, the second show comes at 0.2 s and the second hide at 0.3 s.
    // The check at 0.55 s falls after the first slide out but within the second, and the one at
    // 0.85 s falls after both.
    clock.advance(0.2);
    place(keyboard);
    clock.advance(0.1);
    place(nullptr);
    clock.advance(0.25);
    EXPECT_EQ(view->superview(), slot->container) << "only the first slide out has ended";
    clock.advance(0.3);
    EXPECT_EQ(view->superview(), nullptr);
    EXPECT_TRUE(slot->container->subviews().empty());
}

TEST_F(InputSlotTest, aFixedSizeInputThatIsNoKeyboardShowsAnEmptySlotThatTakesTouches) {
    place(nullptr);
    // Touches are switched off beforehand, so the check below shows that place() turns them on
    // again.
    slot->setUserInteractionEnabled(false);
    auto host = std::make_shared<HostInput>();
    EXPECT_EQ(host->layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    // The layout mode passes the fixed-size test in place(), but the cast to OVInputKeyboardType
    // gives null. The slot therefore becomes visible and touchable, while no show() runs and no
    // height is announced.
    place(host);
    EXPECT_DOUBLE_EQ(slot->alpha(), 1);
    EXPECT_TRUE(slot->isUserInteractionEnabled());
    EXPECT_TRUE(slot->container->subviews().empty());
    clock.advance(1);
    EXPECT_TRUE(heights.empty());
}

TEST_F(InputSlotTest, afterAnAnswerTheSlotIgnoresTouchesUntilTheNextInput) {
    placeAndSettle(yesNo());
    // 28 is half of a 56-point bar, so y = 583 is the middle of the first bar, and 555 + 84 = 639
    // below is the middle of the second.
    const pf::Point onYes{100, 555 + 28};
    pf::test::tap(window, onYes);
    ASSERT_EQ(answers.size(), 1u);
    // The fixture's answer closure turned the slot's touches off at the first tap, so neither bar
    // reacts now.
    pf::test::tap(window, onYes);
    pf::test::tap(window, pf::Point{100, 555 + 84});
    EXPECT_EQ(answers.size(), 1u) << "one answer per question";

    placeAndSettle(threeChoices());
    // place() has switched touches on again. The slot's top is now at 499, so y = 527 hits the
    // first of the three bars.
    pf::test::tap(window, pf::Point{100, 499 + 28});
    EXPECT_EQ(answers.size(), 2u);
}

TEST_F(InputSlotTest, theSlotRidesOnTheSystemKeyboard) {
    auto keyboard = yesNo();
    placeAndSettle(keyboard);
    auto field = pf::UIView::make<pf::UITextField>(pf::Rect{0, 0, 100, 30});
    screen->view()->addSubview(field);
    field->becomeFirstResponder();
    clock.advance(1);
    window->layoutIfNeeded();
    // The height must be positive, or the comparisons below would hold even if no keyboard had
    // appeared.
    const pf::CGFloat keyboardHeight = bottom->keyboardVisibleHeight();
    ASSERT_GT(keyboardHeight, 0);
    EXPECT_DOUBLE_EQ(slot->frame().origin.y, 555 - keyboardHeight);
    ov::postNotificationKeyboardInputChangeSize(*keyboard->mainController);
    EXPECT_DOUBLE_EQ(heights.back(), 112 + keyboardHeight) << "measured to the bottom of the key window";
    field->resignFirstResponder();
    clock.advance(1);
    window->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(slot->frame().origin.y, 555);
}

TEST_F(InputSlotTest, theHeightIsMeasuredOnlyForAControllerInTheKeyWindowsHierarchy) {
    auto loose = std::make_shared<pf::UIViewController>();
    // The first call gets a controller whose view has not been asked for yet, the second one whose
    // view exists but hangs nowhere.
    ov::postNotificationKeyboardInputChangeSize(*loose);
    loose->view();
    ov::postNotificationKeyboardInputChangeSize(*loose);
    EXPECT_TRUE(heights.empty()) << "a view without superview";

    auto child = std::make_shared<pf::UIViewController>();
    // The view's top at 600 leaves 667 - 600 = 67 points to the window's bottom.
    child->view()->setFrame(pf::Rect{0, 600, 375, 67});
    screen->view()->addSubview(child->view());
    ov::postNotificationKeyboardInputChangeSize(*child);
    EXPECT_EQ(heights, (std::vector<pf::CGFloat>{67}));

    pf::UIApplication::shared().setKeyWindow(nullptr);
    ov::postNotificationKeyboardInputChangeSize(*child);
    EXPECT_EQ(heights.size(), 1u) << "no key window";
}

TEST_F(InputSlotTest, theKeyboardTimedOperationsMoveTheSlotWithTheKeyboardsTiming) {
    pf::UserInfo timing{{pf::kUIKeyboardAnimationDurationUserInfoKey, 0.25},
                        {pf::kUIKeyboardAnimationCurveUserInfoKey, std::uint64_t{7}}};
    const pf::Notification notification{"keyboard", {}, nullptr, timing};
    auto view = pf::UIView::make();
    view->addConstraint(view->heightAnchor().constraint(80.0));
    // The slot is left pushed down by the view's 80 points, one height below its place, until the
    // next call brings it up.
    slot->addSubviewA(view);
    EXPECT_EQ(view->superview(), slot->container);
    EXPECT_EQ(slot->transform(), pf::AffineTransform::translation(0, 80));

    slot->addSubviewAndAnimation(notification);
    const auto* in = lastSlotMove(slot);
    ASSERT_NE(in, nullptr);
    EXPECT_EQ(in->kind, pf::AnimationRecord::Kind::plain);
    EXPECT_DOUBLE_EQ(in->duration, 0.25);
    // UIKit's animation options hold the curve from bit 16 upward, so curve 7 appears as 7 * 65536
    // = 458752.
    EXPECT_EQ(in->options, std::uint64_t{7} << 16);
    EXPECT_EQ(slot->transform(), pf::AffineTransform::identity());

    slot->removeSubview(notification);
    EXPECT_EQ(slot->transform(), pf::AffineTransform::translation(0, 80));
    auto late = pf::UIView::make();
    // This view arrives after the slide out began and still goes, because this removal empties the
    // container at its end. The hide of a keyboard differs: it spares a view shown after it.
    slot->container->addSubview(late);
    clock.advance(0.25);
    EXPECT_TRUE(slot->container->subviews().empty())
        << "every view present at the end goes, the late one too";
    EXPECT_EQ(slot->transform(), pf::AffineTransform::identity());
}

TEST_F(InputSlotTest, theDrawerContainerIsFoundAmongTheAncestorsOnly) {
    class Drawer : public pf::UIViewController, public ov::DrawerContainerControllerMark {};
    auto outer = std::make_shared<Drawer>();
    auto middle = std::make_shared<pf::UIViewController>();
    auto inner = std::make_shared<Drawer>();
    auto picker = std::make_shared<pf::UIViewController>();
    // The chain is outer, middle, inner, picker. From picker the nearest drawer is inner; from
    // inner the search passes the unmarked middle and finds outer.
    outer->addChild(middle);
    middle->addChild(inner);
    inner->addChild(picker);
    EXPECT_EQ(ov::drawerContainerController(*picker), inner);
    EXPECT_EQ(ov::drawerContainerController(*inner), outer) << "the controller itself is not considered";
    EXPECT_EQ(ov::drawerContainerController(*outer), nullptr);
    EXPECT_EQ(ov::drawerContainerController(*screen), nullptr);
}

TEST_F(InputSlotTest, theBaseClassesLeaveTheirWorkToSubclasses) {
    OVInputKeyboardType keyboard;
    EXPECT_EQ(keyboard.inputView(), nullptr);
    // A subclass that forgets to override one of these fails with an exception instead of silently
    // showing or hiding nothing.
    EXPECT_THROW(keyboard.show(screen, answerClosure()), std::exception);
    EXPECT_THROW(keyboard.hide(), std::exception);

    OVCustomInputType custom;
    EXPECT_FALSE(custom.sendClosure());
    EXPECT_EQ(custom.layoutMode(), OVInputLayoutMode::fixeSizeKeyboard);
    EXPECT_THROW(custom.associatedController(), std::exception);
    custom.setSendClosure(answerClosure());
    ASSERT_TRUE(custom.sendClosure());
    (*custom.sendClosure())(OVMessageContent::text("done"), {}, nullptr);
    EXPECT_EQ(answers.size(), 1u);

    auto unplaced = yesNo();
    EXPECT_THROW(unplaced->show(screen, answerClosure()), std::exception) << "no slot";
    // The keyboard does get a slot this time, so what it lacks is the container inside it.
    slot->container = nullptr;
    unplaced->setInputView(slot);
    EXPECT_THROW(unplaced->show(screen, answerClosure()), std::exception) << "no container";
}

}  // namespace
