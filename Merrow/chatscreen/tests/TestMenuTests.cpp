/*
 * Drives the conversation screen's test menu from end to end: the shared catalogue of sample
 * inputs, the list presented over the conversation, and the input that a picked entry puts on the
 * screen. The catalogue tests read `OVTestInputManager::share()` directly. The menu tests put a
 * screen over a stored conversation, open the list by call or by tap, and follow an id from the
 * list to `startTest` and on to the input. They call `settle()` after presenting or dismissing,
 * before the result is read. The last test needs the running bot, so it waits with `playUntil`
 * instead.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/choice/NFBChoiceController.hpp"
#include "Merrow/chatinputs/OVTextInputKeyboard.hpp"
#include "Merrow/chatscreen/OVTestInputManager.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controls/UIButton.hpp"

using namespace chatscreen_test;

namespace {

class TestCatalogueTest : public ChatScreenTest {};

TEST_F(TestCatalogueTest, theGroupsComeInTheirOrderWithTheirEntries) {
    auto catalogue = OVTestInputManager::share();
    // Later tests compare inputs by pointer, which works only because repeated calls return one
    // catalogue with the same entries.
    EXPECT_EQ(catalogue, OVTestInputManager::share());
    std::vector<std::string> titles;
    std::vector<std::size_t> sizes;
    for (const auto& group : catalogue->groupModel) {
        // A group without a title is recorded as "-", so it shows up as a difference in the list.
        titles.push_back(group->title.value_or("-"));
        sizes.push_back(group->content.size());
    }
    // Titles repeat, so a title does not identify a group and the tests below go by index: 5 is
    // the first "Date" group, 8 is "Custom Number Picker".
    EXPECT_EQ(titles, (std::vector<std::string>{"None", "Multiple buttons", "Multiple buttons", "Tag Picker",
                                                "Image", "Date", "Date", "Distance", "Custom Number Picker",
                                                "Keyboard", "Boolean"}));
    // The sizes add up to 23, one more than the 22 inputs made below, because "Remove keyboard"
    // has no input.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 1, 3, 1, 1, 3, 2, 2, 2, 6, 1}));
    std::vector<std::string> made;
    for (const auto& [name, input] : factory->made) {
        made.push_back(name);
    }
    // The whole record is compared, so this holds only if the catalogue is built during the test
    // and nothing else has asked the factory for an input. The order follows the groups: the four
    // pickers fill the two "Multiple buttons" groups of one and three entries.
    EXPECT_EQ(made, (std::vector<std::string>{"picker:4",
                                              "picker:20",
                                              "picker:3",
                                              "picker:6",
                                              "tags",
                                              "photo",
                                              "date",
                                              "date",
                                              "date",
                                              "duration",
                                              "duration",
                                              "distance",
                                              "distance",
                                              "number",
                                              "number",
                                              "text:test placeholder",
                                              "text:test placeholder",
                                              "text:test placeholder",
                                              "text:test placeholder",
                                              "text:test placeholder",
                                              "text:test placeholder",
                                              "boolean"}));
}

TEST_F(TestCatalogueTest, entriesAreFoundByTitleFollowedBySubtitle) {
    auto catalogue = OVTestInputManager::share();
    struct Case {
        std::optional<std::string> id;
        std::optional<std::string> title;
    };
    // The id joins title and subtitle with nothing between them: "Date picker" and "no min/max
    // date" give "Date pickerno min/max date". The bare title of an entry with a subtitle
    // therefore finds nothing, while "Time Picker" is found by its title alone.
    const std::vector<Case> cases{{std::string("Date pickerno min/max date"), std::string("Date picker")},
                                  {std::string("Time Picker"), std::string("Time Picker")},
                                  {std::string("Remove keyboard"), std::string("Remove keyboard")},
                                  {std::string("Date picker"), std::nullopt},
                                  {std::nullopt, std::nullopt}};
    for (const auto& c : cases) {
        auto entry = catalogue->testObject(c.id);
        // An entry that is not found becomes `nullopt`, so hits and misses go through the same
        // comparison.
        EXPECT_EQ(entry ? std::optional(entry->title) : std::nullopt, c.title) << c.id.value_or("none");
    }
    // This entry exists but holds no input, unlike an unknown id, for which the lookup itself
    // returns null.
    EXPECT_EQ(catalogue->testObject(std::string("Remove keyboard"))->inputType, nullptr);
    EXPECT_EQ(catalogue->testObject(std::string("Date pickerno min/max date")),
              catalogue->groupModel[5]->content[0]);
    const auto& numbers = catalogue->groupModel[8]->content;
    // Entries sharing an id could not be told apart by a lookup, so the two number pickers must
    // differ in title or subtitle.
    EXPECT_NE(numbers[0]->id(), numbers[1]->id());
}

TEST_F(TestCatalogueTest, aGroupBecomesAChoiceGroupOfItsEntries) {
    auto group = OVTestInputManager::share()->groupModel[5]->toSimpleGroup();
    EXPECT_EQ(group->title, std::optional<std::string>("Date"));
    ASSERT_EQ(group->content.size(), 3u);
    // The choice carries the catalogue id, not just the title, so a picked choice can be traced
    // back to its entry with `testObject`.
    EXPECT_EQ(group->content[0]->id, std::optional<std::string>("Date pickerno min/max date"));
    EXPECT_EQ(group->content[0]->title, std::optional<std::string>("Date picker"));
    EXPECT_EQ(group->content[0]->subtitle, std::optional<std::string>("no min/max date"));
    // An entry without a subtitle keeps none; it does not turn into an empty text.
    EXPECT_EQ(group->content[1]->subtitle, std::nullopt);
    EXPECT_FALSE(group->content[0]->imageUrl.has_value());
}

// The view of the navigation bar's right item titled `title`, or null.
std::shared_ptr<pf::UIView> rightBarItem(pf::UINavigationController& navigation, const std::string& title) {
    for (const auto& view : navigation.navigationBar()->rightItemViews()) {
        // Bar items that are not buttons give a null cast and are passed over.
        auto button = std::dynamic_pointer_cast<pf::UIButton>(view);
        if (button && button->title(pf::UIControlState::normal) == title) {
            return view;
        }
    }
    return nullptr;
}

// A finger on the middle of `view`, through the window's event entry.
void tapInWindow(pf::UIWindow& window, const pf::UIView& view) {
    const pf::Rect bounds = view.bounds();
    // The null target converts the point to window coordinates, which the tap needs. For bounds of
    // 60 by 44 starting at zero, the local point is (30, 22).
    pf::test::tapAt(window, view.convert(pf::Point{bounds.midX(), bounds.midY()}, nullptr));
}

class TestMenuTest : public ChatScreenTest {
protected:
    // Declared before `screen`, because members are initialised in this order and `makeScreen`
    // takes the conversation.
    std::shared_ptr<OVChatConversation> conversation = storedConversation();
    std::shared_ptr<TestChatScreen> screen = makeScreen(conversation);

    TestMenuTest() { show(screen); }

    // Opens the menu by calling the screen directly, without the bar button. A failed step is
    // recorded and null is returned, but the test goes on, so callers that use the list must
    // assert on it themselves.
    std::shared_ptr<NFBChoiceController> openMenu() {
        screen->showInputKeyboardOption();
        settle();
        auto presented =
            std::dynamic_pointer_cast<pf::UINavigationController>(screen->presentedViewController());
        EXPECT_NE(presented, nullptr);
        if (!presented) {
            return nullptr;
        }
        // The list is the root of the presented navigation controller, hence the front of its
        // stack.
        auto list = std::dynamic_pointer_cast<NFBChoiceController>(presented->viewControllers().front());
        EXPECT_NE(list, nullptr);
        return list;
    }
};

TEST_F(TestMenuTest, theMenuListsTheCatalogueGroups) {
    auto list = openMenu();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pickerTitle, std::optional<std::string>("Test"));
    ASSERT_TRUE(list->possibleValueSection.has_value());
    // One section for each group lets a section number serve as a group index, which the row tap
    // in section 5 further down relies on.
    EXPECT_EQ(list->possibleValueSection->size(), OVTestInputManager::share()->groupModel.size());
    EXPECT_FALSE(list->searchAvailable);
    EXPECT_FALSE(list->selectionCanBeEmpty);
}

TEST_F(TestMenuTest, theBarOffersTestAndRestartOnTheRightAndATapOnTestOpensTheMenu) {
    auto test = rightBarItem(*navigation, "Test");
    auto restart = rightBarItem(*navigation, "Restart");
    ASSERT_NE(test, nullptr);
    ASSERT_NE(restart, nullptr);
    // Both frames are converted to window coordinates, since frames taken from different views
    // could not be compared otherwise.
    const pf::Rect testFrame = test->convert(test->bounds(), nullptr);
    const pf::Rect restartFrame = restart->convert(restart->bounds(), nullptr);
    // In a window 400 wide, Test must start beyond 200. Restart starts after Test ends, so both
    // lie in the right half.
    EXPECT_GT(testFrame.minX(), window->bounds().width() / 2);
    EXPECT_LT(testFrame.maxX(), restartFrame.minX());
    EXPECT_FALSE(test->isHidden());
    EXPECT_FALSE(restart->isHidden());

    tapInWindow(*window, *test);
    settle();
    auto presented = std::dynamic_pointer_cast<pf::UINavigationController>(screen->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto list = std::dynamic_pointer_cast<NFBChoiceController>(presented->viewControllers().front());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->pickerTitle, std::optional<std::string>("Test"));
    // The window's root reports the same controller as the screen nested inside it, so there is a
    // single presentation.
    EXPECT_EQ(window->rootViewController()->presentedViewController(), presented);
}

TEST_F(TestMenuTest, pickingAnEntryClosesTheListAndShowsItsInputWhoseAnswerIsSaved) {
    auto list = openMenu();
    ASSERT_NE(list, nullptr);
    // The table is laid out first so that the row to be tapped is in place.
    list->tableView()->layoutIfNeeded();
    // The "Date" group's first entry.
    ASSERT_TRUE(pf::test::tapRow(*list->tableView(), pf::IndexPath::forRow(0, 5)));
    settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    auto entry = OVTestInputManager::share()->testObject(std::string("Date pickerno min/max date"));
    ASSERT_NE(entry, nullptr);
    // Compared by pointer: the screen shows the catalogue's own input, so answering through the
    // entry below answers on the screen.
    EXPECT_EQ(screen->currentKeyboardInput, std::dynamic_pointer_cast<OVInputKeyboardType>(entry->inputType));
    auto keyboard = std::dynamic_pointer_cast<FakeKeyboard>(entry->inputType);
    keyboard->answer(OVMessageContent::text("today"));
    settle();
    ASSERT_EQ(conversation->messages().count(), 1u);
    EXPECT_FALSE(conversation->messages().last()->isFromServer());
    EXPECT_NE(std::find(host->calls.begin(), host->calls.end(), "userDidAnswer"), host->calls.end());
}

TEST_F(TestMenuTest, removeKeyboardAndUnknownIdsLeaveTheScreenWithoutInput) {
    // A known entry without input, an unknown id and no id at all must end the same way.
    for (const auto& id : {std::optional<std::string>("Remove keyboard"),
                           std::optional<std::string>("nothing"), std::optional<std::string>()}) {
        // An input is set and the menu opened on every round, so that the checks prove `startTest`
        // removed both; otherwise they could pass with nothing to remove.
        screen->setInput(std::make_shared<FakeKeyboard>(), false);
        openMenu();
        screen->startTest(id);
        settle();
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_FALSE(screen->isKeyboardVisible()) << id.value_or("none");
        EXPECT_EQ(screen->keyboardInputView->alpha(), 0.0);
    }
}

TEST_F(TestMenuTest, aDrawerEntryGoesToTheDrawer) {
    openMenu();
    screen->startTest(std::string("3 buttons only"));
    settle();
    // The entry's input is a view controller here, and that same object becomes the drawer's
    // content.
    EXPECT_EQ(screen->currentPulleyDetailController,
              std::dynamic_pointer_cast<pf::UIViewController>(
                  OVTestInputManager::share()->testObject(std::string("3 buttons only"))->inputType));
    EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::partiallyRevealed);
}

// The Test menu presented over a conversation whose answer bar was being typed in, at a window
// with a physical keyboard, as the demo host's person types: the menu has no field, and no key
// pressed while it shows reaches the bar it covers, one-line (a password) or growing. Letters,
// Backspace, Delete, the arrows and Return change nothing beneath and answer nothing. Escape
// closes the menu and the typing goes on in the bar where it stood.
TEST_F(TestMenuTest, keysPressedWhileTheMenuCoversTheConversationNeverReachItsAnswerBar) {
    window->setHasPhysicalKeyboard(true);
    const struct Case {
        const char* bar;
        OVTextFieldType type;
        std::shared_ptr<NFBTextFieldMode> mode;
    } cases[] = {
        // The growing bar first: the one-line bar's Return then sends the one answer.
        {"growing", OVTextFieldType::textView(), NFBTextFieldMode::standardText()},
        {"one-line", OVTextFieldType::textField({}), NFBTextFieldMode::password()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bar);
        screen->setInput(std::make_shared<OVTextInputKeyboard>(c.type, c.mode, "Answer"), false);
        settle();
        // The bar is kept so that the same view can be checked for its text and focus after the
        // menu has closed.
        auto bar = std::dynamic_pointer_cast<pf::UIView>(window->firstResponder());
        ASSERT_NE(bar, nullptr) << "the answer bar has the keys";
        ASSERT_TRUE(pf::test::typeText(*window, "sec"));

        auto test = rightBarItem(*navigation, "Test");
        ASSERT_NE(test, nullptr);
        tapInWindow(*window, *test);
        settle();
        ASSERT_NE(std::dynamic_pointer_cast<pf::UINavigationController>(screen->presentedViewController()),
                  nullptr);
        // False means that nothing took the typed text.
        EXPECT_FALSE(pf::test::typeText(*window, "ret"));
        for (const pf::UIKey key : {pf::UIKey::backspace, pf::UIKey::deleteForward, pf::UIKey::left,
                                    pf::UIKey::home, pf::UIKey::returnKey}) {
            EXPECT_FALSE(pf::test::pressKey(*window, key));
        }
        settle();
        // The bar marks the caret. A Backspace that got through would have left "se", and Home
        // would have moved the caret to the front.
        EXPECT_EQ(pf::test::textWithCaret(*bar), "sec|");
        EXPECT_EQ(conversation->messages().count(), 0u) << "nothing was answered under the menu";
        EXPECT_EQ(std::find(host->calls.begin(), host->calls.end(), "userDidAnswer"), host->calls.end());

        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::escape));
        settle();
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        // Nothing taps the bar again, so closing the menu must itself give the keys back.
        EXPECT_TRUE(bar->isFirstResponder());
        EXPECT_TRUE(pf::test::typeText(*window, "ret"));
        EXPECT_EQ(pf::test::textWithCaret(*bar), "secret|");
        // Return sends the one-line bar's answer and breaks the growing bar's line.
        EXPECT_TRUE(pf::test::pressKey(*window, pf::UIKey::returnKey));
        settle();
        const bool sends = c.type.kind() == OVTextFieldType::Kind::textField;
        EXPECT_EQ(conversation->messages().count(), sends ? 1u : 0u);
        if (!sends) {
            EXPECT_EQ(pf::test::textWithCaret(*bar), "secret\n|");
        }
        // The input is removed so that the next case starts with a new bar and no leftover text.
        screen->setInput(nullptr, false);
        settle();
    }
}

// Restarting needs a bot that really runs, so this uses the engine's fixture and not the stored
// conversation.
class RestartItemTest : public EngineChatScreenTest {};

TEST_F(RestartItemTest, aTapOnRestartRunsTheBotAgainFromItsStart) {
    auto screen = openWelcome("restart");
    ASSERT_NE(screen, nullptr);
    auto conversation = screen->conversation;
    ASSERT_TRUE(playUntil([&] { return screen->currentKeyboardInput != nullptr; }));
    ASSERT_EQ(conversation->messages().count(), 2u);
    // The first message's id is kept to tell the old greeting from the new one, as both runs end
    // with two messages.
    const std::string greeting = conversation->messages()[0]->id();

    auto restart = rightBarItem(*navigation, "Restart");
    ASSERT_NE(restart, nullptr);
    tapInWindow(*window, *restart);
    // The list is emptied, then the bot greets and asks again, in new messages.
    ASSERT_TRUE(playUntil([&] { return conversation->messages().count() == 0; }, 5));
    // The old pair would already satisfy the count, so the wait for an empty list has to come
    // first.
    ASSERT_TRUE(playUntil([&] {
        return conversation->messages().count() == 2 && conversation->messages().last()->status() == "sent";
    }));
    // A new id from the same node "hello" shows that the bot started over and that the old message
    // was not simply kept.
    EXPECT_NE(conversation->messages()[0]->id(), greeting);
    EXPECT_EQ(conversation->messages()[0]->nodeId(), std::optional<std::string>("hello"));
    EXPECT_EQ(navigation->topViewController(), screen);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

}  // namespace
