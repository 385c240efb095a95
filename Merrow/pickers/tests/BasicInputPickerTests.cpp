/*
 * Drives the basic input picker inside a drawer: a picker is built from plain titles, handed to
 * the fixture's place(), then moved between positions, tapped, typed into or sent notifications,
 * and its visible state is read back. What the picker reports arrives in the fixture's answers,
 * heights and heightSenders, so a test clears heights whenever only later posts matter. Rows are
 * reached through the embedded list controller, which exists only for the list layout. Checks that
 * need no drawer use the picker without placing it.
 */
#include <gtest/gtest.h>

#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVListInputTableViewCell.hpp"
#include "Merrow/pickers/OVListInputTableViewController.hpp"
#include "Merrow/pickers/tests/DrawerPickerFixture.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/controllers/UISearchBar.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

namespace {

using ov::test::choices;

std::vector<std::string> titlesOf(const std::vector<std::shared_ptr<OVSimpleObject>>& items) {
    std::vector<std::string> titles;
    for (const auto& item : items) {
        titles.push_back(item->title.value_or("<none>"));
    }
    return titles;
}

// Numbering starts at 0, so manyTitles(12) ends with "Choice 11"; the search for "1" depends on
// that. A count of 0 gives an empty list.
std::vector<std::string> manyTitles(int count) {
    std::vector<std::string> titles;
    for (int i = 0; i < count; ++i) {
        titles.push_back("Choice " + std::to_string(i));
    }
    return titles;
}

class BasicInputPickerTest : public ov::test::DrawerPickerTest {
protected:
    // The picker is returned unplaced, so that each test can choose its safe area or merely load
    // the view.
    std::shared_ptr<OVBasicInputPickerController> picker(const std::vector<std::string>& titles, bool search,
                                                         bool sortAlpha = false) {
        return OVBasicInputPickerController::controller(choices(titles), sortAlpha,
                                                        OVBasicInputLayoutMode::list(search));
    }
    // The cast gives null when the embedded controller is of another type. Callers dereference the
    // result unchecked, so use this only with the list layout.
    static std::shared_ptr<OVListInputTableViewController> list(const OVBasicInputPickerController& picker) {
        return std::dynamic_pointer_cast<OVListInputTableViewController>(picker.emmbededController);
    }
};

TEST_F(BasicInputPickerTest, factorySortsByPlainTextComparisonWithMissingTitlesFirst) {
    auto items = choices({"banana", "Cherry", "apple"});
    items.push_back(std::make_shared<OVSimpleObject>("untitled"));
    auto sorted = OVBasicInputPickerController::controller(items, true, OVBasicInputLayoutMode::list(false));
    // Plain comparison puts capitals before small letters, so "Cherry" comes ahead of "apple"; an
    // order that ignored case would put it last.
    EXPECT_EQ(titlesOf(*sorted->localContent),
              (std::vector<std::string>{"<none>", "Cherry", "apple", "banana"}));
    // The sorted content is already there while the view is not loaded, so the order can't depend
    // on view loading.
    EXPECT_FALSE(sorted->isViewLoaded());
    auto kept = OVBasicInputPickerController::controller(items, false, OVBasicInputLayoutMode::list(true));
    EXPECT_EQ(titlesOf(*kept->localContent),
              (std::vector<std::string>{"banana", "Cherry", "apple", "<none>"}));
    EXPECT_TRUE(kept->allowSearch);
    EXPECT_EQ(kept->layoutMode(), OVInputLayoutMode::multipleSizeDrawer);
}

TEST_F(BasicInputPickerTest, shortListWithoutSearchRestsPartlyRevealedAtItsOwnHeightWithoutGripper) {
    auto input = picker({"Yes", "No", "Maybe"}, false);
    place(input, 34);
    const pf::CGFloat estimated = input->estimatedSize();
    // The expectations below hold only for a list lower than the default keyboard height, so the
    // test stops here if the rows ever grow past it.
    ASSERT_LT(estimated, OVBasicInputPickerController::kDefaultKeyboardHeight);
    EXPECT_EQ(input->supportedDrawerPositions(),
              (std::vector<OVDrawerPosition>{OVDrawerPosition::partiallyRevealed, OVDrawerPosition::closed}));
    EXPECT_DOUBLE_EQ(input->partialRevealDrawerHeight(34), estimated + 34);
    // With a safe area of 34, the collapsed height of 102 leaves 68 above it.
    EXPECT_DOUBLE_EQ(input->collapsedDrawerHeight(34), 102);
    EXPECT_TRUE(input->gripperContainer->isHidden());
    EXPECT_EQ(input->gripperContainer->alpha(), 0);
    EXPECT_DOUBLE_EQ(drawer->drawerView()->frame().height(),
                     drawer->drawerHeight(OVDrawerPosition::partiallyRevealed));
    // The whole list fits, so it doesn't scroll; the bottom inset equals the safe area given to
    // place().
    EXPECT_FALSE(list(*input)->scrollView()->isScrollEnabled());
    EXPECT_EQ(list(*input)->scrollView()->contentInset().bottom, 34);
}

TEST_F(BasicInputPickerTest, openPositionIsOfferedAboveTheReferenceHeightOrWithSearch) {
    auto longList = picker(manyTitles(10), false);
    place(longList);
    EXPECT_GT(longList->estimatedSize(), 220);
    // The ten rows need more than 220, yet the height is 220 plus the 20 passed in: a long list is
    // cut off at rest, which is why the open position is offered.
    EXPECT_DOUBLE_EQ(longList->partialRevealDrawerHeight(20), 240);
    EXPECT_EQ(longList->supportedDrawerPositions(),
              (std::vector<OVDrawerPosition>{OVDrawerPosition::partiallyRevealed, OVDrawerPosition::open,
                                             OVDrawerPosition::closed, OVDrawerPosition::collapsed}));
    EXPECT_FALSE(longList->gripperContainer->isHidden());

    // One row stays well under 220, so the search alone must be what makes the open position
    // available.
    auto withSearch = picker({"Only one"}, true);
    place(withSearch);
    EXPECT_LT(withSearch->estimatedSize(), 220);
    EXPECT_TRUE(withSearch->supportOpenPosition());
    EXPECT_FALSE(withSearch->gripperContainer->isHidden());
}

TEST_F(BasicInputPickerTest, partlyRevealedPostsTheInputHeightTwiceAndOtherPositionsPostNothing) {
    auto input = picker(manyTitles(10), true);
    place(input, 34);
    // Placing the picker already brings it to partly revealed. Each post is 220 plus the safe area
    // of 34, and the two come as a pair.
    EXPECT_EQ(heights, (std::vector<pf::CGFloat>{254, 254}));
    heights.clear();
    drawer->setDrawerPosition(OVDrawerPosition::open, false);
    drawer->setDrawerPosition(OVDrawerPosition::closed, false);
    EXPECT_TRUE(heights.empty());
    // Closing hides the picker's view, so returning to partly revealed has to show it again.
    EXPECT_TRUE(input->view()->isHidden());
    drawer->setDrawerPosition(OVDrawerPosition::partiallyRevealed, false);
    EXPECT_FALSE(input->view()->isHidden());

    heights.clear();
    pf::PlatformInfo::current().osMajor = 10;
    // The drawer already rests here, so this also shows that setting the same position again posts
    // again. With major version 10 the second height is 20 more than the first: 254, then 274.
    drawer->setDrawerPosition(OVDrawerPosition::partiallyRevealed, false);
    EXPECT_EQ(heights, (std::vector<pf::CGFloat>{254, 274}));
}

TEST_F(BasicInputPickerTest, collapsedIsPassedThroughBackToPartlyRevealed) {
    auto input = picker(manyTitles(10), false);
    place(input, 34);
    heights.clear();
    // The picker holds this constraint weakly. Locking it before the move makes sure that the
    // constant read afterwards belongs to the same constraint.
    auto spacing = input->TokenToHeaderBottomConstraint.lock();
    ASSERT_TRUE(spacing);
    drawer->setDrawerPosition(OVDrawerPosition::collapsed, false);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(spacing->constant(), 8);
    // Only one pair of heights arrives although two positions are passed, so the collapsed step
    // adds no post of its own.
    EXPECT_EQ(heights, (std::vector<pf::CGFloat>{254, 254}));
    EXPECT_EQ(input->gripperContainerHeight.lock()->constant(), 3);
    EXPECT_EQ(input->gripper.lock()->arrowPosition, OVArrowView::Position::middle);
}

TEST_F(BasicInputPickerTest, draggingTheDrawerSnapsToTheNearestSupportedPosition) {
    auto input = picker(manyTitles(20), false);
    place(input);
    ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    // Negative distances drag the drawer up, positive ones drag it down.
    dragDrawer(-300);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
    EXPECT_TRUE(list(*input)->scrollView()->isScrollEnabled());
    EXPECT_DOUBLE_EQ(drawer->drawerView()->frame().height(), 667 - OVDrawerContainerController::kTopInset);

    // Scrolled away from its top, the list shows the separator; leaving open scrolls it back.
    auto table = list(*input)->tableView();
    // The content follows the movement upwards, so a distance of -60 gives a positive offset.
    pf::test::scroll(*table, pf::Point{0, -60});
    EXPECT_GT(table->contentOffset().y, 0);
    EXPECT_EQ(input->separator->alpha(), 1);
    // Even this long pull down ends at partly revealed, not closed.
    dragDrawer(600);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(table->contentOffset().y, 0);
    EXPECT_EQ(input->separator->alpha(), 0);
    EXPECT_FALSE(table->isScrollEnabled());
}

TEST_F(BasicInputPickerTest, aTappedRowAnswersWithThatOneChoiceAndLaterTapsAnswerNothing) {
    auto input = picker({"Red", "Green", "Blue"}, false);
    place(input);
    auto table = list(*input)->tableView();
    ASSERT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(1, 0)));
    // The second tap must itself succeed. Otherwise a single answer could just mean that the tap
    // had missed its row.
    ASSERT_TRUE(pf::test::tapRow(*table, pf::IndexPath::forRow(2, 0)));
    ASSERT_EQ(answers.size(), 1u) << "two taps in one turn give one answer";
    EXPECT_EQ(answers[0].titles, std::vector<std::string>{"Green"});
    EXPECT_EQ(answers[0].contextCount, 0u);
    EXPECT_FALSE(answers[0].withSendingOption);
}

TEST_F(BasicInputPickerTest, theInputHeightIsAnnouncedByThePickerAsSender) {
    auto input = picker(manyTitles(10), true);
    place(input, 34);
    ASSERT_EQ(heightSenders.size(), 2u);
    for (const auto* sender : heightSenders) {
        // Senders are compared by identity, so a post made in the name of the embedded list or the
        // drawer would fail here.
        EXPECT_EQ(sender, pf::senderIdentity(input.get()));
    }
}

TEST_F(BasicInputPickerTest, searchFiltersIgnoringCaseAndAccentsAndShowsTheEmptyState) {
    auto items = choices({"Élan", "Vélo", "Bus"});
    items.push_back(std::make_shared<OVSimpleObject>("untitled"));
    auto input = OVBasicInputPickerController::controller(items, false, OVBasicInputLayoutMode::list(true));
    place(input);
    auto content = list(*input);
    auto label = input->emptyViewLabel.lock();
    // With no search, the untitled item counts too, which makes four.
    EXPECT_EQ(content->content.size(), 4u);
    EXPECT_EQ(label->alpha(), 0);

    pf::test::type(*input->textResponder, "e");
    // "e" matches the accented letters of "Élan" and "Vélo". "Bus" has no such letter, and the
    // untitled item has no text to match, so both drop out.
    EXPECT_EQ(titlesOf(content->content), (std::vector<std::string>{"Élan", "Vélo"}));
    auto cell =
        std::dynamic_pointer_cast<NFBCell>(content->tableView()->cellForRow(pf::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell && cell->nkTitleLabel);
    const auto title = cell->nkTitleLabel->attributedText();
    ASSERT_TRUE(title);
    EXPECT_EQ(title->string(), "Élan");
    // The first letter is the match and is black; the last letter is outside it and has the main
    // colour.
    EXPECT_EQ(title->attributes(0).foregroundColor, pf::UIColor::black());
    EXPECT_EQ(title->attributes(title->length() - 1).foregroundColor, nk::main());

    // Typing adds to the text already there, so the search becomes "ezz", as the message quotes
    // it.
    pf::test::type(*input->textResponder, "zz");
    EXPECT_TRUE(content->content.empty());
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_EQ(label->attributedText()->string(), "Oops...\nNo results found for \"ezz\"");

    // Three backspaces empty the field, and an empty search brings back every item, the untitled
    // one included.
    pf::test::backspace(*input->textResponder, 3);
    EXPECT_EQ(content->content.size(), 4u);
    EXPECT_EQ(label->alpha(), 0);
}

TEST_F(BasicInputPickerTest, typedMarkupShowsInTheEmptyStateAsTyped) {
    auto input =
        OVBasicInputPickerController::controller(choices({"Bus"}), false, OVBasicInputLayoutMode::list(true));
    place(input);
    // If the typed brackets were read as markup, they would be missing from the string checked
    // below.
    pf::test::type(*input->textResponder, "[b]zz[/b]");
    auto label = input->emptyViewLabel.lock();
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_EQ(label->attributedText()->string(), "Oops...\nNo results found for \"[b]zz[/b]\"");
}

TEST_F(BasicInputPickerTest, anEmptyChoiceListShowsTheEmptyStateWithEmptyQuotes) {
    // The search is off here, so the message depends on there being no content, not on a search
    // having run.
    auto input = picker({}, false);
    place(input);
    auto label = input->emptyViewLabel.lock();
    EXPECT_EQ(label->alpha(), 1);
    EXPECT_EQ(label->attributedText()->string(), "Oops...\nNo results found for \"\"");
}

TEST_F(BasicInputPickerTest, theKeyboardOpensTheDrawerOnlyFromPartlyRevealed) {
    auto input = picker(manyTitles(3), true);
    place(input);
    // The notification is posted directly, with no field in focus, so the picker's reaction to it
    // is tested on its own.
    pf::NotificationCenter::defaultCenter()->post(pf::kUIKeyboardWillShowNotification);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);

    drawer->setDrawerPosition(OVDrawerPosition::closed, false);
    // A closed drawer ignores the same notification that opened the resting one.
    pf::NotificationCenter::defaultCenter()->post(pf::kUIKeyboardWillShowNotification);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::closed);
}

TEST_F(BasicInputPickerTest, leavingOpenDismissesTheKeyboardButKeepsTheSearch) {
    auto input = picker(manyTitles(12), true);
    place(input);
    // Taking focus is enough to open the drawer, which the next steps need as their starting
    // point.
    ASSERT_TRUE(input->textResponder->becomeFirstResponder());
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
    pf::test::type(*input->textResponder, "1");
    drawer->setDrawerPosition(OVDrawerPosition::partiallyRevealed, true);
    EXPECT_FALSE(input->textResponder->isFirstResponder());
    EXPECT_EQ(input->textResponder->text(), "1");
    // The filter outlives the loss of focus: of "Choice 0" to "Choice 11", only 1, 10 and 11
    // contain "1".
    EXPECT_EQ(titlesOf(list(*input)->content),
              (std::vector<std::string>{"Choice 1", "Choice 10", "Choice 11"}));
}

TEST_F(BasicInputPickerTest, blurFollowsTheDarkSetting) {
    // The setting is shared, so it is made before each view loads, and each setting gets a picker
    // of its own.
    NKUIDefaultAppearanceManager::shared()->setDarkTheme(true);
    auto dark = picker({"A"}, false);
    dark->loadViewIfNeeded();
    EXPECT_EQ(dark->visualEffect->effect()->style, pf::UIBlurEffect::Style::dark);
    NKUIDefaultAppearanceManager::shared()->setDarkTheme(false);
    auto light = picker({"A"}, false);
    light->loadViewIfNeeded();
    EXPECT_EQ(light->visualEffect->effect()->style, pf::UIBlurEffect::Style::extraLight);
}

TEST_F(BasicInputPickerTest, highlightingARowDimsItsTitleAndIcon) {
    auto input = picker({"Red"}, false);
    place(input);
    auto cell = std::dynamic_pointer_cast<OVListInputTableViewCell>(
        list(*input)->tableView()->cellForRow(pf::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->button.lock()->image(pf::UIControlState::normal), theme->inputAppearance->sendIcon);
    cell->setHighlighted(true, false);
    // Title and button dim together.
    EXPECT_DOUBLE_EQ(cell->nkTitleLabel->alpha(), 0.3);
    EXPECT_DOUBLE_EQ(cell->button.lock()->alpha(), 0.3);
    cell->setHighlighted(false, false);
    EXPECT_DOUBLE_EQ(cell->nkTitleLabel->alpha(), 1);
}

TEST_F(BasicInputPickerTest, aSearchBarOpensTheDrawerFromAnyPositionAndTracesGoToTheConsole) {
    auto input = picker(manyTitles(3), true);
    place(input);
    // The capture has to exist before the drawer moves, or the traces of those moves would be
    // missed.
    pf::test::TraceCapture console;
    drawer->setDrawerPosition(OVDrawerPosition::closed, false);
    auto bar = pf::UIView::make<pf::UISearchBar>();
    // The callback is called directly with a bar that belongs to no picker. Unlike the keyboard
    // notification, it opens even a closed drawer.
    input->searchBarTextDidBeginEditing(*bar);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
    input->drawerDisplayModeDidChange(*drawer);
    const auto lines = console.lines();
    // The line is matched whole, spelling included, so changing the traced text breaks this check.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "SHOULD REMOVE KEBOARD"), lines.end());
    // This must be the last trace, so nothing else that traces may run between the display mode
    // call and the reading of the lines.
    EXPECT_EQ(lines.back(), "Drawer: drawer");
    // Only the beginning is compared, because the rest of the line varies.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& line) { return line.rfind("estimatedSize : ", 0) == 0; }));
}

}  // namespace
