// Keys pressed in the demo window, as the window system sends them, while the conversation's Test
// menu covers the conversation: the menu has no field, and nothing typed or pressed reaches the
// answer bar beneath it, one-line or growing; once Escape closes the menu the typing goes on there.
#include <gtest/gtest.h>

#include <SDL.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "apps/demo_host/Clipboard.hpp"
#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/WindowEvents.hpp"
#include "apps/demo_host/WindowScreen.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "apps/demo_host/tests/WindowEventHelpers.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"

namespace demo_host::test {
namespace {

// Each case starts its own host, types "sec" into the bar, opens the menu and sends it a run of
// keys, then compares the bar's text, its caret and the number of messages with what they were
// before the menu came up.
TEST_F(HeadlessTest, keysPressedWhileTheTestMenuCoversAConversationChangeNothingBeneathIt) {
    const struct Case {
        const char* bar;
        // Opens a question that waits for a typed answer; the bar that has the keys.
        std::function<std::shared_ptr<pf::UIView>(DemoHost&)> open;
    } cases[] = {
        {"the welcome bot's growing name bar",
         [](DemoHost& host) -> std::shared_ptr<pf::UIView> { return openNameQuestion(host); }},
        {"the tour's one-line email bar",
         [](DemoHost& host) -> std::shared_ptr<pf::UIView> {
             // The chain stops at the first button that does not show, and the null it returns
             // fails the caller's check, which prints the view tree.
             if (!tapWhenShown(host, "Tour") || !tapWhenShown(host, "Yes") || !tapWhenShown(host, "Summer") ||
                 !shownRect(host, "send", true)) {
                 return nullptr;
             }
             host.advance(1);
             // Whichever view holds the keys is taken as the bar; if there is none, or it is not a
             // view, the cast gives null.
             return std::dynamic_pointer_cast<pf::UIView>(host.window()->firstResponder());
         }},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.bar);
        std::ostringstream hostLog;
        auto host = std::make_shared<DemoHost>(hostLog);
        // The case's index goes into the folder name (home0, home1), so the second host does not
        // start on what the first one stored.
        ASSERT_TRUE(host->start({dir / ("home" + std::to_string(i)), true, 1, false}).ok());
        auto bar = c.open(*host);
        ASSERT_TRUE(bar) << host->treeDump();
        auto screen = host->conversationScreen();
        ASSERT_TRUE(screen);
        NoClipboard clipboard;
        WindowScreen window;
        std::ostringstream windowLog;
        EventRouter router{*host, window, clipboard, windowLog};
        ASSERT_TRUE(router.handle(typed("sec")));
        host->advance(0.1);
        ASSERT_EQ(pf::test::textWithCaret(*bar), "sec|");
        // Counted before the menu opens, so that a Return reaching the bar beneath would show as a
        // changed count.
        const auto messages = screen->conversation->messages().count();

        ASSERT_TRUE(tapWhenShown(*host, "Test"));
        ASSERT_TRUE(whenShown(*host, "3 buttons only")) << host->treeDump();
        ASSERT_TRUE(screen->presentedViewController());
        // Any of these getting through would leave a trace: "ret" would make "secret", Backspace
        // would shorten it, Home would move the caret to the front, and Return could send the
        // answer.
        const std::vector<SDL_Event> keys = {
            typed("ret"),       keyDown(SDLK_BACKSPACE), keyDown(SDLK_DELETE),   keyDown(SDLK_LEFT),
            keyDown(SDLK_HOME), keyDown(SDLK_RETURN),    keyDown(SDLK_KP_ENTER), typed("x")};
        for (const SDL_Event& key : keys) {
            ASSERT_TRUE(router.handle(key));
            host->advance(0.1);
        }
        // A further stretch of host time, so that an effect that comes late is caught too.
        host->advance(2);
        EXPECT_EQ(pf::test::textWithCaret(*bar), "sec|");
        EXPECT_EQ(screen->conversation->messages().count(), messages) << "nothing was sent under the menu";
        EXPECT_TRUE(screen->presentedViewController()) << "the menu still shows";

        ASSERT_TRUE(router.handle(keyDown(SDLK_ESCAPE)));
        host->advance(2);
        EXPECT_FALSE(screen->presentedViewController());
        // "sec" and "ret" join to "secret" only if the bar has its keys back and its caret still
        // stands at the end.
        ASSERT_TRUE(router.handle(typed("ret")));
        host->advance(0.1);
        EXPECT_EQ(pf::test::textWithCaret(*bar), "secret|");
        EXPECT_EQ(windowLog.str(), "");
        host->stop();
    }
}

}  // namespace
}  // namespace demo_host::test
