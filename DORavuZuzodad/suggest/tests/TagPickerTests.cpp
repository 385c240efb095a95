/*
 * Exercises a tag picker on its real view tree: the tests push it on a navigation controller
 * inside a window, type, tap and backspace through the testkit, then read back its sections,
 * tokens and selection. The fixture owns the window, the navigation controller, the tags on offer
 * and the list into which the picker's completion callback writes. show() reads the fixture's
 * content when it is called, so a test that wants other tags changes content first and passes
 * picker options through the configure hook. Time is virtual: show() and the tests that pop the
 * picker run the clock until idle before they assert.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DORavuZuzodad/form/DORavuZuzodadResources.hpp"
#include "DORavuZuzodad/suggest/NFBTagCell.hpp"
#include "DORavuZuzodad/suggest/NFBTagPickerSectionHeaderView.hpp"
#include "DORavuZuzodad/suggest/NFBTagPickerViewController.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "NKExtensions/widgets/NKNoBackButtonTitleNavigationController.hpp"
#include "platform/gfx/Bitmap.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"
#include "platform/testkit/ui/ControllerDrivers.hpp"
#include "platform/testkit/ui/KeyboardDriver.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/ui/controllers/UIBarButtonItem.hpp"
#include "platform/ui/controllers/UINavigationItem.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"
#include "platform/ui/core/UIApplication.hpp"
#include "platform/ui/core/UIScreen.hpp"
#include "platform/ui/core/UIWindow.hpp"
#include "platform/ui/core/ViewTreeDump.hpp"
#include "platform/ui/lists/ListTypes.hpp"
#include "platform/ui/lists/UICollectionViewFlowLayout.hpp"

namespace {

using Picker = NFBTagPickerViewController;
using TagPickerTags = Picker::Tags;
using pf::IndexPath;

// The id is derived from the title, so two calls with "Apple" give equal ids and titles but
// distinct objects. Tests that compare the pointers therefore check identity, not equal text.
std::shared_ptr<NFBSimpleObject> tag(const std::string& title) {
    return std::make_shared<NFBSimpleObject>("id-" + title, title);
}

std::vector<std::string> titles(const TagPickerTags& tags) {
    std::vector<std::string> result;
    for (const auto& t : tags) {
        result.push_back(t->title.value_or("<none>"));
    }
    return result;
}

class TagPickerTest : public pf::test::VirtualClockTest {
protected:
    // The default member initialisers have run before this body, so window already exists. The
    // main bundle and the delegate window are shared state, and each new fixture sets them again
    // for its own test.
    TagPickerTest() {
        pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
        pf::UIApplication::shared().setDelegateWindow(window);
        window->makeKeyAndVisible();
    }

    // The picker pushed on a navigation controller over a plain root screen, shown and laid out.
    std::shared_ptr<Picker> show(const std::optional<TagPickerTags>& selected = std::nullopt,
                                 const std::function<void(Picker&)>& configure = nullptr) {
        // The callback captures the fixture, so the picker must not report after the fixture is
        // gone. Each report is stored as its own copy of the list, though the tags in it stay
        // shared.
        auto picker = Picker::controller(selected, content, "Tags", std::string("Search"),
                                         [this](const TagPickerTags& result) { results.push_back(result); });
        // Options are applied before the push and the first layout, so the picker is shown with
        // them already set.
        if (configure) {
            configure(*picker);
        }
        // A test may call show() more than once: the later picker is then pushed on the same
        // navigation controller, above the earlier ones.
        window->setRootViewController(navigation);
        navigation->pushViewController(picker, false);
        // Work queued by the push has to finish first; the forced layout after it lets tests read
        // cells and frames at once.
        clock.runUntilIdle();
        picker->view()->layoutIfNeeded();
        return picker;
    }

    // Reads the picker's own sections, not what the collection view shows, so some tests also
    // check numberOfSections(). One inner list stands for one section: {{"banana"}} is a single
    // section, {} is none at all.
    std::vector<std::vector<std::string>> shownSections(Picker& picker) {
        std::vector<std::vector<std::string>> result;
        for (const auto& s : picker.sections()) {
            result.push_back(titles(s.content));
        }
        return result;
    }

    // Token text carries a leading "#", so the chosen tag "banana" reads "#banana" here while
    // selectedContent keeps the bare title.
    std::vector<std::string> tokens(Picker& picker) {
        std::vector<std::string> result;
        for (const auto& t : picker.tokenInputView->allTokens()) {
            result.push_back(t->displayText);
        }
        return result;
    }

    // Typing adds to what the field already holds, so a second search on the same picker must
    // first remove the old text.
    void typeSearch(Picker& picker, const std::string& text) {
        picker.tokenInputView->beginEditing();
        pf::test::type(*picker.tokenInputView->textField(), text);
    }

    // Taps the shown tag titled `title`.
    void tapTag(Picker& picker, const std::string& title) {
        // Works on a copy of the sections, because a tap makes the picker rebuild its own.
        auto sections = picker.sections();
        for (std::size_t s = 0; s < sections.size(); ++s) {
            for (std::size_t i = 0; i < sections[s].content.size(); ++i) {
                // The first match wins, in section order. A tag to be created is found the same
                // way, by the typed text that is its title.
                if (sections[s].content[i]->title == title) {
                    // A failed ASSERT_TRUE or FAIL leaves only this helper, so the calling test
                    // runs on. Both macros also need the helper to return void.
                    ASSERT_TRUE(
                        pf::test::tapItem(*picker.collectionView,
                                          IndexPath::forItem(static_cast<long>(i), static_cast<long>(s))));
                    return;
                }
            }
        }
        FAIL() << "no tag " << title;
    }

    std::shared_ptr<pf::UIWindow> window = pf::UIView::make<pf::UIWindow>(pf::UIScreen::main().bounds());
    // The plain root controller lies under the picker, so popViewController has a screen to go
    // back to.
    std::shared_ptr<NKNoBackButtonTitleNavigationController> navigation =
        std::make_shared<NKNoBackButtonTitleNavigationController>(std::make_shared<pf::UIViewController>());
    // Deliberately unsorted, with an accent, mixed case and a shared prefix. Tests also pick tags
    // by index, such as content[3] for "apple pie", so reordering this list changes what they
    // select.
    TagPickerTags content = {tag("Été"), tag("banana"), tag("Apple"), tag("apple pie")};
    // One entry per completion call, in call order, so its size also tells how often the picker
    // reported.
    std::vector<TagPickerTags> results;
};

TEST_F(TagPickerTest, showsTheUnchosenTagsSortedWithoutHeaderAndTheCellsTitles) {
    const pf::UIImage magnifier(std::make_shared<pf::Bitmap>(2, 2));
    // Registered before show(), so the image can be found when the picker sets up its search icon;
    // the test later expects this very image there.
    pf::ResourceRegistry::shared()->add(pf::kImageKind, kDORavuZuzodadBundleName, "ic_magnify",
                                        std::any(magnifier));
    auto picker = show();
    EXPECT_EQ(shownSections(*picker),
              (std::vector<std::vector<std::string>>{{"Apple", "apple pie", "banana", "Été"}}));
    auto& collection = *picker->collectionView;
    ASSERT_EQ(collection.numberOfSections(), 1);
    auto cell = std::dynamic_pointer_cast<NFBTagCell>(collection.cellForItem(IndexPath::forItem(0, 0)));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel->text(), "Apple");
    // A lone section of existing tags gets a zero header size, which is how the missing header is
    // checked.
    auto size = picker->referenceSizeForHeaderInSection(collection, *collection.collectionViewLayout(), 0);
    EXPECT_EQ(size, (pf::Size{0, 0}));
    EXPECT_FALSE(picker->collectionView->adjustHeight);
    EXPECT_EQ(picker->searchIconImageView->image(), magnifier);
    EXPECT_EQ(picker->searchIconImageView->ownTintColor(), pf::UIColor::darkGray());
    EXPECT_EQ(picker->title(), "Tags");
    EXPECT_EQ(picker->tokenInputView->textField()->placeholder(), "Search");
}

TEST_F(TagPickerTest, searchIgnoresCaseAndDiacriticsAnywhereInTheTitle) {
    struct Case {
        std::string typed;
        std::vector<std::vector<std::string>> sections;
    };
    // "ete" must find "Été", so both case and accents are ignored, and "PLE" must match inside
    // "Apple" and "apple pie", so a match need not start the title. "zzz" expects no section
    // rather than one empty section.
    for (const auto& c : {Case{"ete", {{"Été"}}}, Case{"PLE", {{"Apple", "apple pie"}}},
                          Case{"an", {{"banana"}}}, Case{"zzz", {}}}) {
        auto picker = show();
        typeSearch(*picker, c.typed);
        EXPECT_EQ(shownSections(*picker), c.sections) << c.typed;
        EXPECT_EQ(picker->collectionView->numberOfSections(), static_cast<long>(c.sections.size()))
            << c.typed;
        EXPECT_TRUE(picker->isSearching());
    }
}

TEST_F(TagPickerTest, orderFollowsPlainComparisonOrTheContent) {
    // Plain comparison puts capitals before small letters: 'A' is 65, 'Z' 90, 'a' 97 and 'z' 122,
    // hence Apple, Zed2, apple, zed. A sort that ignored case would put the two apples side by
    // side.
    content = {tag("zed"), tag("Zed2"), tag("apple"), tag("Apple")};
    auto sorted = show();
    EXPECT_EQ(shownSections(*sorted),
              (std::vector<std::vector<std::string>>{{"Apple", "Zed2", "apple", "zed"}}));
    // With sorting off, the tags must come out exactly in the order of content.
    auto unsorted = show(std::nullopt, [](Picker& p) { p.orderTagByAlphabeticalOrder = false; });
    EXPECT_EQ(shownSections(*unsorted),
              (std::vector<std::vector<std::string>>{{"zed", "Zed2", "apple", "Apple"}}));
}

TEST_F(TagPickerTest, tappingATagAddsItsTokenAndTakesItOutOfTheCollection) {
    auto picker = show();
    // "app" leaves "Apple" and "apple pie" on show. After the tap, "banana" and "Été" are expected
    // back, which proves that the filter was dropped along with the text.
    typeSearch(*picker, "app");
    tapTag(*picker, "apple pie");
    EXPECT_EQ(tokens(*picker), (std::vector<std::string>{"#apple pie"}));
    EXPECT_EQ(titles(picker->selectedContent), (std::vector<std::string>{"apple pie"}));
    // The typed text is emptied and the sections are rebuilt without the chosen tag.
    EXPECT_FALSE(picker->tokenInputView->text());
    EXPECT_EQ(shownSections(*picker), (std::vector<std::vector<std::string>>{{"Apple", "banana", "Été"}}));
    // Looks for the token in the dumped view tree, so it must be present among the views and not
    // just in the token list.
    EXPECT_NE(pf::ViewTreeDump::dump(*picker->view()).find("\"#apple pie\""), std::string::npos);
}

TEST_F(TagPickerTest, aTagIsHiddenWhileAnyChosenTagHasItsTitle) {
    // The twin is a separate object with the same title as content[2]. Choosing it must hide both,
    // which leaves three of the five tags; hiding by identity would still show the other "Apple".
    auto twin = tag("Apple");
    content.push_back(twin);
    auto picker = show(TagPickerTags{twin});
    EXPECT_EQ(shownSections(*picker),
              (std::vector<std::vector<std::string>>{{"apple pie", "banana", "Été"}}));
}

TEST_F(TagPickerTest, creationIsOfferedOnlyForATitleNoTagHasExactly) {
    // Creation is offered only when createTagPressed is set; a search without it, as in the "kiwi"
    // test, yields no extra section.
    auto picker = show(std::nullopt, [](Picker& p) {
        p.createTagPressed = [](const std::string& text) {
            return std::make_shared<NFBSimpleObject>("new", text);
        };
    });
    typeSearch(*picker, "Apple");
    EXPECT_EQ(shownSections(*picker), (std::vector<std::vector<std::string>>{{"Apple", "apple pie"}}));

    // Five backspaces remove the five letters of "Apple". The new text "APPLE" still matches two
    // tags when case is ignored, but equals neither title, so creation is now offered.
    pf::test::backspace(*picker->tokenInputView->textField(), 5);
    typeSearch(*picker, "APPLE");
    auto sections = picker->sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(titles(sections[0].content), (std::vector<std::string>{"Apple", "apple pie"}));
    EXPECT_TRUE(sections[1].createSection);
    EXPECT_EQ(sections[1].title, "Create a tag");
    EXPECT_EQ(titles(sections[1].content), (std::vector<std::string>{"APPLE"}));
    // The item on offer uses the typed text as its id. The callback would have given "new", so the
    // item shown here did not come from it.
    EXPECT_EQ(sections[1].content[0]->id, "APPLE");

    auto& collection = *picker->collectionView;
    const auto width = picker->view()->frame().size.width;
    EXPECT_EQ(picker->referenceSizeForHeaderInSection(collection, *collection.collectionViewLayout(), 1),
              (pf::Size{width - 40, 40}));
    // There are two sections, so index 2 lies past the end; the picker must answer with a zero
    // size.
    EXPECT_EQ(picker->referenceSizeForHeaderInSection(collection, *collection.collectionViewLayout(), 2),
              (pf::Size{0, 0}));
    auto header = std::dynamic_pointer_cast<NFBTagPickerSectionHeaderView>(
        collection.supplementaryView(pf::UICollectionElementKindSectionHeader, IndexPath::forItem(0, 1)));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->titleLabel->text(), "Create a tag");
}

TEST_F(TagPickerTest, noMatchAndNoCreationLeavesNoSection) {
    auto picker = show();
    typeSearch(*picker, "kiwi");
    EXPECT_EQ(picker->collectionView->numberOfSections(), 0);
}

TEST_F(TagPickerTest, choosingTheCreateItemAddsTheCreatedTagToContentAndResult) {
    std::vector<std::string> asked;
    // Made outside the callback so that the test can check by pointer that this same object
    // reaches both the content and the selection.
    auto created = tag("Kiwi");
    auto picker = show(std::nullopt, [&](Picker& p) {
        p.createTagPressed = [&](const std::string& text) {
            asked.push_back(text);
            return created;
        };
    });
    typeSearch(*picker, "Kiwi");
    tapTag(*picker, "Kiwi");
    EXPECT_EQ(asked, (std::vector<std::string>{"Kiwi"}));
    EXPECT_EQ(picker->content->back(), created);
    EXPECT_EQ(tokens(*picker), (std::vector<std::string>{"#Kiwi"}));
    ASSERT_EQ(picker->selectedContent.size(), 1u);
    EXPECT_EQ(picker->selectedContent[0], created);
    // The new tag is hidden while chosen and comes back as an ordinary tag once its token goes.
    EXPECT_EQ(shownSections(*picker),
              (std::vector<std::vector<std::string>>{{"Apple", "apple pie", "banana", "Été"}}));
    // The tap has emptied the search, so the first backspace selects the token and the second
    // removes it. "Kiwi" then sorts between "Apple" and "apple pie", as 'K' (75) lies between 'A'
    // (65) and 'a' (97).
    pf::test::backspace(*picker->tokenInputView->textField(), 2);
    EXPECT_EQ(shownSections(*picker),
              (std::vector<std::vector<std::string>>{{"Apple", "Kiwi", "apple pie", "banana", "Été"}}));
    EXPECT_TRUE(picker->selectedContent.empty());
}

TEST_F(TagPickerTest, backspaceInTheEmptySearchSelectsThenRemovesTheLastToken) {
    auto picker = show(TagPickerTags{content[1], content[2]});
    auto field = picker->tokenInputView->textField();
    picker->tokenInputView->beginEditing();
    pf::test::backspace(*field);
    // Indexes start at zero, so 1 is the second and last token. The first backspace only marks it,
    // and both tokens remain, in the order they were chosen rather than sorted.
    EXPECT_EQ(picker->tokenInputView->selectedTokenIndex(), 1u);
    EXPECT_EQ(tokens(*picker), (std::vector<std::string>{"#banana", "#Apple"}));
    pf::test::backspace(*field);
    EXPECT_EQ(tokens(*picker), (std::vector<std::string>{"#banana"}));
    EXPECT_EQ(titles(picker->selectedContent), (std::vector<std::string>{"banana"}));
    EXPECT_EQ(shownSections(*picker), (std::vector<std::vector<std::string>>{{"Apple", "apple pie", "Été"}}));
}

TEST_F(TagPickerTest, theSameItemChosenTwiceGivesOneToken) {
    auto picker = show(TagPickerTags{content[0], content[0]});
    EXPECT_EQ(tokens(*picker), (std::vector<std::string>{"#Été"}));
    EXPECT_EQ(picker->selectedContent.size(), 1u);
    // preSelectedContent keeps the list as it was passed in, duplicate included, while the
    // selection and the tokens hold the item once.
    EXPECT_EQ(picker->preSelectedContent.size(), 2u);
}

TEST_F(TagPickerTest, doneAndCancelReportTheNewAndTheOpeningSelection) {
    auto picker = show(TagPickerTags{content[3]}, [](Picker& p) { p.showDoneCancelButton = true; });
    auto item = picker->navigationItem();
    ASSERT_TRUE(item->leftBarButtonItem());
    ASSERT_TRUE(item->rightBarButtonItem());
    EXPECT_EQ(item->leftBarButtonItem()->systemItem(), pf::UIBarButtonSystemItem::cancel);
    typeSearch(*picker, "ban");
    tapTag(*picker, "banana");
    // "Apple" does not match "ban"; it can be tapped because choosing "banana" has already cleared
    // the search.
    tapTag(*picker, "Apple");
    // Done is tapped before Cancel, so results[0] is the new selection, with the opening tag first
    // and the taps after it in order, and results[1] is the opening selection alone.
    ASSERT_TRUE(pf::test::tapBarButtonItem(item->rightBarButtonItem()));
    ASSERT_TRUE(pf::test::tapBarButtonItem(item->leftBarButtonItem()));
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(titles(results[0]), (std::vector<std::string>{"apple pie", "banana", "Apple"}));
    EXPECT_EQ(titles(results[1]), (std::vector<std::string>{"apple pie"}));
    // With the buttons, leaving reports nothing more.
    navigation->popViewController(false);
    clock.runUntilIdle();
    EXPECT_EQ(results.size(), 2u);
}

TEST_F(TagPickerTest, poppingReportsTheSelectionOnceWithoutButtons) {
    auto picker = show();
    tapTag(*picker, "banana");
    EXPECT_FALSE(picker->navigationItem()->rightBarButtonItem());
    // Without the buttons, leaving the screen is what delivers the selection.
    navigation->popViewController(false);
    clock.runUntilIdle();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(titles(results[0]), (std::vector<std::string>{"banana"}));
}

TEST_F(TagPickerTest, theVisibleTokenAreaGrowsUpToAThirdOfTheScreen) {
    auto picker = show();
    picker->view()->setFrame({0, 0, 320, 600});
    // Calls the height callback directly instead of adding many tokens. The content height becomes
    // the full 300, but the visible area stops at 600 / 3 = 200, so the rest has to be scrolled.
    picker->tokenInputViewDidChangeHeightTo(*picker->tokenInputView, 300);
    EXPECT_EQ(picker->tokenInputViewHeightConstraint->constant(), 300);
    EXPECT_EQ(picker->scrollViewHeightConstraint->constant(), 200);
    EXPECT_TRUE(picker->canAdjustScroll());
    picker->view()->layoutIfNeeded();
    EXPECT_EQ(picker->tokenScrollView->contentSize().height, 300);
    const auto before = picker->tokenScrollView->scrollRectToVisibleRequests().size();
    typeSearch(*picker, "b");
    // Earlier layout may have made requests already, so only growth counts; the assertion also
    // ensures that back() has an element to return. The rectangle starts at 300 - 1 = 299, the
    // last line of the content.
    ASSERT_GT(picker->tokenScrollView->scrollRectToVisibleRequests().size(), before);
    EXPECT_EQ(picker->tokenScrollView->scrollRectToVisibleRequests().back(), (pf::Rect{0, 299, 1, 1}));
}

TEST_F(TagPickerTest, theTokenAreaSitsUnderTheBarsWithTheTagsRightUnderIt) {
    auto picker = show(TagPickerTags{content[0]});
    const auto& area = *picker->tokenScrollView;
    const pf::Rect inWindow = area.convert(area.bounds(), nullptr);
    EXPECT_EQ(inWindow.minY(), 64) << "under the status and navigation bars";
    EXPECT_EQ(inWindow.height(), 45) << "one line of tokens";
    EXPECT_EQ(picker->collectionView->frame().minY(), area.frame().maxY());
}

TEST_F(TagPickerTest, eachLayoutPassGivesTheTokenScrollViewTheSizeOfItsContent) {
    auto picker = show();
    // The second width is smaller than the first, so the content size must also follow when the
    // view shrinks.
    for (const pf::CGFloat width : {320.0, 280.0}) {
        SCOPED_TRACE(width);
        picker->view()->setFrame({0, 0, width, 500});
        picker->view()->layoutIfNeeded();
        // The content view inside the token scroll view takes its new width in the scroll
        // view's own pass, after the controller heard of the root's; the next pass follows it.
        picker->view()->setNeedsLayout();
        picker->view()->layoutIfNeeded();
        const auto content = picker->tokenScrollViewContentView->frame().size;
        // Without these two checks, a view that was never laid out would pass, since zero equals
        // zero.
        EXPECT_GT(content.width, 0);
        EXPECT_GT(content.height, 0);
        EXPECT_EQ(picker->tokenScrollView->contentSize(), content);
    }
}

TEST_F(TagPickerTest, manyTokensWrapAndReportTheirHeight) {
    for (int i = 0; i < 12; ++i) {
        content.push_back(tag("a long tag number " + std::to_string(i)));
    }
    // The same 16 tags serve as content and as opening selection, so each becomes a token. Their
    // height must exceed the 45 of a single line.
    auto picker = show(content);
    EXPECT_GT(picker->tokenInputViewHeightConstraint->constant(), 45);
    EXPECT_EQ(picker->tokenInputViewHeightConstraint->constant(), picker->tokenInputView->contentHeight());
}

TEST_F(TagPickerTest, theCollectionFollowsTheKeyboard) {
    auto picker = show();
    picker->tokenInputView->beginEditing();
    auto& keyboard = pf::SystemKeyboard::shared();
    ASSERT_TRUE(keyboard.isVisible());
    const auto height = window->frame().size.height;
    // The bottom inset is the distance from the keyboard's top edge to the bottom of the window.
    EXPECT_EQ(picker->collectionViewBottomConstraint->constant(), height - keyboard.frame().minY());
    EXPECT_GT(picker->collectionViewBottomConstraint->constant(), 216);
    // Moves a keyboard that is already open: with its top 100 above the window's bottom, the inset
    // must become 100, and it returns to 0 when editing ends.
    pf::test::moveKeyboard({0, height - 100, window->frame().size.width, 100});
    EXPECT_EQ(picker->collectionViewBottomConstraint->constant(), 100);
    picker->tokenInputView->endEditing();
    EXPECT_EQ(picker->collectionViewBottomConstraint->constant(), 0);
}

TEST_F(TagPickerTest, navControllerHoldsThePickerAndReleasingItWritesItsLine) {
    // Created outside the inner block, so it is still capturing when nav and holder go out of
    // scope and release the picker. A reference cycle that kept the picker alive would leave the
    // line missing.
    pf::test::TraceCapture out;
    {
        auto nav = Picker::navController(std::nullopt, content, "Tags", std::nullopt, nullptr);
        auto holder = std::dynamic_pointer_cast<NKNoBackButtonTitleNavigationController>(nav);
        ASSERT_TRUE(holder);
        EXPECT_TRUE(std::dynamic_pointer_cast<Picker>(holder->topViewController()));
        holder->topViewController()->view();
    }
    EXPECT_EQ(out.lines(), std::vector<std::string>{"NFBTagPickerViewController deallocated."});
}

}  // namespace
