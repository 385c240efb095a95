/*
 * Checks the tappable answer bar from its factory to its destruction. The factory fills a bar from
 * a nib with title, image and colour, and falls back on the theme's main colour and the nib's
 * image. A button spread over the whole bar turns taps into calls of sendClosure, and its
 * highlight changes into fades of the title and the send button. The fixture installs a new theme
 * for each test and counts the sends, while fades are read back from the shared animation
 * recorder.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "Merrow/chatinputs/OVButtonInputView.hpp"
#include "Merrow/chatinputs/tests/ChatThemeFixture.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"

namespace {

class ButtonInputViewTest : public pf::test::VirtualClockTest {
protected:
    // The same object that the shared appearance manager holds, so a change made here is seen by
    // bars built afterwards.
    std::shared_ptr<OVAppearance> theme = ov::test::installTheme();
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 375, 667});
    int sent = 0;

    ButtonInputViewTest() { window->makeKeyAndVisible(); }

    // A bar on screen, 375 points wide at the bottom of the window.
    std::shared_ptr<OVButtonInputView> shown(std::shared_ptr<OVButtonInputView> bar) {
        // The top at 611 plus the height of 56 gives 667, the height of the window.
        bar->setFrame(pf::Rect{0, 611, 375, 56});
        window->addSubview(bar);
        window->layoutIfNeeded();
        return bar;
    }

    // The closure captures the fixture, so a bar holding it must not be tapped after the test has
    // ended.
    OVButtonInputView::SendClosure counting() {
        return [this] { ++sent; };
    }
};

TEST_F(ButtonInputViewTest, theFactoryDressesTheNibsBar) {
    const auto icon = ov::test::imageOfSize(20, 20);
    const pf::UIColor grey = pf::UIColor::gray();
    struct Case {
        const char* what;
        std::optional<pf::UIImage> image;
        std::optional<pf::UIColor> textColor;
        pf::UIColor expectedColour;
    };
    for (const auto& c : {Case{"defaults", std::nullopt, std::nullopt, theme->mainTintColor},
                          Case{"image and colour", icon, grey, grey}}) {
        SCOPED_TRACE(c.what);
        auto bar = OVButtonInputView::view("Yes", c.image, c.textColor, counting());
        EXPECT_EQ(bar->label->text(), "Yes");
        EXPECT_EQ(bar->inputContainer->image(), theme->inputAppearance->inputTextContainer);
        EXPECT_EQ(bar->label->textColor(), c.expectedColour);
        EXPECT_EQ(bar->sendButton->imageView()->ownTintColor(), c.expectedColour);
        const auto image = bar->sendButton->image(pf::UIControlState::normal);
        ASSERT_TRUE(image);
        if (c.image) {
            EXPECT_EQ(*image, *c.image);
        } else {
            EXPECT_EQ(image->name(), "ButtonInputViewSend") << "the nib's own image stays";
            // A template image is drawn in the tint colour, which is what lets the colour checked
            // above show on the nib's image.
            EXPECT_EQ(image->renderingMode(), pf::UIImageRenderingMode::alwaysTemplate);
        }
        ASSERT_TRUE(bar->sendClosure);
        EXPECT_EQ(bar->observers.size(), 1u);
    }
}

// The colour is read once, when the bar is made. The first bar therefore keeps installTheme's
// default of 0.2, 0.4, 0.6 after the theme has turned green.
TEST_F(ButtonInputViewTest, barsMadeWithoutAColourTakeTheThemesColourOfTheirMoment) {
    auto first = OVButtonInputView::view("One");
    theme->mainTintColor = pf::UIColor::green();
    auto second = OVButtonInputView::view("Two");
    EXPECT_EQ(first->label->textColor(), (pf::UIColor{0.2, 0.4, 0.6, 1}));
    EXPECT_EQ(second->label->textColor(), pf::UIColor::green());
    EXPECT_EQ(second->sendButton->imageView()->ownTintColor(), pf::UIColor::green());
}

TEST_F(ButtonInputViewTest, theBarIsLaidOutWithTheFakeButtonOnTop) {
    auto bar = shown(OVButtonInputView::view("Send the date"));
    // Siblings are listed from back to front, so the last button lies over the others and takes
    // the touches. Across the width, the title runs from 24 to 24 + 287 = 311, the send button
    // starts 8 points later at 319 and ends at 359, which leaves 16 points to the right edge.
    EXPECT_EQ(pf::ViewTreeDump::dump(*bar),
              "OVButtonInputView (0 611 375 56)\n"
              "  UIImageView (8 4 359 48)\n"
              "  UILabel (24 4 287 48) \"Send the date\"\n"
              "  UIButton (319 8 40 40)\n"
              "    UIImageView (8 8 24 24)\n"
              "  UIButton (0 0 375 56)\n");
}

TEST_F(ButtonInputViewTest, aTapAnywhereOnTheBarSendsOnce) {
    auto bar = shown(OVButtonInputView::view("Yes", std::nullopt, std::nullopt, counting()));
    // The first point lies over the title, the second over the send button, which spans 319 to
    // 359. Each adds exactly one send, so the send button does not add a second one of its own.
    pf::test::tap(bar, pf::Point{30, 28});
    EXPECT_EQ(sent, 1);
    pf::test::tap(bar, pf::Point{340, 28});
    EXPECT_EQ(sent, 2);
    bar->sendClosure = nullptr;
    EXPECT_TRUE(pf::test::tapButton(bar->fakeButton)) << "an empty closure makes the tap do nothing";
    EXPECT_EQ(sent, 2);
}

TEST_F(ButtonInputViewTest, holdingTheBarFadesTheTitleAndTheSendButton) {
    auto bar = shown(OVButtonInputView::view("Yes", std::nullopt, std::nullopt, counting()));
    auto& recorder = pf::AnimationRecorder::shared();
    // Down on the bar, then dragged off it and lifted there: highlighted, then released.
    int highlightedAlphaChecks = 0;
    // The dimmed state has to be checked from inside the observer, because the drag ends the
    // highlight before simulateTouch returns. The bar's own reaction must have run before this
    // observer for the 0.3 to be seen, so the observer is added after the bar is built.
    auto token = bar->fakeButton->highlightedObservable().observe([&](bool, bool now) {
        if (now) {
            EXPECT_DOUBLE_EQ(bar->label->alpha(), 0.3);
            EXPECT_DOUBLE_EQ(bar->sendButton->alpha(), 0.3);
            ++highlightedAlphaChecks;
        }
    });
    // The bar is 56 points high, so y = 200 is far outside it and the lift does not count as a
    // tap.
    pf::test::simulateTouch(bar->fakeButton, {pf::Point{100, 28}, pf::Point{100, 200}});
    EXPECT_GE(highlightedAlphaChecks, 1);
    EXPECT_EQ(sent, 0) << "lifted outside";
    EXPECT_DOUBLE_EQ(bar->label->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(bar->sendButton->alpha(), 1.0);

    const auto* fadeBack = recorder.lastTouching(bar->label, "alpha");
    ASSERT_NE(fadeBack, nullptr);
    EXPECT_DOUBLE_EQ(fadeBack->duration, 0.2);
    // A dynamic_cast to const void* gives the address of the complete object, so the view is
    // matched whichever base class the pointer has.
    EXPECT_TRUE(fadeBack->touches(dynamic_cast<const void*>(bar->sendButton.get()), "alpha"));

    // The latest record so far is the fade back to 1.0. Highlighting again makes the fade to 0.3
    // the latest one, so that it can be examined too.
    bar->fakeButton->setHighlighted(true);
    const auto* fade = recorder.lastTouching(bar->label, "alpha");
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->duration, 0.2);
    EXPECT_EQ(std::get<double>(fade->change(dynamic_cast<const void*>(bar->label.get()), "alpha")->to), 0.3);
}

// The inner scope destroys the bar while `fake` keeps its button. The observer count must drop to
// zero with the bar; otherwise a highlight would still run code meant for views that are gone.
TEST_F(ButtonInputViewTest, aFakeButtonThatOutlivesItsBarCallsNothing) {
    std::shared_ptr<pf::UIButton> fake;
    {
        auto bar = OVButtonInputView::view("Yes", std::nullopt, std::nullopt, counting());
        fake = bar->fakeButton;
        EXPECT_EQ(fake->highlightedObservable().observerCount(), 1u);
    }
    EXPECT_EQ(fake->highlightedObservable().observerCount(), 0u);
    // The recorder is shared, so the test compares the number of records before and after and does
    // not expect it to be empty.
    const auto before = pf::AnimationRecorder::shared().records().size();
    fake->setHighlighted(true);
    fake->sendActions(pf::UIControlEvents::touchUpInside);
    EXPECT_EQ(pf::AnimationRecorder::shared().records().size(), before);
    EXPECT_EQ(sent, 0);
}

TEST_F(ButtonInputViewTest, aMissingNibOrThemeIsAProgrammingError) {
    EXPECT_THROW(OVButtonInputView::view("NoSuchNib", "Yes", std::nullopt, std::nullopt, nullptr),
                 std::exception);
    // Removed in two steps to cover both failures: first a theme without its input part, then no
    // theme at all. The next test's fixture installs a complete theme again.
    OVAppearanceManager::shared()->appearance->inputAppearance = nullptr;
    EXPECT_THROW(OVButtonInputView::view("Yes"), std::exception);
    OVAppearanceManager::shared()->appearance = nullptr;
    EXPECT_THROW(OVButtonInputView::view("Yes"), std::exception);
}

}  // namespace
