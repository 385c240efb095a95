/*
 * Checks a button from four sides: which title, colour and image it shows in each state, what a
 * tap sends, where layout puts the content, and how a view tree dump prints it. Tests of state and
 * layout work on a bare button. Tests that tap need one inside a container, because the touch has
 * to find the button from the view around it, and they read the results from an action log.
 */
#include <gtest/gtest.h>

#include "platform/gfx/AppearanceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/tests/ControlsTestSupport.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace pf {
namespace {

class ButtonTest : public test::VirtualClockTest {
protected:
    // A button placed inside a container, so that touches find it.
    std::shared_ptr<UIButton> placedButton(UIButton::ButtonType type = UIButton::ButtonType::custom) {
        container = UIView::make(Rect{0, 0, 200, 100});
        auto button = UIView::make<UIButton>(type, Rect{10, 10, 100, 40});
        container->addSubview(button);
        return button;
    }
    // Set by placedButton and null in tests that make a bare button. A second placedButton call
    // replaces it.
    std::shared_ptr<UIView> container;
};

TEST_F(ButtonTest, perStateValuesFallBackToTheNormalState) {
    auto button = UIView::make<UIButton>();
    button->setTitle("Normal", UIControlState::normal);
    button->setTitle("Pressed", UIControlState::highlighted);
    struct Case {
        UIControlState state;
        const char* title;
    };
    // A title belongs to one exact state. Highlighted and selected together have no title of their
    // own, so that case gives "Normal" even though highlighted alone has "Pressed".
    for (const Case& c :
         {Case{UIControlState::normal, "Normal"}, Case{UIControlState::highlighted, "Pressed"},
          Case{UIControlState::selected, "Normal"}, Case{UIControlState::disabled, "Normal"},
          Case{UIControlState::highlighted | UIControlState::selected, "Normal"}}) {
        EXPECT_EQ(button->title(c.state), c.title) << rawValue(c.state);
    }
    // Taking away the normal title removes the fallback: selected now has nothing to show, while
    // highlighted keeps its own title.
    button->setTitle(std::nullopt, UIControlState::normal);
    EXPECT_EQ(button->title(UIControlState::selected), std::nullopt);
    EXPECT_EQ(button->title(UIControlState::highlighted), "Pressed");
}

TEST_F(ButtonTest, contentFollowsTheCurrentState) {
    auto button = UIView::make<UIButton>();
    auto on = UIImage(std::make_shared<Bitmap>(4, 4));
    button->setTitle("Off", UIControlState::normal);
    button->setTitle("On", UIControlState::selected);
    button->setTitleColor(UIColor::red(), UIControlState::selected);
    button->setImage(on, UIControlState::selected);
    EXPECT_EQ(button->titleLabel()->text(), "Off");
    // The normal state has no image, so no image view has been made yet. The accessor used here
    // only reports one that exists.
    EXPECT_EQ(button->existingImageView(), nullptr);
    button->setSelected(true);
    EXPECT_EQ(button->currentTitle(), "On");
    EXPECT_EQ(button->titleLabel()->text(), "On");
    EXPECT_EQ(button->titleLabel()->textColor(), UIColor::red());
    ASSERT_NE(button->existingImageView(), nullptr);
    EXPECT_EQ(button->existingImageView()->image(), on);
    button->setSelected(false);
    // The image view stays after the button leaves the selected state and only its image is
    // cleared, because the normal state has none.
    EXPECT_FALSE(button->existingImageView()->image());
}

TEST_F(ButtonTest, defaultTitleColourIsTheTintForSystemButtonsAndWhiteForCustomOnes) {
    auto system = UIView::make<UIButton>(UIButton::ButtonType::system);
    system->setTintColor(UIColor::green());
    system->setTitle("Go", UIControlState::normal);
    // No title colour was set for any state, so the colour comes from the tint.
    EXPECT_EQ(system->currentTitleColor(), UIColor::green());
    EXPECT_EQ(system->titleLabel()->textColor(), UIColor::green());
    auto custom = UIView::make<UIButton>();
    EXPECT_EQ(custom->currentTitleColor(), UIColor::white());
}

TEST_F(ButtonTest, buttonsMadeAfterTheAppearanceDefaultTakeItsTint) {
    auto before = UIView::make<UIButton>(UIButton::ButtonType::system);
    AppearanceRegistry::shared().setTintColor(AppearanceViewKind::button, UIColor::red());
    auto after = UIView::make<UIButton>(UIButton::ButtonType::system);
    EXPECT_EQ(after->tintColor(), UIColor::red());
    // The default counts when a button is made: the one built before the call does not turn red.
    EXPECT_NE(before->tintColor(), UIColor::red());
}

TEST_F(ButtonTest, tapHighlightsThenClearsBeforeTheAction) {
    auto button = placedButton();
    auto log = test::ActionLog::listening(*button);
    std::vector<std::string> seen;
    // The observer writes into the same log as the control events, so a single list shows the
    // order of both.
    auto token = button->highlightedObservable().observe([&](bool, bool now) {
        seen.push_back(now ? "highlighted" : "unhighlighted");
        log->calls.push_back(seen.back());
    });
    EXPECT_TRUE(test::tapButton(button));
    // The highlight is already off when touchUpInside arrives, so an action that reads it sees an
    // unhighlighted button.
    EXPECT_EQ(log->calls,
              (std::vector<std::string>{"highlighted", "touchDown", "unhighlighted", "touchUpInside"}));
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ButtonTest, tapDoesNotReachADisabledOrCoveredButton) {
    auto button = placedButton();
    auto log = test::ActionLog::listening(*button);
    button->setEnabled(false);
    test::tapButton(button);
    EXPECT_TRUE(log->calls.empty());
    button->setEnabled(true);
    // The cover has the container's full size and is added after the button, so it lies in front
    // and takes the touch. The button is enabled again first, so that only the cover can be what
    // stops the tap.
    auto cover = UIView::make(Rect{0, 0, 200, 100});
    container->addSubview(cover);
    EXPECT_FALSE(test::tapButton(button));
    EXPECT_TRUE(log->calls.empty());
}

TEST_F(ButtonTest, laysImageAndTitleSideBySideInTheContentRect) {
    auto button = UIView::make<UIButton>(UIButton::ButtonType::custom, Rect{0, 0, 100, 40});
    button->titleLabel()->setFont(UIFont::system(10));
    button->setTitle("abcd", UIControlState::normal);  // 20 × 12 with the fake metrics
    button->setImage(UIImage(std::make_shared<Bitmap>(10, 10)), UIControlState::normal);
    button->setContentEdgeInsets({0, 10, 0, 0});
    // Width is 10 of left inset + 10 of image + 20 of title = 40. Height is the taller of the two,
    // the title's 12.
    EXPECT_EQ(button->intrinsicContentSize(), (Size{40, 12}));
    button->layoutIfNeeded();
    // Content rect x 10…100, 30 wide of content centred: starts at 40.
    EXPECT_EQ(button->imageView()->frame(), (Rect{40, 15, 10, 10}));
    // The title starts where the image ends, 40 + 10 = 50. Each is centred on its own in the
    // height of 40: (40 - 10) / 2 = 15 for the image, (40 - 12) / 2 = 14 for the title.
    EXPECT_EQ(button->titleLabel()->frame(), (Rect{50, 14, 20, 12}));
}

// A button that sets its content in its own constructor, before anyone owns it.
class PresetButton : public UIButton {
public:
    PresetButton() : UIButton(ButtonType::custom, Rect{0, 0, 80, 30}) {
        setTitle("Preset", UIControlState::normal);
        setImage(UIImage(std::make_shared<Bitmap>(4, 4)), UIControlState::normal);
    }
};

TEST_F(ButtonTest, contentSetWhileConstructingJoinsAtTheFirstLayout) {
    auto button = UIView::make<PresetButton>();
    EXPECT_TRUE(button->subviews().empty());
    button->layoutIfNeeded();
    ASSERT_EQ(button->subviews().size(), 2u);
    // The image comes first in the subviews although the constructor set the title first.
    EXPECT_EQ(button->subviews()[0], button->existingImageView());
    EXPECT_EQ(button->subviews()[1], button->titleLabel());
}

TEST_F(ButtonTest, viewTreeDumpShowsTitlesAndLabelTexts) {
    auto button = placedButton();
    button->titleLabel()->setFont(UIFont::system(10));
    button->setTitle("Send", UIControlState::normal);
    auto label = UIView::make<UILabel>(Rect{0, 60, 50, 12});
    label->setText("Hi");
    label->setAlpha(0.5);
    container->addSubview(label);
    container->layoutIfNeeded();
    // Each level is indented by two spaces, and frames are in the parent's coordinates: the 20
    // point wide title sits at (100 - 20) / 2 = 40 inside the button. Alpha is printed for the
    // half transparent label and left out for the views that keep the default.
    EXPECT_EQ(ViewTreeDump::dump(*container),
              "UIView (0 0 200 100)\n"
              "  UIButton (10 10 100 40) \"Send\"\n"
              "    UILabel (40 14 20 12) \"Send\"\n"
              "  UILabel (0 60 50 12) \"Hi\" alpha=0.5\n");
}

}  // namespace
}  // namespace pf
