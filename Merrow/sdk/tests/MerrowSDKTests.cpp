// The framework as a host links it: the sample bot "welcome" played through the entry point
// with the real keyboards and drawer pickers that the SDK registers, and drawn as the host
// sees it (the default theme from the shipped bundle, text measured with pango, the key
// window at scale 2).
#include <gtest/gtest.h>

#include "Merrow/bubbles/OVLoadingView.hpp"
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/chatinputs/OVTextFieldInputView.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboardViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/inputfactory/ChatInputObjectFactory.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/gfx/FakeTextMetrics.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/core/UIWindow.hpp"

using namespace chatscreen_test;

namespace {

class MerrowSDKTest : public EngineChatScreenTest {
protected:
    // Types `text` into the typed-text keyboard's bar, whichever bar it hosts, and sends it.
    static void typeAndSend(const std::shared_ptr<OVTextInputKeyboard>& keyboard, const std::string& text) {
        auto screen = std::dynamic_pointer_cast<OVTextInputKeyboardViewController>(keyboard->mainController);
        ASSERT_NE(screen, nullptr);
        if (auto field = std::dynamic_pointer_cast<OVTextFieldInputView>(screen->textInputView)) {
            // The form field trims the first insertion into its empty field.
            pf::test::type(*field->textInput, "x" + text);
            pf::test::replace(*field->textInput, pf::Range{0, 1}, "");
            pf::test::tapButton(field->sendButton);
        } else {
            auto bar = std::dynamic_pointer_cast<OVTextInputView>(screen->textInputView);
            ASSERT_NE(bar, nullptr);
            pf::test::type(*bar->textInput, text);
            pf::test::tapButton(bar->sendButton);
        }
    }
};

TEST_F(MerrowSDKTest, installScreensFillsTheHooksOfTheLowerLayers) {
    InputObjectFactory::setShared(nullptr);
    OVConversationScreenFactory::setFunction({});
    ov::installScreens();
    ov::installScreens();
    EXPECT_NE(std::dynamic_pointer_cast<ChatInputObjectFactory>(InputObjectFactory::shared()), nullptr);
    EXPECT_TRUE(OVConversationScreenFactory::isRegistered());
}

// A host that installs no metrics gets the ones the renderer draws with, so a label is as wide as
// its drawn text; metrics installed first (a test's fake ones) stay.
TEST_F(MerrowSDKTest, installScreensMeasuresTextAsItIsDrawnUnlessMetricsWereInstalledFirst) {
    const std::string question = "What is your name?";
    const auto font = pf::UIFont::system(17);
    auto label = pf::UIView::make<pf::UILabel>();
    label->setFont(font);
    label->setText(question);
    const auto fakeWidth = label->intrinsicContentSize().width;

    ov::installScreens();
    EXPECT_NE(std::dynamic_pointer_cast<pf::PangoTextMetrics>(pf::TextMetrics::current()), nullptr);
    const auto drawn = pf::PangoTextMetrics().size(question, font);
    EXPECT_GE(label->intrinsicContentSize().width, drawn.width);
    EXPECT_NE(label->intrinsicContentSize().width, fakeWidth);

    auto fake = std::make_shared<pf::FakeTextMetrics>();
    pf::TextMetrics::install(fake);
    ov::installScreens();
    EXPECT_EQ(pf::TextMetrics::current(), fake);
    EXPECT_EQ(label->intrinsicContentSize().width, fakeWidth);
}

// Themed views of the extension library start in the tint of the host's key window.
TEST_F(MerrowSDKTest, installScreensLetsTheAppearanceManagerStartFromTheKeyWindowsTint) {
    NKUIDefaultAppearanceManager::setKeyWindowTintProvider(nullptr);
    auto window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 480});
    window->setTintColor(pf::UIColor::green());
    window->makeKeyAndVisible();
    EXPECT_EQ(NKUIDefaultAppearanceManager().mainColor(), pf::UIColor::blue());
    ov::installScreens();
    EXPECT_EQ(NKUIDefaultAppearanceManager().mainColor(), pf::UIColor::green());
}

TEST_F(MerrowSDKTest, aHostPlaysTheSampleBotWithTheRealInputs) {
    ov::installScreens();
    auto screen = openWelcome("sdk");
    ASSERT_NE(screen, nullptr);

    // The name question puts the typed-text keyboard into the slot; the user types an answer.
    ASSERT_TRUE(playUntil([&] { return screen->currentKeyboardInput != nullptr; }));
    auto keyboard = std::dynamic_pointer_cast<OVTextInputKeyboard>(screen->currentKeyboardInput);
    ASSERT_NE(keyboard, nullptr);
    typeAndSend(keyboard, "Ada");
    auto conversation = screen->conversation;
    EXPECT_FALSE(conversation->messages().last()->isFromServer());

    // The engine keeps the name and asks the next question in the drawer, with a real picker.
    ASSERT_TRUE(playUntil([&] { return screen->currentPulleyDetailController != nullptr; }));
    EXPECT_EQ(conversation->botContextValue().count("name"), 1u);
    EXPECT_EQ(screen->currentKeyboardInput, nullptr);
    auto picker = std::dynamic_pointer_cast<OVInputType>(screen->currentPulleyDetailController);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->layoutMode(), OVInputLayoutMode::multipleSizeDrawer);
    EXPECT_TRUE(picker->sendClosure().has_value());
}

class SampleConversationPictureTest : public MerrowSDKTest {
protected:
    SampleConversationPictureTest() {
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
        // The theme the entry point installs when the host brings none.
        theme = OVAppearance::defaultAppearance(OVAppearance::defaultMainColor(),
                                                OVAppearance::defaultSecondaryColor());
        OVAppearanceManager::shared()->appearance = theme;
    }
};

TEST_F(SampleConversationPictureTest, bubblesAreTheThemesRoundedImagesInItsColours) {
    ov::installScreens();
    auto screen = openWelcome("picture");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(playUntil([&] { return screen->currentKeyboardInput != nullptr; }));
    auto keyboard = std::dynamic_pointer_cast<OVTextInputKeyboard>(screen->currentKeyboardInput);
    ASSERT_NE(keyboard, nullptr);
    typeAndSend(keyboard, "Ada");
    ASSERT_TRUE(playUntil([&] { return screen->currentPulleyDetailController != nullptr; }));
    settle(2);

    auto picture = pf::ViewRenderer::image(*window, 2);
    ASSERT_TRUE(picture);
    // The pixel at a point of the window.
    auto at = [&](pf::CGFloat x, pf::CGFloat y) {
        return pf::test::pixelAt(*picture, static_cast<int>(x * 2), static_cast<int>(y * 2));
    };
    const auto& bubbles = *theme->bubbleAppearance;
    // What shows: the window below the navigation bar, which covers what scrolls under it.
    pf::Rect shown = window->bounds();
    if (auto navigation = screen->navigationController();
        navigation && !navigation->isNavigationBarHidden()) {
        const auto& bar = navigation->navigationBar();
        const pf::CGFloat top = bar->convert(pf::Point{0, bar->bounds().height()}, window.get()).y;
        shown = pf::Rect{0, top, shown.width(), shown.height() - top};
    }
    int incoming = 0;
    int outgoing = 0;
    for (const auto& visible : screen->bubbleController->tableView->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(visible);
        if (!cell || !cell->bubbleImageView || !cell->bubbleImageView->image() || cell->isHidden()) {
            continue;
        }
        const auto& view = cell->bubbleImageView;
        const pf::Point topLeft = view->convert(pf::Point{0, 0}, window.get());
        const pf::Rect box{topLeft.x, topLeft.y, view->bounds().size.width, view->bounds().size.height};
        if (box.minY() < shown.minY() || box.maxY() > shown.maxY() || box.minX() < 0 ||
            box.maxX() > shown.maxX() || box.size.height < 20) {
            continue;
        }
        const auto& image = *view->image();
        const bool isOutgoing = image == *bubbles.outgoingBubbleAppearance->bubbleImage ||
                                image == *bubbles.outgoingBubbleAppearanceFollowed->bubbleImage;
        const auto& style = isOutgoing ? bubbles.outgoingBubbleAppearance : bubbles.incomingBubbleAppearance;
        (isOutgoing ? outgoing : incoming) += 1;
        SCOPED_TRACE(std::string(isOutgoing ? "outgoing" : "incoming") + " bubble at y " +
                     std::to_string(box.minY()));
        // The body's side away from the tail is painted in the style's colour down its middle,
        // and its rounded corners leave the backdrop showing.
        const pf::CGFloat farSide = isOutgoing ? box.minX() + 2 : box.maxX() - 2;
        EXPECT_TRUE(pf::test::near(at(farSide, box.midY()), pf::test::rgba(*style->backgroundColor), 6));
        EXPECT_FALSE(pf::test::near(at(farSide, box.minY() + 1), pf::test::rgba(*style->backgroundColor), 6));
        // Outgoing bubbles sit on the right of the screen, incoming ones on the left.
        EXPECT_EQ(isOutgoing, box.midX() > window->bounds().midX());
    }
    EXPECT_GT(incoming, 0);
    EXPECT_GT(outgoing, 0);
}

// The typing bubble's animation of the default theme shows its dots in the outgoing colour.
TEST_F(SampleConversationPictureTest, typingAnimationDrawsItsDots) {
    auto view = OVLoadingView().createAnimation();
    ASSERT_TRUE(view->hasAnimation());
    view->setFrame(pf::Rect{0, 0, 44, 20});
    view->setAnimationProgress(0.15);
    auto picture = pf::ViewRenderer::image(*view, 2);
    ASSERT_TRUE(picture);
    int painted = 0;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 88; ++x) {
            painted += pf::test::pixelAt(*picture, x, y)[3] > 200 ? 1 : 0;
        }
    }
    EXPECT_GT(painted, 100);
}

}  // namespace
