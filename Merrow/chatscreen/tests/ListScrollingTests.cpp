// The conversation screen's lists scrolled as a person scrolls them in the window: a long
// conversation read back to its first message with the wheel, the Test menu to its last entry,
// and the drawer's list of twenty buttons to its last button. At every step the cells the
// table has drawn (its subviews, read without a query that could lay it out) must be those of
// exactly the rows in view. A drawer whose choices all show stays where it rests under the
// hand, no drag down takes any drawer away, and the wheel over the row above an open drawer's
// choices scrolls them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>

#include "DORavuZuzodad/choice/NFBChoiceController.hpp"
#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/chatscreen/OVTestInputManager.hpp"
#include "Merrow/chatscreen/tests/ChatScreenFixture.hpp"
#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVCustomTagPickerViewController.hpp"
#include "Merrow/pickers/OVListInputTableViewController.hpp"
#include "platform/components/TokenInputView.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/controllers/UINavigationBar.hpp"
#include "platform/ui/controls/UIButton.hpp"
#include "platform/ui/controls/UILabel.hpp"
#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UITableView.hpp"

using namespace chatscreen_test;

namespace {

using Drawn = std::map<pf::IndexPath, std::shared_ptr<pf::UITableViewCell>>;

// The drawn cells of `table` by the row whose place each takes; every row in view must have
// one, and no cell may be drawn elsewhere.
Drawn expectDrawnCellsFillTheView(pf::UITableView& table) {
    const pf::Rect viewport = table.bounds();
    std::map<std::pair<pf::CGFloat, pf::CGFloat>, std::shared_ptr<pf::UITableViewCell>> byPlace;
    for (const auto& view : table.subviews()) {
        auto cell = std::dynamic_pointer_cast<pf::UITableViewCell>(view);
        if (cell && !cell->isHidden()) {
            EXPECT_TRUE(cell->frame().intersects(viewport)) << "a cell is drawn out of view";
            byPlace[{cell->frame().minY(), cell->frame().height()}] = cell;
        }
    }
    Drawn drawn;
    for (long s = 0; s < table.numberOfSections(); ++s) {
        for (long r = 0; r < table.numberOfRows(s); ++r) {
            const pf::Rect rect = table.rectForRow(pf::IndexPath::forRow(r, s));
            if (!rect.intersects(viewport)) {
                continue;
            }
            // Frames go through the layer's position: they match to a hundredth of a point.
            auto it = std::find_if(byPlace.begin(), byPlace.end(), [&](const auto& entry) {
                return std::abs(entry.first.first - rect.minY()) < 0.01 &&
                       std::abs(entry.first.second - rect.height()) < 0.01;
            });
            if (it == byPlace.end()) {
                ADD_FAILURE() << "row " << r << " of section " << s << " is in view at offset "
                              << viewport.minY() << " but not drawn";
                continue;
            }
            drawn[pf::IndexPath::forRow(r, s)] = it->second;
        }
    }
    EXPECT_EQ(drawn.size(), byPlace.size()) << "at offset " << viewport.minY();
    return drawn;
}

// True when `cell` is shown whole in `table`.
bool isWhole(const pf::UITableView& table, const pf::UIView& cell) {
    return cell.frame().minY() >= table.bounds().minY() && cell.frame().maxY() <= table.bounds().maxY();
}

// The middle of `view` in window points.
pf::Point middleOf(const pf::UIView& view) {
    const pf::Rect bounds = view.bounds();
    return view.convert(pf::Point{bounds.midX(), bounds.midY()}, nullptr);
}

// Turns the wheel over `table` (towards its end when `down`) by `notch` points at a time until
// it stops, calling `check` before the first notch and after each.
void wheelToTheEnd(pf::UIWindow& window, pf::UITableView& table, bool down,
                   const std::function<void()>& check, pf::CGFloat notch = 40) {
    check();
    const pf::Point middle = middleOf(table);
    for (int turns = 0; turns < 5000; ++turns) {
        if (!pf::test::scrollWheel(window, middle, {0, down ? notch : -notch})) {
            return;
        }
        check();
    }
    ADD_FAILURE() << "the wheel never stopped";
}

// The text of the first label in `view`'s tree whose text is not empty.
std::string firstLabelText(const pf::UIView& view) {
    if (auto label = dynamic_cast<const pf::UILabel*>(&view); label && !label->text().value_or("").empty()) {
        return *label->text();
    }
    for (const auto& child : view.subviews()) {
        if (auto text = firstLabelText(*child); !text.empty()) {
            return text;
        }
    }
    return {};
}

class LongConversationTest : public ChatScreenTest {
protected:
    static constexpr int kMessages = 500;
    std::shared_ptr<OVChatConversation> conversation = storedConversation();

    // Short and long texts (one to four lines), from the bot and from the user.
    static std::string textOf(int i) {
        std::string text = "message " + std::to_string(i);
        for (int words = 0; words < (i % 4) * 9; ++words) {
            text += " word";
        }
        return text;
    }

    LongConversationTest() {
        EXPECT_TRUE(store()
                        ->write([&] {
                            for (int i = 0; i < kMessages; ++i) {
                                auto message = std::make_shared<OVChatMessage>();
                                message->setContent(OVMessageContent::text(textOf(i)));
                                message->setIsFromServer(i % 3 != 2);
                                message->setStatus("sent");
                                conversation->messages().append(message);
                            }
                        })
                        .ok());
    }
};

TEST_F(LongConversationTest, theWheelReadsTheConversationBackToItsFirstMessageShowingEveryBubble) {
    auto screen = makeScreen(conversation);
    show(screen);
    auto table = screen->list().tableView;
    ASSERT_EQ(screen->list().chatContent.size(), static_cast<std::size_t>(kMessages));
    // The screen opens on its newest message, drawn whole.
    const Drawn atEnd = expectDrawnCellsFillTheView(*table);
    ASSERT_FALSE(atEnd.empty());
    EXPECT_EQ(
        std::dynamic_pointer_cast<OVStandardBubbleCell>(atEnd.rbegin()->second)->contentTextView->text(),
        textOf(kMessages - 1));
    EXPECT_TRUE(isWhole(*table, *atEnd.rbegin()->second));

    std::set<std::string> seen;
    std::set<std::shared_ptr<pf::UITableViewCell>> cells;
    std::size_t mostDrawn = 0;
    wheelToTheEnd(
        *window, *table, false,
        [&] {
            const Drawn drawn = expectDrawnCellsFillTheView(*table);
            mostDrawn = std::max(mostDrawn, drawn.size());
            for (const auto& [ip, cell] : drawn) {
                auto bubble = std::dynamic_pointer_cast<OVStandardBubbleCell>(cell);
                ASSERT_NE(bubble, nullptr);
                const auto message = screen->list().msg(ip);
                EXPECT_EQ(bubble->messageId, message->messageId());
                ASSERT_NE(bubble->contentTextView, nullptr);
                const auto* text = message->content().as<OVMessageContent::Text>();
                ASSERT_NE(text, nullptr);
                EXPECT_EQ(bubble->contentTextView->text(), text->text);
                seen.insert(text->text);
                cells.insert(cell);
            }
        },
        120);
    EXPECT_EQ(seen.size(), static_cast<std::size_t>(kMessages));
    for (int i = 0; i < kMessages; ++i) {
        EXPECT_EQ(seen.count(textOf(i)), 1u) << "message " << i << " was never drawn";
    }

    // At the start, the first message sits at the top under its section's header.
    EXPECT_EQ(table->contentOffset().y, table->minimumContentOffset().y);
    const Drawn drawn = expectDrawnCellsFillTheView(*table);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.begin()->first, pf::IndexPath::forRow(0, 0));
    const pf::Rect first = drawn.begin()->second->frame();
    EXPECT_GE(first.minY(), table->bounds().minY());
    EXPECT_LE(first.minY(), table->bounds().minY() + 60);
    EXPECT_EQ(std::dynamic_pointer_cast<OVStandardBubbleCell>(drawn.begin()->second)->contentTextView->text(),
              textOf(0));

    // The cells were reused all the way: a screenful or two for five hundred messages.
    EXPECT_LE(cells.size(), 2 * mostDrawn + 4);
}

// The view of the navigation bar's right item titled `title`, or null.
std::shared_ptr<pf::UIView> listScrollingRightBarItem(pf::UINavigationController& navigation,
                                                      const std::string& title) {
    for (const auto& view : navigation.navigationBar()->rightItemViews()) {
        auto button = std::dynamic_pointer_cast<pf::UIButton>(view);
        if (button && button->title(pf::UIControlState::normal) == title) {
            return view;
        }
    }
    return nullptr;
}

class ScrolledTestMenuTest : public ChatScreenTest {
protected:
    std::shared_ptr<OVChatConversation> conversation = storedConversation();
    std::shared_ptr<TestChatScreen> screen = makeScreen(conversation);

    ScrolledTestMenuTest() { show(screen); }
};

TEST_F(ScrolledTestMenuTest, theWheelReachesTheLastEntryAndATapOpensIt) {
    auto test = listScrollingRightBarItem(*navigation, "Test");
    ASSERT_NE(test, nullptr);
    pf::test::tapAt(*window, middleOf(*test));
    settle();
    auto presented = std::dynamic_pointer_cast<pf::UINavigationController>(screen->presentedViewController());
    ASSERT_NE(presented, nullptr);
    auto list = std::dynamic_pointer_cast<NFBChoiceController>(presented->viewControllers().front());
    ASSERT_NE(list, nullptr);
    auto table = list->tableView();

    // The catalogue is taller than the window.
    const long lastSection = table->numberOfSections() - 1;
    const auto last = pf::IndexPath::forRow(table->numberOfRows(lastSection) - 1, lastSection);
    ASSERT_GT(table->rectForRow(last).maxY(), table->bounds().maxY());

    std::set<std::string> titles;
    wheelToTheEnd(*window, *table, true, [&] {
        for (const auto& [ip, cell] : expectDrawnCellsFillTheView(*table)) {
            titles.insert(firstLabelText(*cell));
        }
    });
    for (const auto& group : OVTestInputManager::share()->groupModel) {
        for (const auto& entry : group->content) {
            EXPECT_EQ(titles.count(entry->title), 1u) << entry->title << " was never drawn";
        }
    }

    // The last entry is drawn whole, and a tap on it starts its input.
    const Drawn drawn = expectDrawnCellsFillTheView(*table);
    ASSERT_EQ(drawn.count(last), 1u);
    auto cell = drawn.at(last);
    EXPECT_EQ(firstLabelText(*cell), "Boolean test");
    EXPECT_TRUE(isWhole(*table, *cell));
    pf::test::tapAt(*window, middleOf(*cell));
    settle();
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    auto entry = OVTestInputManager::share()->testObject(std::string("Boolean test"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(screen->currentKeyboardInput, std::dynamic_pointer_cast<OVInputKeyboardType>(entry->inputType));
}

class TwentyButtonsTest : public ChatScreenTest {
protected:
    std::shared_ptr<OVChatConversation> conversation = storedConversation();
    std::shared_ptr<TestChatScreen> screen = makeScreen(conversation);

    TwentyButtonsTest() { show(screen); }

    // The twenty buttons, resting in the drawer; the list that shows them.
    std::shared_ptr<OVListInputTableViewController> showTwentyButtons() {
        std::vector<std::shared_ptr<OVSimpleObject>> choices;
        for (int i = 1; i <= 20; ++i) {
            choices.push_back(
                std::make_shared<OVSimpleObject>("c" + std::to_string(i), "Choice " + std::to_string(i)));
        }
        auto picker =
            OVBasicInputPickerController::controller(choices, true, OVBasicInputLayoutMode::list(true));
        screen->setInput(picker, false);
        settle();
        EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::partiallyRevealed);
        return std::dynamic_pointer_cast<OVListInputTableViewController>(picker->emmbededController);
    }
    // The stored answer's one choice.
    std::string answered() {
        EXPECT_EQ(conversation->messages().count(), 1u);
        if (conversation->messages().count() != 1) {
            return {};
        }
        const auto stored = conversation->messages().last()->messageContent();
        const auto* answer = stored.as<OVMessageContent::MultipleObject>();
        return answer && answer->objects.size() == 1 ? answer->objects[0]->title.value_or("") : std::string();
    }
};

TEST_F(TwentyButtonsTest, theOpenDrawerScrollsToTheLastButtonWhichAnswers) {
    std::vector<std::shared_ptr<OVSimpleObject>> choices;
    for (int i = 1; i <= 20; ++i) {
        choices.push_back(
            std::make_shared<OVSimpleObject>("c" + std::to_string(i), "Choice " + std::to_string(i)));
    }
    auto picker = OVBasicInputPickerController::controller(choices, true, OVBasicInputLayoutMode::list(true));
    screen->setInput(picker, false);
    settle();
    ASSERT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    auto list = std::dynamic_pointer_cast<OVListInputTableViewController>(picker->emmbededController);
    ASSERT_NE(list, nullptr);
    auto table = list->tableView();

    // The person pulls the drawer open by its top, then turns the wheel over the list.
    const pf::Rect drawer = screen->pulleyController->drawerView()->convert(
        screen->pulleyController->drawerView()->bounds(), nullptr);
    const pf::Point grip{drawer.midX(), drawer.minY() + 8};
    std::vector<pf::Point> path;
    for (int i = 0; i <= 10; ++i) {
        path.push_back({grip.x, grip.y - (grip.y - 60) * i / 10});
    }
    pf::test::dragThrough(*window, path);
    settle();
    ASSERT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::open);

    const auto last = pf::IndexPath::forRow(19, 0);
    ASSERT_GT(table->rectForRow(last).maxY(), table->bounds().maxY());
    std::set<std::string> titles;
    wheelToTheEnd(*window, *table, true, [&] {
        for (const auto& [ip, cell] : expectDrawnCellsFillTheView(*table)) {
            titles.insert(firstLabelText(*cell));
        }
    });
    for (int i = 1; i <= 20; ++i) {
        EXPECT_EQ(titles.count("Choice " + std::to_string(i)), 1u) << "button " << i << " was never drawn";
    }

    const Drawn drawn = expectDrawnCellsFillTheView(*table);
    ASSERT_EQ(drawn.count(last), 1u);
    auto cell = drawn.at(last);
    EXPECT_TRUE(isWhole(*table, *cell));
    // The list shows the choices in its own order: the answer is the one the last button shows.
    const std::string shownLast = firstLabelText(*cell);
    EXPECT_EQ(shownLast, *list->content.back()->title);
    pf::test::tapAt(*window, middleOf(*cell));
    settle();
    ASSERT_EQ(conversation->messages().count(), 1u);
    const auto stored = conversation->messages().last()->messageContent();
    const auto* answer = stored.as<OVMessageContent::MultipleObject>();
    ASSERT_NE(answer, nullptr);
    ASSERT_EQ(answer->objects.size(), 1u);
    EXPECT_EQ(answer->objects[0]->title, std::optional<std::string>(shownLast));
}

TEST_F(TwentyButtonsTest, dragsOrTheWheelOnTheListAloneOpenTheDrawerAndReachTheLastButtonWhichAnswers) {
    struct Case {
        std::string name;
        // One step of the person's hand over the list.
        std::function<void(pf::UIWindow&, pf::Point over)> step;
    };
    const std::vector<Case> cases{
        {"drags",
         [](pf::UIWindow& window, pf::Point over) {
             std::vector<pf::Point> path;
             for (int i = 0; i <= 10; ++i) {
                 path.push_back({over.x, over.y - 12.0 * i});
             }
             pf::test::dragThrough(window, path);
         }},
        {"wheel",
         [](pf::UIWindow& window, pf::Point over) {
             pf::test::scrollWheel(window, over, {0, 40});
         }},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.name);
        if (i > 0) {
            // A conversation of its own for each way.
            conversation = storedConversation("conv-" + std::to_string(i + 1));
            screen = makeScreen(conversation);
            show(screen);
        }
        auto list = showTwentyButtons();
        ASSERT_NE(list, nullptr);
        auto table = list->tableView();
        const auto last = pf::IndexPath::forRow(19, 0);
        int steps = 0;
        for (; steps < 40; ++steps) {
            auto cell = table->cellForRow(last);
            if (cell && isWhole(*table, *cell)) {
                break;
            }
            c.step(*window, middleOf(*table));
            settle();
        }
        ASSERT_LT(steps, 40) << "the last button was never shown whole";
        EXPECT_EQ(screen->pulleyController->drawerPosition(), OVDrawerPosition::open);
        EXPECT_EQ(conversation->messages().count(), 0u) << "a drag or a turn was taken for a tap";

        auto cell = table->cellForRow(last);
        const std::string shownLast = firstLabelText(*cell);
        EXPECT_EQ(shownLast, *list->content.back()->title);
        pf::test::tapAt(*window, middleOf(*cell));
        settle();
        EXPECT_EQ(answered(), shownLast);
    }
}

// The conversation screen with a real drawer input resting partially revealed, handled by the
// hand at the window: drags on its content and its top edge, and the wheel.
class RestingDrawerTest : public ChatScreenTest {
protected:
    std::shared_ptr<OVChatConversation> conversation = storedConversation();
    std::shared_ptr<TestChatScreen> screen = makeScreen(conversation);

    // What the hand handles: the drawer input, the scroll view of its choices and the row
    // above them (the search row or the tags' token row; none for a list without search).
    struct Drawer {
        std::shared_ptr<pf::UIViewController> input;
        std::shared_ptr<pf::UIScrollView> choices;
        std::shared_ptr<pf::UIView> headerRow;
    };

    RestingDrawerTest() { show(screen); }

    static std::vector<std::shared_ptr<OVSimpleObject>> simpleObjects(
        const std::vector<std::string>& titles) {
        std::vector<std::shared_ptr<OVSimpleObject>> items;
        for (const auto& title : titles) {
            items.push_back(std::make_shared<OVSimpleObject>("id-" + title, title));
        }
        return items;
    }
    static std::vector<std::string> numbered(int count) {
        std::vector<std::string> titles;
        for (int i = 1; i <= count; ++i) {
            titles.push_back("Choice " + std::to_string(i));
        }
        return titles;
    }
    Drawer showList(const std::vector<std::string>& titles, bool search) {
        auto picker = OVBasicInputPickerController::controller(simpleObjects(titles), false,
                                                               OVBasicInputLayoutMode::list(search));
        screen->setInput(picker, false);
        settle();
        return {picker, picker->emmbededController->scrollView(),
                search ? picker->textInputPlaceholder.lock() : nullptr};
    }
    Drawer showTags(const std::vector<std::string>& titles) {
        auto picker = OVCustomTagPickerViewController::controller(simpleObjects(titles), false, "Tags");
        screen->setInput(picker, false);
        settle();
        return {picker, picker->collectionView, picker->tokenInputView};
    }

    OVDrawerContainerController& drawer() { return *screen->pulleyController; }
    pf::CGFloat height() { return drawer().drawerView()->frame().height(); }
    pf::CGFloat offset(const Drawer& input) {
        return input.choices->contentOffset().y - input.choices->minimumContentOffset().y;
    }
    // The finger lands at `from` and moves by `dy` in ten frames, `eachMove` running after each
    // move; then it rests and lifts, or with a `flick` (points per millisecond, down positive)
    // lifts as it goes on at that speed.
    void drag(pf::Point from, pf::CGFloat dy, pf::CGFloat flick = 0,
              const std::function<void()>& eachMove = {}) {
        std::vector<pf::Point> path;
        for (int i = 0; i <= 10; ++i) {
            path.push_back({from.x, from.y + dy * i / 10});
        }
        pf::test::dragThrough(*window, path, {0, flick}, eachMove);
        settle(5);
    }
    void wheel(pf::Point over, pf::CGFloat dy) {
        pf::test::scrollWheel(*window, over, {0, dy});
        settle();
    }
    // Just below the drawer's top edge.
    pf::Point topEdge() {
        const pf::Rect frame = drawer().drawerView()->convert(drawer().drawerView()->bounds(), nullptr);
        return {frame.midX(), frame.minY() + 2};
    }
    // A click on the first choice (then on the send button, for tags); the titles of the
    // answer the conversation stored, none when it stored nothing.
    std::vector<std::string> clickFirstChoice(const Drawer& input) {
        const std::size_t before = conversation->messages().count();
        std::shared_ptr<pf::UIView> first;
        if (auto table = std::dynamic_pointer_cast<pf::UITableView>(input.choices)) {
            first = table->cellForRow(pf::IndexPath::forRow(0, 0));
        } else if (auto collection = std::dynamic_pointer_cast<pf::UICollectionView>(input.choices)) {
            first = collection->cellForItem(pf::IndexPath::forItem(0, 0));
        }
        if (!first) {
            ADD_FAILURE() << "the first choice is not drawn";
            return {};
        }
        pf::test::tapAt(*window, middleOf(*first));
        if (auto tags = std::dynamic_pointer_cast<OVCustomTagPickerViewController>(input.input)) {
            pf::test::tapAt(*window, middleOf(*tags->sendButton));
        }
        settle();
        if (conversation->messages().count() != before + 1) {
            return {};
        }
        std::vector<std::string> titles;
        const auto stored = conversation->messages().last()->messageContent();
        if (const auto* answer = stored.as<OVMessageContent::MultipleObject>()) {
            for (const auto& object : answer->objects) {
                titles.push_back(object->title.value_or(""));
            }
        }
        return titles;
    }
};

TEST_F(RestingDrawerTest, aDrawerWhoseChoicesAllShowStaysWhereItRestsUnderDragsAndTheWheel) {
    struct Case {
        std::string name;
        std::function<Drawer()> show;
    };
    const std::vector<Case> cases{
        {"the four buttons of a list",
         [this] {
             return showList({"Spring", "Summer", "Autumn", "Winter"}, false);
         }},
        {"three buttons with search", [this] { return showList(numbered(3), true); }},
        {"three tags",
         [this] {
             return showTags({"Music", "Sport", "Travel"});
         }},
    };
    struct Hand {
        std::string name;
        std::function<void(const Drawer&)> act;
    };
    const std::vector<Hand> hands{
        {"a drag up on the choices", [this](const Drawer& d) { drag(middleOf(*d.choices), -120); }},
        {"a drag up by the top edge", [this](const Drawer&) { drag(topEdge(), -200); }},
        {"a short drag down on the choices", [this](const Drawer& d) { drag(middleOf(*d.choices), 15); }},
        {"the wheel down over the choices", [this](const Drawer& d) { wheel(middleOf(*d.choices), 40); }},
        {"the wheel up over the choices", [this](const Drawer& d) { wheel(middleOf(*d.choices), -40); }},
        {"the wheel down over the top edge", [this](const Drawer&) { wheel(topEdge(), 40); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawer input = c.show();
        ASSERT_EQ(drawer().drawerPosition(), OVDrawerPosition::partiallyRevealed);
        const pf::CGFloat rest = height();
        // At rest the drawer shows every choice whole, at the height the content asks for now.
        EXPECT_DOUBLE_EQ(rest, drawer().drawerHeight(OVDrawerPosition::partiallyRevealed));
        EXPECT_LE(input.choices->contentSize().height, input.choices->bounds().height() + 0.5);
        for (const auto& hand : hands) {
            SCOPED_TRACE(hand.name);
            hand.act(input);
            EXPECT_EQ(drawer().drawerPosition(), OVDrawerPosition::partiallyRevealed);
            EXPECT_DOUBLE_EQ(height(), rest);
            EXPECT_EQ(offset(input), 0);
        }
        EXPECT_EQ(conversation->messages().count(), 0u) << "a drag or a turn was taken for a tap";
    }
}

TEST_F(RestingDrawerTest, theWheelOverTheRowAboveTheChoicesOfAnOpenDrawerScrollsThemAsOverTheChoices) {
    struct Case {
        std::string name;
        std::function<Drawer()> show;
        bool overHeaderRow;
    };
    const std::vector<Case> cases{
        {"list, over the rows", [this] { return showList(numbered(20), true); }, false},
        {"list, over the search row", [this] { return showList(numbered(20), true); }, true},
        {"tags, over the token row", [this] { return showTags(numbered(80)); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawer input = c.show();
        ASSERT_EQ(drawer().drawerPosition(), OVDrawerPosition::partiallyRevealed);
        const pf::Point over = c.overHeaderRow ? middleOf(*input.headerRow) : middleOf(*input.choices);
        // The first notch opens the drawer; the next ones scroll the choices down.
        wheel(over, 40);
        ASSERT_EQ(drawer().drawerPosition(), OVDrawerPosition::open);
        const pf::Point openOver = c.overHeaderRow ? middleOf(*input.headerRow) : middleOf(*input.choices);
        const pf::CGFloat opened = offset(input);
        for (int notch = 0; notch < 5; ++notch) {
            wheel(openOver, 40);
        }
        EXPECT_EQ(offset(input), opened + 200);
        // Turned up, the wheel scrolls them back to their top first, the drawer staying open;
        // only with the choices at their top does a notch bring the drawer back to rest.
        int notches = 0;
        for (; drawer().drawerPosition() == OVDrawerPosition::open && notches < 20; ++notches) {
            const pf::CGFloat before = offset(input);
            wheel(openOver, -40);
            if (drawer().drawerPosition() == OVDrawerPosition::open) {
                EXPECT_LT(offset(input), before);
            } else {
                EXPECT_EQ(before, 0) << "the drawer left before its choices were at their top";
            }
        }
        EXPECT_EQ(drawer().drawerPosition(), OVDrawerPosition::partiallyRevealed);
        EXPECT_GE(notches, 6);
        EXPECT_EQ(conversation->messages().count(), 0u);
    }
}

TEST_F(RestingDrawerTest, noDragDownTakesTheDrawerAwayAndAClickAfterwardsAnswers) {
    struct Case {
        std::string name;
        std::function<Drawer()> show;
        bool fits;  // every choice shows where the drawer rests
        std::string first;
    };
    const std::vector<Case> cases{
        {"four buttons",
         [this] {
             return showList({"Spring", "Summer", "Autumn", "Winter"}, false);
         },
         true, "Spring"},
        {"three buttons", [this] { return showList(numbered(3), false); }, true, "Choice 1"},
        {"six buttons", [this] { return showList(numbered(6), false); }, false, "Choice 1"},
        {"twenty buttons with search", [this] { return showList(numbered(20), true); }, false, "Choice 1"},
        {"three tags",
         [this] {
             return showTags({"Music", "Sport", "Travel"});
         },
         true, "Music"},
        {"eighty tags", [this] { return showTags(numbered(80)); }, false, "Choice 1"},
    };
    // Where the finger lands.
    struct Place {
        std::string name;
        std::function<std::optional<pf::Point>(const Drawer&)> point;
    };
    const std::vector<Place> places{
        {"the choices", [](const Drawer& d) { return std::optional(middleOf(*d.choices)); }},
        {"the gripper", [this](const Drawer&) { return std::optional(topEdge()); }},
        {"the row above the choices",
         [](const Drawer& d) { return d.headerRow ? std::optional(middleOf(*d.headerRow)) : std::nullopt; }},
    };
    struct Hand {
        std::string name;
        pf::CGFloat down;   // points
        pf::CGFloat flick;  // points per millisecond as the finger lifts; 0 for a finger at rest
    };
    const std::vector<Hand> hands{
        {"short and slow", 30, 0}, {"short and fast", 30, 3},          {"long and slow", 150, 0},
        {"long and fast", 250, 4}, {"past the screen's edge", 500, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Drawer input = c.show();
        ASSERT_EQ(drawer().drawerPosition(), OVDrawerPosition::partiallyRevealed);
        const pf::CGFloat rest = height();
        const pf::CGFloat restOffset = offset(input);
        ASSERT_EQ(input.choices->contentSize().height <= input.choices->bounds().height() + 0.5, c.fits);
        for (const auto& place : places) {
            SCOPED_TRACE(place.name);
            for (const auto& hand : hands) {
                SCOPED_TRACE(hand.name);
                const auto from = place.point(input);
                if (!from) {
                    continue;
                }
                pf::CGFloat lowest = rest;
                drag(*from, hand.down, hand.flick, [&] { lowest = std::min(lowest, height()); });
                if (c.fits) {
                    EXPECT_DOUBLE_EQ(lowest, rest) << "the drawer followed the finger down";
                }
                EXPECT_EQ(drawer().drawerPosition(), OVDrawerPosition::partiallyRevealed);
                EXPECT_DOUBLE_EQ(height(), rest);
                EXPECT_FALSE(input.input->view()->isHidden());
                EXPECT_EQ(offset(input), restOffset);
            }
        }
        EXPECT_EQ(conversation->messages().count(), 0u) << "a drag was taken for a click";
        EXPECT_EQ(clickFirstChoice(input), std::vector<std::string>{c.first});
        // A conversation of its own for the next drawer.
        conversation = storedConversation("conv-" + c.name);
        screen = makeScreen(conversation);
        show(screen);
    }
}

}  // namespace
