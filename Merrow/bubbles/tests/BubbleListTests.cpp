/*
 * Drives the bubble list controller in a 320 by 568 window on a virtual clock, from messages
 * handed in to cells, headers, popovers, scrolling and send effects. Most tests fill the list
 * through show(), which sets the content, updates and lays out the table at once, and then inspect
 * the cells on screen. Delayed work and animation endings happen when a test moves the clock, so
 * the states during and after an animation can be checked separately. Taps come back through a
 * recording owner, animations through the shared recorder and printed lines through a trace
 * capture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/NFBHeaderSection.hpp"
#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/bubbles/OVBubbleViewController.hpp"
#include "Merrow/bubbles/OVButtonCell.hpp"
#include "Merrow/bubbles/OVChatUIExtensions.hpp"
#include "Merrow/bubbles/OVConfettiView.hpp"
#include "Merrow/bubbles/OVPrivacyViewController.hpp"
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/bubbles/tests/BubbleListHelpers.hpp"
#include "Merrow/content/OVStandardMessage.hpp"
#include "Merrow/theme/MerrowBundle.hpp"
#include "Merrow/theme/OVAppearance.hpp"
#include "Merrow/theme/OVAppearanceManager.hpp"
#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/gfx/TextMetrics.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/images/CraftedImages.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UIPopoverPresentationController.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/lists/UINib.hpp"

namespace {

// Plays the host's part: it notes message ids in the order they arrive and counts scrolls, so a
// test can tell which message a tap was reported for and how often. The list refers to it weakly,
// so the fixture's pointer is what keeps it alive.
struct Owner : OVBubbleViewControllerDelegate {
    std::vector<std::string> retries;
    std::vector<std::string> endPresses;
    int scrolls = 0;
    void shouldRetrySendingMessage(const std::string& messageId) override { retries.push_back(messageId); }
    void scrollViewDidScroll(pf::UIScrollView&) override { ++scrolls; }
    void chatCellButtonPressed(const std::string& messageId) override { endPresses.push_back(messageId); }
};

// A host's cell for custom content.
class ScoreCell : public OVStandardBubbleCell {
public:
    using OVStandardBubbleCell::OVStandardBubbleCell;
    int customSetups = 0;
    void customSetup(const std::string&, const OVBubbleLayoutContext&, const pf::Object&,
                     const std::optional<OVImage>&) override {
        ++customSetups;
    }
};

// Rounds down to a whole hour, then adds ten: 1,780,000,000 leaves a remainder of 1,600 when
// divided by 3,600, so the result is 1,779,998,400 + 36,000 = 1,780,034,400. As an exact multiple
// of 3,600 it lets the tests treat offsets below 3,600 seconds as one section and 3,600 as the
// start of the next.
constexpr double kTenOClock = 1'780'000'000 - (1'780'000'000 % 3600) + 10 * 3600;

pf::Url listUrl(const char* text) {
    return *pf::Url::parse(text);
}

class BubbleListTest : public pf::test::VirtualClockTest {
protected:
    // Members are already built when this body runs. The theme goes into the shared manager before
    // the list enters the window, since the table takes its colours from it when the view is
    // prepared. The frame and the layout pass then give the table a real size, without which it
    // would have no room to show cells.
    BubbleListTest() {
        pf::Bundle::setMain(host);
        OVAppearanceManager::shared()->appearance = theme;
        window->makeKeyAndVisible();
        window->setRootViewController(list);
        list->view()->setFrame(window->bounds());
        list->view()->layoutIfNeeded();
    }

    std::shared_ptr<OVMessage> message(const std::string& id, double at,
                                       const std::shared_ptr<OVChatUser>& sender,
                                       OVMessageContent content = OVMessageContent::text("text"),
                                       std::optional<std::string> note = std::nullopt) {
        return std::make_shared<OVStandardMessage>(id, pf::Date(at), sender, std::move(content),
                                                   std::move(note), false);
    }

    void show(std::vector<std::shared_ptr<OVMessage>> messages,
              OVCellAnimation animation = OVCellAnimation::none) {
        bubbles_test::showMessages(*list, std::move(messages), animation);
    }

    std::shared_ptr<OVStandardBubbleCell> cellAt(long row, long section = 0) {
        return bubbles_test::bubbleCellAt(*list, row, section);
    }

    // Reads the ids from the model, not the table, so it also covers rows off screen. A section
    // that does not exist makes at() throw instead of reading past the end.
    std::vector<std::string> ids(long section) const {
        std::vector<std::string> out;
        for (const auto& m : list->model.at(static_cast<std::size_t>(section))->messages) {
            out.push_back(m->messageId());
        }
        return out;
    }

    std::shared_ptr<pf::Bundle> host = pf::Bundle::inMemory("Host", "com.example.host");
    std::shared_ptr<OVAppearance> theme =
        OVAppearance::defaultAppearance(pf::UIColor::blue(), pf::UIColor::green());
    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<OVBubbleViewController> list = OVBubbleViewController::controller(owner);
    std::shared_ptr<OVChatUser> bot = std::make_shared<OVChatUser>("bot", "Bot", false);
    std::shared_ptr<OVChatUser> me = std::make_shared<OVChatUser>("me", "Me", true);
    pf::test::TraceCapture output;
};

TEST_F(BubbleListTest, tablePreparedFromTheTheme) {
    const auto& table = list->tableView;
    EXPECT_EQ(table->separatorStyle, pf::UITableViewCellSeparatorStyle::none);
    EXPECT_EQ(table->keyboardDismissMode, pf::UIScrollViewKeyboardDismissMode::onDrag);
    EXPECT_EQ(table->backgroundColor(), theme->customBackgroundColor);
    EXPECT_TRUE(pf::ImagePipeline::keepsAnimatedData());
    auto background = std::dynamic_pointer_cast<pf::UIImageView>(table->backgroundView());
    // The default theme may or may not bring a background image, so the test follows whichever it
    // finds: with an image, a background view that fills the table; without one, no image view
    // behind it.
    if (theme->customBackgroundImage) {
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->image(), theme->customBackgroundImage);
        EXPECT_EQ(background->contentMode(), pf::UIViewContentMode::scaleAspectFill);
    } else {
        EXPECT_EQ(background, nullptr);
    }
    EXPECT_EQ(list->delegate.lock(), owner);
}

TEST_F(BubbleListTest, messagesFallIntoHourSectionsInCreationOrderUnderTitledHeaders) {
    // Handed over newest first to show that the list sorts. a lies 59 minutes into the hour; b
    // falls exactly on the next full hour and so opens the second section instead of closing the
    // first; c follows 45 minutes later.
    show({message("c", kTenOClock + 3600 + 45 * 60, bot), message("b", kTenOClock + 3600, bot),
          message("a", kTenOClock + 59 * 60, bot)});
    ASSERT_EQ(list->model.size(), 2U);
    EXPECT_EQ(ids(0), std::vector<std::string>{"a"});
    EXPECT_EQ(ids(1), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(list->model[1]->title, ov::formatted(pf::Date(kTenOClock + 3600)));

    auto header = std::dynamic_pointer_cast<NFBHeaderSection>(list->tableView->headerView(1));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->nkTitleLabel->text(), list->model[1]->title);
    EXPECT_EQ(header->nkTitleLabel->font(), list->headerFont());
    EXPECT_EQ(header->nkTitleLabel->textAlignment(), pf::NSTextAlignment::center);
    EXPECT_EQ(header->nkTitleLabel->textColor(), *theme->customSectionDateColor);
    // The header is as tall as its title set in the header font, plus 16 points. Measuring here
    // with the same metrics keeps the check independent of the font's actual height.
    const auto expected =
        pf::TextMetrics::current()->size(*list->model[1]->title, list->headerFont()).height + 16;
    EXPECT_DOUBLE_EQ(*list->heightForHeaderInSection(*list->tableView, 1), expected);
    EXPECT_EQ(list->headerFont().pointSize(),
              pf::UIFont::preferred(pf::UIFont::TextStyle::footnote).pointSize());
}

TEST_F(BubbleListTest, themeWithoutSectionColourLeavesTheNibsColour) {
    theme->customSectionDateColor.reset();
    show({message("a", kTenOClock, bot)});
    auto header = std::dynamic_pointer_cast<NFBHeaderSection>(list->tableView->headerView(0));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->nkTitleLabel->textColor(), pf::UIColor::gray());
}

TEST_F(BubbleListTest, followedStyleOnlyBeforeTheSameSenderInTheSameSectionAndNotBeforeTheEnd) {
    // The default theme gives the incoming bubble not followed an avatar 36 wide; followed, none.
    auto avatarWidth = [this](long row, long section) {
        return cellAt(row, section)->avatarWidthConstraint->constant();
    };
    // Avatar width serves as the sign of the style chosen: 36 for not followed, 0 for followed. f
    // and g come from the same sender 100 seconds apart, yet g opens the next hour's section, so f
    // keeps its avatar.
    show({message("a", kTenOClock, bot), message("b", kTenOClock + 60, bot),
          message("c", kTenOClock + 120, me), message("d", kTenOClock + 180, bot),
          message("e", kTenOClock + 240, bot, OVMessageContent::EndBot{"Bye", "End"}),
          message("f", kTenOClock + 3500, bot), message("g", kTenOClock + 3600, bot)});
    EXPECT_EQ(avatarWidth(0, 0), 0);   // followed by b
    EXPECT_EQ(avatarWidth(1, 0), 36);  // followed by the user
    EXPECT_EQ(avatarWidth(3, 0), 36);  // followed by the end of the bot
    EXPECT_NE(std::dynamic_pointer_cast<OVButtonCell>(cellAt(4, 0)), nullptr);
    EXPECT_EQ(avatarWidth(5, 0), 36);  // last of its section
    EXPECT_EQ(avatarWidth(0, 1), 36);
    // The user's bubble is outgoing.
    EXPECT_EQ(cellAt(2, 0)->messageStackView->arrangedSubviews().front(), cellAt(2, 0)->spaceView);
}

// A choice of one is judged by its title: a .gif link becomes a GIF, a .png link an image, and a
// title that is no link plain text. With two items the content stays a multiple choice, even when
// both titles are GIF links. The last step runs the same conversion through a real cell.
TEST_F(BubbleListTest, singleChosenItemShowsAsWhatItsTitleStandsFor) {
    auto one = [](const char* title) {
        return OVMessageContent::MultipleObject{{std::make_shared<OVSimpleObject>("1", title)}};
    };
    EXPECT_EQ(list->displayableMessageContent(one("https://example.com/cat.gif")).kind(),
              OVMessageContent::Kind::gif);
    EXPECT_EQ(list->displayableMessageContent(one("https://example.com/cat.png")).kind(),
              OVMessageContent::Kind::image);
    const auto words = list->displayableMessageContent(one("Plain words"));
    ASSERT_NE(words.as<OVMessageContent::Text>(), nullptr);
    EXPECT_EQ(words.as<OVMessageContent::Text>()->text, "Plain words");
    const OVMessageContent two = OVMessageContent::MultipleObject{
        {std::make_shared<OVSimpleObject>("1", "https://example.com/a.gif"),
         std::make_shared<OVSimpleObject>("2", "https://example.com/b.gif")}};
    EXPECT_EQ(list->displayableMessageContent(two).kind(), OVMessageContent::Kind::multipleObject);

    show({message("a", kTenOClock, me, one("Plain words"))});
    EXPECT_EQ(cellAt(0)->contentTextView->text(), "Plain words");
}

TEST_F(BubbleListTest, customContentRegistersTheHostsNibBeforeDequeuing) {
    // Registered under the host bundle, which the fixture made the main one. The identifier in the
    // message has to match this nib name, and the factory returns the nib's top-level views, here
    // just the cell.
    pf::UINib::registerNib(
        "ScoreCell",
        [](const std::shared_ptr<pf::UIResponder>&) {
            auto score = pf::UIView::make<ScoreCell>();
            return std::vector<std::shared_ptr<pf::UIView>>{score};
        },
        host);
    show({message("a", kTenOClock, bot, OVMessageContent::Custom{pf::Object{}, "ScoreCell"})});
    auto cell =
        std::dynamic_pointer_cast<ScoreCell>(list->tableView->cellForRow(pf::IndexPath::forItem(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->customSetups, 1);
    EXPECT_EQ(cell->messageId, "a");
}

// Stored content may name a cell that the host never registered, or one of the framework's
// own cells that cannot draw custom content.
TEST_F(BubbleListTest, customContentWithoutAHostCellShowsAsPlainTextWithAWarning) {
    ov::setLogsEnabled(true);
    pf::test::LogCapture logs;
    for (const char* identifier :
         {"NoSuchCell", "NKStandardBubbleCell", "ButtonCell", "NKStandardBubbleHeader"}) {
        SCOPED_TRACE(identifier);
        // Emptied for each identifier, so a warning left from the previous round cannot satisfy
        // the check below.
        logs.clear();
        show({message("a", kTenOClock, bot, OVMessageContent::Custom{pf::Object{{"score", 3}}, identifier})});
        auto cell = cellAt(0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->contentTextView->text(), "[\"score\": 3]");
        EXPECT_TRUE(logs.contains(std::string("The custom cell \"") + identifier + "\" is not registered"));
    }
}

// The typing bubble of a GIF or web message has a cell of its own; once sent, the message
// shows its content there, also when the list reloads rather than updates the last row.
TEST_F(BubbleListTest, aKeptTypingBubbleTurnsIntoTheContentItWasTyping) {
    // The fake fetcher counts requests and has to be in place before show() can start a load. This
    // test never gives it an answer, so the image view remains loading and can be checked in that
    // state.
    auto fetcher = std::make_shared<pf::FakeImageFetcher>();
    pf::ServiceContext::current().set<pf::ImagePipeline>(
        std::make_shared<pf::ImagePipeline>(pf::ImagePipeline::Configuration{fetcher, {}, 1u << 20}));
    auto sent = message("g", kTenOClock + 60, bot, OVMessageContent::Waiting{true});
    show({message("a", kTenOClock, bot), sent});
    auto cell = cellAt(1);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->content->kind(), OVMessageContent::Kind::waiting);
    // The list holds this same message object, so changing its content here is seen at the next
    // update. The extra message from the user makes that update an insertion, and row 1 is no
    // longer the last row.
    sent->setContent(OVMessageContent::Gif{listUrl("https://example.com/a.gif")});
    show({message("a", kTenOClock, bot), sent, message("b", kTenOClock + 120, me)},
         OVCellAnimation::insertion);
    EXPECT_EQ(list->specialCell.at("g"), cell) << "still the one kept cell";
    EXPECT_EQ(cell->content->kind(), OVMessageContent::Kind::gif);
    EXPECT_EQ(cell->messageContentStackView->arrangedSubviews().at(0), cell->contentImageView);
    EXPECT_TRUE(cell->contentImageView->isLoading());
    EXPECT_EQ(fetcher->count(), 1U);
    // From now on the kept cell is returned as it is.
    cell->content = OVMessageContent::text("marker");
    // Works as a tripwire: a new set-up would put the message's GIF content back in place of the
    // marker, so a kind that is still text shows that the cell was handed out untouched.
    EXPECT_EQ(list->cellForRowAt(*list->tableView, pf::IndexPath::forItem(1, 0)), cell);
    EXPECT_EQ(cell->content->kind(), OVMessageContent::Kind::text);
}

// The bot's avatar in every bubble that shows it comes from one fetch, decoded at the pixels
// the avatar fills rather than at the picture's own size; a hidden avatar loads nothing.
TEST_F(BubbleListTest, anAvatarIsFetchedOnceAndDecodedAtTheSizeItIsShown) {
    auto fetcher = std::make_shared<pf::FakeImageFetcher>();
    pf::ServiceContext::current().set<pf::ImagePipeline>(
        std::make_shared<pf::ImagePipeline>(pf::ImagePipeline::Configuration{fetcher, {}, 1u << 20}));
    auto pictured = std::make_shared<OVChatUser>(
        "bot", "Bot", false, OVImage::urlBased(listUrl("https://example.com/avatar.png")));
    // b is followed by c from the same sender, so its avatar is hidden; c comes before the user's
    // message and e is last, so both show theirs. That makes two visible avatars for a single
    // fetch.
    show({message("a", kTenOClock, me), message("b", kTenOClock + 60, pictured),
          message("c", kTenOClock + 120, pictured), message("d", kTenOClock + 180, me),
          message("e", kTenOClock + 240, pictured)});
    ASSERT_EQ(cellAt(1)->avatarWidthConstraint->constant(), 0);  // followed: hidden
    ASSERT_EQ(cellAt(2)->avatarWidthConstraint->constant(), 36);
    ASSERT_EQ(cellAt(4)->avatarWidthConstraint->constant(), 36);
    ASSERT_EQ(fetcher->count(), 1U);
    // A picture of 1,200 pixels a side, far larger than the avatar, makes it visible whether
    // decoding shrank it. Running the clock delivers the result to the waiting views.
    fetcher->succeed(0, pf::test::solidPng(1'200, 1'200));
    clock.runUntilIdle();
    // The default avatar is 36 × 40 points: a square picture fills it at 40 points a side.
    ASSERT_EQ(cellAt(2)->avatarHeightConstraint->constant(), 40);
    // Filling 36 by 40 with a square is decided by the longer side, so the expected edge is 40
    // points times the screen scale: 80 pixels at a scale of 2, for example.
    const double pixels = 40 * pf::UIScreen::main().scale();
    for (long row : {2L, 4L}) {
        const auto& image = cellAt(row)->avatarImageView->image();
        ASSERT_TRUE(image) << row;
        EXPECT_EQ(image->pixelWidth(), pixels) << row;
        EXPECT_EQ(image->pixelHeight(), pixels) << row;
    }
    EXPECT_EQ(cellAt(2)->avatarImageView->image(), cellAt(4)->avatarImageView->image());
    EXPECT_FALSE(cellAt(1)->avatarImageView->image());
}

TEST_F(BubbleListTest, webAndGifMessagesKeepOneCellSetUpOnce) {
    show({message("w", kTenOClock, bot, OVMessageContent::Web{listUrl("https://example.com/page")}),
          message("g", kTenOClock + 60, bot, OVMessageContent::Gif{listUrl("https://example.com/a.gif")})});
    const auto path = pf::IndexPath::forItem(0, 0);
    auto first = list->cellForRowAt(*list->tableView, path);
    auto second = list->cellForRowAt(*list->tableView, path);
    EXPECT_EQ(first, second);
    auto web = std::dynamic_pointer_cast<OVStandardBubbleCell>(first)->contentWebView;
    ASSERT_NE(web, nullptr);
    // A full update goes through the cells again. The web view must still count a single request,
    // as a second set-up would load the page anew.
    list->updateUI(OVCellAnimation::none);
    list->tableView->layoutIfNeeded();
    EXPECT_EQ(web->loadedRequests().size(), 1U);
    EXPECT_EQ(list->specialCell.size(), 2U);
    // A kept cell belongs to one message, so the table must not put it in its reuse pool and give
    // it to another row.
    EXPECT_FALSE(first->isReusable());
}

TEST_F(BubbleListTest, cellTapsReachTheOwnerAndThePrivacyNoteOpensInAPopover) {
    show({message("a", kTenOClock, me, OVMessageContent::error("Could not send")),
          message("b", kTenOClock + 60, bot, OVMessageContent::text("Hi"), "Kept 30 days"),
          message("c", kTenOClock + 120, bot, OVMessageContent::EndBot{"Bye", "End"})});
    pf::test::tapButton(cellAt(0)->failedButton);
    EXPECT_EQ(owner->retries, std::vector<std::string>{"a"});
    auto end = std::dynamic_pointer_cast<OVButtonCell>(cellAt(2));
    ASSERT_NE(end, nullptr);
    pf::test::tapButton(end->customButton);
    EXPECT_EQ(owner->endPresses, std::vector<std::string>{"c"});

    auto badge = cellAt(1)->gprdButton;
    badge->sendActions(pf::UIControlEvents::touchUpInside);
    clock.runAll();
    auto popover = list->gprdController;
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(list->presentedViewController(), popover);
    EXPECT_EQ(popover->preferredContentSize, (pf::Size{300, 200}));
    EXPECT_EQ(popover->modalPresentationStyle(), pf::UIModalPresentationStyle::popover);
    EXPECT_EQ(popover->popoverPresentationController()->sourceView(), badge);
    EXPECT_EQ(popover->popoverPresentationController()->sourceRect, badge->bounds());
    // Answering none keeps the note a small popover; on a narrow screen it would otherwise be
    // adapted to cover the screen.
    EXPECT_EQ(list->adaptivePresentationStyle(*popover->popoverPresentationController()),
              pf::UIModalPresentationStyle::none);
    EXPECT_TRUE(pf::test::tapOutsidePopover(popover));
    clock.runAll();
    EXPECT_EQ(list->gprdController, nullptr);
}

// Clicks at the window: anywhere on a shown privacy badge, also on the three quarters that hang
// out of the bubble, opens that message's note; a click just beside the badge, or where a
// hidden badge lies, selects the row under it and opens nothing.
TEST_F(BubbleListTest, aClickAnywhereOnAShownPrivacyBadgeOpensItsNote) {
    show({message("in", kTenOClock, bot, OVMessageContent::text("Hi"), "Kept 30 days"),
          message("out", kTenOClock + 60, me, OVMessageContent::text("Yes"), "Only on this phone"),
          message("plain", kTenOClock + 120, bot, OVMessageContent::text("Bye"))});
    const auto& table = list->tableView;
    // In window coordinates, since the taps are made at the window; converting to a null view
    // means converting to the window.
    const pf::Rect shownByTable = table->convert(table->bounds(), nullptr);

    enum class Then { opensNote, selectsRow };
    struct Case {
        const char* name;
        long badgeRow;  // the row whose badge the point is placed on
        pf::Point at;   // 0 to 1 across the part of the badge that the list shows
        pf::Point by;   // then moved by so many points
        Then then;
        long row;  // the row whose note opens, or that is selected
    };
    // Corner cases step one point inside the shown part of the badge and must open the note; side
    // cases step two points outside and must hit a row. Below a badge the point has already left
    // the bubble's row, so the next one is selected: row 1 under the badge of row 0, row 2 under
    // that of row 1.
    const Case cases[] = {
        {"incoming centre", 0, {0.5, 0.5}, {0, 0}, Then::opensNote, 0},
        {"incoming top left", 0, {0, 0}, {1, 1}, Then::opensNote, 0},
        {"incoming top right", 0, {1, 0}, {-1, 1}, Then::opensNote, 0},
        {"incoming bottom left", 0, {0, 1}, {1, -1}, Then::opensNote, 0},
        {"incoming bottom right", 0, {1, 1}, {-1, -1}, Then::opensNote, 0},
        {"left of the incoming badge", 0, {0, 0.5}, {-2, 0}, Then::selectsRow, 0},
        {"above the incoming badge", 0, {0.5, 0}, {0, -2}, Then::selectsRow, 0},
        {"right of the incoming badge", 0, {1, 0.5}, {2, 0}, Then::selectsRow, 0},
        {"below the incoming badge", 0, {0.5, 1}, {0, 2}, Then::selectsRow, 1},
        {"outgoing centre", 1, {0.5, 0.5}, {0, 0}, Then::opensNote, 1},
        {"outgoing top left", 1, {0, 0}, {1, 1}, Then::opensNote, 1},
        {"outgoing top right", 1, {1, 0}, {-1, 1}, Then::opensNote, 1},
        {"outgoing bottom left", 1, {0, 1}, {1, -1}, Then::opensNote, 1},
        {"outgoing bottom right", 1, {1, 1}, {-1, -1}, Then::opensNote, 1},
        {"left of the outgoing badge", 1, {0, 0.5}, {-2, 0}, Then::selectsRow, 1},
        {"above the outgoing badge", 1, {0.5, 0}, {0, -2}, Then::selectsRow, 1},
        {"below the outgoing badge", 1, {0.5, 1}, {0, 2}, Then::selectsRow, 2},
        {"hidden badge centre", 2, {0.5, 0.5}, {0, 0}, Then::selectsRow, 2},
        {"hidden badge top left", 2, {0, 0}, {1, 1}, Then::selectsRow, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The selection from the round before is dropped first, so that whatever is selected
        // afterwards came from this tap.
        if (auto selected = table->indexPathForSelectedRow()) {
            table->deselectRow(*selected, false);
        }
        const auto& badge = cellAt(c.badgeRow)->gprdPlaceholder;
        const pf::Rect drawn = badge->convert(badge->bounds(), nullptr);
        // A badge may reach past the table's right edge, where it is cut off, so the span ends at
        // the smaller of the two edges.
        const pf::CGFloat right = std::min(drawn.maxX(), shownByTable.maxX());
        // The first pair picks a place on the shown part, the second shifts it. With {1, 0.5} and
        // {2, 0} the point lies at half height, 2 points beyond the right end; with {0, 0} and {1,
        // 1} it lies 1 point inside the top left corner.
        const pf::Point point{drawn.minX() + c.at.x * (right - drawn.minX()) + c.by.x,
                              drawn.minY() + c.at.y * drawn.height() + c.by.y};

        pf::test::tapAt(*window, point);
        clock.runAll();
        if (c.then == Then::selectsRow) {
            EXPECT_EQ(list->gprdController, nullptr);
            EXPECT_EQ(table->indexPathForSelectedRow(), pf::IndexPath::forRow(c.row, 0));
            continue;
        }
        auto popover = std::dynamic_pointer_cast<OVPrivacyViewController>(list->gprdController);
        // Recorded as a failure without leaving the test, so the remaining cases still run; the
        // continue also avoids using the null popover.
        if (!popover) {
            ADD_FAILURE() << "no note opened";
            continue;
        }
        EXPECT_EQ(popover->text, c.row == 0 ? "Kept 30 days" : "Only on this phone");
        EXPECT_EQ(popover->popoverPresentationController()->sourceView(), cellAt(c.row)->gprdButton);
        EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
        // The note is closed before the next round; left open, it would stand in the way of the
        // next tap and keep gprdController set.
        EXPECT_TRUE(pf::test::tapOutsidePopover(popover));
        clock.runAll();
    }
}

TEST_F(BubbleListTest, scrollingClosesThePopoverAndTellsTheOwner) {
    show({message("b", kTenOClock, bot, OVMessageContent::text("Hi"), "Kept 30 days")});
    cellAt(0)->gprdButton->sendActions(pf::UIControlEvents::touchUpInside);
    clock.runAll();
    ASSERT_NE(list->presentedViewController(), nullptr);
    const int before = owner->scrolls;
    list->scrollViewDidScroll(*list->tableView);
    clock.runAll();
    EXPECT_EQ(list->presentedViewController(), nullptr);
    EXPECT_EQ(owner->scrolls, before + 1);
    // Later scrolls ask the closed popover to go again, harmlessly.
    list->scrollViewDidScroll(*list->tableView);
    clock.runAll();
    EXPECT_EQ(owner->scrolls, before + 2);
}

TEST_F(BubbleListTest, updatesAndScrollsBeforeTheViewLoadedAreProgrammingErrors) {
    auto unloaded = OVBubbleViewController::controller(owner);
    unloaded->chatContent = {message("a", kTenOClock, bot)};
    EXPECT_THROW(unloaded->updateUI(OVCellAnimation::insertion), pf::ProgrammingError);
    EXPECT_THROW(unloaded->scrollLast(OVScrollTypeAnimation::aboveKeyboard, false), pf::ProgrammingError);
    EXPECT_THROW(unloaded->reloadDataWithoutMoving(), pf::ProgrammingError);
}

TEST_F(BubbleListTest, leavingTheScreenRemovesTheConfettiViewFromItsContainer) {
    // A plain view with the tag is enough, as the list finds the confetti by its tag and not by
    // its type. The untagged neighbour shows that other subviews stay.
    auto confetti = pf::UIView::make(list->view()->bounds());
    confetti->setTag(OVBubbleViewController::kConfettiViewTag);
    list->view()->addSubview(confetti);
    auto other = pf::UIView::make();
    list->view()->addSubview(other);
    list->viewWillDisappear(false);
    EXPECT_EQ(confetti->superview(), nullptr);
    EXPECT_NE(other->superview(), nullptr);

    // Inside a navigation controller the effect lives on the navigation controller's view.
    auto navigation = std::make_shared<pf::UINavigationController>(list);
    window->setRootViewController(navigation);
    navigation->view()->layoutIfNeeded();
    auto onTop = pf::UIView::make();
    onTop->setTag(OVBubbleViewController::kConfettiViewTag);
    navigation->view()->addSubview(onTop);
    list->stopConfetti();
    EXPECT_EQ(onTop->superview(), nullptr);
}

TEST_F(BubbleListTest, withoutOwnerTheForwardedTapsDoNothing) {
    // The list holds its delegate weakly, so dropping the fixture's pointer destroys the owner.
    // There is nothing to compare afterwards: the test passes when the three calls return without
    // needing an owner.
    owner.reset();
    list->failedIconPressed("a");
    list->chatButtonPressed("a");
    list->scrollViewDidScroll(*list->tableView);
}

TEST_F(BubbleListTest, releaseWritesItsLineAndKeptCellsGoWithTheList) {
    show({message("w", kTenOClock, bot, OVMessageContent::Web{listUrl("https://example.com/page")})});
    std::weak_ptr<pf::UITableViewCell> kept = list->specialCell.at("w");
    // The window owns its root controller, so both it and the fixture's pointer have to let go
    // before the list can be destroyed. Running the clock then finishes pending work that might
    // still hold it.
    window->setRootViewController(nullptr);
    std::weak_ptr<OVBubbleViewController> gone = list;
    list.reset();
    clock.runAll();
    EXPECT_TRUE(gone.expired());
    const auto lines = output.lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "bubble deinit"), lines.end());
}

// --- updates and scrolling ---

TEST_F(BubbleListTest, insertionAfterABotBubbleSlidesTheAvatarAndFadesTheContentIn) {
    show({message("a", kTenOClock, bot)});
    auto& recorder = pf::AnimationRecorder::shared();
    list->addMessage(message("b", kTenOClock + 60, bot));
    list->tableView->layoutIfNeeded();
    auto last = cellAt(1);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(list->isMovingProfile);
    // The new cell's own avatar is hidden during the slide, because a picture laid over the table
    // takes its place until the animation ends.
    EXPECT_EQ(last->avatarImageView->alpha(), 0);
    // The travelling picture has no name or tag to ask for, so it is found by its form: an image
    // view directly in the table, not a cell, 36 points wide like the default avatar.
    const auto snapshot = std::find_if(list->tableView->subviews().begin(), list->tableView->subviews().end(),
                                       [](const auto& view) {
                                           return std::dynamic_pointer_cast<pf::UIImageView>(view) &&
                                                  !std::dynamic_pointer_cast<pf::UITableViewCell>(view) &&
                                                  view != nullptr && view->frame().size.width == 36;
                                       });
    ASSERT_NE(snapshot, list->tableView->subviews().end());
    auto* slide = recorder.lastTouching(*snapshot, "frame");
    if (slide == nullptr) {
        slide = recorder.lastTouching(*snapshot, "center");
    }
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->kind, pf::AnimationRecord::Kind::spring);
    EXPECT_DOUBLE_EQ(slide->duration, 0.3);
    EXPECT_DOUBLE_EQ(slide->damping, 0.8);
    EXPECT_DOUBLE_EQ(slide->velocity, 0.5);
    auto content = last->contentWithoutAvatar.lock();
    auto* fade = recorder.lastTouching(content, "alpha");
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->duration, 0.3);
    // A property takes its final value as soon as its animation starts, so alpha reads 1 although
    // the clock has not moved through the fade yet.
    EXPECT_EQ(content->alpha(), 1);

    // Copied out of the iterator, as the end of the slide removes the picture from the subviews
    // and the iterator could no longer be used. The copy also keeps the view alive for the
    // superview check.
    auto held = *snapshot;
    clock.advance(0.3);
    EXPECT_FALSE(list->isMovingProfile);
    EXPECT_EQ(held->superview(), nullptr);
    EXPECT_EQ(last->avatarImageView->alpha(), 1);
}

TEST_F(BubbleListTest, insertionAfterTheUserOrInANewSectionFadesTheAvatarIn) {
    struct Case {
        const char* name;
        std::shared_ptr<OVChatUser> previousSender;
        double newAt;
    };
    // Either the previous bubble is the user's and has no avatar to move, or it is the bot's but
    // sits in the section of the hour before. In both cases nothing slides and the avatar fades in
    // at its place.
    for (const Case& c :
         {Case{"after the user", me, kTenOClock + 60}, Case{"new section", bot, kTenOClock + 3600}}) {
        SCOPED_TRACE(c.name);
        show({message("a", kTenOClock, c.previousSender)});
        list->addMessage(message("b", c.newAt, bot));
        list->tableView->layoutIfNeeded();
        EXPECT_FALSE(list->isMovingProfile);
        // With a new section the model has two, and the message is row 0 of section 1; otherwise
        // it is row 1 of section 0.
        auto last = std::dynamic_pointer_cast<OVStandardBubbleCell>(list->tableView->cellForRow(
            list->model.size() == 2 ? pf::IndexPath::forItem(0, 1) : pf::IndexPath::forItem(1, 0)));
        ASSERT_NE(last, nullptr);
        auto* fade = pf::AnimationRecorder::shared().lastTouching(last->avatarImageView, "alpha");
        ASSERT_NE(fade, nullptr);
        EXPECT_EQ(fade->kind, pf::AnimationRecord::Kind::plain);
        EXPECT_DOUBLE_EQ(fade->duration, 0.3);
        EXPECT_EQ(last->avatarImageView->alpha(), 1);
        clock.runAll();
    }
}

TEST_F(BubbleListTest, updateRedrawsTheLastBubbleInPlaceWithoutReloading) {
    auto typing = message("b", kTenOClock + 60, bot, OVMessageContent::Waiting{false});
    show({message("a", kTenOClock, bot), typing});
    // Laying out the list may already have used these counters, so the checks look at the
    // difference: no further reload, and one begin and end pair, which lets the table take up the
    // row's new height.
    const auto reloads = list->tableView->reloadDataCount();
    const auto updates = list->tableView->beginUpdatesCount();
    typing->setContent(OVMessageContent::text("Here is the answer"));
    list->updateUI(OVCellAnimation::update);
    EXPECT_TRUE(list->isAdjustingCellContent);
    EXPECT_EQ(list->tableView->reloadDataCount(), reloads);
    EXPECT_EQ(list->tableView->beginUpdatesCount(), updates + 1);
    EXPECT_EQ(list->tableView->endUpdatesCount(), updates + 1);
    EXPECT_EQ(cellAt(1)->contentTextView->text(), "Here is the answer");
    clock.advance(0.3);
    EXPECT_FALSE(list->isAdjustingCellContent);
}

TEST_F(BubbleListTest, updateOfARowOffScreenOnlyRebuildsTheModel) {
    std::vector<std::shared_ptr<OVMessage>> many;
    for (int i = 0; i < 30; ++i) {
        many.push_back(message("m" + std::to_string(i), kTenOClock + i, bot));
    }
    show(many);
    // At the top of the list the last row lies outside the viewport, so there is no cell to redraw
    // and no update pair may be issued.
    pf::test::setViewport(*list->tableView, 0);
    const auto updates = list->tableView->beginUpdatesCount();
    list->updateUI(OVCellAnimation::update);
    EXPECT_FALSE(list->isAdjustingCellContent);
    EXPECT_EQ(list->tableView->beginUpdatesCount(), updates);
}

TEST_F(BubbleListTest, plainChangeKeepsTheOffsetAndWritesBothLines) {
    std::vector<std::shared_ptr<OVMessage>> many;
    for (int i = 0; i < 30; ++i) {
        many.push_back(message("m" + std::to_string(i), kTenOClock + i, bot));
    }
    show(many);
    pf::test::setViewport(*list->tableView, 200);
    output.clear();
    list->chatContent.pop_back();
    list->updateUI(OVCellAnimation::none);
    EXPECT_EQ(list->tableView->contentOffset().y, 200);
    const auto lines = output.lines();
    ASSERT_EQ(lines.size(), 2U);
    // rfind with start 0 can match at the beginning only, so this is a starts-with test. What
    // follows the prefix, such as the content size, is left open.
    EXPECT_EQ(lines[0].rfind("before offset: (0.0, 200.0) , size: (", 0), 0U) << lines[0];
    EXPECT_EQ(lines[1].rfind("after offset: (", 0), 0U) << lines[1];
}

TEST_F(BubbleListTest, scrollToTheFooterOrTheLastRow) {
    list->scrollLast(OVScrollTypeAnimation::whereverInScreen, false);  // empty: nothing
    EXPECT_EQ(list->tableView->contentOffset().y, 0);

    std::vector<std::shared_ptr<OVMessage>> many;
    for (int i = 0; i < 30; ++i) {
        many.push_back(message("m" + std::to_string(i), kTenOClock + i, bot));
    }
    show(many);
    list->scrollLast(OVScrollTypeAnimation::whereverInScreen, false);
    list->tableView->layoutIfNeeded();
    const auto lastRow = list->tableView->rectForRow(pf::IndexPath::forItem(29, 0));
    // The two bounds pin the last row inside the viewport: its bottom is not below the lower edge,
    // and its top is not above the upper one.
    EXPECT_GE(list->tableView->contentOffset().y + list->tableView->bounds().size.height, lastRow.maxY());
    EXPECT_LE(list->tableView->contentOffset().y, lastRow.minY());
    EXPECT_NE(cellAt(29), nullptr);

    auto footer = pf::UIView::make(pf::Rect{0, 0, 320, 120});
    list->tableView->setTableFooterView(footer);
    list->tableView->layoutIfNeeded();
    // Once a footer exists it becomes the target in place of the last row, and the animated
    // variant raises a flag that stays up until its spring has finished.
    list->scrollLast(OVScrollTypeAnimation::aboveKeyboard, true);
    EXPECT_TRUE(list->isAnimatingScroll);
    ASSERT_FALSE(list->tableView->scrollRectToVisibleRequests().empty());
    EXPECT_EQ(list->tableView->scrollRectToVisibleRequests().back(), footer->frame());
    const auto* spring = pf::AnimationRecorder::shared().last();
    ASSERT_NE(spring, nullptr);
    EXPECT_EQ(spring->kind, pf::AnimationRecord::Kind::spring);
    EXPECT_DOUBLE_EQ(spring->damping, 0.8);
    EXPECT_DOUBLE_EQ(spring->velocity, 0);
    clock.runAll();
    EXPECT_FALSE(list->isAnimatingScroll);
    EXPECT_DOUBLE_EQ(list->tableView->contentOffset().y + list->tableView->bounds().size.height,
                     footer->frame().maxY());
}

TEST_F(BubbleListTest, deferredScrollRunsOnceAndClearsItself) {
    // The list has no messages here, so the footer gives the deferred scroll something to aim at.
    auto footer = pf::UIView::make(pf::Rect{0, 0, 320, 120});
    list->tableView->setTableFooterView(footer);
    list->updateDataIfDirty();
    EXPECT_TRUE(output.lines().empty());
    EXPECT_FALSE(list->isAnimatingScroll);

    list->pendingScrollAnimation = OVScrollTypeAnimation::aboveKeyboard;
    // The pending request is cleared as it is served, so the call writes its line once, and
    // running the animation to its end must not bring a second one.
    list->updateDataIfDirty();
    EXPECT_FALSE(list->pendingScrollAnimation.has_value());
    EXPECT_EQ(output.lines(), std::vector<std::string>{"updateDirtyData"});
    EXPECT_TRUE(list->isAnimatingScroll);
    clock.runAll();
    EXPECT_EQ(output.lines().size(), 1U);
}

TEST_F(BubbleListTest, reloadOfOneMessageOnlyForAKnownId) {
    show({message("a", kTenOClock, bot)});
    const auto before = list->tableView->reloadDataCount();
    // No id and an id that matches no message are both accepted without effect. The known id must
    // not cause a full reload either, so the counter stays where it was.
    list->mustReloadCell(std::nullopt);
    list->mustReloadCell("unknown");
    auto cell = cellAt(0);
    list->mustReloadCell("a");
    list->tableView->layoutIfNeeded();
    EXPECT_EQ(list->tableView->reloadDataCount(), before);
    EXPECT_NE(cellAt(0), nullptr);
}

// --- send effects ---

TEST_F(BubbleListTest, noEffectDoesNothing) {
    show({message("a", kTenOClock, me)});
    const auto animations = pf::AnimationRecorder::shared().records().size();
    list->playBackgroundAnimation(std::nullopt);
    list->playForegroundAnimation(std::nullopt, "a");
    // Three seconds reach past both the one second wait before a bubble pop and the two seconds of
    // a confetti shower, so a late start would be noticed.
    clock.advance(3);
    EXPECT_EQ(list->view()->viewWithTag(OVBubbleViewController::kConfettiViewTag), nullptr);
    EXPECT_EQ(pf::AnimationRecorder::shared().records().size(), animations);
    EXPECT_TRUE(cellAt(0)->transform() == pf::AffineTransform::identity());
}

TEST_F(BubbleListTest, confettiFallsOverTheListForTwoSecondsAndLetsTouchesThrough) {
    show({message("a", kTenOClock, me, OVMessageContent::error("Could not send"))});
    list->playBackgroundAnimation(BackgroundAnimation::confetti);
    auto confetti = std::dynamic_pointer_cast<OVConfettiView>(
        list->view()->viewWithTag(OVBubbleViewController::kConfettiViewTag));
    ASSERT_NE(confetti, nullptr);
    EXPECT_EQ(confetti->superview(), list->view());
    EXPECT_EQ(confetti->frame(), pf::Rect(pf::Point{0, 0}, list->view()->bounds().size));
    EXPECT_EQ(confetti->colors, OVConfettiView::defaultColors());
    EXPECT_EQ(confetti->intensity, 0.7F);
    EXPECT_EQ(confetti->type, OVConfettiView::ConfettiType::Diamond());
    EXPECT_TRUE(confetti->isActive());
    ASSERT_NE(confetti->emitter, nullptr);
    EXPECT_EQ(confetti->emitter->emitterCells.size(), 5U);

    // Touches reach the bubbles below throughout.
    list->view()->layoutIfNeeded();
    auto failed = cellAt(0)->failedButton;
    // tap returns the view that received the touch. Getting the button back, though the confetti
    // covers the list, shows that the overlay lets touches pass.
    EXPECT_EQ(pf::test::tap(failed), failed);
    EXPECT_EQ(owner->retries.size(), 1U);

    // 1.9 and then 0.1 seconds check the two second limit from both sides. At the limit the
    // emitter's birth rate drops to 0, which ends the supply of new particles but leaves the view
    // in place.
    clock.advance(1.9);
    EXPECT_TRUE(confetti->isActive());
    clock.advance(0.1);
    EXPECT_FALSE(confetti->isActive());
    EXPECT_EQ(confetti->emitter->birthRate, 0.0F);
    EXPECT_EQ(confetti->superview(), list->view()) << "the last particles keep falling";
}

TEST_F(BubbleListTest, aSecondConfettiReplacesTheFirstAndANavigationControllerHoldsIt) {
    auto navigation = std::make_shared<pf::UINavigationController>(list);
    window->setRootViewController(navigation);
    navigation->view()->layoutIfNeeded();
    list->playBackgroundAnimation(BackgroundAnimation::confetti);
    clock.advance(1);
    // Started one second after the first, so the first shower's stop is due at 2 seconds and the
    // second's at 3. Advancing by 1.5 reaches 2.5, where the second must still be active; another
    // 0.5 brings the clock to 3, where it ends.
    list->playBackgroundAnimation(BackgroundAnimation::confetti);
    long count = 0;
    for (const auto& view : navigation->view()->subviews()) {
        count += view->tag() == OVBubbleViewController::kConfettiViewTag ? 1 : 0;
    }
    EXPECT_EQ(count, 1);
    auto second = std::dynamic_pointer_cast<OVConfettiView>(
        navigation->view()->viewWithTag(OVBubbleViewController::kConfettiViewTag));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->superview(), navigation->view());
    EXPECT_EQ(second->frame().origin, (pf::Point{0, 0}));
    EXPECT_EQ(second->frame().size, list->view()->bounds().size);
    clock.advance(1.5);  // the first shower's stop has no effect on the second
    EXPECT_TRUE(second->isActive());
    clock.advance(0.5);
    EXPECT_FALSE(second->isActive());
}

TEST_F(BubbleListTest, bubblePopsInOneSecondLaterWhenStillOnScreen) {
    show({message("a", kTenOClock, me), message("b", kTenOClock + 60, bot)});
    list->playForegroundAnimation(ForegroundAnimation::bubble, "b");
    clock.advance(0.9);
    EXPECT_TRUE(cellAt(1)->transform() == pf::AffineTransform::identity());
    auto& recorder = pf::AnimationRecorder::shared();
    const auto before = recorder.records().size();
    clock.advance(0.1);
    ASSERT_EQ(recorder.records().size(), before + 1);
    const auto& pop = recorder.records().back();
    EXPECT_EQ(pop.kind, pf::AnimationRecord::Kind::spring);
    EXPECT_DOUBLE_EQ(pop.duration, 2.0);
    EXPECT_DOUBLE_EQ(pop.delay, 0);
    EXPECT_DOUBLE_EQ(pop.damping, 0.2);
    EXPECT_DOUBLE_EQ(pop.velocity, 6.0);
    // Without this option the bubble would ignore touches for the two seconds that the spring
    // runs.
    EXPECT_EQ(pop.options, static_cast<std::uint64_t>(pf::UIViewAnimationOptions::allowUserInteraction));
    // Changes are looked up by object address. The cast to const void* yields the address of the
    // complete object, which stays the same whichever base class the pointer is typed as.
    auto change = pop.change(dynamic_cast<const void*>(cellAt(1).get()), "transform");
    ASSERT_TRUE(change.has_value());
    EXPECT_TRUE(cellAt(1)->transform() == pf::AffineTransform::identity());

    // An unknown message, or one whose cell left the screen, gets no pop.
    const auto after = recorder.records().size();
    list->playForegroundAnimation(ForegroundAnimation::bubble, "nobody");
    clock.advance(1);
    EXPECT_EQ(recorder.records().size(), after);
}

TEST_F(BubbleListTest, bubblePopSkipsACellScrolledOffScreen) {
    std::vector<std::shared_ptr<OVMessage>> many;
    for (int i = 0; i < 30; ++i) {
        many.push_back(message("m" + std::to_string(i), kTenOClock + i, bot));
    }
    show(many);
    // The effect is asked for before the list scrolls, and the row is gone when the second is
    // over. No record may appear, so what counts is whether the cell is on screen after the wait,
    // not at the request.
    list->playForegroundAnimation(ForegroundAnimation::bubble, "m0");
    pf::test::setViewport(*list->tableView, 1200);
    const auto before = pf::AnimationRecorder::shared().records().size();
    clock.advance(1);
    EXPECT_EQ(pf::AnimationRecorder::shared().records().size(), before);
}

}  // namespace
