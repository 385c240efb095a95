// Emoji in an answer are drawn as colour emoji wherever the conversation shows them: in the
// answer bar while they are typed, in the user's bubble once sent and in the bot's reply that
// quotes the answer. A face drawn from the colour emoji font is yellow; a missing glyph's box
// and a black-and-white outline have no yellow at all.
#include <gtest/gtest.h>

#include <sstream>

#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/ScriptRunner.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/testkit/ui/PixelChecks.hpp"

namespace demo_host::test {
namespace {

constexpr double kScale = 2;

// How many separate yellow shapes lie side by side in `rect` (window points) of the picture:
// the number of runs of pixel columns that hold a yellow pixel.
int yellowShapes(const pf::UIImage& picture, const pf::Rect& rect) {
    auto yellow = [](const pf::test::Rgba& p) {
        return p[0] > 200 && p[1] > 150 && p[2] < 100 && p[3] > 200;
    };
    const int x0 = static_cast<int>(rect.minX() * kScale), x1 = static_cast<int>(rect.maxX() * kScale);
    const int y0 = static_cast<int>(rect.minY() * kScale), y1 = static_cast<int>(rect.maxY() * kScale);
    int shapes = 0;
    bool inShape = false;
    for (int x = x0; x < x1; ++x) {
        bool found = false;
        for (int y = y0; y < y1 && !found; ++y) {
            found = yellow(pf::test::pixelAt(picture, x, y));
        }
        shapes += found && !inShape ? 1 : 0;
        inShape = found;
    }
    return shapes;
}

TEST_F(HeadlessTest, emojiOfAnAnswerAreDrawnInColourInTheBarTheBubbleAndTheBotsReply) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, kScale, false}).ok());
    host->advance(2);
    ASSERT_TRUE(tapWhenShown(*host, "Welcome"));
    ASSERT_TRUE(shownRect(*host, "What is your name?", false, false)) << host->treeDump();
    host->advance(2);

    // U+1F642 is not in the text font at all, U+1F600 is there as a black outline.
    const std::string answer = "\U0001F642 \U0001F600";
    ASSERT_TRUE(host->text(answer));
    host->advance(1);
    const auto bar = shownRect(*host, answer, false, false);
    ASSERT_TRUE(bar) << host->treeDump();
    auto picture = host->picture(kScale);
    ASSERT_TRUE(picture);
    EXPECT_EQ(yellowShapes(*picture, *bar), 2) << "the answer bar";

    ASSERT_TRUE(tapWhenShown(*host, "send", true));
    const auto reply =
        shownRect(*host, "Nice to meet you, " + answer + ". How do you feel today?", false, false);
    ASSERT_TRUE(reply) << host->treeDump();
    host->advance(2);
    const auto bubble = shownRect(*host, answer, false, false);
    ASSERT_TRUE(bubble) << host->treeDump();
    picture = host->picture(kScale);
    ASSERT_TRUE(picture);
    EXPECT_EQ(yellowShapes(*picture, *bubble), 2) << "the user's bubble";
    EXPECT_EQ(yellowShapes(*picture, *reply), 2) << "the bot's reply";
    host->stop();
}

}  // namespace
}  // namespace demo_host::test
