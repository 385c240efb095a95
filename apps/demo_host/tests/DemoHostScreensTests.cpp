// What the host's launcher shows around the conversations: the sample bots' avatars, served
// from the files beside the bots, and the system's tint in its bar, which a conversation
// opened on the bot theme leaves as it was; and Escape, which leaves a conversation only once
// nothing is left open on top of it.
#include <gtest/gtest.h>

#include <sstream>

#include "DORavuZuzodad/form/NFBCell.hpp"
#include "Merrow/chatinputs/OVPlaceHolderInputView.hpp"
#include "Merrow/chatscreen/OVChatMessageViewController.hpp"
#include "Merrow/chatscreen/OVCustomPulleyViewController.hpp"
#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "apps/demo_host/DemoHost.hpp"
#include "apps/demo_host/ScriptRunner.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controls/UIImageView.hpp"

namespace demo_host::test {
namespace {

// The images of the launcher's rows, front to back.
void rowImages(const pf::UIView& view, bool inCell, std::vector<std::optional<pf::UIImage>>& out) {
    inCell = inCell || dynamic_cast<const NFBCell*>(&view) != nullptr;
    if (auto image = dynamic_cast<const pf::UIImageView*>(&view); image && inCell) {
        out.push_back(image->image());
    }
    for (const auto& child : view.subviews()) {
        rowImages(*child, inCell, out);
    }
}

TEST_F(HeadlessTest, theLauncherShowsTheAvatarsAndKeepsTheSystemTintAfterAConversation) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    host->advance(2);

    std::vector<std::optional<pf::UIImage>> images;
    rowImages(*host->window(), false, images);
    ASSERT_EQ(images.size(), 3u) << host->treeDump();
    for (const auto& image : images) {
        ASSERT_TRUE(image && image->pixels());
        // The avatar files are 120 pixels wide; the placeholder is not.
        EXPECT_EQ(image->pixels()->width, 120);
        EXPECT_EQ(image->pixels()->height, 120);
    }

    auto navigation =
        std::dynamic_pointer_cast<pf::UINavigationController>(host->window()->rootViewController());
    ASSERT_TRUE(navigation);
    auto bar = navigation->navigationBar();
    const pf::UIColor systemTint = bar->tintColor();
    auto itemTints = [&] {
        std::vector<pf::UIColor> tints;
        for (const auto& view : bar->rightItemViews()) {
            tints.push_back(view->tintColor());
        }
        return tints;
    };
    const std::vector<pf::UIColor> before = itemTints();
    ASSERT_EQ(before.size(), 3u);
    for (const auto& tint : before) {
        EXPECT_EQ(tint, systemTint);
    }

    auto welcome = ScriptRunner::locate(*host, "Welcome", false, true);
    ASSERT_TRUE(welcome);
    host->touch(pf::UITouch::Phase::began, *welcome);
    host->touch(pf::UITouch::Phase::ended, *welcome);
    host->advance(3);
    ASSERT_TRUE(host->conversationScreen());
    ASSERT_TRUE(host->key(pf::UIKey::escape));
    host->advance(2);
    ASSERT_FALSE(host->conversationScreen());
    EXPECT_EQ(itemTints(), before) << "the theme of the conversation stays in the conversation";
    host->stop();
}

// The Test menu's list of twenty buttons with its search, over the tour's second question:
// Escape ends the search typed, then puts the open list back to rest, and only then leaves
// the conversation, whose place a bot opened again would not keep.
TEST_F(HeadlessTest, escapeClosesTheSearchThenTheDrawerBeforeItLeavesTheConversation) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    host->advance(2);
    auto click = [&](pf::Point point) {
        host->touch(pf::UITouch::Phase::began, point);
        host->touch(pf::UITouch::Phase::ended, point);
        host->advance(2);
    };
    for (const char* target : {"Tour", "Yes", "Test", "20 Buttons & search"}) {
        ASSERT_TRUE(tapWhenShown(*host, target));
    }
    auto screen = host->conversationScreen();
    ASSERT_TRUE(screen);
    auto& drawer = *screen->pulleyController;
    auto picker =
        std::dynamic_pointer_cast<OVBasicInputPickerController>(drawer.drawerContentViewController());
    ASSERT_TRUE(picker);
    const pf::Rect search = picker->textResponder->convert(picker->textResponder->bounds(), nullptr);
    click({search.midX(), search.midY()});
    ASSERT_TRUE(host->text("Dan"));
    host->advance(1);
    ASSERT_EQ(drawer.drawerPosition(), OVDrawerPosition::open);

    ASSERT_TRUE(host->key(pf::UIKey::escape));
    host->advance(1);
    EXPECT_EQ(host->conversationScreen(), screen);
    EXPECT_FALSE(picker->textResponder->isFirstResponder());
    EXPECT_EQ(drawer.drawerPosition(), OVDrawerPosition::open);

    ASSERT_TRUE(host->key(pf::UIKey::escape));
    host->advance(1);
    EXPECT_EQ(host->conversationScreen(), screen);
    EXPECT_EQ(drawer.drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(picker->textResponder->text(), "Dan");

    ASSERT_TRUE(host->key(pf::UIKey::escape));
    host->advance(2);
    EXPECT_FALSE(host->conversationScreen());
    host->stop();
}

// The Test menu's "Image Picker" over the tour's yes/no question, picked twice in a row, then
// over the season question: each time the photo panel fills the input slot at its own height
// with its controls inside the window, its photo-library button opens the library, whose
// picture is sent, and its skip button sends the skip text.
TEST_F(HeadlessTest, theTestMenusImagePickerShowsThePanelWhoseLibraryAndSkipAnswer) {
    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({dir / "home", true, 1, false}).ok());
    host->advance(2);
    ASSERT_TRUE(tapWhenShown(*host, "Tour"));
    ASSERT_TRUE(whenShown(*host, "Yes")) << host->treeDump();
    auto screen = host->conversationScreen();
    ASSERT_TRUE(screen);
    const pf::Rect window = host->window()->bounds();
    auto expectThePanel = [&] {
        const pf::Rect slot =
            screen->keyboardInputView->convert(screen->keyboardInputView->bounds(), nullptr);
        EXPECT_EQ(slot, (pf::Rect{0, window.height() - 300, window.width(), 300})) << host->treeDump();
        for (const char* control : {"▦", "●", "Skip"}) {
            const auto at = ScriptRunner::locate(*host, control, false, true);
            ASSERT_TRUE(at) << control << " is reachable\n" << host->treeDump();
            EXPECT_TRUE(slot.contains(*at)) << control;
        }
        EXPECT_FALSE(ScriptRunner::locate(*host, "Yes", false, true)) << "the yes/no buttons are gone";
    };

    for (int pick = 0; pick < 2; ++pick) {
        SCOPED_TRACE(pick);
        ASSERT_TRUE(tapWhenShown(*host, "Test"));
        ASSERT_TRUE(tapWhenShown(*host, "Image Picker"));
        expectThePanel();
    }
    EXPECT_FALSE(ScriptRunner::locate(*host, "bubble.image", true, false));
    ASSERT_TRUE(tapWhenShown(*host, "▦"));
    ASSERT_TRUE(whenShown(*host, "Photos")) << host->treeDump();
    // The library's first picture, under its bar.
    host->touch(pf::UITouch::Phase::began, {46, 110});
    host->touch(pf::UITouch::Phase::ended, {46, 110});
    host->advance(2);
    EXPECT_TRUE(ScriptRunner::locate(*host, "bubble.image", true, false)) << "the picture is sent";

    // The bot takes the picture as its answer and asks the next question.
    ASSERT_TRUE(tapWhenShown(*host, "Test"));
    ASSERT_TRUE(tapWhenShown(*host, "Image Picker"));
    expectThePanel();
    ASSERT_TRUE(tapWhenShown(*host, "Skip"));
    EXPECT_TRUE(ScriptRunner::locate(*host, "That's a shame.. No picture", false, false)) << host->treeDump();
    EXPECT_NE(hostLog.str().find("the user answered"), std::string::npos);
    host->stop();
}

}  // namespace
}  // namespace demo_host::test
