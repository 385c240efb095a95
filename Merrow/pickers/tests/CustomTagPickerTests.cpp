/*
 * Exercises the tag picker, where tapping a tag moves it from the collection into a token field
 * and the send button answers with the chosen tags. Pickers are placed in the drawer as soon as
 * they are built, and tests then tap, type, drag or set positions. Shown tags depend on both the
 * selection and the current search, so helpers look tags up afresh for each tap. Answers and
 * posted heights gather in the fixture, and the search test works through window touches so that
 * focus, drag and clearing happen together.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "Merrow/pickers/OVCustomTagCell.hpp"
#include "Merrow/pickers/OVCustomTagPickerViewController.hpp"
#include "Merrow/pickers/tests/DrawerPickerFixture.hpp"
#include "NKExtensions/core/NKUIDefaultAppearanceManager.hpp"
#include "platform/components/TokenInputView.hpp"
#include "platform/runtime/PlatformInfo.hpp"
#include "platform/testkit/ui/ListDrivers.hpp"
#include "platform/testkit/ui/TextInputDriver.hpp"
#include "platform/testkit/ui/TouchDriver.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/core/SystemKeyboard.hpp"

namespace {

using ov::test::choices;

class CustomTagPickerTest : public ov::test::DrawerPickerTest {
protected:
    // Building and placing are one step, so theme or appearance settings have to be made before
    // this call. Placing also posts heights, which tests clear when they count only later ones.
    std::shared_ptr<OVCustomTagPickerViewController> picker(const std::vector<std::string>& titles,
                                                            bool sortAlpha, pf::CGFloat safeArea = 0) {
        auto input = OVCustomTagPickerViewController::controller(choices(titles), sortAlpha, "Find a tag");
        place(input, safeArea);
        return input;
    }
    // Reads the picker's sections, not its cells, so tags scrolled out of view are included.
    static std::vector<std::string> shownTags(OVCustomTagPickerViewController& input) {
        std::vector<std::string> titles;
        for (const auto& section : input.sections()) {
            for (const auto& tag : section.content) {
                titles.push_back(tag->title.value_or(""));
            }
        }
        return titles;
    }
    // Taps the shown tag of that title.
    static void choose(OVCustomTagPickerViewController& input, const std::string& title) {
        // Looked up for each tap, because choosing a tag removes it and shifts the ones behind it.
        const auto shown = shownTags(input);
        const auto at = std::find(shown.begin(), shown.end(), title);
        // A failed assertion leaves only this helper, and the calling test goes on; the title in
        // the message tells which tag was missing.
        ASSERT_NE(at, shown.end()) << title;
        input.collectionView->layoutIfNeeded();
        // The position in the flattened list is used as an item of section 0, which holds as long
        // as all shown tags are in the first section.
        ASSERT_TRUE(pf::test::tapItem(*input.collectionView, pf::IndexPath::forItem(at - shown.begin(), 0)));
    }
    void send(OVCustomTagPickerViewController& input) { pf::test::tap(input.sendButton); }
};

TEST_F(CustomTagPickerTest, startsWithNothingChosenAndEveryTagShownSortedOrNot) {
    auto sorted = picker({"travel", "food", "art"}, true);
    EXPECT_TRUE(sorted->selectedContent.empty());
    EXPECT_TRUE(sorted->tokenInputView->allTokens().empty());
    EXPECT_EQ(sorted->tokenInputView->placeholderText(), "Find a tag");
    EXPECT_EQ(sorted->tokenInputView->fieldName(), "      ");
    EXPECT_FALSE(sorted->tokenInputView->drawBottomBorder());
    EXPECT_EQ(shownTags(*sorted), (std::vector<std::string>{"art", "food", "travel"}));
    EXPECT_EQ(sorted->layoutMode(), OVInputLayoutMode::multipleSizeDrawer);

    auto kept = picker({"travel", "food", "art"}, false);
    EXPECT_EQ(shownTags(*kept), (std::vector<std::string>{"travel", "food", "art"}));
}

TEST_F(CustomTagPickerTest, sendAnswersWithTheChosenTagsInTheOrderChosen) {
    auto input = picker({"a", "b", "c", "d"}, false);
    choose(*input, "c");
    choose(*input, "a");
    choose(*input, "d");
    // Chosen tags leave the collection, so after c, a and d only b remains.
    EXPECT_EQ(shownTags(*input), std::vector<std::string>{"b"});
    ASSERT_EQ(input->tokenInputView->allTokens().size(), 3u);
    // Tokens stand in the order chosen, so index 1 is "a", although it comes first in the
    // collection.
    input->tokenInputView->removeToken(input->tokenInputView->allTokens()[1]);
    // The removed tag returns to its original place ahead of "b", not to the end.
    EXPECT_EQ(shownTags(*input), (std::vector<std::string>{"a", "b"}));
    send(*input);
    ASSERT_EQ(answers.size(), 1u);
    // Removing the middle choice keeps the order of the others.
    EXPECT_EQ(answers[0].titles, (std::vector<std::string>{"c", "d"}));
    EXPECT_EQ(answers[0].contextCount, 0u);
    EXPECT_FALSE(answers[0].withSendingOption);
    // The picker keeps its selection after sending.
    EXPECT_EQ(input->selectedContent.size(), 2u);
}

TEST_F(CustomTagPickerTest, sendingWithNothingChosenAnswersWithAnEmptyList) {
    auto input = picker({"a"}, false);
    send(*input);
    // An empty selection still counts as an answer, so the receiver gets an empty list rather than
    // nothing.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_TRUE(answers[0].titles.empty());
}

TEST_F(CustomTagPickerTest, aSecondSendAnswersNothing) {
    auto input = picker({"a", "b"}, false);
    choose(*input, "a");
    send(*input);
    // Tags can still be chosen after sending, but the second send neither adds an answer nor
    // changes the first.
    choose(*input, "b");
    send(*input);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].titles, std::vector<std::string>{"a"});
}

TEST_F(CustomTagPickerTest, typedTextFiltersAndIsNeverATagNorOfferedForCreation) {
    auto input = picker({"Été", "Hiver"}, false);
    pf::test::type(*input->tokenInputView->textField(), "ete");
    // Case and accents are ignored, so "ete" finds "Été".
    EXPECT_EQ(shownTags(*input), std::vector<std::string>{"Été"});
    pf::test::type(*input->tokenInputView->textField(), "zzz");
    // The field now holds "etezzz". With no match there are no sections at all, not one section
    // without tags.
    EXPECT_TRUE(input->sections().empty());
    send(*input);
    ASSERT_EQ(answers.size(), 1u);
    // The text still in the field is not turned into a tag when sending.
    EXPECT_TRUE(answers[0].titles.empty());
}

// A search typed in the open drawer lasts until the drawer goes back to rest: at rest, the
// field is empty and every tag not chosen yet shows again. Driven by taps, typing and a drag at
// the window.
TEST_F(CustomTagPickerTest, theSearchIsClearedWhenTheDrawerGoesBackToRest) {
    auto input = picker({"art", "food", "travel"}, false);
    auto middleOf = [](const pf::UIView& view) {
        const pf::Rect b = view.bounds();
        // Converting to a null view gives window coordinates, which the window-level taps need.
        return view.convert(pf::Point{b.midX(), b.midY()}, nullptr);
    };
    auto settle = [this] {
        // Time moves first so that animations can finish; the layout then brings frames and cells
        // up to date for the next touch.
        clock.advance(5);
        window->layoutIfNeeded();
    };
    auto visibleTags = [&] {
        std::vector<std::string> titles;
        // Reads the cells actually on screen, to catch a collection that was not refreshed
        // although the sections are right.
        for (const auto& cell : input->collectionView->visibleCells()) {
            if (auto tag = std::dynamic_pointer_cast<OVCustomTagCell>(cell)) {
                titles.push_back(tag->nameLabel->text().value_or(""));
            }
        }
        // Visible cells come in no fixed order, so the titles are sorted before they are compared.
        std::sort(titles.begin(), titles.end());
        return titles;
    };
    choose(*input, "food");
    settle();

    // "zzz" matches nothing and "tr" matches only "travel", so clearing is tested from an empty
    // and from a partly filled collection. The second round also shows that searching works again
    // after a reset.
    for (const auto& typed : {std::string("zzz"), std::string("tr")}) {
        SCOPED_TRACE(typed);
        pf::test::tapAt(*window, middleOf(*input->tokenInputView->textField()));
        settle();
        ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
        ASSERT_TRUE(pf::test::typeText(*window, typed));
        settle();
        EXPECT_EQ(input->tokenInputView->text(), typed);
        // Makes sure that the search really changed the tags; otherwise the check after the drag
        // would prove nothing.
        EXPECT_NE(shownTags(*input), (std::vector<std::string>{"art", "travel"}));

        // A drag down from the drawer's top edge brings it back to rest.
        const pf::Point top = drawer->drawerView()->convert(pf::Point{300, 2}, nullptr);
        std::vector<pf::Point> path;
        // Eleven points, 30 apart, make a gradual pull of 300 downwards.
        for (int i = 0; i <= 10; ++i) {
            path.push_back({top.x, top.y + 30.0 * i});
        }
        pf::test::dragThrough(*window, path);
        settle();
        ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
        EXPECT_FALSE(input->tokenInputView->isEditing());
        // A cleared field reports no text, which is different from an empty string.
        EXPECT_EQ(input->tokenInputView->text(), std::nullopt);
        EXPECT_EQ(shownTags(*input), (std::vector<std::string>{"art", "travel"}));
        // The cells must agree with the sections, so the collection has been redrawn as well.
        EXPECT_EQ(visibleTags(), (std::vector<std::string>{"art", "travel"}));
    }
    // The chosen tag stays chosen, and a tag shown at rest takes a tap.
    pf::test::tapAt(*window, middleOf(*input->collectionView->cellForItem(pf::IndexPath::forItem(0, 0))));
    send(*input);
    ASSERT_EQ(answers.size(), 1u);
    // "food" was chosen before both searches and still comes first, ahead of the "art" tapped at
    // rest.
    EXPECT_EQ(answers[0].titles, (std::vector<std::string>{"food", "art"}));
}

TEST_F(CustomTagPickerTest, drawerHeightsFollowTheSafeAreaAndAllPositionsAreOffered) {
    auto input = picker({"a"}, false, 34);
    EXPECT_EQ(input->collapsedDrawerHeight(34), 102);
    // 220 plus the safe area of 34, the same sum as the heights posted below.
    EXPECT_EQ(input->partialRevealDrawerHeight(34), 254);
    // The comparison depends on order: collapsed stands before closed here, the reverse of the
    // basic picker's long list.
    EXPECT_EQ(input->supportedDrawerPositions(),
              (std::vector<OVDrawerPosition>{OVDrawerPosition::partiallyRevealed, OVDrawerPosition::open,
                                             OVDrawerPosition::collapsed, OVDrawerPosition::closed}));
    EXPECT_EQ(heights, (std::vector<pf::CGFloat>{254, 254}));
    EXPECT_EQ(input->collectionView->contentInset().bottom, 34);
}

TEST_F(CustomTagPickerTest, collapsedSpringsBackAndOnlyPartlyRevealedPostsTheHeight) {
    auto input = picker({"a"}, false, 34);
    heights.clear();
    drawer->setDrawerPosition(OVDrawerPosition::collapsed, false);
    // Collapsed is not a place to stay: by the time the call returns, the drawer is partly
    // revealed again, and just one pair of heights was posted.
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(input->TokenToHeaderBottomConstraint.lock()->constant(), 8);
    EXPECT_EQ(heights, (std::vector<pf::CGFloat>{254, 254}));

    heights.clear();
    drawer->setDrawerPosition(OVDrawerPosition::open, false);
    // The open drawer lets the tags scroll, and closing it turns scrolling off again.
    EXPECT_TRUE(input->collectionView->isScrollEnabled());
    drawer->setDrawerPosition(OVDrawerPosition::closed, false);
    EXPECT_TRUE(input->view()->isHidden());
    EXPECT_FALSE(input->collectionView->isScrollEnabled());
    EXPECT_TRUE(heights.empty());

    // Set only now, so the earlier posts are unaffected. The second height of the next pair then
    // grows by 20, from 254 to 274.
    pf::PlatformInfo::current().osMajor = 10;
    drawer->setDrawerPosition(OVDrawerPosition::partiallyRevealed, false);
    EXPECT_FALSE(input->view()->isHidden());
    EXPECT_EQ(heights, (std::vector<pf::CGFloat>{254, 274}));
}

TEST_F(CustomTagPickerTest, theKeyboardOpensThePartlyRevealedDrawerAndLeavingOpenDismissesIt) {
    auto input = picker({"a", "b"}, false);
    // Focus on the token field brings the drawer from rest to open, without a position being set
    // here.
    ASSERT_TRUE(input->tokenInputView->textField()->becomeFirstResponder());
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
    // Dragging down from open must end the editing as well as move the drawer.
    dragDrawer(500);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_FALSE(input->tokenInputView->isEditing());

    // Opened without focus this time, so that the notification meets a drawer that is already open
    // and has to leave it there.
    drawer->setDrawerPosition(OVDrawerPosition::open, false);
    pf::NotificationCenter::defaultCenter()->post(pf::kUIKeyboardWillShowNotification);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
}

TEST_F(CustomTagPickerTest, tagCellsHaveNoBorderAndShowTheirTitleInTheMainColour) {
    auto input = picker({"music"}, false);
    input->collectionView->layoutIfNeeded();
    auto cell = std::dynamic_pointer_cast<OVCustomTagCell>(
        input->collectionView->cellForItem(pf::IndexPath::forItem(0, 0)));
    // The cast gives null if there is no cell or it is of another type, so this comes before any
    // access.
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->layer()->borderWidth(), 0);
    EXPECT_EQ(cell->nameLabel->text(), "music");
    EXPECT_EQ(cell->nameLabel->textColor(), nk::main());
    EXPECT_EQ(cell->plusLabel->textColor(), nk::main());
    cell->setHighlighted(true);
    // Read straight after the call, so the pressed scale must already be set without the clock
    // moving.
    EXPECT_EQ(cell->transform(), pf::AffineTransform::scale(0.95, 0.95));
}

TEST_F(CustomTagPickerTest, topRowShowsTheThemeImagesAndTheBlurFollowsTheDarkSetting) {
    // Comes before the picker is built, because the helper places it at once and the blur is read
    // without any later refresh.
    NKUIDefaultAppearanceManager::shared()->setDarkTheme(true);
    auto input = picker({"a"}, false);
    EXPECT_EQ(input->sendButton->image(pf::UIControlState::normal), theme->inputAppearance->sendIcon);
    EXPECT_EQ(input->searchIcon->image(), theme->inputAppearance->searchIcon);
    EXPECT_EQ(input->inputContainer->image(), theme->inputAppearance->inputTextContainer);
    EXPECT_EQ(input->visualEffect->effect()->style, pf::UIBlurEffect::Style::dark);
}

TEST_F(CustomTagPickerTest, aThemeWithoutInputImagesLeavesTheTopRowEmpty) {
    // Removed before the picker is built, so the top row is set up with no images to take and must
    // leave all three unset.
    theme->inputAppearance = nullptr;
    auto input = picker({"a"}, false);
    EXPECT_FALSE(input->sendButton->image(pf::UIControlState::normal));
    EXPECT_FALSE(input->searchIcon->image());
    EXPECT_FALSE(input->inputContainer->image());
}

}  // namespace
