// A paste in the demo window: Ctrl+V hands the clipboard's text to the answer field in one
// piece, however large (a text longer than the answer bar holds is refused on one line), and a clipboard that
// cannot be read is said on one line of the log while the field keeps what it holds.
#include <gtest/gtest.h>

#include <SDL.h>

#include <sstream>
#include <string>

#include "Merrow/chatinputs/OVEmojiTextField.hpp"
#include "apps/demo_host/Clipboard.hpp"
#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/WindowEvents.hpp"
#include "apps/demo_host/WindowScreen.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "apps/demo_host/tests/WindowEventHelpers.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace demo_host::test {
namespace {

class FakeClipboard : public Clipboard {
public:
    explicit FakeClipboard(pf::Result<std::string> answer) : m_answer(std::move(answer)) {}
    pf::Result<std::string> text() override {
        ++reads;
        return m_answer;
    }
    int reads = 0;

private:
    pf::Result<std::string> m_answer;
};

// Copies of `piece` until the text holds at least `size` bytes.
std::string repeatedUpTo(const std::string& piece, std::size_t size) {
    std::string text;
    while (text.size() < size) {
        text += piece;
    }
    return text;
}

TEST_F(HeadlessTest, aPasteLargerThanTheWindowSystemHandsOverAtOnceReachesTheAnswerFieldWhole) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    auto field = openNameQuestion(*host);
    ASSERT_TRUE(field) << host->treeDump();

    // One unbroken word of 256 KiB, a token as a person may paste it.
    const std::string word = repeatedUpTo("3f9a1c7e4b2d", std::size_t{256} << 10);
    FakeClipboard clipboard(word);
    std::ostringstream windowLog;
    WindowScreen screen;
    EventRouter router{*host, screen, clipboard, windowLog};
    ASSERT_TRUE(router.handle(typed("A")));
    // V without Ctrl pastes nothing (its letter comes as text).
    ASSERT_TRUE(router.handle(keyDown(SDLK_v, KMOD_NONE)));
    EXPECT_EQ(clipboard.reads, 0);
    ASSERT_TRUE(router.handle(keyDown(SDLK_v, KMOD_LCTRL)));
    host->advance(1);
    EXPECT_EQ(clipboard.reads, 1);
    EXPECT_EQ(field->text(), "A" + word);
    EXPECT_EQ(windowLog.str(), "");
}

// The answer bar holds at most OVEmojiTextField::kMaxTextLength characters: a paste that would
// make its text one character longer is not taken and is said on one warning line, and the
// field keeps what it holds; a paste that fills it exactly is taken.
TEST_F(HeadlessTest, aPasteLongerThanTheAnswerBarHoldsIsSaidOnOneLineAndOneThatFillsItIsTaken) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    auto field = openNameQuestion(*host);
    ASSERT_TRUE(field) << host->treeDump();
    std::string words =
        repeatedUpTo("the tide came in ", static_cast<std::size_t>(OVEmojiTextField::kMaxTextLength));
    words.resize(static_cast<std::size_t>(OVEmojiTextField::kMaxTextLength));
    pf::test::LogCapture logs;
    const auto refusals = [&] {
        int said = 0;
        for (const auto& message : logs.messages()) {
            said +=
                message.find("The answer bar holds at most 524288 characters") != std::string::npos ? 1 : 0;
        }
        return said;
    };
    FakeClipboard tooLong(words);
    WindowScreen screen;
    std::ostringstream windowLog;
    EventRouter router{*host, screen, tooLong, windowLog};
    ASSERT_TRUE(router.handle(typed("A")));
    ASSERT_TRUE(router.handle(keyDown(SDLK_v, KMOD_LCTRL)));
    host->advance(1);
    EXPECT_EQ(tooLong.reads, 1);
    EXPECT_EQ(field->text(), "A");
    EXPECT_EQ(refusals(), 1) << ::testing::PrintToString(logs.messages());

    FakeClipboard fills(words.substr(1));
    EventRouter filling{*host, screen, fills, windowLog};
    ASSERT_TRUE(filling.handle(keyDown(SDLK_v, KMOD_LCTRL)));
    host->advance(1);
    EXPECT_EQ(field->text(), "A" + words.substr(1));
    EXPECT_EQ(refusals(), 1);
    EXPECT_EQ(windowLog.str(), "");
}

TEST_F(HeadlessTest, aClipboardThatCannotBeReadIsSaidOnOneLineAndTheFieldKeepsItsText) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    auto field = openNameQuestion(*host);
    ASSERT_TRUE(field) << host->treeDump();
    WindowScreen screen;
    std::ostringstream windowLog;
    const std::string why = "The clipboard could not be read: its owner did not answer within 2 s.";
    FakeClipboard failing(pf::Error{"demo_host", 7, why});
    EventRouter router{*host, screen, failing, windowLog};
    ASSERT_TRUE(router.handle(typed("Ada")));
    ASSERT_TRUE(router.handle(keyDown(SDLK_v, KMOD_RCTRL)));
    host->advance(1);
    EXPECT_EQ(windowLog.str(), "demo_host: " + why + "\n");
    EXPECT_EQ(field->text(), "Ada");

    // An empty clipboard pastes nothing and says nothing.
    FakeClipboard empty{std::string()};
    EventRouter quiet{*host, screen, empty, windowLog};
    windowLog.str({});
    ASSERT_TRUE(quiet.handle(keyDown(SDLK_v, KMOD_LCTRL)));
    EXPECT_EQ(empty.reads, 1);
    EXPECT_EQ(windowLog.str(), "");
    EXPECT_EQ(field->text(), "Ada");
}

}  // namespace
}  // namespace demo_host::test
