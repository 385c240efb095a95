// A typo fixed where it stands in the demo window's answer bar: the arrow, Home, End and Delete
// keys of the window system move the caret and erase after it, what is typed goes in at the
// caret, and a script does the same with its key steps before the answer is sent.
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "apps/demo_host/Clipboard.hpp"
#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/WindowEvents.hpp"
#include "apps/demo_host/WindowScreen.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "apps/demo_host/tests/WindowEventHelpers.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/UITextView.hpp"

namespace demo_host::test {
namespace {

TEST_F(HeadlessTest, theWindowsCaretKeysFixATypoWhereItStands) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    auto field = openNameQuestion(*host);
    ASSERT_TRUE(field) << host->treeDump();
    NoClipboard clipboard;
    WindowScreen screen;
    std::ostringstream windowLog;
    EventRouter router{*host, screen, clipboard, windowLog};
    struct Step {
        SDL_Event event;
        std::string expected;
    };
    const std::vector<Step> steps = {
        {typed("Ada Lovelce"), "Ada Lovelce|"},
        {keyDown(SDLK_LEFT), "Ada Lovelc|e"},
        {keyDown(SDLK_LEFT), "Ada Lovel|ce"},
        {typed("a"), "Ada Lovela|ce"},
        {keyDown(SDLK_HOME), "|Ada Lovelace"},
        {keyDown(SDLK_DELETE), "|da Lovelace"},
        {typed("A"), "A|da Lovelace"},
        {keyDown(SDLK_RIGHT), "Ad|a Lovelace"},
        {keyDown(SDLK_END), "Ada Lovelace|"},
        {typed("!"), "Ada Lovelace!|"},
        {keyDown(SDLK_UP), "|Ada Lovelace!"},
        {keyDown(SDLK_DOWN), "Ada Lovelace!|"},
        {keyDown(SDLK_BACKSPACE), "Ada Lovelace|"},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(router.handle(step.event));
        host->advance(0.1);
        EXPECT_EQ(pf::test::textWithCaret(*field), step.expected);
    }
    EXPECT_TRUE(field->caretRect()) << "the caret shows";
    EXPECT_EQ(windowLog.str(), "");
}

TEST_F(HeadlessTest, aScriptFixesATypoWithTheCaretKeysAndSendsTheFixedAnswer) {
    const std::string script = R"(wait-until text "Welcome"
wait-until idle
tap "Welcome"
wait-until input
type "Ada Lovelce"
key left
key left
type "a"
key end
type "!"
key backspace
shot fixed
tap #send
wait-until text "Great" 10
)";
    ASSERT_EQ(run(script, "caret"), 0) << log.str();
    EXPECT_TRUE(std::filesystem::exists(dir / "caret" / "fixed.png"));
    EXPECT_NE(read(dir / "caret" / "fixed.txt").find("\"Ada Lovelace\""), std::string::npos)
        << "the bar held the fixed answer; the bot's next question shows it was sent";
}

}  // namespace
}  // namespace demo_host::test
