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
// and the held go on as soon as their shares fit, the smallest first.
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

    // 60 bytes made: d, the smaller, goes on, though it came after b, which then does not fit.
    budget.lower(a, 0);
    EXPECT_EQ(resumed, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(budget.held(), 60u);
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

// A download under way gets room for its next piece before a new one starts: a new share that
// would fit goes only beside the room the held under way wait for, and room made goes to those
// first, though a new share asked for is smaller.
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
    // 50 free: `a` first, then the new ones, the smallest first, in what is left.
    EXPECT_EQ(resumed, (std::vector<int>{1, 0, 0, 1}));
    EXPECT_EQ(budget.held(), 90u);
    budget.lower(b, 0);
    EXPECT_EQ(resumed, (std::vector<int>{1, 0, 1, 1}));
    EXPECT_EQ(budget.held(), 100u);
    EXPECT_EQ(budget.waiting(), 0u);
}

// The budget is a bound, and the held always make progress: a share larger than the whole budget
// is never granted and is said to be; accounts that grow by turns, each waiting for room the
// others hold, are never granted past it: once none runs, the one holding the fewest bytes is
// named stuck, and once it is sent back the others go on.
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

    // Sent back, `first` counts nothing and is held no more; `second` goes on, and once it ends
    // there is room for the 60 `first` had asked for.
    budget.sendBack(first);
    EXPECT_EQ(resumed, (std::vector<int>{0, 0, 0, 1}));
    EXPECT_EQ(budget.held(), 70u);
    EXPECT_FALSE(budget.isHeld(first));
    EXPECT_FALSE(budget.stuck());
    EXPECT_FALSE(budget.roomFor(60));
    budget.close(second);
    EXPECT_EQ(budget.held(), 0u);
    EXPECT_EQ(budget.waiting(), 0u);
    EXPECT_TRUE(budget.roomFor(60));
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
