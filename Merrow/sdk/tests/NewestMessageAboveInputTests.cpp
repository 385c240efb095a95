// The newest message stays whole above whatever input the conversation screen shows: a
// conversation long enough to scroll, whose last bot question carries a privacy note (so its
// bubble shows the badge), answered with each input the SDK's factory makes. Checked in the
// window: the last bubble with its badge ends above the top of the input, and below the bars.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Merrow/bubbles/OVStandardBubbleCell.hpp"
#include "Merrow/chatinputs/OVTextInputView.hpp"
#include "Merrow/inputcontract/OVDateInputMode.hpp"
#include "Merrow/inputcontract/OVTextFieldType.hpp"
#include "Merrow/pickers/OVDrawerContainerController.hpp"
#include "Merrow/sdk/tests/InputScreenFixture.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/lists/UITableView.hpp"

using namespace sdk_test;

namespace {

// Every helper converts its result to window coordinates, where y grows downward, so the bubble,
// the input and the navigation bar compare directly although they sit in different view trees.
// Nothing is cached: each call reads the live views, so a test has to let the layout settle before
// it measures again.
class NewestMessageAboveInputTest : public InputScreenTest {
protected:
    // The last row's bubble with its badge when shown, in window coordinates.
    pf::Rect lastBubbleInWindow() {
        auto& table = *screen->bubbleController->tableView;
        // Indices are zero-based, so the last one is the count minus one: 3 sections give section
        // 2, and an empty table gives -1, which the next check reports.
        const long section = table.numberOfSections() - 1;
        EXPECT_GE(section, 0);
        const long row = table.numberOfRows(section) - 1;
        // The cast gives null both when the table hands back no cell for the row and when the cell
        // is of another kind; either way there is no bubble to measure.
        auto cell = std::dynamic_pointer_cast<OVStandardBubbleCell>(
            table.cellForRow(pf::IndexPath::forRow(row, section)));
        EXPECT_NE(cell, nullptr) << "the last row shows no bubble";
        // EXPECT_NE records the failure but does not leave the function, and ASSERT_NE cannot be
        // used in a function that returns a value, so this return keeps the null cell from being
        // dereferenced below.
        if (!cell) {
            return {};
        }
        pf::Rect box = cell->bubbleImageView->convert(cell->bubbleImageView->bounds(), nullptr);
        // The badge's frame counts in the union below whatever its alpha is, so this makes sure
        // the measured area is one the user can see.
        EXPECT_EQ(cell->gprdPlaceholder->alpha(), 1) << "the question shows its privacy badge";
        // The union takes the outermost edges: a bubble ending at y 300 with a badge ending at y
        // 308 gives a box ending at 308, so a covered badge fails the test even when the bubble
        // itself is clear.
        box = box.unionWith(cell->gprdPlaceholder->convert(cell->gprdPlaceholder->bounds(), nullptr));
        return box;
    }

    // The top of the input in the window: the drawer's top edge while a drawer input is
    // shown, else the slot's.
    pf::CGFloat inputTop() {
        // The drawer is looked at first; the slot is measured only when no drawer input is set.
        if (screen->currentPulleyDetailController) {
            const auto& drawer = screen->pulleyController->drawerView();
            return drawer->convert(drawer->bounds(), nullptr).minY();
        }
        const auto& slot = screen->keyboardInputView;
        return slot->convert(slot->bounds(), nullptr).minY();
    }

    // The bottom of the navigation bar in the window.
    pf::CGFloat barsBottom() {
        const auto& bar = navigation->navigationBar();
        return bar->convert(bar->bounds(), nullptr).maxY();
    }

    // Reads both edges from the same layout, then compares them. The checks are EXPECTs, so one
    // failing state is reported under its trace and the test carries on.
    void expectLastBubbleAboveTheInput(const std::string& when) {
        SCOPED_TRACE(when);
        const pf::Rect bubble = lastBubbleInWindow();
        const pf::CGFloat top = inputTop();
        // Without this, an input lying below the window's bottom edge would let the next check
        // pass with nothing on screen to cover the bubble.
        EXPECT_LT(top, window->bounds().height()) << "an input is shown";
        // Touching is allowed: a bubble ending at 320 passes with the input at 320 and fails with
        // it at 319.
        EXPECT_LE(bubble.maxY(), top)
            << "the last bubble ends at " << bubble.maxY() << ", the input starts at " << top;
        // The other limit: scrolling the table too far would clear the input but push the bubble
        // under the navigation bar.
        EXPECT_GE(bubble.minY(), barsBottom()) << "the last bubble starts under the bars";
    }
};

struct Case {
    const char* name;
    MakeInput make;
};

TEST_F(NewestMessageAboveInputTest, theLastBubbleAndItsBadgeEndAboveEveryInput) {
    // Shared by the three drawer cases, whose lambdas capture it by reference; they run inside
    // this test, while the list is still alive.
    const Items sports = words({"Running", "Cycling", "Swimming", "Climbing", "Rowing", "Tennis", "Football",
                                "Yoga", "Boxing", "Skiing", "Surfing", "Golf"});
    const std::vector<Case> cases{
        {"yes/no",
         [](auto& f) {
             return f.booleanInputKeyboard(std::make_shared<OVSimpleObject>("yes", "Yes"),
                                           std::make_shared<OVSimpleObject>("no", "No"));
         }},
        {"choice buttons",
         [](auto& f) {
             return f.basicInputPickerController(words({"Spring", "Summer"}), false,
                                                 OVBasicInputLayoutMode::list(false));
         }},
        {"validated text field and the keyboard panel",
         [](auto& f) {
             return f.textInputKeyboard(OVTextFieldType::textField({OVValidationCondition::isEmail()}),
                                        OVTextFieldModeChoice::email(false), std::string("name@example.com"));
         }},
        {"growing text bar and the keyboard panel",
         [](auto& f) {
             return f.textInputKeyboard(OVTextFieldType::textView(), OVTextFieldModeChoice::standardText(),
                                        std::string("Write a message"));
         }},
        {"date wheels",
         [](auto& f) {
             return f.dateInputKeyboard(OVDateInputMode::date, pf::Date(0), std::nullopt, std::nullopt);
         }},
        {"number wheel",
         [](auto& f) { return f.customNumberInputKeyboard(0, 1, 5, 1, "stars", std::nullopt); }},
        {"distance wheels",
         [](auto& f) { return f.distanceInputKeyboard(ov::DistanceMode::kmMeter(100, 10), 0); }},
        {"duration wheels", [](auto& f) { return f.durationInputKeyboard(0, 12, false); }},
        {"photo keyboard", [](auto& f) { return f.photoInputKeyboard(300, std::string("No picture")); }},
        {"host-screen bar",
         [](auto& f) {
             return f.customControllerInputKeyboard("accountLink", "Link my account", std::string("Skip"));
         }},
        {"list drawer",
         [&](auto& f) {
             return f.basicInputPickerController(sports, false, OVBasicInputLayoutMode::list(true));
         }},
        {"collection drawer",
         [&](auto& f) {
             return f.basicInputPickerController(sports, false, OVBasicInputLayoutMode::collection());
         }},
        {"tag drawer",
         [&](auto& f) { return f.customTagPickerViewController(sports, true, std::string("Add a sport")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each input on a conversation of its own.
        window->setRootViewController(nullptr);
        // The case name keeps the conversations apart, and the new one has to be in place before
        // showWithInput() puts up the screen.
        conversation = storedConversation(std::string("conversation ") + c.name);
        showWithInput(c.make);
        // A failure here ends the whole test, so the remaining inputs are not tried.
        ASSERT_TRUE(screen->isKeyboardVisible());
        expectLastBubbleAboveTheInput("as shown");
    }
}

TEST_F(NewestMessageAboveInputTest, theLastBubbleStaysAboveTheGrowingBarAsItGrows) {
    showWithInput([](auto& f) {
        return f.textInputKeyboard(OVTextFieldType::textView(), OVTextFieldModeChoice::standardText(),
                                   std::string("Write a message"));
    });
    ASSERT_TRUE(pf::SystemKeyboard::shared().isVisible()) << "the bar brings the keyboard panel up";
    expectLastBubbleAboveTheInput("empty");
    // Kept as the baseline for the final check, since inputTop() follows the bar as it grows.
    const pf::CGFloat emptyTop = inputTop();
    int line = 0;
    for (const char* text :
         {"A walk by the sea.", "Then a long lunch.", "A nap in the shade.", "A swim at sunset."}) {
        // Return is pressed between texts, not before the first: four texts take three presses and
        // make four lines. The increment also makes `line` the number of lines typed for the
        // trace.
        if (line++ > 0) {
            ASSERT_TRUE(pf::test::pressKey(*window, pf::UIKey::returnKey));
        }
        ASSERT_TRUE(pf::test::typeText(*window, text));
        settle(1);
        expectLastBubbleAboveTheInput(std::to_string(line) + " lines typed");
    }
    // Growing upward means a smaller y: from an empty top of 200 the bar must end above 160.
    // Otherwise a bar that never grew would pass all the checks above.
    EXPECT_LT(inputTop(), emptyTop - 40) << "the bar grew with its lines";
}

TEST_F(NewestMessageAboveInputTest, theLastBubbleStaysAboveTheDrawerWhereverItIsDragged) {
    // More tags than the resting drawer shows, so that a drag opens it.
    showWithInput([](auto& f) {
        return f.customTagPickerViewController(
            words({"Running", "Cycling", "Swimming", "Climbing", "Rowing",   "Tennis",
                   "Sailing", "Skiing",  "Surfing",  "Hiking",   "Boxing",   "Fencing",
                   "Archery", "Judo",    "Karate",   "Golf",     "Squash",   "Badminton",
                   "Hockey",  "Rugby",   "Cricket",  "Baseball", "Football", "Volleyball"}),
            true, std::string("Add"));
    });
    // The cast is unchecked, so it relies on the screen's pulley controller being an
    // OVDrawerContainerController.
    auto drawer = std::static_pointer_cast<OVDrawerContainerController>(screen->pulleyController);
    // The finger takes the drawer by its handle, at its top edge, and moves it by `dy`.
    auto dragDrawer = [&](pf::CGFloat dy) {
        // Read anew for each drag, because the previous one may have left the drawer elsewhere.
        const pf::CGFloat top = inputTop();
        std::vector<pf::Point> points;
        for (int i = 0; i <= 10; ++i) {
            // Eleven points, starting 4 below the edge so that the touch lands inside the drawer.
            // With `dy` 150 they run from top + 4 to top + 154 in steps of 15; a negative `dy`
            // moves up.
            points.push_back({window->bounds().midX(), top + 4 + dy * i / 10});
        }
        pf::test::dragThrough(*window, points);
        settle(1);
    };
    ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    expectLastBubbleAboveTheInput("partly revealed");

    // Let go near the collapsed place, the picker springs back to partly revealed.
    dragDrawer(150);
    ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    expectLastBubbleAboveTheInput("dragged to collapsed");

    // A whole window height upward is more than the drawer can need to open. The bubble is not
    // checked in this state.
    dragDrawer(-window->bounds().height());
    ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::open) << "open, the drawer covers the conversation";

    // The height difference is the distance between the two resting places: heights of 400 and 250
    // would give a downward drag of 150.
    dragDrawer(drawer->drawerHeight(OVDrawerPosition::open) -
               drawer->drawerHeight(OVDrawerPosition::partiallyRevealed));
    ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    // Shows that the conversation gets its place above the drawer back after having been covered.
    expectLastBubbleAboveTheInput("partly revealed again");
}

}  // namespace
