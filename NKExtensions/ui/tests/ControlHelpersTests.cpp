/*
 * Runs the `nk` helpers for labels, stack views, buttons, fonts and default tints on platform
 * controls and reads the outcome back from the controls themselves. The helpers are free functions
 * that take the control as their first argument, so a test builds a control, calls the helper and
 * compares. The two tint tests go through the shared appearance manager, where the order matters:
 * a view takes the default tint when it is made. The last test builds managers of its own and has
 * to take the tint provider out again.
 */
#include <gtest/gtest.h>

#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/ui/KeyWindowTint.hpp"
#include "NKExtensions/ui/UIButtonHelpers.hpp"
#include "NKExtensions/ui/UIFontHelpers.hpp"
#include "NKExtensions/ui/UILabelHelpers.hpp"
#include "NKExtensions/ui/UIStackViewHelpers.hpp"
#include "platform/gfx/FontRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controllers/UISearchBar.hpp"
#include "platform/ui/controllers/UITabBar.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using pf::UIView;

class ControlHelpersTest : public pf::test::VirtualClockTest {};

// In a stack view the hidden flag follows the value: the second row shows that an empty string
// still counts as a value, and the third that nullopt hides the label. Outside a stack view the
// label ends as hidden or as visible as it started, whatever it is given.
TEST_F(ControlHelpersTest, labelSettersHideEmptyLabelsOnlyInsideStackViews) {
    struct Case {
        bool inStack;
        bool startsHidden;
        std::optional<std::string> value;
        bool hiddenAfter;
    };
    for (const Case& c : {Case{true, true, "x", false}, Case{true, true, "", false},
                          Case{true, false, std::nullopt, true}, Case{false, true, std::nullopt, true},
                          Case{false, false, std::nullopt, false}, Case{false, true, "x", true}}) {
        for (bool attributed : {false, true}) {
            auto label = UIView::make<pf::UILabel>();
            auto parent = c.inStack ? UIView::make<pf::UIStackView>() : UIView::make();
            parent->addSubview(label);
            // Starts with a text, so that a setter which only hid the label for nullopt would be
            // caught by the read-back below.
            label->setText("old");
            label->setHidden(c.startsHidden);
            if (attributed) {
                std::optional<pf::AttributedString> value;
                if (c.value) {
                    value = pf::AttributedString(*c.value);
                }
                nk::setNkAttributedText(*label, value);
            } else {
                nk::setNkText(*label, c.value);
            }
            const std::string what = std::string(c.inStack ? "stack " : "plain ") +
                                     c.value.value_or("<none>") + (attributed ? " attributed" : " text");
            EXPECT_EQ(label->isHidden(), c.hiddenAfter) << what;
            // The attributed runs are read through `nkText` too: both setters must leave the same
            // plain string, and nullopt must come back as nullopt, not as an empty string.
            EXPECT_EQ(nk::nkText(*label), c.value) << what;
        }
    }
}

TEST_F(ControlHelpersTest, emptyingAStackDeactivatesWhatTheViewsHoldAndRemovesThem) {
    auto stack = UIView::make<pf::UIStackView>();
    nk::removeAllArrangedSubviews(*stack);  // an empty stack: nothing happens
    auto a = UIView::make();
    auto b = UIView::make();
    auto outside = UIView::make();
    stack->addArrangedSubview(a);
    stack->addArrangedSubview(b);
    // A subview that is not arranged. It must survive the emptying, so at the end it is the one
    // child left.
    stack->addSubview(outside);
    // A constant width involves `a` alone and is held by `a` itself, so the emptying has to switch
    // it off.
    auto width = a->widthAnchor().constraint(40.0);
    width->setActive(true);
    auto equal = b->widthAnchor().constraint(a->widthAnchor());
    equal->setActive(true);  // held by the stack, the common ancestor: stays
    nk::removeAllArrangedSubviews(*stack);
    EXPECT_TRUE(stack->arrangedSubviews().empty());
    EXPECT_FALSE(width->isActive());
    // Taking a view off the arranged list does not by itself take it out of the stack's subviews,
    // hence the check on the superviews as well.
    EXPECT_EQ(a->superview(), nullptr);
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(stack->subviews(), (std::vector<std::shared_ptr<UIView>>{outside}));
}

// Notes each action by name in the order of the calls, which tells a replaced action from one
// added beside it.
class Target : public pf::NSObject {
public:
    std::vector<std::string> calls;
    void first() { calls.push_back("first"); }
    void second() { calls.push_back("second"); }
    void down() { calls.push_back("down"); }
};

TEST_F(ControlHelpersTest, setTargetLeavesOneTapActionForTheTarget) {
    auto button = UIView::make<pf::UIButton>();
    auto target = std::make_shared<Target>();
    auto other = std::make_shared<Target>();
    button->addTarget(target, PF_SELECTOR(Target, down), pf::UIControlEvents::touchDown);
    button->addTarget(other, PF_SELECTOR(Target, first), pf::UIControlEvents::touchUpInside);
    // The first call leaves "first" for the target and the second must replace it with "second".
    // The action of `other` has the same selector and event and still stays, because the target
    // decides what is replaced; the target's own touch-down action stays because its event
    // differs.
    nk::setTarget(*button, target, PF_SELECTOR(Target, first));
    nk::setTarget(*button, target, PF_SELECTOR(Target, second));
    EXPECT_EQ(button->actions(target, pf::UIControlEvents::touchUpInside),
              std::vector<std::string>{"second"});
    EXPECT_EQ(button->actions(target, pf::UIControlEvents::touchDown), std::vector<std::string>{"down"});
    EXPECT_EQ(button->actions(other, pf::UIControlEvents::touchUpInside), std::vector<std::string>{"first"});
    button->sendActions(pf::UIControlEvents::touchUpInside);
    // One entry: the replaced "first" no longer runs, and "down" waits for another event.
    EXPECT_EQ(target->calls, std::vector<std::string>{"second"});
    // Without a target every target's tap actions go.
    nk::setTarget(*button, nullptr, PF_SELECTOR(Target, first));
    // The button reports a target without actions for an event as nullopt, not as an empty list.
    EXPECT_EQ(button->actions(other, pf::UIControlEvents::touchUpInside), std::nullopt);
    EXPECT_EQ(button->actions(target, pf::UIControlEvents::touchUpInside), std::nullopt);
}

TEST_F(ControlHelpersTest, boldAndItalicKeepTheSizeAndFallBackToTheSameFont) {
    const auto base = pf::UIFont::system(13);
    EXPECT_TRUE(nk::bold(base).isBold());
    EXPECT_EQ(nk::bold(base).pointSize(), 13);
    EXPECT_TRUE(nk::italic(base).isItalic());
    // Italic is applied to the plain base, so it must not bring bold with it.
    EXPECT_FALSE(nk::italic(base).isBold());
    // This one face is neither bold nor italic, so a bold version has no face to switch to and the
    // helper must hand back an equal font.
    pf::FontRegistry::shared().registerFace({"Plain-Regular", "Plain", false, false});
    auto plain = pf::UIFont::named("Plain-Regular", 11);
    ASSERT_TRUE(plain);
    EXPECT_EQ(nk::bold(*plain), *plain);
}

// The default is read while a view is being made. The button and the field built before the call
// therefore keep their tint, and the three views built after it are red.
TEST_F(ControlHelpersTest, setupAppearanceTintsViewsMadeAfterwardsOnly) {
    auto oldButton = UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    auto oldField = UIView::make<pf::UITextField>();
    NKUIDefaultAppearanceManager::shared()->setupAppearance(pf::UIColor::red());
    auto button = UIView::make<pf::UIButton>(pf::UIButton::ButtonType::system);
    auto field = UIView::make<pf::UITextField>();
    auto textView = UIView::make<pf::UITextView>();
    EXPECT_EQ(button->tintColor(), pf::UIColor::red());
    EXPECT_EQ(field->tintColor(), pf::UIColor::red());
    EXPECT_EQ(textView->tintColor(), pf::UIColor::red());
    EXPECT_NE(oldButton->tintColor(), pf::UIColor::red());
    EXPECT_NE(oldField->tintColor(), pf::UIColor::red());
    // A plain view is not one of the kinds that take the default.
    EXPECT_NE(UIView::make()->tintColor(), pf::UIColor::red());
}

// Bars follow the same rule as the other controls: the navigation bar made before the call is not
// green, and a tab bar made after the second call takes the newer red.
TEST_F(ControlHelpersTest, setupAppearanceTintsTheBarsMadeAfterwards) {
    auto oldBar = UIView::make<pf::UINavigationBar>();
    NKUIDefaultAppearanceManager::shared()->setupAppearance(pf::UIColor::green(), true);
    EXPECT_TRUE(NKUIDefaultAppearanceManager::shared()->darkTheme());
    EXPECT_EQ(UIView::make<pf::UINavigationBar>()->tintColor(), pf::UIColor::green());
    EXPECT_EQ(UIView::make<pf::UITabBar>()->tintColor(), pf::UIColor::green());
    EXPECT_EQ(UIView::make<pf::UISearchBar>()->tintColor(), pf::UIColor::green());
    EXPECT_NE(oldBar->tintColor(), pf::UIColor::green());
    // Every call sets both values: without a dark theme given, it is off again.
    NKUIDefaultAppearanceManager::shared()->setupAppearance(pf::UIColor::red());
    EXPECT_FALSE(NKUIDefaultAppearanceManager::shared()->darkTheme());
    EXPECT_EQ(UIView::make<pf::UITabBar>()->tintColor(), pf::UIColor::red());
}

TEST_F(ControlHelpersTest, appearanceManagerStartsFromTheKeyWindowsTint) {
    nk::installKeyWindowTintProvider();
    // Each check builds a new manager, so its starting colour reflects the key window at that
    // moment: blue without a window, blue with a window that has no tint, green once the window
    // has one.
    EXPECT_EQ(NKUIDefaultAppearanceManager().mainColor(), pf::UIColor::blue());
    auto window = UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    window->makeKeyAndVisible();
    EXPECT_EQ(NKUIDefaultAppearanceManager().mainColor(), pf::UIColor::blue());  // no tint of its own
    window->setTintColor(pf::UIColor::green());
    EXPECT_EQ(NKUIDefaultAppearanceManager().mainColor(), pf::UIColor::green());
    // The provider is set on the class and not on one manager, so left in place it could reach
    // managers made in later tests.
    NKUIDefaultAppearanceManager::setKeyWindowTintProvider(nullptr);
}

}  // namespace
