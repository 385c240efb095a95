/*
 * Tests the screen on which the sending options of a message are ticked. The fixture presents it
 * over a root screen, taps rows and the Save button through the test drivers and reads the ticks
 * back from the cells. Save passes the screen's current option to the closure given to
 * controller(), where the fixture records it together with whether the screen was still up, and
 * the screen is then dismissed. A test that needs a screen after Save therefore has to call open()
 * again.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/rows/NFBMultipleSelectionCell.hpp"
#include "DORavuZuzodad/rows/NFBMultipleSelectionRow.hpp"
#include "Merrow/chatinputs/OVSendOptionViewController.hpp"
#include "platform/components/ProgressOverlay.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

// The screen as the free-text composer shows it: the navigation controller of
// controller(dismissBlock:) presented over the window's root screen.
class SendOptionScreenTest : public pf::test::VirtualClockTest {
protected:
    std::shared_ptr<pf::UIWindow> window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
    std::shared_ptr<pf::UIViewController> root = std::make_shared<pf::UIViewController>();
    std::shared_ptr<pf::UINavigationController> navigation;
    std::shared_ptr<OVSendOptionViewController> screen;
    // The pointers are kept as they were handed over, so a test can compare identity and not just
    // values.
    std::vector<std::shared_ptr<OVMessageSendingOption>> handed;
    // Whether the screen was still presented when the closure ran.
    std::vector<bool> shownAtHandOver;

    SendOptionScreenTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        window->makeKeyAndVisible();
        // The root screen has to be in the window before open(), which presents the navigation
        // controller over it.
        window->setRootViewController(root);
        open();
    }

    // GoogleTest's fatal assertions need a function that returns void, so they could not stand in
    // the constructor itself. A failed one leaves only open(), and the caller goes on.
    void open() {
        navigation = OVSendOptionViewController::controller([this](const auto& option) {
            handed.push_back(option);
            // The closure captures the fixture, not the pointer, so navigation is read at Save,
            // when the assignment above has been made.
            shownAtHandOver.push_back(root->presentedViewController() == navigation &&
                                      !navigation->isBeingDismissed());
        });
        screen = std::dynamic_pointer_cast<OVSendOptionViewController>(navigation->topViewController());
        ASSERT_TRUE(screen);
        root->present(navigation, false);
        clock.runUntilIdle();
        screen->tableView()->layoutIfNeeded();
    }

    pf::UITableView& table() { return *screen->tableView(); }
    // The result is null when the table has no cell for the row or the cell is of another class.
    std::shared_ptr<NFBMultipleSelectionCell> cell(long section, long row) {
        return std::dynamic_pointer_cast<NFBMultipleSelectionCell>(
            table().cellForRow(pf::IndexPath::forRow(row, section)));
    }
    // The ticks as the cells show them, section by section.
    std::vector<std::vector<bool>> ticks() {
        std::vector<std::vector<bool>> all;
        for (long s = 0; s < table().numberOfSections(); ++s) {
            std::vector<bool> section;
            for (long r = 0; r < table().numberOfRows(s); ++r) {
                auto c = cell(s, r);
                // A missing cell counts as unticked, so a false here proves an empty tick only for
                // a row that has its cell.
                section.push_back(c && c->nkImageView->image().has_value());
            }
            all.push_back(section);
        }
        return all;
    }
    void tap(long section, long row) {
        // Scrolling and a layout pass come first, so that the row has a cell on screen when it is
        // tapped.
        table().scrollToRow(pf::IndexPath::forRow(row, section), pf::UITableViewScrollPosition::middle,
                            false);
        table().layoutIfNeeded();
        ASSERT_TRUE(pf::test::tapRow(table(), pf::IndexPath::forRow(row, section)));
    }
    void save() {
        ASSERT_TRUE(pf::test::tapBarButtonItem(screen->navigationItem()->rightBarButtonItem()));
        // Work that is due at once runs first, and a further second then lets timed steps finish
        // before the overlay and the presentation are checked.
        clock.runUntilIdle();
        clock.advance(1);
    }
};

using Ticks = std::vector<std::vector<bool>>;
// The shape follows the sections: one row for each of the two effects and six keyboard rows.
const Ticks kNoTicks = {{false}, {false}, {false, false, false, false, false, false}};

TEST_F(SendOptionScreenTest, opensOnThreeUntickedSectionsWithSaveAlone) {
    EXPECT_EQ(screen->state(), NFBStateMode::creationMode(std::nullopt, false));
    EXPECT_EQ(table().style(), pf::UITableViewStyle::plain);
    ASSERT_EQ(screen->content.size(), 3u);
    std::vector<std::optional<std::string>> sectionTitles;
    std::vector<std::vector<std::string>> rowTitles;
    // Titles are gathered over the whole table and compared afterwards, so a failure prints the
    // complete lists and not just the first odd row.
    for (const auto& section : screen->content) {
        sectionTitles.push_back(section->title);
        std::vector<std::string> titles;
        for (const auto& row : section->content) {
            EXPECT_TRUE(std::dynamic_pointer_cast<NFBMultipleSelectionRow>(row));
            EXPECT_FALSE(row->subtitle);
            titles.push_back(row->title.value_or("?"));
        }
        rowTitles.push_back(titles);
    }
    EXPECT_EQ(sectionTitles, (std::vector<std::optional<std::string>>{
                                 "Background Animation", "Foreground Animation", "Standard Keyboard"}));
    EXPECT_EQ(rowTitles, (std::vector<std::vector<std::string>>{
                             {"confetti"},
                             {"bubble"},
                             {"text", "email (prediction : true)", "givenName (prediction : true)",
                              "password (prediction : true)", "phoneNumber (prediction : true)", "number"}}));
    EXPECT_EQ(ticks(), kNoTicks);
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), nullptr);
    auto save = screen->navigationItem()->rightBarButtonItem();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->systemItem(), pf::UIBarButtonSystemItem::save);
    EXPECT_FALSE(screen->navigationItem()->title);
}

TEST_F(SendOptionScreenTest, keyboardRowsTickOneAtATimeAndEffectsToggleAlone) {
    tap(0, 0);
    tap(1, 0);
    EXPECT_EQ(ticks(), (Ticks{{true}, {true}, {false, false, false, false, false, false}}));
    tap(2, 0);
    EXPECT_EQ(ticks(), (Ticks{{true}, {true}, {true, false, false, false, false, false}}));
    tap(2, 5);
    EXPECT_EQ(ticks(), (Ticks{{true}, {true}, {false, false, false, false, false, true}}))
        << "ticking number clears text";
    // The second tap on number unticks it and leaves no keyboard chosen, and the second tap on
    // confetti clears that effect. The bubble was tapped once and stays.
    tap(2, 5);
    tap(0, 0);
    EXPECT_EQ(ticks(), (Ticks{{false}, {true}, {false, false, false, false, false, false}}));
    EXPECT_FALSE(screen->currentOption->backgroundAnimation);
    EXPECT_EQ(screen->currentOption->foregroundAnimation, ForegroundAnimation::bubble);
    EXPECT_TRUE(screen->currentOption->messageType.isNone());
    EXPECT_EQ(screen->navigationItem()->leftBarButtonItem(), nullptr) << "changes keep Save alone";
    EXPECT_TRUE(screen->dataHasChanged());
}

TEST_F(SendOptionScreenTest, saveHandsTheChosenOptionOverOnceThenDismisses) {
    // The taps are pairs of section and row, made in order. The remaining fields say what the
    // handed option must hold after them.
    struct Case {
        const char* what;
        std::vector<std::pair<long, long>> taps;
        bool confetti;
        bool bubble;
        std::optional<OVChatInputKeyboardType> keyboard;
    };
    // {2, 4} is the fifth keyboard row, phoneNumber, and {2, 5} the sixth, number. Two taps on {0,
    // 0} tick and untick confetti, so that case must end like the one without taps.
    const Case cases[] = {
        {"nothing", {}, false, false, std::nullopt},
        {"both effects and number", {{0, 0}, {1, 0}, {2, 5}}, true, true, OVChatInputKeyboardType::number()},
        {"phone with prediction", {{2, 4}}, false, false, OVChatInputKeyboardType::phoneNumber(true)},
        {"confetti twice", {{0, 0}, {0, 0}}, false, false, std::nullopt},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The first case uses the screen opened by the fixture's constructor. Each later one needs
        // a new screen, as Save has dismissed the one before.
        if (!first) {
            open();
        }
        first = false;
        handed.clear();
        shownAtHandOver.clear();
        for (const auto& [section, row] : c.taps) {
            tap(section, row);
        }
        // The pointer is taken before Save, so the check below compares the handed option with the
        // very object that the taps changed.
        const auto option = screen->currentOption;
        save();
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0], option) << "the screen's own option";
        EXPECT_EQ(shownAtHandOver, std::vector<bool>{true}) << "handed over while still shown";
        EXPECT_EQ(handed[0]->backgroundAnimation.has_value(), c.confetti);
        EXPECT_EQ(handed[0]->foregroundAnimation.has_value(), c.bubble);
        // The pointer is null when the option holds no keyboard input, so it is asserted only in
        // cases that expect one and read only after that.
        const auto* keyboard = handed[0]->messageType.as<OVMessageInputType::Keyboard>();
        if (c.keyboard) {
            ASSERT_NE(keyboard, nullptr);
            EXPECT_EQ(keyboard->type, *c.keyboard);
            EXPECT_EQ(keyboard->placeHolder, std::optional<std::string>(""));
        } else {
            EXPECT_TRUE(handed[0]->messageType.isNone());
        }
        EXPECT_FALSE(pf::ProgressOverlay::shared()->isVisible());
        EXPECT_EQ(root->presentedViewController(), nullptr) << "dismissed after Save";
    }
}

TEST_F(SendOptionScreenTest, eachPresentationStartsFromANewOption) {
    tap(0, 0);
    // Holding the old option keeps its memory in use, so the new one cannot get the same address
    // by chance and upset the comparison below.
    auto earlier = screen->currentOption;
    save();
    open();
    EXPECT_NE(screen->currentOption, earlier);
    EXPECT_FALSE(screen->currentOption->backgroundAnimation);
    EXPECT_EQ(ticks(), kNoTicks);
}

TEST_F(SendOptionScreenTest, withoutClosureSaveJustDismisses) {
    // The closure is taken away after the screen was presented with it, so an empty list shows
    // that Save looks at the current value.
    screen->dismissClosure = nullptr;
    tap(0, 0);
    save();
    EXPECT_TRUE(handed.empty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(SendOptionScreenTest, rowsOfAGoneScreenAnswerNothingAndIgnoreTaps) {
    // The test holds the rows itself, so they outlive the screen and their blocks can still be
    // called.
    auto rows = screen->content[0]->content;
    auto row = std::dynamic_pointer_cast<NFBMultipleSelectionRow>(rows[0]);
    ASSERT_TRUE(row);
    // While the screen lives, the blocks work: setting true is read back as true. The nullopt
    // further down is therefore due to the screen's end.
    row->valueChangedBlock(true);
    EXPECT_EQ(row->isSelectedBlock(), std::optional<bool>(true));
    std::weak_ptr<OVSendOptionViewController> weakScreen = screen;
    root->dismiss(false);
    clock.runUntilIdle();
    // The navigation controller owns the screen, so both references have to go. If the blocks of
    // the rows held here owned the screen, the weak pointer would not expire.
    navigation.reset();
    screen.reset();
    ASSERT_TRUE(weakScreen.expired());
    EXPECT_EQ(row->isSelectedBlock(), std::nullopt);
    // With the screen gone the call has no effect, and a row whose block answers nullopt counts as
    // not selected.
    row->valueChangedBlock(true);
    EXPECT_FALSE(row->isSelected());
}

}  // namespace
