#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/components/ImageByteBudget.hpp"

namespace pf {
namespace {

// A budget of 100 bytes and accounts that count how often they were resumed.
class ImageByteBudgetTest : public ::testing::Test {
protected:
    ImageByteBudget budget{100};
    std::vector<int> resumed;

    std::shared_ptr<ImageByteBudget::Account> open() {
        const std::size_t index = resumed.size();
        resumed.push_back(0);
        return budget.open([this, index] { ++resumed[index]; });
    }
};

// What is asked for within the budget is granted; what would pass it is held until room is made,
// and the held go on in the order they began to wait as soon as their shares fit.
TEST_F(ImageByteBudgetTest, sharesThatWouldPassTheBudgetAreHeldUntilRoomIsMade) {
    auto a = open();
    auto b = open();
    auto c = open();
    auto d = open();
    EXPECT_TRUE(budget.ask(a, 60));
    EXPECT_FALSE(budget.ask(b, 50));
    // A small share that fits goes past a larger one held.
    EXPECT_TRUE(budget.ask(c, 30));
    EXPECT_FALSE(budget.ask(d, 30));
    EXPECT_EQ(budget.held(), 90u);
    EXPECT_EQ(budget.waiting(), 2u);
    // Asking again for no more than it counts is granted at once.
    EXPECT_TRUE(budget.ask(a, 60));

    // 60 bytes made: b, held first, goes on, and d, though smaller, waits behind it.
    budget.lower(a, 0);
    EXPECT_EQ(resumed, (std::vector<int>{0, 1, 0, 0}));
    EXPECT_EQ(budget.held(), 80u);
    EXPECT_EQ(budget.waiting(), 1u);
    budget.close(c);
    EXPECT_EQ(resumed, (std::vector<int>{0, 1, 0, 1}));
    EXPECT_EQ(budget.held(), 80u);
    EXPECT_EQ(budget.waiting(), 0u);

    // Lowering never counts more; a closed account counts nothing and asks for nothing.
    budget.lower(b, 90);
    EXPECT_EQ(budget.held(), 80u);
    EXPECT_TRUE(budget.ask(c, 1'000));
    budget.close(c);
    EXPECT_EQ(budget.held(), 80u);
}

// An ask that waits in the line while its account holds bytes (a picture's pixels whose size came
// after its first piece) takes the place of the account's first ask: it goes before those that
// began to wait after that, as it would have had the size come first.
TEST_F(ImageByteBudgetTest, anAskThatWaitsInTheLineTakesThePlaceOfItsAccountsFirstAsk) {
    auto early = open();
    auto filler = open();
    auto later = open();
    EXPECT_TRUE(budget.ask(early, 10));
    EXPECT_TRUE(budget.ask(filler, 85));
    EXPECT_FALSE(budget.ask(later, 40));
    EXPECT_FALSE(budget.ask(early, 50, 10, ImageByteBudget::Waits::inLine));
    // Room for one of them: the early one goes.
    budget.lower(filler, 40);
    EXPECT_EQ(resumed, (std::vector<int>{1, 0, 0}));
    EXPECT_EQ(budget.held(), 90u);
    EXPECT_TRUE(budget.isHeld(later));
}

// A download under way gets room for its next piece before a new one starts: a new share that
// would fit goes only beside the room the held under way wait for, and room made goes to those
// first, though a new share asked for is smaller; then to the new ones in their order.
TEST_F(ImageByteBudgetTest, downloadsUnderWayGetRoomBeforeNewOnes) {
    auto a = open();
    auto b = open();
    auto c = open();
    auto d = open();
    EXPECT_TRUE(budget.ask(a, 40));
    EXPECT_TRUE(budget.ask(b, 40));
    EXPECT_FALSE(budget.ask(a, 70));
    // 20 are free, but `a` waits for 30 more.
    EXPECT_FALSE(budget.ask(c, 20));
    EXPECT_FALSE(budget.ask(d, 10));
    EXPECT_EQ(budget.held(), 80u);
    budget.lower(b, 10);
    // 50 free: `a` first, then the new ones in their order, in what is left.
    EXPECT_EQ(resumed, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(budget.held(), 100u);
    budget.lower(b, 0);
    EXPECT_EQ(resumed, (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(budget.held(), 100u);
    EXPECT_EQ(budget.waiting(), 0u);
}

// The budget is a bound, and the held always make progress: a share larger than the whole budget
// is never granted and is said to be; accounts that grow by turns, each waiting for room the
// others hold, are never granted past it: once none runs, the one holding the fewest bytes is
// named stuck, and once it is sent back the others go on. The one sent back waits where it began
// to wait for all it had asked for, and gets it counted as held, so that it is never taken back.
TEST_F(ImageByteBudgetTest, nothingIsGrantedPastTheBudgetAndTheStuckOneIsSentBack) {
    auto large = open();
    auto small = open();
    EXPECT_FALSE(budget.ask(large, 500));
    EXPECT_TRUE(budget.needsMoreThanAll(large));
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_FALSE(budget.stuck());
    EXPECT_TRUE(budget.ask(small, 100));
    EXPECT_FALSE(budget.needsMoreThanAll(small));
    budget.close(large);
    budget.close(small);

    // Two downloads of unknown length grow piece by piece, asking by turns.
    auto first = open();
    auto second = open();
    EXPECT_TRUE(budget.ask(first, 40));
    EXPECT_TRUE(budget.ask(second, 50));
    EXPECT_FALSE(budget.ask(first, 60));
    // `second` runs, and may still make room.
    EXPECT_FALSE(budget.stuck());
    EXPECT_FALSE(budget.ask(second, 70));
    EXPECT_EQ(budget.held(), 90u);
    EXPECT_EQ(budget.waiting(), 2u);
    EXPECT_EQ(budget.stuck(), first);

    // Sent back, `first` counts nothing and waits for the 60 it had asked for; `second` goes on,
    // and once it ends `first` is granted its 60.
    budget.sendBack(first);
    EXPECT_EQ(resumed, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(budget.held(), 70u);
    EXPECT_TRUE(budget.isHeld(first));
    EXPECT_EQ(budget.share(first), 0u);
    EXPECT_EQ(budget.wanted(first), 60u);
    // A late piece of the transfer it was sent back from is held, and changes nothing.
    EXPECT_FALSE(budget.ask(first, 10));
    EXPECT_EQ(budget.wanted(first), 60u);
    EXPECT_EQ(budget.held(), 70u);
    EXPECT_FALSE(budget.stuck());
    budget.close(second);
    EXPECT_EQ(resumed, (std::vector<int>{0, 0, 1, 1}));
    EXPECT_EQ(budget.held(), 60u);
    EXPECT_EQ(budget.waiting(), 0u);
    EXPECT_FALSE(budget.reserves(first));
    EXPECT_FALSE(budget.takeBack(first));
    // Its download starts again within what it was granted.
    EXPECT_TRUE(budget.ask(first, 20, 20));
    EXPECT_EQ(budget.held(), 60u);
}

// An account sent back waits for what its last ask said it would start again with, when that is
// more than it was held for, and never for more than the whole budget; a later ask says again.
TEST_F(ImageByteBudgetTest, oneSentBackWaitsForWhatItsLastAskWouldStartAgainWithWithinTheBudget) {
    struct Case {
        const char* name;
        std::size_t again;
        std::size_t waitsFor;
    };
    for (const Case& c : {Case{"twice its bytes", 80, 80}, Case{"less than it asked", 30, 60},
                          Case{"past the budget", 150, 100}}) {
        SCOPED_TRACE(c.name);
        auto first = open();
        auto second = open();
        // An earlier ask's `again` is replaced by the last one's.
        EXPECT_TRUE(budget.ask(first, 40, 40, ImageByteBudget::Waits::underWay, 95));
        EXPECT_TRUE(budget.ask(second, 50));
        EXPECT_FALSE(budget.ask(first, 60, 60, ImageByteBudget::Waits::underWay, c.again));
        EXPECT_FALSE(budget.ask(second, 70));
        ASSERT_EQ(budget.stuck(), first);
        budget.sendBack(first);
        EXPECT_EQ(budget.wanted(first), c.waitsFor);
        budget.close(second);
        EXPECT_FALSE(budget.isHeld(first));
        EXPECT_EQ(budget.held(), c.waitsFor);
        EXPECT_FALSE(budget.reserves(first));
        budget.close(first);
    }
}

// Room made goes to the line in its order, but one of it that would take the room of a smaller
// one behind it with room it has not filled (a picture's pixels before its bytes, or all of what
// one sent back holding nothing waits for) lets that one go first; all of it held already, it goes
// first. When both fit, both go.
TEST_F(ImageByteBudgetTest, oneThatWouldFillTheRoomWithRoomNotFilledLetsASmallerOneBehindGoFirst) {
    enum class Large { holdsFive, holdsAll, sentBackHoldingNothing };
    struct Case {
        const char* name;
        Large large;
        std::size_t filler;
        bool smallFirst;
        bool both;
    };
    for (const Case& c : {Case{"pixels not in, the room for one", Large::holdsFive, 55, true, false},
                          Case{"all held, the room for one", Large::holdsAll, 55, false, false},
                          Case{"sent back holding nothing", Large::sentBackHoldingNothing, 55, true, false},
                          Case{"pixels not in, room for both", Large::holdsFive, 50, true, true}}) {
        SCOPED_TRACE(c.name);
        auto filler = open();
        auto large = open();
        auto small = open();
        EXPECT_TRUE(budget.ask(filler, 95));
        if (c.large == Large::sentBackHoldingNothing) {
            EXPECT_FALSE(budget.ask(large, 40, 5, ImageByteBudget::Waits::inLine));
            budget.sendBack(large);
        } else {
            EXPECT_FALSE(budget.ask(large, 40, c.large == Large::holdsFive ? 5 : 40));
        }
        EXPECT_FALSE(budget.ask(small, 10, 1));
        budget.lower(filler, c.filler);
        EXPECT_EQ(!budget.isHeld(small), c.smallFirst || c.both);
        EXPECT_EQ(!budget.isHeld(large), !c.smallFirst || c.both);
        budget.close(filler);
        budget.close(large);
        budget.close(small);
        EXPECT_EQ(budget.held(), 0u);
    }
}

// The first that waits for room lets at most kMostPassing of those behind it go first; then room
// goes to it before any of them. A share larger than the whole budget, which can never be
// granted, is never the one the others wait behind.
TEST_F(ImageByteBudgetTest, theFirstThatWaitsIsPassedOverABoundedNumberOfTimes) {
    auto filler = open();
    auto tooLarge = open();
    auto large = open();
    ASSERT_TRUE(budget.ask(filler, 50));
    EXPECT_FALSE(budget.ask(tooLarge, 500));
    EXPECT_FALSE(budget.ask(large, 60));
    // Small pictures come one after another, each ending before the next: they go past `large`.
    for (std::size_t n = 0; n < ImageByteBudget::kMostPassing; ++n) {
        auto small = open();
        ASSERT_TRUE(budget.ask(small, 10)) << n;
        budget.close(small);
    }
    EXPECT_TRUE(budget.isHeld(large));
    // The next waits behind `large`, though it fits, and goes on once `large` has its room.
    auto next = open();
    EXPECT_FALSE(budget.ask(next, 10));
    const std::size_t nextIndex = resumed.size() - 1;
    budget.lower(filler, 45);
    EXPECT_TRUE(budget.isHeld(large));
    EXPECT_TRUE(budget.isHeld(next));
    budget.lower(filler, 30);
    EXPECT_FALSE(budget.isHeld(large));
    EXPECT_EQ(resumed[2], 1);
    EXPECT_EQ(resumed[nextIndex], 1);
    EXPECT_EQ(budget.held(), 100u);
    EXPECT_TRUE(budget.needsMoreThanAll(tooLarge));
    EXPECT_EQ(budget.waiting(), 1u);
}

// Room granted and not yet filled (a length announced, pixels to come) is taken back: the
// account then counts what it holds, the held that now fit go on, and its next ask for the room
// waits behind them.
TEST_F(ImageByteBudgetTest, roomNotYetFilledIsTakenBackForTheHeld) {
    auto announcing = open();
    auto waiting = open();
    EXPECT_TRUE(budget.ask(announcing, 80, 10));
    EXPECT_TRUE(budget.reserves(announcing));
    EXPECT_FALSE(budget.ask(waiting, 50));
    EXPECT_TRUE(budget.isHeld(waiting));
    // Bytes that come within the share fill it.
    EXPECT_TRUE(budget.ask(announcing, 80, 30));

    EXPECT_TRUE(budget.takeBack(announcing));
    EXPECT_EQ(resumed, (std::vector<int>{0, 1}));
    EXPECT_FALSE(budget.isHeld(waiting));
    EXPECT_FALSE(budget.reserves(announcing));
    EXPECT_EQ(budget.held(), 80u);
    EXPECT_FALSE(budget.ask(announcing, 80, 40));
    EXPECT_TRUE(budget.isHeld(announcing));
    // Nothing to take back from a held account, a closed one, or one whose share is all in.
    EXPECT_FALSE(budget.takeBack(announcing));
    EXPECT_FALSE(budget.takeBack(waiting));
    budget.close(waiting);
    EXPECT_EQ(resumed, (std::vector<int>{1, 1}));
    EXPECT_EQ(budget.held(), 80u);
    EXPECT_FALSE(budget.takeBack(waiting));
}

}  // namespace
}  // namespace pf
