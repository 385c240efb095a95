/*
 * Drives NFBChoiceController as a user would: each test makes a list with one of its factories,
 * puts it on screen with show(), then taps rows and buttons or types a search. Results are read
 * from three places: the values the list hands to its block, the row objects in `content`, and the
 * table itself. The fixture supplies a fresh host bundle and window, and show() builds a new
 * navigation controller at each call.
 */
#include <gtest/gtest.h>

#include "DORavuZuzodad/choice/NFBChoiceController.hpp"
#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/form/NFBCell.hpp"
#include "DORavuZuzodad/form/NFBTheme.hpp"
#include "DORavuZuzodad/rows/NFBMultipleSelectionCell.hpp"
#include "DORavuZuzodad/rows/NFBMultipleSelectionRow.hpp"
#include "DORavuZuzodad/rows/NFBStandardRow.hpp"
#include "NKExtensions/widgets/NKEmptyView.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControlDrivers.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/ui/controllers/UINavigationController.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/core/UIWindow.hpp"

namespace {

using Items = NFBChoiceController::Items;
using Ids = std::vector<std::string>;

// Without a title the id serves as title, so item("A") shows "A". That is why tests can compare
// the titles from checked() with a list of ids.
std::shared_ptr<NFBSimpleObject> item(const std::string& id, std::optional<std::string> title = std::nullopt,
                                      std::optional<std::string> subtitle = std::nullopt) {
    return std::make_shared<NFBSimpleObject>(id, title ? title : std::optional<std::string>(id), subtitle);
}

// Makes new objects at each call, so a list that changes its items cannot affect another list.
Items abc() {
    return {item("A"), item("B"), item("C")};
}

// Holds the screen parts the list needs to live in. `navigation` stays empty until show() runs, so
// tests read it only afterwards.
class ChoiceTest : public pf::test::VirtualClockTest {
protected:
    ChoiceTest() {
        host = pf::Bundle::inMemory("Host", "com.example.host");
        // The host bundle becomes the main one before a test makes its list, so texts a test adds
        // to `host` can take the place of the library's own.
        pf::Bundle::setMain(host);
        window = std::make_shared<pf::UIWindow>(pf::Rect{0, 0, 320, 568});
        window->makeKeyAndVisible();
    }

    // The list pushed over a root screen of a navigation controller, laid out.
    void show(const std::shared_ptr<NFBChoiceController>& list) {
        // The root screen lies below the list, so the navigation controller holds two screens
        // while the list is open and one after it has left.
        auto root = pf::UIViewController::make();
        navigation = std::make_shared<pf::UINavigationController>(root);
        window->setRootViewController(navigation);
        // Pushed without animation and laid out at once, so the cells exist before the first tap
        // or cell lookup.
        navigation->pushViewController(list, false);
        list->loadViewIfNeeded();
        list->tableView()->layoutIfNeeded();
    }

    static bool tap(NFBChoiceController& list, long row, long section = 0) {
        // An earlier tap or search may have changed the rows, so the table is laid out again
        // before the row is looked up.
        list.tableView()->layoutIfNeeded();
        return pf::test::tapRow(*list.tableView(), pf::IndexPath::forRow(row, section));
    }

    // The check marks of the rows on screen, by title, in table order.
    static std::vector<std::string> checked(NFBChoiceController& list) {
        std::vector<std::string> titles;
        // The marks come from the row objects, not from the cells, so a row counts even when no
        // cell exists for it. Tests that care about the cell look it up themselves.
        for (const auto& section : list.content) {
            for (const auto& row : section->content) {
                if (row->cellDisclosureIndicator &&
                    row->cellDisclosureIndicator->kind() == NFBCellDisclosure::Kind::checkmark) {
                    titles.push_back(row->title.value_or(""));
                }
            }
        }
        return titles;
    }

    // Asks the table rather than `content`, so it shows what the table was really told. A section
    // without rows appears as 0, and {2, 0} means two sections.
    static std::vector<long> rowCounts(NFBChoiceController& list) {
        std::vector<long> counts;
        auto table = list.tableView();
        for (long s = 0; s < table->numberOfSections(); ++s) {
            counts.push_back(table->numberOfRows(s));
        }
        return counts;
    }

    // Fetched anew at each call, so a test sees the current button even if the list has replaced
    // the earlier one.
    static std::shared_ptr<pf::UIBarButtonItem> rightButton(NFBChoiceController& list) {
        return list.navigationItem()->rightBarButtonItem();
    }

    std::shared_ptr<pf::Bundle> host;
    std::shared_ptr<pf::UIWindow> window;
    std::shared_ptr<pf::UINavigationController> navigation;
};

TEST_F(ChoiceTest, loadingSetsUpTheNavigationItemAndShowsEveryItem) {
    auto list = NFBChoiceController::simpleChoiceController("Pick", abc(), "B", [](auto) {});
    show(list);
    // From here on `item` is the navigation item and hides the helper function of that name within
    // this test.
    auto item = list->navigationItem();
    EXPECT_EQ(list->title(), "Pick");
    EXPECT_EQ(item->largeTitleDisplayMode, pf::UILargeTitleDisplayMode::never);
    ASSERT_TRUE(item->backBarButtonItem);
    // The title is a single space, not an empty text. A back item belongs to the screen that would
    // be pushed on top of the list, not to the list's own bar.
    EXPECT_EQ(item->backBarButtonItem->title(), " ");
    EXPECT_EQ(item->backBarButtonItem->accessibilityIdentifier, "ChoiceControllerBackButton");
    EXPECT_FALSE(item->backBarButtonItem->target());
    EXPECT_FALSE(item->rightBarButtonItem()) << "a single choice that cannot be empty has no button";
    EXPECT_FALSE(list->searchController);
    EXPECT_TRUE(list->tableView()->tableFooterView());
    EXPECT_EQ(list->tableView()->style(), pf::UITableViewStyle::plain);
    EXPECT_EQ(rowCounts(*list), (std::vector<long>{3}));
    EXPECT_EQ(checked(*list), (Ids{"B"}));

    // The first index is the section, the second the row. The cast also checks that an ordinary
    // list is built from NFBStandardRow.
    auto row = std::dynamic_pointer_cast<NFBStandardRow>(list->content[0]->content[0]);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->layoutOption, NKFStandardLayout::verticalLayout(false, true));
    ASSERT_TRUE(row->imageAttribute);
    EXPECT_EQ(row->imageAttribute->imageSize, (pf::Size{24, 24}));
    // Row 1 is "B", the initial choice. The mark has to reach the visible cell as well as the row
    // object that checked() reads.
    auto cell =
        std::dynamic_pointer_cast<NFBCell>(list->tableView()->cellForRow(pf::IndexPath::forRow(1, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->accessoryType(), pf::UITableViewCellAccessoryType::checkmark);
}

TEST_F(ChoiceTest, aSingleChoiceKeepsItsItemOnASecondTap) {
    std::vector<std::optional<std::string>> reports;
    auto list = NFBChoiceController::simpleChoiceController("Pick", abc(), std::nullopt,
                                                            [&](auto id) { reports.push_back(id); });
    show(list);
    // Rows 2, 2 and 0 are C, C and A. The second tap on C reports C again instead of clearing it,
    // so three taps give three reports.
    ASSERT_TRUE(tap(*list, 2));
    EXPECT_EQ(checked(*list), (Ids{"C"}));
    ASSERT_TRUE(tap(*list, 2));
    ASSERT_TRUE(tap(*list, 0));
    EXPECT_EQ(reports, (std::vector<std::optional<std::string>>{"C", "C", "A"}));
    EXPECT_EQ(checked(*list), (Ids{"A"}));
    EXPECT_EQ(navigation->viewControllers().size(), 2u) << "the screen stays open";
}

TEST_F(ChoiceTest, aSelectionThatCanBeEmptyClearsOnASecondTapAndResets) {
    std::vector<std::optional<std::string>> reports;
    // The first flag allows an empty selection, which brings the reset button and lets a second
    // tap clear; the second flag turns the search on.
    auto list = NFBChoiceController::simpleChoiceController("Pick", abc(), std::nullopt, true, false,
                                                            pf::UITableViewStyle::plain,
                                                            [&](auto id) { reports.push_back(id); });
    show(list);
    auto reset = rightButton(*list);
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->title(), DORavuZuzodadLocalizedString("nfb.reset"));
    EXPECT_FALSE(reset->isEnabled()) << "nothing selected";

    // The button follows the selection: enabled once B is chosen, disabled again when the second
    // tap removes it.
    ASSERT_TRUE(tap(*list, 1));
    EXPECT_TRUE(rightButton(*list)->isEnabled());
    ASSERT_TRUE(tap(*list, 1));
    EXPECT_FALSE(rightButton(*list)->isEnabled());
    EXPECT_TRUE(checked(*list).empty());

    ASSERT_TRUE(tap(*list, 0));
    ASSERT_TRUE(pf::test::tapBarButtonItem(rightButton(*list)));
    // In order: B chosen, B cleared by its second tap, A chosen, then the reset. Clearing and
    // resetting both report an empty optional.
    EXPECT_EQ(reports, (std::vector<std::optional<std::string>>{"B", std::nullopt, "A", std::nullopt}));
    EXPECT_TRUE(list->currentSelectionIds().empty());
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "reset leaves the screen";
}

TEST_F(ChoiceTest, multipleSelectionsAreReportedInListOrder) {
    std::vector<std::optional<Ids>> reports;
    auto list = NFBChoiceController::multipleChoiceController("Pick", abc(), std::nullopt,
                                                              [&](auto ids) { reports.push_back(ids); });
    show(list);
    EXPECT_FALSE(rightButton(*list)) << "items without option button";
    // C is chosen first, then A, yet the second report is A, C because reports follow the list and
    // not the taps. The third tap removes A and leaves C; the fourth removes C, and an empty
    // selection is reported as no value rather than as an empty list.
    for (long row : {2, 0, 0, 2}) {
        ASSERT_TRUE(tap(*list, row));
    }
    EXPECT_EQ(reports, (std::vector<std::optional<Ids>>{Ids{"C"}, Ids{"A", "C"}, Ids{"C"}, std::nullopt}));
}

TEST_F(ChoiceTest, unknownIdsStayAndSortWithTheFirstItem) {
    std::vector<std::optional<Ids>> reports;
    auto list = NFBChoiceController::multipleChoiceController("Pick", abc(), Ids{"Z"},
                                                              [&](auto ids) { reports.push_back(ids); });
    show(list);
    // "Z" belongs to no item and gets order 0, the same as "A"; "C" stands at index 2.
    EXPECT_EQ(list->order("Z"), 0);
    EXPECT_EQ(list->order("C"), 2);
    // The taps add C and then A. Z has no row to show it, but it is neither dropped nor moved to
    // the end: the last report is Z, A, C.
    ASSERT_TRUE(tap(*list, 2));
    ASSERT_TRUE(tap(*list, 0));
    EXPECT_EQ(reports.back(), (Ids{"Z", "A", "C"}));
}

TEST_F(ChoiceTest, selectAllTurnsIntoDeselectAllOnceEveryItemIsSelected) {
    std::vector<std::optional<Ids>> reports;
    std::vector<std::shared_ptr<NFBSimpleGroup>> groups{
        std::make_shared<NFBSimpleGroup>("First", Items{item("A"), item("B")}),
        std::make_shared<NFBSimpleGroup>("Second", Items{item("C")}),
    };
    // No style is passed here, and the factory taking groups is expected to choose the grouped
    // one. The three items are counted across both groups.
    auto list = NFBChoiceController::multipleChoiceController("Pick", groups, std::nullopt,
                                                              [&](auto ids) { reports.push_back(ids); });
    show(list);
    EXPECT_EQ(list->tableView()->style(), pf::UITableViewStyle::grouped);
    EXPECT_EQ(list->maxNbItem(), 3);
    const std::string selectAll = DORavuZuzodadLocalizedString("nfb.selectAll");
    const std::string deselectAll = DORavuZuzodadLocalizedString("nfb.deselectAll");
    EXPECT_EQ(rightButton(*list)->title(), selectAll);

    // The arguments are row, then section: this taps C, the next line B. With two of three items
    // selected the button still offers to select all; tapping A makes three and turns it round.
    ASSERT_TRUE(tap(*list, 0, 1));
    ASSERT_TRUE(tap(*list, 1, 0));
    EXPECT_EQ(rightButton(*list)->title(), selectAll);
    ASSERT_TRUE(tap(*list, 0, 0));
    EXPECT_EQ(rightButton(*list)->title(), deselectAll);

    // Deselecting all reports no value, as removing the last item by hand does. The next press
    // selects everything again, reported in list order across the groups.
    ASSERT_TRUE(pf::test::tapBarButtonItem(rightButton(*list)));
    EXPECT_EQ(reports.back(), std::nullopt);
    EXPECT_TRUE(checked(*list).empty());
    EXPECT_EQ(rightButton(*list)->title(), selectAll);

    ASSERT_TRUE(pf::test::tapBarButtonItem(rightButton(*list)));
    EXPECT_EQ(reports.back(), (Ids{"A", "B", "C"}));
    EXPECT_EQ(checked(*list), (Ids{"A", "B", "C"}));
    EXPECT_EQ(rightButton(*list)->title(), deselectAll);

    // Zero selected out of zero items counts as everything selected, so the button reads "deselect
    // all" although nothing is chosen.
    auto empty = NFBChoiceController::multipleChoiceController(
        "None", std::vector<std::shared_ptr<NFBSimpleGroup>>{}, std::nullopt, [](auto) {});
    show(empty);
    ASSERT_TRUE(rightButton(*empty));
    EXPECT_EQ(rightButton(*empty)->title(), deselectAll) << "a list without items";
}

TEST_F(ChoiceTest, selectAllAlsoSelectsItemsHiddenByTheSearch) {
    std::vector<std::optional<Ids>> reports;
    auto list = NFBChoiceController::multipleChoiceController(
        "Pick", NFBChoiceOptionHelper::selectDeselectAll, Items{item("A", "Apple"), item("B", "Berry")},
        std::nullopt, pf::UITableViewStyle::plain, [&](auto ids) { reports.push_back(ids); });
    EXPECT_FALSE(list->searchAvailable) << "multiple choices never search by themselves";
    // Set before show(), because the view loads there and the search controller has to exist for
    // the typing below.
    list->searchAvailable = true;
    show(list);
    // "app" finds "Apple" regardless of case and leaves one row. The button works on the whole
    // list all the same, so the hidden B is reported too.
    pf::test::typeSearchText(list->searchController, "app");
    EXPECT_EQ(rowCounts(*list), (std::vector<long>{1}));
    ASSERT_TRUE(pf::test::tapBarButtonItem(rightButton(*list)));
    EXPECT_EQ(reports.back(), (Ids{"A", "B"}));
}

TEST_F(ChoiceTest, searchMatchesTitlesAndSubtitlesAndKeepsEmptyGroups) {
    // The first group has an item matching by title, one matching only by subtitle, one made from
    // an id alone and one that does not match. The second group has no match at all.
    std::vector<std::shared_ptr<NFBSimpleGroup>> groups{
        std::make_shared<NFBSimpleGroup>("Letters",
                                         Items{item("1", "Xaby"), item("2", "Other", "LAB"),
                                               std::make_shared<NFBSimpleObject>("3"), item("4", "None")}),
        std::make_shared<NFBSimpleGroup>("Misses", Items{item("5", "Zzz")}),
    };
    auto list = NFBChoiceController::simpleChoiceController("Pick", groups, std::nullopt, false, true,
                                                            pf::UITableViewStyle::grouped, [](auto) {});
    show(list);
    ASSERT_TRUE(list->searchController);
    auto item = list->navigationItem();
    EXPECT_EQ(item->searchController, list->searchController);
    EXPECT_FALSE(item->hidesSearchBarWhenScrolling);
    EXPECT_EQ(list->searchController->searchBar()->accessibilityIdentifier, "searchBar");
    EXPECT_FALSE(list->searchController->obscuresBackgroundDuringPresentation);
    EXPECT_TRUE(list->definesPresentationContext);
    EXPECT_EQ(rowCounts(*list), (std::vector<long>{4, 1}));

    pf::test::activateSearch(list->searchController);
    // The mixed case is deliberate: "aB" has to find "ab" inside "Xaby" and "LAB" in the subtitle
    // of "Other".
    pf::test::typeSearchText(list->searchController, "aB");
    // The second section remains with 0 rows, so section indexes stay the same during a search.
    EXPECT_EQ(rowCounts(*list), (std::vector<long>{2, 0}));
    EXPECT_EQ(list->content[0]->content[0]->title, "Xaby");
    EXPECT_EQ(list->content[0]->content[1]->title, "Other");
    EXPECT_EQ(list->content[1]->title, "Misses") << "the group stays with its header";
    EXPECT_FALSE(list->tableView()->backgroundView());

    // The typed text is highlighted in the titles.
    EXPECT_EQ(list->textToBeHiglightedInCell(), "aB");
    auto cell =
        std::dynamic_pointer_cast<NFBCell>(list->tableView()->cellForRow(pf::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell && cell->nkTitleLabel->attributedText());
    const auto highlight = NFBTheme::shared()->rowTheme->titleTextAttribute->highlightedColor;
    // In "Xaby" the match covers characters 1 and 2. Character 1 must have the highlight colour
    // and character 0, the X, must not, which rules out a title coloured as a whole.
    EXPECT_EQ(cell->nkTitleLabel->attributedText()->attributes(1).foregroundColor, highlight);
    EXPECT_NE(cell->nkTitleLabel->attributedText()->attributes(0).foregroundColor, highlight);

    // Cancelling brings back all rows, including those of the group that had no match.
    pf::test::cancelSearch(list->searchController);
    EXPECT_EQ(rowCounts(*list), (std::vector<long>{4, 1}));
}

TEST_F(ChoiceTest, theLibrarysOwnEmptyStateTextNamesTheSearch) {
    auto list = NFBChoiceController::simpleChoiceController("Pick", abc(), std::nullopt, false, true,
                                                            pf::UITableViewStyle::plain, [](auto) {});
    show(list);
    // No item contains "zq". This test adds no text to the host bundle, so the library's own
    // wording appears.
    pf::test::typeSearchText(list->searchController, "zq");
    auto empty = std::dynamic_pointer_cast<NKEmptyView>(list->tableView()->backgroundView());
    ASSERT_TRUE(empty && empty->titleAttrStr());
    EXPECT_EQ(empty->titleAttrStr()->string(), "No result found for zq");
}

TEST_F(ChoiceTest, itemsWithoutIdAreEachSelectedOnTheirOwn) {
    // The helper needs some id to make the object, so the id is removed afterwards.
    auto untitled = [](const std::string& title) {
        auto object = item("", title);
        object->id = std::nullopt;
        return object;
    };
    // "nfb.choice.item.0" is taken by an item of the list, so the first item without id gets
    // the next number.
    const Items items = {untitled("One"), item("nfb.choice.item.0", std::string("Taken")), untitled("Two")};
    std::vector<std::optional<Ids>> reports;
    auto list = NFBChoiceController::multipleChoiceController("Pick", items, std::nullopt,
                                                              [&](auto ids) { reports.push_back(ids); });
    show(list);
    // The ids are written into the caller's own objects, which the test still holds through
    // `items`. Number 0 is taken, so "One" gets 1 and "Two" gets 2.
    EXPECT_EQ(items[0]->id, "nfb.choice.item.1");
    EXPECT_EQ(items[2]->id, "nfb.choice.item.2");
    ASSERT_TRUE(tap(*list, 0));
    // Only "One" is marked, although "Two" also came without an id: the numbers given to them keep
    // the two apart.
    EXPECT_EQ(checked(*list), (std::vector<std::string>{"One"}));
    ASSERT_TRUE(tap(*list, 2));
    EXPECT_EQ(checked(*list), (std::vector<std::string>{"One", "Two"}));
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (Ids{"nfb.choice.item.1", "nfb.choice.item.2"}));
}

TEST_F(ChoiceTest, aSearchWithoutMatchShowsTheEmptyViewWithTheTypedText) {
    // A host text under the library's key replaces the library's wording. The tags mark the bold
    // part and %@ is where the typed text goes.
    host->addStrings(pf::Bundle::kDefaultTable, "en",
                     {{"nfb.search.no_result_found.subtitle", "Nothing for [b]%@[/b]"}});
    auto list = NFBChoiceController::simpleChoiceController("Pick", abc(), std::nullopt, false, true,
                                                            pf::UITableViewStyle::plain, [](auto) {});
    show(list);
    EXPECT_FALSE(list->tableView()->backgroundView());
    // The typed text contains the placeholder itself, which would show if the inserted text were
    // filled in a second time.
    pf::test::typeSearchText(list->searchController, "ZZ%@");
    auto empty = std::dynamic_pointer_cast<NKEmptyView>(list->tableView()->backgroundView());
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->titleAttrStr());
    EXPECT_EQ(empty->titleAttrStr()->string(), "Nothing for ZZ%@") << "as typed, inserted literally";
    // "Nothing for " is 12 characters long, so index 12 is the first typed character and index 0
    // belongs to the plain part.
    const auto bold = empty->titleAttrStr()->attributes(12).font;
    const auto plain = empty->titleAttrStr()->attributes(0).font;
    ASSERT_TRUE(bold && plain);
    EXPECT_NE(*bold, *plain);
    EXPECT_FALSE(empty->progressIndicator());
    EXPECT_FALSE(empty->subtitleStr());
    EXPECT_FALSE(empty->additionnalStr());
    EXPECT_FALSE(empty->actionTitle());
    ASSERT_TRUE(empty->image());
    // Compares the pixels, so it does not matter whether both images are the same object.
    EXPECT_EQ(empty->image()->pixels(), DORavuZuzodadImage("ic_magnify")->pixels());

    // Typed markup is shown as typed, in bold throughout.
    for (const std::string typed : {"[b]", "[/b]zz", "q[b]w[/b]e"}) {
        pf::test::typeSearchText(list->searchController, typed);
        auto shown = std::dynamic_pointer_cast<NKEmptyView>(list->tableView()->backgroundView());
        ASSERT_TRUE(shown && shown->titleAttrStr()) << typed;
        EXPECT_EQ(shown->titleAttrStr()->string(), "Nothing for " + typed);
        // Checks the last character, where a typed closing tag would already have ended the bold.
        // For "q[b]w[/b]e" the text has 12 + 10 = 22 characters, and index 21 is the final e.
        EXPECT_EQ(shown->titleAttrStr()->attributes(shown->titleAttrStr()->length() - 1).font, bold) << typed;
    }

    // "B" matches an item again, so the view left by the searches above has to be removed.
    pf::test::typeSearchText(list->searchController, "B");
    EXPECT_FALSE(list->tableView()->backgroundView()) << "gone once an item is found";
}

TEST_F(ChoiceTest, emptyGroupsWithoutSearchShowNoEmptyView) {
    // The one group has neither title nor items, and search is available but nothing is typed.
    // Having no rows is thus not enough for the empty view; the table just keeps one section with
    // 0 rows.
    auto list = NFBChoiceController::simpleChoiceController(
        "Pick", std::vector<std::shared_ptr<NFBSimpleGroup>>{std::make_shared<NFBSimpleGroup>()},
        std::nullopt, false, true, pf::UITableViewStyle::plain, [](auto) {});
    show(list);
    EXPECT_TRUE(nfb::isEmpty(list->searchedContent));
    EXPECT_FALSE(list->tableView()->backgroundView());
    EXPECT_EQ(rowCounts(*list), (std::vector<long>{0}));
}

TEST_F(ChoiceTest, olderSystemsPutTheSearchBarAboveTheTable) {
    // Set before the list is made and loaded, so that its set-up already sees the older system.
    pf::PlatformInfo::current().osMajor = 10;
    auto list = NFBChoiceController::simpleChoiceController("Pick", abc(), std::nullopt, false, true,
                                                            pf::UITableViewStyle::plain, [](auto) {});
    show(list);
    // The bar becomes the table's header and the navigation item stays untouched. The "searchBar"
    // identifier seen on newer systems is not given here either.
    EXPECT_EQ(list->tableView()->tableHeaderView(), list->searchController->searchBar());
    EXPECT_FALSE(list->navigationItem()->searchController);
    EXPECT_EQ(list->searchController->searchBar()->accessibilityIdentifier, "");
    EXPECT_EQ(list->navigationItem()->largeTitleDisplayMode, pf::UILargeTitleDisplayMode::automatic);
}

TEST_F(ChoiceTest, multipleSelectionRowsReachTheSelectionThroughTheirToggle) {
    std::vector<std::optional<Ids>> reports;
    auto list = NFBChoiceController::multipleChoiceController("Pick", abc(), Ids{"B"},
                                                              [&](auto ids) { reports.push_back(ids); });
    // Set before show(), so that the rows are already built as NFBMultipleSelectionRow when the
    // table first appears.
    list->letfSelection = true;
    show(list);
    auto row = std::dynamic_pointer_cast<NFBMultipleSelectionRow>(list->content[0]->content[1]);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->isSelected());
    // The row carries no image of its own; the check mark is looked for in the cell's image view
    // further down.
    EXPECT_FALSE(row->image);
    EXPECT_FALSE(row->imageAttribute);

    // Tapping A adds it to the initial B, and tapping B below then removes that one, which leaves
    // A.
    ASSERT_TRUE(tap(*list, 0));
    EXPECT_EQ(reports.back(), (Ids{"A", "B"}));
    // The cell is looked up after the tap, so the check covers the one now on screen.
    auto cell = std::dynamic_pointer_cast<NFBMultipleSelectionCell>(
        list->tableView()->cellForRow(pf::IndexPath::forRow(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->nkImageView->image().has_value()) << "the check mark follows the new selection";
    ASSERT_TRUE(tap(*list, 1));
    EXPECT_EQ(reports.back(), (Ids{"A"}));
}

TEST_F(ChoiceTest, aMultipleFactoryWithoutBlockGivesASingleChoiceThatCanBeEmpty) {
    auto list = NFBChoiceController::multipleChoiceController("Pick", abc(), std::nullopt, nullptr);
    show(list);
    EXPECT_FALSE(list->isMultipleChoice());
    // With no block nothing is reported, so the selection is read from the list. B replaces A
    // instead of joining it, and a second tap on B leaves nothing selected.
    ASSERT_TRUE(tap(*list, 0));
    ASSERT_TRUE(tap(*list, 1));
    EXPECT_EQ(list->currentSelectionIds(), (Ids{"B"}));
    ASSERT_TRUE(tap(*list, 1));
    EXPECT_TRUE(list->currentSelectionIds().empty());
}

TEST_F(ChoiceTest, theScreenSaysWhenItGoes) {
    // Capturing starts before the list exists and outlasts the inner block, so the line traced by
    // the destructor is caught.
    pf::test::TraceCapture capture;
    {
        auto list = NFBChoiceController::simpleChoiceController("Pick", abc(), std::nullopt, [](auto) {});
        show(list);
        // The window and the fixture both hold the navigation controller, which holds the list.
        // Both must let go before the local pointer drops the last reference at the end of the
        // block; if anything else kept the list alive, no line would be traced.
        window->setRootViewController(nullptr);
        navigation.reset();
    }
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"NFBChoiceController deallocated."}));
}

}  // namespace
