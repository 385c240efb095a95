// The drawer's content handled as a person handles it, through the window: drags on the list,
// the search row and the tag collection move a resting drawer and scroll it once open, the
// wheel opens a resting drawer, and taps still pick.
#include <gtest/gtest.h>

#include <functional>

#include "Merrow/pickers/OVBasicInputPickerController.hpp"
#include "Merrow/pickers/OVCollectionInputPickerController.hpp"
#include "Merrow/pickers/OVCustomTagPickerViewController.hpp"
#include "Merrow/pickers/OVListInputTableViewController.hpp"
#include "Merrow/pickers/tests/DrawerPickerFixture.hpp"
#include "platform/components/FakeImageFetcher.hpp"
#include "platform/components/ImagePipeline.hpp"
#include "platform/components/TokenInputView.hpp"
#include "platform/testkit/ui/WindowDriver.hpp"
#include "platform/ui/lists/UICollectionView.hpp"
#include "platform/ui/lists/UITableView.hpp"

namespace {

using ov::test::choices;

// Titles count from 1 while rows and items count from 0, so numbered("Choice", 20) puts "Choice
// 20" at row 19. A count of 0 gives an empty list.
std::vector<std::string> numbered(const std::string& stem, int count) {
    std::vector<std::string> titles;
    for (int i = 1; i <= count; ++i) {
        titles.push_back(stem + " " + std::to_string(i));
    }
    return titles;
}

// The middle of `view`'s visible bounds, in window points.
pf::Point middleOf(const pf::UIView& view) {
    // A scroll view's bounds move with its content offset, so this stays the middle of the part in
    // view however far the content is scrolled. The null target asks for window coordinates, which
    // the touch and wheel drivers take.
    const pf::Rect bounds = view.bounds();
    return view.convert(pf::Point{bounds.midX(), bounds.midY()}, nullptr);
}

// Whether `cell` shows whole in the scroll view that holds it.
bool isWhole(const pf::UIScrollView& scroll, const pf::UIView& cell) {
    // The cell's frame and the scroll view's bounds are both in content coordinates, so they
    // compare directly, provided the cell sits directly in the scroll view. Only the vertical
    // edges count, and 0.01 of a point absorbs rounding.
    return cell.frame().minY() >= scroll.bounds().minY() - 0.01 &&
           cell.frame().maxY() <= scroll.bounds().maxY() + 0.01;
}

// One drawer input as the tests handle it: the scroll view that shows its choices, where a
// drag starts on its content, and the cell of its last choice (none while not drawn).
struct DrawerInput {
    // Kept so that a test can cast back to the concrete picker, as the tag case does to reach its
    // send button.
    std::shared_ptr<pf::UIViewController> controller;
    std::shared_ptr<pf::UIScrollView> scroll;
    std::shared_ptr<pf::UIView> grip;
    // A function rather than a stored cell, because scrolling draws and drops cells: ask again
    // after each drag and check for null.
    std::function<std::shared_ptr<pf::UIView>()> lastCell;
};

// A named way to make a drawer input, for tables of cases.
struct InputCase {
    std::string name;
    // Runs inside the test body, so each case places a fresh input in the same drawer, and place()
    // puts that drawer back to partially revealed.
    std::function<DrawerInput()> make;
};

// Builds an input with list() or tags(), moves it with drag() or wheel(), and reads the outcome
// from the drawer's position, offset() and the recorded answers. Both gestures settle before
// returning, so a test can check positions straight after them.
class DrawerContentDragTest : public ov::test::DrawerPickerTest {
protected:
    // A list of `count` buttons, with the search row when `search`; drags start on the rows,
    // or on the search row when `onSearchRow`.
    DrawerInput list(int count, bool search = false, bool onSearchRow = false) {
        auto picker = OVBasicInputPickerController::controller(choices(numbered("Choice", count)), false,
                                                               OVBasicInputLayoutMode::list(search));
        place(picker);
        auto content = std::dynamic_pointer_cast<OVListInputTableViewController>(picker->emmbededController);
        auto table = content->tableView();
        // The closure below captures the table and this index by value, so it stays valid after
        // list() returns. For 20 choices the index is 19.
        const long last = count - 1;
        // The search row is held weakly by the picker, and the lock here turns it into an owner
        // for the life of the DrawerInput. It exists to be gripped only with the search row asked
        // for, so onSearchRow goes together with search.
        return {picker, table, onSearchRow ? picker->textInputPlaceholder.lock() : table,
                [table, last] { return table->cellForRow(pf::IndexPath::forRow(last, 0)); }};
    }
    // A tag question of `count` tags; drags start on the tags, or on the token row when
    // `onTokenRow`.
    DrawerInput tags(int count, bool onTokenRow = false) {
        auto picker =
            OVCustomTagPickerViewController::controller(choices(numbered("Tag", count)), false, "Tags");
        place(picker);
        auto collection = std::static_pointer_cast<pf::UICollectionView>(picker->collectionView);
        const long last = count - 1;
        return {picker, collection,
                onTokenRow ? std::static_pointer_cast<pf::UIView>(picker->tokenInputView) : collection,
                [collection, last] { return collection->cellForItem(pf::IndexPath::forItem(last, 0)); }};
    }

    // The finger lands at `from`, moves by `translation` in ten frames, rests and lifts.
    void drag(pf::Point from, pf::Point translation) {
        // Eleven points, from the landing point to the full translation: a drag of {0, -120} moves
        // 12 points up per frame. A zero translation repeats one point, which makes the same
        // function usable as a tap.
        std::vector<pf::Point> path;
        for (int i = 0; i <= 10; ++i) {
            path.push_back({from.x + translation.x * i / 10, from.y + translation.y * i / 10});
        }
        pf::test::dragThrough(*window, path);
        settle();
    }
    // Window y grows downwards, so moving the finger up needs a negative y. The distance itself is
    // passed as a positive number.
    void dragUp(const pf::UIView& on, pf::CGFloat distance) { drag(middleOf(on), {0, -distance}); }
    // A positive dy turns towards the end of the content and a negative one towards its top. The
    // result tells whether anything took the turn, not how far it moved.
    bool wheel(const pf::UIView& over, pf::CGFloat dy) {
        const bool taken = pf::test::scrollWheel(*window, middleOf(over), {0, dy});
        settle();
        return taken;
    }
    // Lets what the hand started come to rest: the drawer's spring, content coasting or
    // springing back from past its top.
    void settle() {
        // The clock is virtual, so the animations finish without real waiting. The layout pass
        // comes after it, so that the frames the tests read match the final position.
        clock.advance(5);
        window->layoutIfNeeded();
    }
    pf::CGFloat offset(const DrawerInput& input) const {
        // Measured from the smallest offset the content can rest at, so 0 means its top whatever
        // the insets. With a minimum of -10 and a content offset of 30 the result is 40.
        return input.scroll->contentOffset().y - input.scroll->minimumContentOffset().y;
    }
};

// The same two drags are tried from four starting places, because the search row and the token row
// lie outside the scrolling rows and tags yet must move the drawer as well. The first drag goes to
// the drawer, the second to the content.
TEST_F(DrawerContentDragTest, aDragOnRestingContentOpensTheDrawerAndLaterDragsScrollIt) {
    const std::vector<InputCase> cases{
        {"list rows", [this] { return list(20); }},
        {"search row", [this] { return list(20, true, true); }},
        {"tag collection", [this] { return tags(80); }},
        {"token row", [this] { return tags(80, true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        auto input = c.make();
        ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
        // At rest the content cannot scroll by itself, which leaves the drag to the drawer. The
        // drawer has to switch scrolling on when it opens, as checked after the first drag.
        ASSERT_FALSE(input.scroll->isScrollEnabled());
        const pf::CGFloat rest = offset(input);

        dragUp(*input.grip, 120);
        EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
        EXPECT_DOUBLE_EQ(drawer->drawerView()->frame().height(),
                         drawer->drawerHeight(OVDrawerPosition::open));
        EXPECT_TRUE(input.scroll->isScrollEnabled());
        // The opening drag must be spent on the drawer alone, so the content still stands where it
        // did at rest.
        EXPECT_EQ(offset(input), rest);

        // The content follows the finger from where it took the drag over, past the slop.
        dragUp(*input.scroll, 150);
        EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
        // Some of the 150 points pass before the content takes over, so the distance is checked as
        // a range: more than 150 less two slops, and no more than 150.
        EXPECT_GT(offset(input), rest + 150 - 2 * pf::UIWindow::kTouchSlop);
        EXPECT_LE(offset(input), rest + 150);
        EXPECT_TRUE(answers.empty());
    }
}

TEST_F(DrawerContentDragTest, aLongDragFromRestOpensTheDrawerAndScrollsTheListOnInTheSameMove) {
    auto input = list(20);
    // The drawer's rise uses up this much of the finger's path. Whatever the drag has left, here
    // 70 points, must reach the list in the same move, with exactly that offset and nothing lost
    // at the handover.
    const pf::CGFloat rise = drawer->drawerHeight(OVDrawerPosition::open) -
                             drawer->drawerHeight(OVDrawerPosition::partiallyRevealed);
    dragUp(*input.scroll, rise + 70);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
    EXPECT_DOUBLE_EQ(offset(input), 70);
    EXPECT_TRUE(answers.empty());
}

TEST_F(DrawerContentDragTest, theLastChoiceIsReachedByDragsOnTheContentAloneAndATapPicksIt) {
    struct Case {
        std::string name;
        std::function<DrawerInput()> make;
        std::string last;
    };
    const std::vector<Case> cases{
        {"list", [this] { return list(20); }, "Choice 20"},
        {"tags", [this] { return tags(30); }, "Tag 30"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        auto input = c.make();
        // Reaches 20 only if the loop never broke out, which the assertion after it turns into a
        // failure. The limit also keeps the test from looping forever when content refuses to
        // scroll.
        int drags = 0;
        for (; drags < 20; ++drags) {
            // A null cell means the last choice is not drawn yet, which counts as not reached. The
            // first drag opens the drawer and the later ones scroll.
            auto cell = input.lastCell();
            if (cell && isWhole(*input.scroll, *cell)) {
                break;
            }
            dragUp(*input.scroll, 150);
        }
        ASSERT_LT(drags, 20) << "the last choice was never shown whole";
        EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
        EXPECT_TRUE(answers.empty()) << "a drag was taken for a tap";

        pf::test::tapAt(*window, middleOf(*input.lastCell()));
        // A tapped row in the list answers at once, whereas a tapped tag is only chosen and goes
        // out with the send button. The cast succeeds for the tag picker alone, so the list case
        // skips the second tap.
        if (auto tagPicker = std::dynamic_pointer_cast<OVCustomTagPickerViewController>(input.controller)) {
            pf::test::tapAt(*window, middleOf(*tagPicker->sendButton));
        }
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].titles, std::vector<std::string>{c.last});
    }
}

// Four states follow one another and each drag relies on the one before: open, scrolled down, back
// at the top, at rest. A drag that starts on scrolled content must not pull the drawer down, even
// when it is longer than the way to the top.
TEST_F(DrawerContentDragTest, aDragDownOnTheOpenListAtItsTopBringsTheDrawerBackToRest) {
    auto input = list(20);
    dragUp(*input.scroll, 120);
    ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
    dragUp(*input.scroll, 200);
    const pf::CGFloat scrolled = offset(input);
    // More than 150 is needed so that the next drag, 100 down, ends short of the top and the one
    // after it, 200 down, overshoots it.
    ASSERT_GT(scrolled, 150);

    // Scrolled down, the list first scrolls back, to its top at most; the drawer stays open.
    drag(middleOf(*input.scroll), {0, 100});
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
    EXPECT_GT(offset(input), 0);
    EXPECT_LT(offset(input), scrolled);
    drag(middleOf(*input.scroll), {0, 200});
    EXPECT_EQ(offset(input), 0);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);

    // At its top, the drag moves the drawer.
    drag(middleOf(*input.scroll), {0, 100});
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_DOUBLE_EQ(drawer->drawerView()->frame().height(),
                     drawer->drawerHeight(OVDrawerPosition::partiallyRevealed));
    EXPECT_FALSE(input.scroll->isScrollEnabled());
    EXPECT_TRUE(answers.empty());
}

// The cases put the threshold between 15 and 40 points in both directions: 15 falls back to where
// it started, 40 snaps on. A list of 3 choices returns to rest even after 100 points up, where 20
// choices open after 40.
TEST_F(DrawerContentDragTest, aDragOnTheContentSnapsOnInItsDirectionOnceLongerThanTheThreshold) {
    struct Case {
        std::string name;
        int choices;
        OVDrawerPosition from;
        pf::CGFloat down;  // points, the finger going down
        OVDrawerPosition to;
    };
    const std::vector<Case> cases{
        {"up a little", 20, OVDrawerPosition::partiallyRevealed, -15, OVDrawerPosition::partiallyRevealed},
        {"up", 20, OVDrawerPosition::partiallyRevealed, -40, OVDrawerPosition::open},
        {"down from rest", 20, OVDrawerPosition::partiallyRevealed, 60, OVDrawerPosition::partiallyRevealed},
        // The hand never closes the drawer: past collapsed it springs back to rest.
        {"all the way down", 20, OVDrawerPosition::partiallyRevealed, 200,
         OVDrawerPosition::partiallyRevealed},
        {"down a little from open", 20, OVDrawerPosition::open, 15, OVDrawerPosition::open},
        {"down from open", 20, OVDrawerPosition::open, 40, OVDrawerPosition::partiallyRevealed},
        {"all the way down from open", 20, OVDrawerPosition::open, 600, OVDrawerPosition::partiallyRevealed},
        {"short list up", 3, OVDrawerPosition::partiallyRevealed, -100, OVDrawerPosition::partiallyRevealed},
        {"short list down", 3, OVDrawerPosition::partiallyRevealed, 40, OVDrawerPosition::partiallyRevealed},
        {"short list all the way down", 3, OVDrawerPosition::partiallyRevealed, 200,
         OVDrawerPosition::partiallyRevealed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = list(c.choices);
        // Sets the starting position directly instead of by a drag, so the one drag below is the
        // only gesture under test. It must follow list(), which leaves the drawer partially
        // revealed.
        drawer->setDrawerPosition(c.from, false);
        window->layoutIfNeeded();
        drag(middleOf(*input.scroll), {0, c.down});
        EXPECT_EQ(drawer->drawerPosition(), c.to);
        EXPECT_DOUBLE_EQ(drawer->drawerView()->frame().height(), drawer->drawerHeight(c.to));
        EXPECT_TRUE(answers.empty());
    }
}

// One turn of the wheel goes either to the drawer or to the content. From rest, 40 opens the
// drawer with the offset unchanged, the next 40 scrolls by 40, -80 stops at the top with the
// drawer still open, and only a further -40 brings it back.
TEST_F(DrawerContentDragTest, theWheelOverARestingDrawerOpensItThenScrollsItAndBringsItBack) {
    const std::vector<InputCase> cases{
        {"list", [this] { return list(20); }},
        {"tags", [this] { return tags(80); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto input = c.make();
        const pf::CGFloat rest = offset(input);
        // Turned towards the top at rest, the wheel leaves the drawer there.
        EXPECT_FALSE(wheel(*input.scroll, -40));
        EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);

        EXPECT_TRUE(wheel(*input.scroll, 40));
        EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
        EXPECT_EQ(offset(input), rest);
        EXPECT_TRUE(wheel(*input.scroll, 40));
        EXPECT_EQ(offset(input), rest + 40);
        // Twice the distance just scrolled, to show that the surplus is dropped at the top and
        // does not go on to move the drawer.
        EXPECT_TRUE(wheel(*input.scroll, -80));
        EXPECT_EQ(offset(input), 0);
        EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
        EXPECT_TRUE(wheel(*input.scroll, -40));
        EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
        EXPECT_EQ(offset(input), rest);
    }
}

TEST_F(DrawerContentDragTest, aTapOnARowStillPicksItAtRestAndOpenAndAWobbleIsStillATap) {
    struct Case {
        std::string name;
        bool open;
        pf::Point wobble;
    };
    const std::vector<Case> cases{
        {"at rest", false, {0, 0}},
        {"open", true, {0, 0}},
        {"wobbling at rest", false, {3, -4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answers.clear();
        auto input = list(20);
        if (c.open) {
            // Opened by a real drag rather than by setting the position, so the tap that follows
            // also shows that an earlier drag does not spoil it.
            dragUp(*input.scroll, 120);
            ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::open);
        }
        auto table = std::static_pointer_cast<pf::UITableView>(input.scroll);
        // Row 1 is the second row, hence "Choice 2" in the expected answer.
        auto cell = table->cellForRow(pf::IndexPath::forRow(1, 0));
        ASSERT_TRUE(cell);
        // The wobble of {3, -4} ends 5 points from where the finger landed and must still pick the
        // row. The other two cases pass a zero translation, a plain tap.
        drag(middleOf(*cell), c.wobble);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].titles, std::vector<std::string>{"Choice 2"});
        EXPECT_EQ(drawer->drawerPosition(),
                  c.open ? OVDrawerPosition::open : OVDrawerPosition::partiallyRevealed);
    }
}

TEST_F(DrawerContentDragTest, tagsThatAllShowRestAtTheirTopBeforeAndAfterADrag) {
    auto input = tags(3);
    ASSERT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    // Taken in window points, so the comparison at the end notices a shift of the drawer as well
    // as a shift of the content inside it.
    const pf::Point first = middleOf(*input.scroll->subviews().front());
    EXPECT_EQ(input.scroll->contentOffset().y, input.scroll->minimumContentOffset().y);
    dragUp(*input.scroll, 120);
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    EXPECT_EQ(input.scroll->contentOffset().y, input.scroll->minimumContentOffset().y);
    EXPECT_EQ(middleOf(*input.scroll->subviews().front()).y, first.y);
}

// Adds an image pipeline with a fake fetcher to the service context. The constructor does it after
// the base has built the drawer and before the test body creates the collection picker.
class CollectionDrawerDragTest : public DrawerContentDragTest {
protected:
    CollectionDrawerDragTest() {
        pf::ServiceContext::current().set<pf::ImagePipeline>(std::make_shared<pf::ImagePipeline>(
            pf::ImagePipeline::Configuration{std::make_shared<pf::FakeImageFetcher>(), {}, 1u << 20}));
    }
};

TEST_F(CollectionDrawerDragTest, sidewaysDragsReachTheLastItemWhichATapPicksAndUpDragsLeaveTheDrawerAtRest) {
    auto picker = OVBasicInputPickerController::controller(choices(numbered("Item", 12)), false,
                                                           OVBasicInputLayoutMode::collection());
    place(picker);
    auto collection =
        std::static_pointer_cast<pf::UICollectionView>(picker->emmbededController->scrollView());
    // Items count from 0, so index 11 is "Item 12", the last of the twelve.
    const auto last = pf::IndexPath::forItem(11, 0);

    // Up: the drawer, which offers no open position, comes back to rest.
    drag(middleOf(*collection), {0, -120});
    EXPECT_EQ(drawer->drawerPosition(), OVDrawerPosition::partiallyRevealed);
    // The collection scrolls sideways, and a vertical drag must not leak into that direction.
    EXPECT_EQ(collection->contentOffset().x, 0);

    int drags = 0;
    for (; drags < 20; ++drags) {
        auto cell = collection->cellForItem(last);
        // Only the right edge is checked, since the items are approached from the left. As with
        // the lists, a cell that is not drawn yet is null and calls for another drag.
        if (cell && cell->frame().maxX() <= collection->bounds().maxX() + 0.01) {
            break;
        }
        // The finger moves left to bring later items in, 200 points at a time.
        drag(middleOf(*collection), {-200, 0});
    }
    ASSERT_LT(drags, 20) << "the last item was never shown whole";
    EXPECT_TRUE(answers.empty());
    pf::test::tapAt(*window, middleOf(*collection->cellForItem(last)));
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].titles, std::vector<std::string>{"Item 12"});
}

}  // namespace
