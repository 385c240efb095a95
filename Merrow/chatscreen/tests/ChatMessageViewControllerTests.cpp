/*
 * Drives the chat message screen against a message store, a fake keyboard and a host that records
 * the calls it gets. A typical test stores messages, shows the screen, then causes a change by a
 * store write, a keyboard answer or a posted notification. Store changes reach the screen only
 * when settle() runs, so an expectation placed before settle() covers what happened within the
 * call itself, and one placed after it covers what the store's report led to. Results are read
 * from the shown chat content, the recorded bubble animations, the current keyboard and the host's
 * call list. Messages meant to be part of the first load have to be stored before the screen is
 * made.
 */
#include <gtest/gtest.h>

#include <map>

#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/chatscreen/ChatScreenConstants.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/sdkapi/OVConversationScreenFactory.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/NotificationCenter.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/core/AnimationRecorder.hpp"
#include "platform/values/Calendar.hpp"

using namespace chatscreen_test;

namespace {

// The pop animations of bubbles run so far (the bubble send effect's spring).
std::size_t bubblePops() {
    const auto& records = pf::AnimationRecorder::shared().records();
    // Matching is by exact equality on damping and velocity, so these two literals have to be the
    // same as the ones the bubble animation uses. If the spring is retuned, the count drops to
    // zero and the send effect test fails although the effect still plays.
    return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [](const auto& record) {
        return record.damping == 0.2 && record.velocity == 6.0;
    }));
}

// GoogleTest builds a new fixture object for each test, so the conversation starts afresh and a
// test may replace it before it shows a screen.
class ChatMessageScreenTest : public ChatScreenTest {
protected:
    std::shared_ptr<OVChatConversation> conversation = storedConversation();

    // Reads the member at the time of the call, so a test that assigns another conversation first
    // gets a screen for that one.
    std::shared_ptr<TestChatScreen> shownScreen() {
        auto screen = makeScreen(conversation);
        show(screen);
        return screen;
    }
    // Null means either that no input is shown or that it is not a FakeKeyboard. Tests that call
    // answer() directly on the result therefore store a question with askText() beforehand.
    std::shared_ptr<FakeKeyboard> shownKeyboard(const std::shared_ptr<TestChatScreen>& screen) {
        return std::dynamic_pointer_cast<FakeKeyboard>(screen->currentKeyboardInput);
    }
    // Lists the messages in display order as log descriptions, which lets a test compare a whole
    // conversation in one expectation and see the differing entry when it fails.
    std::vector<std::string> shownTexts(const std::shared_ptr<TestChatScreen>& screen) {
        std::vector<std::string> texts;
        for (const auto& message : screen->bubbleController->chatContent) {
            texts.push_back(message->content().logDescription());
        }
        return texts;
    }
    // Builds the expected string by the same route as shownTexts(), so the expectations hold
    // whatever form logDescription() gives to a text.
    static std::string text(const std::string& value) {
        return OVMessageContent::text(value).logDescription();
    }
};

TEST_F(ChatMessageScreenTest, theFactoriesGiveTheSceneForAConversationOrNothingForAnUnknownId) {
    auto screen = OVChatMessageViewController::controller(conversation, host);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->nibName(), std::optional<std::string>("NKChatMessageViewController"));
    EXPECT_EQ(screen->conversation, conversation);
    EXPECT_EQ(screen->delegate.lock(), host);
    // Making the screen must not load its view: the caller still has the chance to change it
    // before loading reports didLoad to the host.
    EXPECT_FALSE(screen->isViewLoaded());
    auto byId = OVChatMessageViewController::controller(std::string("conv-1"), host);
    ASSERT_NE(byId, nullptr);
    // The lookup by id may return another object for the same stored conversation, so the
    // comparison is by stored identity and not by pointer.
    EXPECT_TRUE(byId->conversation->isSameObject(*conversation));
    EXPECT_EQ(OVChatMessageViewController::controller(std::string("nobody"), host), nullptr);
}

TEST_F(ChatMessageScreenTest, theEntryPointBuildsThisScreenOnceRegistered) {
    // Has to run before the registration. Null here means that no builder is known, while the null
    // for "nobody" further down comes from a registered builder that finds no conversation.
    EXPECT_EQ(OVConversationScreenFactory::make("conv-1", host), nullptr);
    ov::registerConversationScreen();
    // Registering a second time must leave the factory working as after the first.
    ov::registerConversationScreen();
    auto made = OVConversationScreenFactory::make("conv-1", host);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->conversation->id(), "conv-1");
    EXPECT_EQ(OVConversationScreenFactory::make("nobody", host), nullptr);

    // The handler has to run within the call, because the result is checked right after it without
    // settle().
    std::shared_ptr<OVChatMessageViewController> handed;
    OVManager::shared()->controller(*conversation, nullptr, host,
                                    [&](std::shared_ptr<OVChatMessageViewController> screen,
                                        std::optional<pf::Error>) { handed = std::move(screen); });
    ASSERT_NE(handed, nullptr);
    EXPECT_EQ(handed->delegate.lock(), host);
    show(handed);
    // Two screens were made with this host, but only the handed one was shown. A single didLoad
    // proves that the other one never loaded its view.
    EXPECT_EQ(host->calls, std::vector<std::string>{"didLoad"});
}

TEST_F(ChatMessageScreenTest, loadingShowsTheStoredMessagesWithoutInputAndTellsTheHost) {
    append(conversation, "Hello", true);
    askText(conversation, "Your name?");
    auto screen = makeScreen(conversation);
    // Loads the view without letting it appear. That separates the work of loading, which fills
    // the list, from the work of the first appearance, which brings up the keyboard; hence the
    // null input below although the last message is a question.
    screen->loadViewIfNeeded();
    EXPECT_EQ(shownTexts(screen), (std::vector<std::string>{text("Hello"), text("Your name?")}));
    EXPECT_EQ(screen->bubbles->animations, std::vector<OVCellAnimation>{OVCellAnimation::none});
    // One scroll to the footer, not animated.
    EXPECT_EQ(screen->list().footerScrolls(), 1u);
    EXPECT_FALSE(screen->list().isAnimatingScroll);
    EXPECT_EQ(screen->title(), std::optional<std::string>("ChatConversation for bot with uuid: welcome"));
    EXPECT_EQ(screen->navigationItem()->largeTitleDisplayMode, pf::UILargeTitleDisplayMode::never);
    EXPECT_EQ(host->calls, std::vector<std::string>{"didLoad"});
    EXPECT_EQ(screen->currentKeyboardInput, nullptr);
    EXPECT_TRUE(screen->messages.has_value());
}

TEST_F(ChatMessageScreenTest, listChangesShowTheStoredMessagesAsTheyAreNow) {
    auto first = append(conversation, "one", true);
    append(conversation, "two", false);
    auto third = append(conversation, "three", true);
    auto screen = shownScreen();
    // Held to compare object identity later. Row 1 keeps its index because the deletion and the
    // insertion both happen behind it.
    const auto kept = screen->bubbleController->chatContent.at(1);
    // Changed, inserted, and deleted in one turn.
    ASSERT_TRUE(store()
                    ->write([&] {
                        first->setContent(OVMessageContent::text("one, again"));
                        store()->delete_(std::shared_ptr<pf::Record>(third));
                    })
                    .ok());
    append(conversation, "four", true);
    settle();
    EXPECT_EQ(shownTexts(screen), (std::vector<std::string>{text("one, again"), text("two"), text("four")}));
    EXPECT_EQ(screen->bubbleController->chatContent.at(1), kept) << "an unchanged message is kept";
    // A new bot avatar reaches the bot messages shown before it.
    ASSERT_TRUE(store()->write([&] { conversation->setAvatarUrl("https://example.com/bot.png"); }).ok());
    append(conversation, "five", false);
    settle();
    const auto& shown = screen->bubbleController->chatContent;
    // The rows are now "one, again", "two", "four" and "five". Row 0 came from the bot and takes
    // the new avatar; row 1 came from the user and must stay without one.
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_TRUE(shown.at(0)->sender()->image.has_value());
    EXPECT_FALSE(shown.at(1)->sender()->image.has_value());
}

// A custom answer stored by another host names a cell this host never registered: the last
// row shows it as plain text when the list reloads, and still when a stored message changes
// and only that row is brought up to date.
TEST_F(ChatMessageScreenTest, aCustomAnswerWithoutAHostCellStaysPlainTextWhenMessagesChange) {
    auto first = append(conversation, "Your score?", true);
    auto answer = append(conversation, "placeholder", false);
    ASSERT_TRUE(
        store()
            ->write([&] {
                // Replaces the placeholder before the screen exists, so the first load already
                // meets the custom content and its unregistered cell name.
                answer->setContent(OVMessageContent::Custom{pf::Object{{"score", 3}}, "ConsoleAnswer"});
            })
            .ok());
    auto screen = shownScreen();
    // Looks the cell up again on each call, since an update may put a different cell into the row.
    // A cell of another class gives null and fails the checks.
    const auto lastRow = [&] {
        return std::dynamic_pointer_cast<OVStandardBubbleCell>(
            screen->bubbleController->tableView->cellForRow(pf::IndexPath::forItem(1, 0)));
    };
    ASSERT_NE(lastRow(), nullptr);
    EXPECT_EQ(lastRow()->contentTextView->text(), "[\"score\": 3]");

    // The first change touches only the row above the answer, the second touches the answer
    // itself. Both must leave the answer's text as it was, so storing an answered value does not
    // alter what the row displays.
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"the question above it", [&] { first->setContent(OVMessageContent::text("Your score, please?")); }},
        {"the answer itself", [&] { answer->setAnsweredValue(std::string("3")); }},
    };
    // Both changes run on the same screen in this order, and the trace names the one that failed.
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        ASSERT_TRUE(store()->write(change).ok());
        settle();
        EXPECT_EQ(screen->bubbles->animations.back(), OVCellAnimation::update);
        ASSERT_NE(lastRow(), nullptr);
        EXPECT_EQ(lastRow()->contentTextView->text(), "[\"score\": 3]");
    }
}

TEST_F(ChatMessageScreenTest, theBackdropBlurFollowsTheDarkSetting) {
    for (bool dark : {false, true}) {
        // Set before the view loads, with a new screen for each value, so the test covers the
        // choice made at loading and not a switch while the screen is visible.
        NKUIDefaultAppearanceManager::shared()->setDarkTheme(dark);
        auto screen = makeScreen(conversation);
        screen->loadViewIfNeeded();
        ASSERT_TRUE(screen->visualEffect->effect().has_value());
        EXPECT_EQ(screen->visualEffect->effect()->style,
                  dark ? pf::UIBlurEffect::Style::dark : pf::UIBlurEffect::Style::extraLight);
    }
}

TEST_F(ChatMessageScreenTest, theFirstAppearanceScrollsAndShowsTheLastInputOnlyOnce) {
    askText(conversation);
    auto screen = shownScreen();
    EXPECT_FALSE(screen->isFirstLoad);
    auto keyboard = shownKeyboard(screen);
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->name, "text:none");
    EXPECT_EQ(screen->keyboardInputView->alpha(), 1.0);
    // The initial delivery of the message list changed nothing and told the host nothing.
    EXPECT_EQ(host->calls, std::vector<std::string>{"didLoad"});
    // The one recorded animation is the one from loading. A second entry would mean that the
    // initial delivery had been treated as a change.
    EXPECT_EQ(screen->bubbles->animations.size(), 1u);

    // Covering the screen and uncovering it makes it appear a second time. The keyboard must be
    // neither shown again nor made anew, so both counts stay at one.
    navigation->pushViewController(std::make_shared<pf::UIViewController>(), false);
    navigation->popViewController(false);
    settle();
    EXPECT_EQ(keyboard->shows, 1);
    EXPECT_EQ(factory->made.size(), 1u);
}

TEST_F(ChatMessageScreenTest, theBubbleAnimationFollowsTheCountsOfEachChange) {
    auto first = append(conversation, "one");
    auto second = append(conversation, "two");
    // A change of another conversation's messages does not reach this screen.
    auto other = storedConversation("conv-2");
    auto elsewhere = append(other, "elsewhere");
    auto screen = shownScreen();
    struct Case {
        const char* what;
        std::function<void()> write;
        OVCellAnimation animation;
        bool lastUpdate;
    };
    // The cases build on each other. Starting from one, two, the list becomes one, two, three;
    // then two, three, four; then the same three with "two" modified; then three, four. Reordering
    // the cases would write to a message that is already deleted. An insertion paired with a
    // deletion leaves the count at three and is animated as an update, yet only the pure
    // modification sets lastUpdate.
    const std::vector<Case> cases{
        {"one insertion", [&] { append(conversation, "three"); }, OVCellAnimation::insertion, false},
        {"one insertion and one deletion",
         [&] {
             ASSERT_TRUE(store()
                             ->write([&] {
                                 // The deletion and the new message share one write so that they
                                 // reach the screen as a single change. The message is built by
                                 // hand to fit inside that write.
                                 store()->delete_(first);
                                 auto message = std::make_shared<OVChatMessage>();
                                 message->setContent(OVMessageContent::text("four"));
                                 message->setIsFromServer(true);
                                 conversation->messages().append(message);
                             })
                             .ok());
         },
         OVCellAnimation::update, false},
        {"one modification", [&] { ASSERT_TRUE(store()->write([&] { second->setStatus("typing"); }).ok()); },
         OVCellAnimation::update, true},
        {"one deletion", [&] { ASSERT_TRUE(store()->write([&] { store()->delete_(second); }).ok()); },
         OVCellAnimation::none, false},
    };
    for (const auto& c : cases) {
        // Taken before the write, so the check for one more call proves that each change is
        // reported exactly once, even where the write altered two messages.
        const auto reports = host->calls.size();
        c.write();
        settle();
        ASSERT_FALSE(screen->bubbles->animations.empty()) << c.what;
        EXPECT_EQ(screen->bubbles->animations.back(), c.animation) << c.what;
        EXPECT_EQ(screen->lastUpdate, c.lastUpdate) << c.what;
        EXPECT_EQ(host->calls.size(), reports + 1) << c.what;
        EXPECT_EQ(host->calls.back(), "messagesDidChange") << c.what;
        ASSERT_NE(host->lastMessage, nullptr) << c.what;
        // The host is given the last message after the change, not the message that changed. After
        // the modification of "two" that is "four", and after the deletion of "two" it is still
        // "four".
        EXPECT_TRUE(host->lastMessage->isSameObject(*conversation->messages().last())) << c.what;
        EXPECT_EQ(screen->bubbleController->chatContent.size(), conversation->messages().count()) << c.what;
    }
    const auto reports = host->calls.size();
    // The message belongs to conv-2, which this screen does not show, so the number of host calls
    // must stay the same.
    ASSERT_TRUE(store()->write([&] { elsewhere->setStatus("typing"); }).ok());
    settle();
    EXPECT_EQ(host->calls.size(), reports);
}

TEST_F(ChatMessageScreenTest, updatesPrintTheirTimeOfDay) {
    auto screen = shownScreen();
    // 3723.25 seconds are 1 hour, 2 minutes and 3.25 seconds. The expected 01:02:04.250 is one
    // second more, so it holds only if the clock stands at 00:00:01 once the screen has been
    // shown. A change to the start time or to the time spent showing the screen has to be carried
    // into the expected line.
    clock.advance(3723.25);
    // Capturing starts after the screen is shown, which keeps output from loading out of the
    // count.
    pf::test::TraceCapture console;
    append(conversation, "Hi");
    settle(0);
    const auto lines = console.lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "01:02:04.250"), 1) << ::testing::PrintToString(lines);
}

TEST_F(ChatMessageScreenTest, onlyASentLastMessageShowsItsInput) {
    auto screen = shownScreen();
    EXPECT_EQ(screen->currentKeyboardInput, nullptr);
    EXPECT_EQ(screen->keyboardInputView->alpha(), 0.0);
    struct Case {
        const char* status;
        bool shown;
    };
    // The three listed states hide the input, and any other status lets it through, as the made-up
    // "whatever" shows. Each pass adds a question that becomes the last message, so the hidden
    // ones before "sent" must not block its input.
    for (const auto& c : {Case{"typing", false}, Case{"processing", false}, Case{"error", false},
                          Case{"sent", true}, Case{"whatever", true}}) {
        askText(conversation, "Question", c.status);
        settle();
        EXPECT_EQ(screen->currentKeyboardInput != nullptr, c.shown) << c.status;
        EXPECT_EQ(screen->keyboardInputView->alpha(), c.shown ? 1.0 : 0.0) << c.status;
    }
}

TEST_F(ChatMessageScreenTest, aTypedAnswerBecomesAStoredUserMessageInOneWrite) {
    auto question = askText(conversation);
    auto screen = shownScreen();
    // Moves the clock away from the time the question was stored, so a date left over from the
    // question cannot pass for the time of the answer.
    clock.advance(5);
    // Compared for exact equality below, which works because the clock is not advanced between
    // this line and the answer.
    const double answeredAt = pf::Date::now().timeIntervalSince1970();
    std::vector<std::vector<std::string>> conversationChanges;
    auto token = store()->observe(*conversation, [&](const pf::ObjectChange& change) {
        std::vector<std::string> names;
        for (const auto& property : change.properties) {
            names.push_back(property.name);
        }
        conversationChanges.push_back(names);
    });
    // Gets the observer's setup out of the way, so conversationChanges holds only what the answer
    // causes.
    settle(0);
    shownKeyboard(screen)->answer(OVMessageContent::text("Ada"), {OVContextObject("name", pf::Value("Ada"))});

    // Checked without settle(): the message, its dates, the conversation's date and context, and
    // the host's call must all be done when answer() returns.
    ASSERT_EQ(conversation->messages().count(), 2u);
    auto answer = conversation->messages().last();
    EXPECT_FALSE(answer->isFromServer());
    EXPECT_EQ(answer->status(), "sent");
    EXPECT_EQ(answer->messageContent().logDescription(), text("Ada"));
    EXPECT_EQ(answer->sendingDate().timeIntervalSince1970(), answeredAt);
    EXPECT_EQ(answer->updatedAt().timeIntervalSince1970(), answeredAt);
    EXPECT_EQ(conversation->updatedAt().timeIntervalSince1970(), answeredAt);
    EXPECT_EQ(conversation->botContextValue().count("name"), 1u);
    EXPECT_EQ(host->calls.back(), "userDidAnswer");
    ASSERT_TRUE(host->answer.has_value());
    EXPECT_EQ(host->answer->logDescription(), text("Ada"));
    EXPECT_EQ(keysOf(host->context), std::vector<std::string>{"name"});

    // Drops the entry left by loading. The settle() that follows delivers the stored answer to the
    // screen, which must add exactly one insertion.
    screen->bubbles->animations.clear();
    settle();
    // The store told of the message and the context together.
    ASSERT_EQ(conversationChanges.size(), 1u);
    EXPECT_NE(std::find(conversationChanges[0].begin(), conversationChanges[0].end(), "botContext"),
              conversationChanges[0].end());
    EXPECT_EQ(screen->bubbles->animations, std::vector<OVCellAnimation>{OVCellAnimation::insertion});
    // The user's own message is now the last one and carries no input, so the keyboard goes away
    // although its status is "sent".
    EXPECT_EQ(screen->currentKeyboardInput, nullptr);
    EXPECT_EQ(screen->keyboardInputView->alpha(), 0.0);
}

TEST_F(ChatMessageScreenTest, anAnswerWithoutContextStillRewritesTheBotContext) {
    askText(conversation);
    auto screen = shownScreen();
    bool contextWritten = false;
    auto token = store()->observe(*conversation, [&](const pf::ObjectChange& change) {
        for (const auto& property : change.properties) {
            // Latched with "or", so a later property or a later change cannot clear a hit that was
            // already seen.
            contextWritten = contextWritten || property.name == "botContext";
        }
    });
    settle(0);
    shownKeyboard(screen)->answer(OVMessageContent::text("plain"));
    settle();
    EXPECT_TRUE(contextWritten);
    // Rewriting an equal context reports nothing to the host.
    EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "contextDidChange"), 0);
}

TEST_F(ChatMessageScreenTest, sendEffectsAreStoredAndPlayedWhileTheMessageStaysLast) {
    askText(conversation);
    auto screen = shownScreen();
    // The effects travel with the answer as a sending option and are stored on the message as the
    // names "confetti" and "bubble", which is what lets a later update find them again.
    auto option = std::make_shared<OVMessageSendingOption>();
    option->backgroundAnimation = BackgroundAnimation::confetti;
    option->foregroundAnimation = ForegroundAnimation::bubble;
    shownKeyboard(screen)->answer(OVMessageContent::text("yay"), {}, option);
    settle();
    auto answer = conversation->messages().last();
    EXPECT_EQ(answer->backgroundAnimation(), std::optional<std::string>("confetti"));
    EXPECT_EQ(answer->foregroundAnimation(), std::optional<std::string>("bubble"));
    // The confetti runs over the navigation controller's view and the answer's bubble pops.
    auto confetti = navigation->view()->viewWithTag(OVBubbleViewController::kConfettiViewTag);
    ASSERT_NE(confetti, nullptr);
    EXPECT_EQ(bubblePops(), 1u);
    // A later change while the answer stays last plays them again.
    ASSERT_TRUE(store()->write([&] { answer->setErrorMessage(std::string("x")); }).ok());
    settle(1.5);
    auto again = navigation->view()->viewWithTag(OVBubbleViewController::kConfettiViewTag);
    ASSERT_NE(again, nullptr);
    // A different view shows that the effect was started again and not merely left running from
    // the first time.
    EXPECT_NE(again, confetti);
    EXPECT_EQ(bubblePops(), 2u);
    // An answer without effects plays none.
    askText(conversation);
    settle();
    shownKeyboard(screen)->answer(OVMessageContent::text("plain"));
    settle(3);
    EXPECT_EQ(bubblePops(), 2u);
}

TEST_F(ChatMessageScreenTest, aKeyboardAttachedByTheSendOptionsIsShownAgain) {
    askText(conversation);
    auto screen = shownScreen();
    auto option = std::make_shared<OVMessageSendingOption>();
    // The input is attached to the user's answer itself. Normally an answer ends the input; here
    // the last message brings its own, so a keyboard is up again after the answer is stored.
    option->messageType = OVMessageInputType::Keyboard{OVChatInputKeyboardType::email(false), std::nullopt};
    shownKeyboard(screen)->answer(OVMessageContent::text("again"), {}, option);
    settle();
    ASSERT_NE(shownKeyboard(screen), nullptr);
    // rfind with position 0 tests whether the name starts with "text:". The two keyboards made are
    // the one for the question and the one for the answer.
    EXPECT_EQ(factory->made.back().first.rfind("text:", 0), 0u);
    EXPECT_EQ(factory->made.size(), 2u);
}

TEST_F(ChatMessageScreenTest, storedMessagesAreShownWithTheirSenderAvatarAndEmphasis) {
    struct Case {
        std::string avatarUrl;
        bool fromBot;
        std::optional<std::string> foreground;
        const char* senderId;
        bool hasAvatar;
        bool strong;
    };
    // An avatar needs both a bot message and a usable web address: the empty string, the file
    // address and the plain words give none, and neither does a user message with a good address.
    // Only the stored animation "strong" makes a message strong; "bubble" does not.
    const std::vector<Case> cases{
        {"", true, std::nullopt, "serverId", false, false},
        {"https://example.com/bot.png", true, std::string("strong"), "serverId", true, true},
        {"https://example.com/bot.png", true, std::string("bubble"), "serverId", true, false},
        {"https://example.com/bot.png", false, std::string("bubble"), "localId", false, false},
        {"file:///etc/passwd", true, std::nullopt, "serverId", false, false},
        {"not a url at all", true, std::nullopt, "serverId", false, false},
    };
    auto screen = makeScreen(conversation);
    for (const auto& c : cases) {
        ASSERT_TRUE(store()->write([&] { conversation->setAvatarUrl(c.avatarUrl); }).ok());
        auto message = append(conversation, "m", c.fromBot);
        ASSERT_TRUE(store()->write([&] { message->setForegroundAnimation(c.foreground); }).ok());
        // Called directly on a screen that was never shown, so no settle() is needed. The same
        // screen serves all cases, which requires it to read the conversation's current avatar on
        // each call.
        auto shown = screen->toNKMessage(*message);
        EXPECT_EQ(shown->messageId(), message->id());
        EXPECT_EQ(shown->createdAt(), message->sendingDate());
        EXPECT_EQ(shown->sender()->id, std::optional<std::string>(c.senderId)) << c.avatarUrl;
        EXPECT_EQ(shown->sender()->name, std::optional<std::string>("")) << c.avatarUrl;
        EXPECT_EQ(shown->sender()->isCurrentUser, !c.fromBot);
        EXPECT_EQ(shown->sender()->image.has_value(), c.hasAvatar) << c.avatarUrl;
        EXPECT_EQ(shown->isStrong(), c.strong) << c.foreground.value_or("none");
    }
}

TEST_F(ChatMessageScreenTest, contextChangesAreSortedIntoInsertsAndUpdates) {
    // A context entry is an object that holds its value under the key "value"; the comparison
    // looks at entries of this shape.
    auto entry = [](const pf::Value& value) { return pf::Value(pf::Object{{"value", value}}); };
    struct Case {
        const char* what;
        std::optional<pf::Object> oldContext;
        std::optional<pf::Object> newContext;
        bool reported;
        std::vector<std::string> inserts, updates, context;
    };
    // A key without an earlier value counts as an insert, and a differing value counts as an
    // update. Removing "b" from a, b reports nothing, as does a missing new context. When "a"
    // turns from an entry object into the plain number 5, it is listed as an insert and not as an
    // update. Once something is reported, the host also gets the complete new context: with "c"
    // added beside an equal "a", the inserts hold c but the context holds a and c.
    const std::vector<Case> cases{
        {"new keys",
         std::nullopt,
         pf::Object{{"a", entry(1)}, {"b", entry(2)}},
         true,
         {"a", "b"},
         {},
         {"a", "b"}},
        {"changed value", pf::Object{{"a", entry(1)}}, pf::Object{{"a", entry(2)}}, true, {}, {"a"}, {"a"}},
        {"equal", pf::Object{{"a", entry(1)}}, pf::Object{{"a", entry(1)}}, false, {}, {}, {}},
        {"removal only",
         pf::Object{{"a", entry(1)}, {"b", entry(2)}},
         pf::Object{{"a", entry(1)}},
         false,
         {},
         {},
         {}},
        {"one new among equal",
         pf::Object{{"a", entry(1)}},
         pf::Object{{"a", entry(1)}, {"c", entry(3)}},
         true,
         {"c"},
         {},
         {"a", "c"}},
        {"not an object any more",
         pf::Object{{"a", entry(1)}},
         pf::Object{{"a", pf::Value(5)}},
         true,
         {"a"},
         {},
         {"a"}},
        {"no new context", pf::Object{{"a", entry(1)}}, std::nullopt, false, {}, {}, {}},
    };
    auto screen = makeScreen(conversation);
    for (const auto& c : cases) {
        host->calls.clear();
        screen->notifyChangeInContext(c.oldContext, c.newContext);
        EXPECT_EQ(!host->calls.empty(), c.reported) << c.what;
        // The lists are compared only for reported cases, because clearing the calls does not
        // clear the lists, which may still hold the result of an earlier case.
        if (c.reported) {
            EXPECT_EQ(keysOf(host->inserts), c.inserts) << c.what;
            EXPECT_EQ(keysOf(host->updates), c.updates) << c.what;
            EXPECT_EQ(keysOf(host->context), c.context) << c.what;
        }
    }
    host->calls.clear();
    // An entry object without a "value" key is still reported as an insert, with an empty string
    // as its value.
    screen->notifyChangeInContext(std::nullopt, pf::Object{{"k", pf::Value(pf::Object{})}});
    ASSERT_EQ(host->inserts.size(), 1u);
    EXPECT_EQ(host->inserts[0].value(), pf::Value(std::string()));
}

TEST_F(ChatMessageScreenTest, aStoredContextChangeReachesTheHost) {
    auto screen = shownScreen();
    ASSERT_TRUE(
        store()
            ->write([&] { conversation->updateContextWith({OVContextObject("city", pf::Value("Oslo"))}); })
            .ok());
    settle();
    EXPECT_EQ(host->calls.back(), "contextDidChange");
    EXPECT_EQ(keysOf(host->inserts), std::vector<std::string>{"city"});
    EXPECT_TRUE(host->updates.empty());
}

TEST_F(ChatMessageScreenTest, deletingTheConversationTakesTheScreenOffItsStack) {
    append(conversation, "Hello");
    auto screen = shownScreen();
    // The root controller and the chat screen; after the deletion only the root is left.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    ASSERT_TRUE(store()->write([&] { store()->delete_(conversation); }).ok());
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 1u);
}

TEST_F(ChatMessageScreenTest, aDeletedConversationLeavesAScreenWithoutNavigationInPlace) {
    auto screen = makeScreen(conversation);
    // Placed directly in the window, not through show(), so there is no navigation stack to leave.
    // The deletion must then be survived without removing the screen.
    window->setRootViewController(screen);
    window->layoutIfNeeded();
    settle();
    ASSERT_TRUE(store()->write([&] { store()->delete_(conversation); }).ok());
    settle();
    EXPECT_EQ(window->rootViewController(), screen);
}

TEST_F(ChatMessageScreenTest, requestsForHostScreensThatCannotBeMetOnlyWriteALine) {
    // The second argument leaves the screen without a host; one is assigned further down.
    auto screen = makeScreen(conversation, false);
    show(screen);
    pf::test::TraceCapture console;
    auto center = pf::NotificationCenter::defaultCenter();
    center->post(ov::NoticationShowCustomController, std::string("Profile"));
    center->post(ov::NoticationShowCustomController, std::string("Profile"));
    // A payload that is not a string gives no name to look up, which has its own message. The
    // lines are compared without settle(), so the handling has to take place during the post.
    center->post(ov::NoticationShowCustomController, 42);
    EXPECT_EQ(console.lines(),
              (std::vector<std::string>{"No customcontroller found for Profile",
                                        "No customcontroller found for Profile", "No controllerName found"}));
    EXPECT_EQ(screen->presentedViewController(), nullptr);

    // The host is now asked for "Profile" but has no input to give, so again nothing is presented.
    screen->delegate = host;
    center->post(ov::NoticationShowCustomController, std::string("Profile"));
    EXPECT_EQ(host->customNames, std::vector<std::string>{"Profile"});
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(ChatMessageScreenTest, aHostInputIsPresentedAndItsAnswerSavedOnceItsScreenHasClosed) {
    auto screen = shownScreen();
    auto custom = std::make_shared<FakeCustomInput>();
    host->customInput = custom;
    pf::NotificationCenter::defaultCenter()->post(ov::NoticationShowCustomController, std::string("Profile"));
    settle();
    EXPECT_EQ(screen->presentedViewController(), custom->screen);
    EXPECT_EQ(screen->currentCustomInput, custom);

    // The input's screen is still presented at this point. The answer is held back until that
    // screen has closed, so the message count is still 0 here and becomes 1 after settle().
    custom->answer(OVMessageContent::text("from host"));
    EXPECT_EQ(conversation->messages().count(), 0u);
    settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    ASSERT_EQ(conversation->messages().count(), 1u);
    EXPECT_EQ(conversation->messages().last()->messageContent().logDescription(), text("from host"));
    EXPECT_EQ(screen->currentCustomInput, nullptr);
    EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "userDidAnswer"), host->calls.end());
}

TEST_F(ChatMessageScreenTest, aHostInputAnsweringWhileItsScreenClosesIsSavedAtOnce) {
    auto screen = shownScreen();
    auto custom = std::make_shared<FakeCustomInput>();
    host->customInput = custom;
    pf::NotificationCenter::defaultCenter()->post(ov::NoticationShowCustomController, std::string("Profile"));
    settle();
    // The animated dismissal is still in progress until settle() runs, which is the state the next
    // line makes sure of. An answer given now finds the screen already closing and is saved within
    // the call.
    custom->screen->dismiss(true);
    ASSERT_TRUE(custom->screen->isBeingDismissed());
    custom->answer(OVMessageContent::text("closing"));
    EXPECT_EQ(conversation->messages().count(), 1u);
    EXPECT_EQ(screen->currentCustomInput, nullptr);
    settle();
    // The question has its answer: a second one of the same input is dropped, and nothing
    // else is closed.
    custom->answer(OVMessageContent::text("again"));
    EXPECT_EQ(conversation->messages().count(), 1u);
    EXPECT_EQ(window->rootViewController(), navigation);
}

TEST_F(ChatMessageScreenTest, aHostInputAsksOnlyTheScreenThatShowsItsQuestion) {
    askText(conversation);
    auto screenA = shownScreen();
    auto other = storedConversation("conv-2");
    askText(other);
    auto screenB = makeScreen(other);
    // Loading is enough for B to follow the notifications, so it could react too. Without this the
    // test would pass with no competing screen.
    screenB->loadViewIfNeeded();
    auto keyboardA = shownKeyboard(screenA);
    ASSERT_NE(keyboardA, nullptr);
    // The host hands out the same input object each time it is asked.
    auto custom = std::make_shared<FakeCustomInput>();
    host->customInput = custom;

    // The slot input of screen A asks for the host's screen, as the chat's inputs do.
    pf::NotificationCenter::defaultCenter()->post(pf::Notification{
        // The sender is the identity of A's keyboard. Each screen can compare it with its own
        // current input, so A takes the request and B ignores it. Other tests post without a
        // sender, and the screen then responds as well.
        ov::NoticationShowCustomController, std::string("Profile"), pf::senderIdentity(keyboardA.get()), {}});
    settle();
    EXPECT_EQ(host->customNames, std::vector<std::string>{"Profile"}) << "screen B was not asked";
    EXPECT_EQ(screenA->presentedViewController(), custom->screen);
    EXPECT_EQ(screenB->currentCustomInput, nullptr);

    custom->answer(OVMessageContent::text("for A"));
    settle();
    // The question and the answer. The single message left in the other conversation is its own
    // question.
    ASSERT_EQ(conversation->messages().count(), 2u);
    EXPECT_EQ(conversation->messages().last()->messageContent().logDescription(), text("for A"));
    EXPECT_EQ(other->messages().count(), 1u) << "nothing reaches conversation B";
}

TEST_F(ChatMessageScreenTest, aDeletedConversationTakesOnlyItsOwnScreenOffTheStack) {
    append(conversation, "Hello");
    auto screen = shownScreen();
    auto above = std::make_shared<pf::UIViewController>();
    // Puts the chat screen in the middle of the stack. Simply popping the top would remove the
    // wrong controller, so the screen has to be taken out by itself.
    navigation->pushViewController(above, false);
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 3u);
    ASSERT_TRUE(store()->write([&] { store()->delete_(conversation); }).ok());
    settle();
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->topViewController(), above) << "the screen on top stays";
    EXPECT_EQ(std::count(navigation->viewControllers().begin(), navigation->viewControllers().end(), screen),
              0);
}

TEST_F(ChatMessageScreenTest, anAnswerToADeletedConversationIsNotReportedAsGiven) {
    askText(conversation);
    auto screen = shownScreen();
    // Kept from before the deletion, because the late answer comes from an input that outlives the
    // conversation.
    auto keyboard = shownKeyboard(screen);
    ASSERT_NE(keyboard, nullptr);
    ASSERT_TRUE(store()->write([&] { store()->delete_(conversation); }).ok());
    settle();
    // Clears what was reported up to the deletion, so the count below concerns only the late
    // answer.
    host->calls.clear();
    keyboard->answer(OVMessageContent::text("too late"));
    settle();
    EXPECT_EQ(std::count(host->calls.begin(), host->calls.end(), "userDidAnswer"), 0);
}

TEST_F(ChatMessageScreenTest, theEndOfBotButtonHandsTheHostTheWholeContext) {
    // Replaces the fixture's conversation before the screen is made, so that the screen starts
    // with two stored context entries.
    conversation = storedConversation(
        "conv-3", {OVContextObject("a", pf::Value(1)), OVContextObject("b", pf::Value(2))});
    auto screen = shownScreen();
    screen->chatCellButtonPressed("any");
    EXPECT_EQ(host->calls.back(), "botDidEnd");
    EXPECT_EQ(keysOf(host->context), (std::vector<std::string>{"a", "b"}));

    // The host is optional. Without one, pressing the button must do nothing.
    screen->delegate.reset();
    host->calls.clear();
    screen->chatCellButtonPressed("any");
    EXPECT_TRUE(host->calls.empty());
}

TEST_F(ChatMessageScreenTest, aRestartThatFailsPrintsItsError) {
    auto screen = shownScreen();
    pf::test::TraceCapture console;
    screen->restartBot();
    settle();
    ASSERT_FALSE(console.lines().empty());
    // Tests only that the last line begins with "Optional(", which leaves the wording of the error
    // itself open.
    EXPECT_EQ(console.lines().back().rfind("Optional(", 0), 0u);
}

TEST_F(ChatMessageScreenTest, aConversationOutsideTheStoreIsNotWrittenButTheHostIsTold) {
    // Never added to the store. Unlike a deleted conversation, for which an answer is not
    // reported, such a loose one still has its answer passed to the host although nothing is
    // saved.
    auto loose = std::make_shared<OVChatConversation>("welcome", std::string("loose"));
    auto screen = makeScreen(loose);
    show(screen);
    // Called directly, since an empty conversation brings up no keyboard to answer with.
    screen->userDidInput(OVMessageContent::text("hi"), {}, nullptr);
    EXPECT_EQ(loose->messages().count(), 0u);
    EXPECT_EQ(host->calls.back(), "userDidAnswer");
}

TEST_F(ChatMessageScreenTest, aScreenThatIsReleasedStopsFollowingTheStore) {
    auto screen = shownScreen();
    std::weak_ptr<TestChatScreen> weak = screen;
    // The window, the navigation controller and the local variable each keep the screen alive. All
    // three have to let go, and settle() has to finish pending work, before the weak pointer can
    // expire.
    window->setRootViewController(nullptr);
    navigation.reset();
    screen.reset();
    settle();
    ASSERT_TRUE(weak.expired());
    // What follows covers the three ways a screen is reached: a new message, a changed context and
    // a posted request. A registration that outlived the screen would show up as a host call.
    host->calls.clear();
    append(conversation, "after");
    ASSERT_TRUE(
        store()->write([&] { conversation->updateContextWith({OVContextObject("x", pf::Value(1))}); }).ok());
    pf::NotificationCenter::defaultCenter()->post(ov::NoticationShowCustomController, std::string("Profile"));
    settle();
    EXPECT_TRUE(host->calls.empty());
}

}  // namespace

// Counts the displayed forms the screen makes of its stored messages.
class CountingChatScreen : public TestChatScreen {
public:
    using TestChatScreen::TestChatScreen;
    std::size_t made = 0;

    std::shared_ptr<OVMessage> toNKMessage(const OVChatMessage& message) override {
        // Counting works only while the list obtains its messages through this virtual method. A
        // message converted twice counts twice, so the number is an upper bound on the distinct
        // messages converted.
        ++made;
        return TestChatScreen::toNKMessage(message);
    }
};

TEST_F(ChatMessageScreenTest, aLongConversationMakesTheDisplayedFormsOfTheRowsItShowsOnly) {
    constexpr int kMessages = 400;
    // Four minutes apart: a little over 26 hours, so the list has one section per hour.
    const double start = pf::Date::now().timeIntervalSince1970() - 240.0 * kMessages;
    ASSERT_TRUE(store()
                    ->write([&] {
                        for (int i = 0; i < kMessages; ++i) {
                            auto message = std::make_shared<OVChatMessage>();
                            message->setSendingDate(pf::Date(start + 240.0 * i));
                            // Messages 0, 3, 6 and so on come from the user and the others from
                            // the bot, which mixes both kinds of row.
                            message->setIsFromServer(i % 3 != 0);
                            message->setStatus("sent");
                            message->setContent(OVMessageContent::text("message " + std::to_string(i)));
                            conversation->messages().append(message);
                        }
                    })
                    .ok());
    // Keyed by the start of the hour. The map iterates in ascending order, which is the order of
    // the sections, so the counts can be compared by a running section number.
    std::map<double, long> rowsPerHour;
    for (int i = 0; i < kMessages; ++i) {
        // Groups by calendar hour and not by blocks of 15, because the first and last hours are
        // usually only partly filled.
        ++rowsPerHour
            [pf::Calendar::current().startOfHour(pf::Date(start + 240.0 * i)).timeIntervalSince1970()];
    }
    // Built by hand because the counting class is needed. The host and the conversation have to be
    // set before show(), which loads the view.
    auto screen =
        std::make_shared<CountingChatScreen>(std::string(ov::kChatMessageSceneId), ov::MerrowBundle());
    screen->delegate = host;
    screen->conversation = conversation;
    show(screen);

    // Every message has its row, in its hour's section.
    auto& table = *screen->bubbleController->tableView;
    ASSERT_EQ(table.numberOfSections(), static_cast<long>(rowsPerHour.size()));
    long section = 0;
    for (const auto& [hour, rows] : rowsPerHour) {
        EXPECT_EQ(table.numberOfRows(section++), rows) << "hour " << hour;
    }
    // Only the rows at the bottom (and their neighbours) were made.
    const auto cellText = [&](const pf::IndexPath& path) {
        auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(table.cellForRow(path));
        // Returns a readable marker when the row has no cell or no content, so a failed comparison
        // says so and no null pointer is followed.
        return cell && cell->content ? cell->content->logDescription() : std::string("no cell");
    };
    const long lastSection = table.numberOfSections() - 1;
    const auto last = pf::IndexPath::forItem(table.numberOfRows(lastSection) - 1, lastSection);
    // The newest message has to be in place already, since the screen opens scrolled to the
    // bottom.
    EXPECT_EQ(cellText(last), text("message " + std::to_string(kMessages - 1)));
    // A loose limit, well below the 400 stored messages, that leaves room for the visible rows and
    // their neighbours without fixing an exact number.
    EXPECT_LT(screen->made, 60u);
    const std::size_t madeAtOpen = screen->made;

    // Scrolling makes the rows that come into view, at the top as in the middle.
    table.setContentOffset({0, table.contentSize().height / 2}, false);
    // The layout pass follows the new offset so that the rows now in view are made before the
    // count is read.
    window->layoutIfNeeded();
    EXPECT_GT(screen->made, madeAtOpen);
    table.setContentOffset({0, 0}, false);
    window->layoutIfNeeded();
    EXPECT_EQ(cellText(pf::IndexPath::forItem(0, 0)), text("message 0"));
    // The count is cumulative: opening, the jump to the middle and the jump to the top together
    // stay under 120. Converting everything passed on the way would exceed it.
    EXPECT_LT(screen->made, 120u);
}
