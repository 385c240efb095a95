// The sample conversation as a host sees it: the default theme from the shipped bundle, text
// measured with pango, the key window drawn at scale 2. The bubbles are the theme's stretched
// bubble images, painted in the theme's colours.
#include <gtest/gtest.h>

#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/chatinputs/OVTextFieldInputView.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboardViewController.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/sdk/MerrowSDK.hpp"
#include "platform/render/PangoTextMetrics.hpp"
#include "platform/render/ViewRenderer.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"

using namespace chatscreen_test;

namespace {

using Rgba = std::array<int, 4>;

// Window points times the image's scale give the pixel, cut down to a whole number: at scale 2,
// the point (10.75, 20) reads pixel (21, 40).
Rgba pixelAt(const pf::UIImage& image, pf::Point point) {
    const int x = static_cast<int>(point.x * image.scale());
    const int y = static_cast<int>(point.y * image.scale());
    const std::uint8_t* p = image.pixels()->pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Colour parts run from 0 to 1 and are rounded to bytes, so 0.5 becomes 128. Alpha is set to 255
// whatever the colour's own alpha, because the sample comes from a finished picture of the window.
Rgba rgba(const pf::UIColor& color) {
    auto channel = [](double c) { return static_cast<int>(std::lround(c * 255)); };
    return {channel(color.r()), channel(color.g()), channel(color.b()), 255};
}

::testing::AssertionResult near(const Rgba& actual, const Rgba& expected, int tolerance = 6) {
    // Each channel, alpha included, must match by itself: with the default tolerance, 200 against
    // 206 passes and 200 against 207 fails.
    for (int i = 0; i < 4; ++i) {
        if (std::abs(actual[i] - expected[i]) > tolerance) {
            return ::testing::AssertionFailure()
                   << "(" << actual[0] << "," << actual[1] << "," << actual[2] << "," << actual[3]
                   << ") is not (" << expected[0] << "," << expected[1] << "," << expected[2] << ","
                   << expected[3] << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class SampleConversationPictureTest : public EngineChatScreenTest {
protected:
    SampleConversationPictureTest() {
        // Set in the constructor so that real text measuring is in place before the test opens a
        // screen; the bubble sizes follow from it.
        pf::TextMetrics::install(std::make_shared<pf::PangoTextMetrics>());
        // The theme the entry point installs when the host brings none.
        theme = OVAppearance::defaultAppearance(OVAppearance::defaultMainColor(),
                                                OVAppearance::defaultSecondaryColor());
        OVAppearanceManager::shared()->appearance = theme;
    }
};

// Answers the welcome question so that both an incoming and an outgoing bubble exist, draws the
// window, then samples two points on the far edge of the bubbles it can use.
TEST_F(SampleConversationPictureTest, bubblesAreTheThemesRoundedImagesInItsColours) {
    ov::installScreens();
    auto screen = openWelcome("picture");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(playUntil([&] { return screen->currentKeyboardInput != nullptr; }));
    auto keyboard = std::dynamic_pointer_cast<OVTextInputKeyboard>(screen->currentKeyboardInput);
    ASSERT_NE(keyboard, nullptr);
    auto input = std::dynamic_pointer_cast<OVTextInputKeyboardViewController>(keyboard->mainController);
    ASSERT_NE(input, nullptr);
    // The question may be shown with either kind of text input; both branches send the same
    // answer, "Ada".
    if (auto field = std::dynamic_pointer_cast<OVTextFieldInputView>(input->textInputView)) {
        pf::test::type(*field->textInput, "xAda");
        // Removing the first character of "xAda" leaves "Ada", so this branch also edits at the
        // start of the text before sending.
        pf::test::replace(*field->textInput, pf::Range{0, 1}, "");
        pf::test::tapButton(field->sendButton);
    } else {
        auto bar = std::dynamic_pointer_cast<OVTextInputView>(input->textInputView);
        ASSERT_NE(bar, nullptr);
        pf::test::type(*bar->textInput, "Ada");
        pf::test::tapButton(bar->sendButton);
    }
    ASSERT_TRUE(playUntil([&] { return screen->currentPulleyDetailController != nullptr; }));
    settle(2);

    auto picture = pf::ViewRenderer::image(*window, 2);
    ASSERT_TRUE(picture);

    const auto& bubbles = *theme->bubbleAppearance;
    int incoming = 0;
    int outgoing = 0;
    for (const auto& visible : screen->bubbleController->tableView->visibleCells()) {
        auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(visible);
        // Other kinds of cells, and bubbles that are hidden or have no image, paint nothing that
        // could be compared with the theme.
        if (!cell || !cell->bubbleImageView || !cell->bubbleImageView->image() || cell->isHidden()) {
            continue;
        }
        const auto& view = cell->bubbleImageView;
        // The picture shows the whole window, so the bubble's corner is moved from its own
        // coordinates into the window's before sampling.
        const pf::Point topLeft = view->convert(pf::Point{0, 0}, window.get());
        const pf::Rect box{topLeft.x, topLeft.y, view->bounds().size.width, view->bounds().size.height};
        // Skips bubbles wholly above or below the window, and those under 20 points tall, where
        // the middle and corner samples would lie too close together: at 20 points they are 10 and
        // 1 below the top.
        if (box.maxY() <= 0 || box.minY() >= window->bounds().size.height || box.size.height < 20) {
            continue;
        }
        const auto& image = *view->image();
        // The direction is read from the theme image the bubble uses. An outgoing bubble may carry
        // the plain or the followed image, so both are compared; any other image counts as
        // incoming.
        const bool isOutgoing = image == *bubbles.outgoingBubbleAppearance->bubbleImage ||
                                image == *bubbles.outgoingBubbleAppearanceFollowed->bubbleImage;
        const pf::UIColor colour =
            *(isOutgoing ? bubbles.outgoingBubbleAppearance : bubbles.incomingBubbleAppearance)
                 ->backgroundColor;
        (isOutgoing ? outgoing : incoming) += 1;
        SCOPED_TRACE(std::string(isOutgoing ? "outgoing" : "incoming") + " bubble at y " +
                     std::to_string(box.minY()));
        // The body's side away from the tail is painted in the style's colour down its middle,
        // and its rounded corners away from the tail leave the backdrop showing.
        const pf::CGFloat farSide = isOutgoing ? box.minX() + 2 : box.maxX() - 2;
        // For an outgoing box from x 200 to 300 and y 100 to 140, the samples are (202, 120),
        // which must have the bubble's colour, and (202, 101), which must not. An incoming box
        // there is sampled at x 298.
        EXPECT_TRUE(near(pixelAt(*picture, {farSide, box.midY()}), rgba(colour)));
        EXPECT_FALSE(near(pixelAt(*picture, {farSide, box.minY() + 1}), rgba(colour)));
        // Outgoing bubbles sit on the right of the screen, incoming ones on the left.
        EXPECT_EQ(isOutgoing, box.midX() > window->bounds().midX());
    }
    // Without these counts the test would pass with no pixel compared if the loop skipped all the
    // cells.
    EXPECT_GT(incoming, 0);
    EXPECT_GT(outgoing, 0);
}

}  // namespace
