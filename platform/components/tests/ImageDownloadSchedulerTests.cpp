#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/components/ImageDownloadScheduler.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

using Scheduler = ImageDownloadScheduler;
using Kind = Scheduler::Step::Kind;

// Drives the scheduler as the pipeline does, and writes its steps as "start 1", "fail 2 (3)".
class DownloadSchedulerTest : public test::VirtualClockTest {
protected:
    std::unique_ptr<Scheduler> scheduler;
    std::vector<std::string> steps;
    // What the accounts were granted, by id, as their owners would be told.
    std::vector<Scheduler::Id> grantedIds;

    void make(std::size_t mostDownloads, std::size_t mostToAHost, std::size_t budget) {
        scheduler = std::make_unique<Scheduler>(Scheduler::Limits{mostDownloads, mostToAHost, budget});
    }
    void record(const Scheduler::Steps& taken) {
        for (const auto& step : taken) {
            const char* kind = step.kind == Kind::start      ? "start"
                               : step.kind == Kind::sendBack ? "sendBack"
                               : step.kind == Kind::fail     ? "fail"
                                                             : "forget";
            steps.push_back(std::string(kind) + " " + std::to_string(step.id) +
                            (step.kind == Kind::fail ? " (" + std::to_string(step.code) + ")" : "") +
                            (step.keep ? " keeping" : ""));
        }
    }
    std::vector<std::string> take() { return std::exchange(steps, {}); }
    void add(Scheduler::Id id, const std::string& host, double timeout = 0) {
        record(scheduler->add(
            id, "https://" + host, [this, id] { grantedIds.push_back(id); }, timeout));
    }
    // A scheduler whose downloads share one link.
    void makeOnALink(std::size_t mostDownloads = 24) {
        scheduler = std::make_unique<Scheduler>(Scheduler::Limits{mostDownloads, 6, 512u << 20, true});
    }
    // One over a link with loads 1, 2… of `loads` (host, timeout): the first two start, and their
    // requests are sent.
    void twoSentOnALink(const std::vector<std::pair<std::string, double>>& loads) {
        makeOnALink();
        Scheduler::Id id = 0;
        for (const auto& [host, timeout] : loads) {
            add(++id, host, timeout);
        }
        EXPECT_EQ(take(), (std::vector<std::string>{"start 1", "start 2"}));
        scheduler->sent(1);
        scheduler->sent(2);
    }
    // One over a link, and loads 1 to 8 from eight hosts.
    void loadsOfEightHostsOnALink() {
        makeOnALink();
        for (Scheduler::Id id = 1; id <= 8; ++id) {
            add(id, "h" + std::to_string(id));
        }
    }
    // For `seconds`, a look at a time: each download of `pace` takes its bytes a second (an
    // announced length with them when `lengths` has one), then the look.
    std::map<Scheduler::Id, std::int64_t> taken;
    void feed(double seconds, const std::map<Scheduler::Id, std::int64_t>& pace,
              const std::map<Scheduler::Id, std::int64_t>& lengths = {}) {
        for (double at = 0; at < seconds; at += Scheduler::kWatchEvery) {
            for (const auto& [id, perSecond] : pace) {
                taken[id] += perSecond;
                const auto length = lengths.find(id);
                scheduler->took(id, taken[id], length == lengths.end() ? 0 : length->second);
            }
            clock.advance(Scheduler::kWatchEvery);
            record(scheduler->watch());
        }
    }
    // Whether the steps taken so far hold `step`.
    bool took(const std::string& step) const {
        return std::find(steps.begin(), steps.end(), step) != steps.end();
    }
    // Asks the budget for `share` on the load's account as its download would, and tells the
    // scheduler when it is held.
    bool ask(Scheduler::Id id, std::size_t share) {
        const bool granted = scheduler->budget()->ask(scheduler->account(id), share);
        if (!granted) {
            record(scheduler->held(id));
        }
        return granted;
    }
    // Lets the main loop's clock run, with the scheduler's look every kWatchEvery seconds.
    void watchFor(double seconds) {
        for (double at = 0; at < seconds; at += Scheduler::kWatchEvery) {
            clock.advance(Scheduler::kWatchEvery);
            record(scheduler->watch());
        }
    }
    // Tells the scheduler of the grants its budget made, as the pipeline's onRoom does.
    void tellGrants() {
        for (const auto id : std::exchange(grantedIds, {})) {
            record(scheduler->granted(id));
        }
    }
};

// The line: at most the downloads at once and those to one host; a load whose host has no place
// leaves its turn to the loads behind it whose host has one; places go in the order loads came.
TEST_F(DownloadSchedulerTest, loadsStartInTheOrderTheyCameWhereTheirHostHasAPlace) {
    make(3, 2, 1000);
    add(1, "a");
    add(2, "a");
    add(3, "a");
    add(4, "b");
    add(5, "b");
    EXPECT_EQ(take(), (std::vector<std::string>{"start 1", "start 2", "start 4"}));
    EXPECT_EQ(scheduler->downloads(), 3u);
    EXPECT_EQ(scheduler->waitingForTurn(), 2u);
    // A place of host a: 3 was first in line.
    record(scheduler->finished(1));
    EXPECT_EQ(take(), (std::vector<std::string>{"start 3"}));
    // A load in line that goes leaves no trace; one that ends gives its place.
    record(scheduler->remove(5));
    record(scheduler->remove(4));
    EXPECT_EQ(take(), std::vector<std::string>{});
    EXPECT_EQ(scheduler->downloads(), 2u);
    EXPECT_EQ(scheduler->waitingForTurn(), 0u);
    EXPECT_EQ(scheduler->state(3), Scheduler::State::downloading);
    EXPECT_EQ(scheduler->state(1), Scheduler::State::in);
    EXPECT_FALSE(scheduler->state(5));
}

// The stall clock runs only while the server is asked for bytes: not while the request waits
// for its turn in the HTTP client, nor while the budget holds the transfer. Then a download that
// took too little fails, once a load waits for its place.
TEST_F(DownloadSchedulerTest, theStallClockCountsOnlyTheTimeTheServerWasAskedForBytes) {
    make(1, 6, 100);
    add(1, "a");
    add(2, "a");
    EXPECT_EQ(take(), (std::vector<std::string>{"start 1"}));
    // Waiting in the client: never stalled.
    watchFor(3 * Scheduler::kStalled);
    EXPECT_EQ(take(), std::vector<std::string>{});
    // Sent, it takes a few bytes, then the budget holds it for long.
    scheduler->sent(1);
    auto filler = scheduler->budget()->open(nullptr);
    ASSERT_TRUE(scheduler->budget()->ask(filler, 90));
    ASSERT_TRUE(ask(1, 5));
    watchFor(Scheduler::kStalled - 2);
    // Held for less than a turn (longer, it would give its place up to the load in line): its
    // clock stands still, though with that time it would have run for the stall time.
    EXPECT_FALSE(ask(1, 20));
    static_assert(Scheduler::kStalled - 2 + Scheduler::kTurn - 1 >= Scheduler::kStalled);
    watchFor(Scheduler::kTurn - 1);
    EXPECT_EQ(take(), std::vector<std::string>{});
    // Granted, its clock goes on from where it stood.
    scheduler->budget()->lower(filler, 0);
    tellGrants();
    watchFor(1);
    EXPECT_EQ(take(), std::vector<std::string>{});
    watchFor(2);
    EXPECT_EQ(take(), (std::vector<std::string>{"fail 1 (3)", "start 2"}));
}

// A redirected download's next hop may wait for its own server's turn: from the redirect until
// that hop is sent its stall clock stands still, and then it goes on from where it stood, so that
// the hops of one download share one stall time, however many redirects there are.
TEST_F(DownloadSchedulerTest, aRedirectStopsTheStallClockUntilTheNextHopIsSentAndTheClockGoesOnThen) {
    make(1, 6, 100);
    add(1, "a");
    add(2, "a");
    EXPECT_EQ(take(), (std::vector<std::string>{"start 1"}));
    scheduler->sent(1);
    watchFor(Scheduler::kStalled - 3);
    scheduler->redirected(1);
    watchFor(3 * Scheduler::kStalled);
    EXPECT_EQ(take(), std::vector<std::string>{});
    // Redirected again as soon as it is sent: each hop takes nothing of the clock's window.
    scheduler->sent(1);
    watchFor(1);
    scheduler->redirected(1);
    watchFor(Scheduler::kStalled);
    EXPECT_EQ(take(), std::vector<std::string>{});
    scheduler->sent(1);
    watchFor(1);
    EXPECT_EQ(take(), std::vector<std::string>{});
    watchFor(1);
    EXPECT_EQ(take(), (std::vector<std::string>{"fail 1 (3)", "start 2"}));
}

// A download that takes its bytes keeps its place, and one that stalls gives it only to a load
// that could take it: one of its own host, or any while every place is taken.
TEST_F(DownloadSchedulerTest, aStalledDownloadFailsOnlyForALoadThatCouldTakeItsPlace) {
    make(3, 1, 1000);
    add(1, "a");
    add(2, "b");
    EXPECT_EQ(take(), (std::vector<std::string>{"start 1", "start 2"}));
    scheduler->sent(1);
    scheduler->sent(2);
    add(3, "a");  // waits for host a's place; pipeline not full
    EXPECT_EQ(take(), std::vector<std::string>{});
    std::int64_t bytes = 0;
    for (int second = 0; second < 2 * Scheduler::kStalled; ++second) {
        bytes += 16 << 10;
        scheduler->took(2, bytes);
        watchFor(1);
    }
    // 1 gave its place to 3; 2 took its bytes and kept its place.
    EXPECT_EQ(take(), (std::vector<std::string>{"fail 1 (3)", "start 3"}));
    EXPECT_EQ(scheduler->state(2), Scheduler::State::downloading);
}

// Twenty-four downloads from four hosts take every place, six loads of a fifth host wait in line,
// and each second each download takes what its server sends, 16 KB in 5 s or less. Those that
// take their share of what all take, while all take about what they took at best lately and more
// than the slowest network, are held back by the network: they keep their places. Those that take
// far less than the others, or while all take far less than the network carried lately, or less
// than the slowest network, are their servers': each gives its place to one load in line.
TEST_F(DownloadSchedulerTest, aDownloadTheNetworkHoldsBackKeepsItsPlaceAndOneItsServerHoldsBackGivesItUp) {
    constexpr std::int64_t kKB = 1 << 10;
    struct Case {
        const char* name;
        // What download `id` takes in second `second`.
        std::int64_t (*takes)(Scheduler::Id id, int second);
        std::size_t fails;
        // The download that fails when one does.
        std::optional<Scheduler::Id> failing;
    };
    const std::vector<Case> cases = {
        {"a network of 48 KB/s shared by all", [](Scheduler::Id, int) { return 2 * kKB; }, 0, {}},
        {"a network of 48 KB/s shared unevenly",
         [](Scheduler::Id id, int second) {
             return (id + static_cast<Scheduler::Id>(second)) % 2 ? 3 * kKB : kKB;
         },
         0,
         {}},
        {"one of them takes nothing", [](Scheduler::Id id, int) { return id == 1 ? 0 : 2 * kKB; }, 1, 1},
        {"one of them takes a tenth of its share",
         [](Scheduler::Id id, int) { return id == 7 ? 200 : 2 * kKB; }, 1, 7},
        {"all take 2 KB/s after the network carried 960 KB/s",
         [](Scheduler::Id, int second) { return second < 2 ? 40 * kKB : 2 * kKB; },
         6,
         {}},
        {"all take less than the slowest network",
         [](Scheduler::Id, int) {
             return static_cast<std::int64_t>(Scheduler::kSlowestNetworkBytes) / 24 / 6;
         },
         6,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        make(24, 6, 100u << 20);
        Scheduler::Id id = 0;
        for (const char* host : {"a", "b", "c", "d"}) {
            for (int n = 0; n < 6; ++n) {
                add(++id, host);
                scheduler->sent(id);
            }
        }
        for (int n = 0; n < 6; ++n) {
            add(++id, "e");
        }
        take();
        std::map<Scheduler::Id, std::int64_t> bytes;
        std::vector<Scheduler::Id> failed;
        for (int second = 0; second < 30; ++second) {
            for (Scheduler::Id one = 1; one <= id; ++one) {
                if (scheduler->state(one) == Scheduler::State::downloading) {
                    scheduler->sent(one);
                    bytes[one] += c.takes(one, second);
                    scheduler->took(one, bytes[one]);
                }
            }
            watchFor(1);
            for (const auto& step : take()) {
                if (step.rfind("fail ", 0) == 0) {
                    failed.push_back(std::stoull(step.substr(5)));
                }
            }
        }
        EXPECT_EQ(failed.size(), c.fails);
        if (c.failing) {
            EXPECT_EQ(failed, std::vector<Scheduler::Id>{*c.failing});
        }
        EXPECT_EQ(scheduler->downloads(), 24u);
    }
}

// A download the network holds back keeps its place, but gives its room up, as any stalled one,
// to a download held for room.
TEST_F(DownloadSchedulerTest, aDownloadTheNetworkHoldsBackStillGivesItsRoomUpToOneHeldForRoom) {
    make(25, 6, 24 * 10 + 20);
    Scheduler::Id id = 0;
    for (const char* host : {"a", "b", "c", "d"}) {
        for (int n = 0; n < 6; ++n) {
            add(++id, host);
            scheduler->sent(id);
            ASSERT_TRUE(ask(id, 10));
        }
    }
    add(25, "e");
    scheduler->sent(25);
    take();
    EXPECT_FALSE(ask(25, 30));
    std::int64_t bytes = 0;
    for (int second = 0; second < 6; ++second) {
        bytes += 2 << 10;
        for (Scheduler::Id one = 1; one <= 24; ++one) {
            scheduler->took(one, bytes);
        }
        watchFor(1);
    }
    const auto steps = take();
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].rfind("fail ", 0), 0u);
    tellGrants();
    EXPECT_FALSE(scheduler->budget()->isHeld(scheduler->account(25)));
}

// When every download holding bytes is held for room the others hold, the one holding the
// fewest is sent back, holding nothing and no place, and starts again once it is granted all it
// had asked for, while the others go on; a picture that alone needs more than the budget fails.
TEST_F(DownloadSchedulerTest, theDownloadHoldingTheFewestBytesWaitsForRoomAndStartsAgain) {
    make(4, 6, 100);
    add(1, "a");
    add(2, "b");
    add(3, "c");
    take();
    scheduler->sent(1);
    scheduler->sent(2);
    ASSERT_TRUE(ask(1, 40));
    ASSERT_TRUE(ask(2, 50));
    EXPECT_FALSE(ask(1, 60));
    EXPECT_EQ(take(), std::vector<std::string>{});
    EXPECT_FALSE(ask(2, 70));
    EXPECT_EQ(take(), (std::vector<std::string>{"sendBack 1"}));
    EXPECT_EQ(scheduler->state(1), Scheduler::State::waitingForRoom);
    EXPECT_EQ(scheduler->downloads(), 2u);
    EXPECT_EQ(scheduler->budget()->held(), 70u);
    tellGrants();
    EXPECT_EQ(scheduler->state(2), Scheduler::State::downloading);

    EXPECT_FALSE(ask(3, 500));
    EXPECT_EQ(take(), (std::vector<std::string>{"fail 3 (4)"}));

    // Room comes: it is granted its 60, goes back into line and starts afresh.
    record(scheduler->finished(2));
    EXPECT_EQ(take(), std::vector<std::string>{});
    record(scheduler->remove(2));
    EXPECT_EQ(take(), std::vector<std::string>{});
    EXPECT_EQ(scheduler->budget()->held(), 60u);
    tellGrants();
    EXPECT_EQ(take(), (std::vector<std::string>{"start 1"}));
    EXPECT_TRUE(ask(1, 60));
}

// A download held for room keeps its place for a turn while a load in line could take it, then
// gives the place and its bytes up, and waits for room where it began to wait; it starts again
// once it is granted what it had asked for. Held while nobody waits for its place, it keeps it.
TEST_F(DownloadSchedulerTest, aDownloadHeldForRoomGivesItsPlaceUpAfterATurnToALoadInLine) {
    make(2, 6, 100);
    add(1, "a");
    add(2, "b");
    take();
    ASSERT_TRUE(ask(1, 80));
    EXPECT_FALSE(ask(2, 50));
    watchFor(2 * Scheduler::kTurn);
    EXPECT_EQ(take(), std::vector<std::string>{});
    EXPECT_EQ(scheduler->state(2), Scheduler::State::downloading);

    add(3, "c");
    EXPECT_EQ(take(), std::vector<std::string>{});
    watchFor(Scheduler::kTurn);
    EXPECT_EQ(take(), (std::vector<std::string>{"sendBack 2", "start 3"}));
    EXPECT_EQ(scheduler->state(2), Scheduler::State::waitingForRoom);
    // A small one behind it goes first while it does not fit.
    EXPECT_TRUE(ask(3, 10));
    record(scheduler->remove(1));
    tellGrants();
    EXPECT_EQ(take(), (std::vector<std::string>{"start 2"}));
    EXPECT_EQ(scheduler->budget()->share(scheduler->account(2)), 50u);
    EXPECT_FALSE(scheduler->budget()->reserves(scheduler->account(2)));
}

// A download held for room for a turn gives its place and its bytes up also while no load waits
// for its place, when what it holds and waits for would let a new download waiting for room go
// on; while they would not, it keeps them.
TEST_F(DownloadSchedulerTest, aDownloadHeldForATurnGivesItsRoomUpWhenItWouldLetANewDownloadGoOn) {
    make(3, 6, 100);
    add(1, "a");
    add(2, "b");
    add(3, "c");
    take();
    ASSERT_TRUE(ask(1, 40));
    ASSERT_TRUE(ask(2, 40));
    // 1 waits for 30 more under way; 3, new, waits beside that for more than 1 holds and waits for.
    EXPECT_FALSE(ask(1, 70));
    EXPECT_FALSE(ask(3, 70));
    watchFor(2 * Scheduler::kTurn);
    EXPECT_EQ(take(), std::vector<std::string>{});
    EXPECT_EQ(scheduler->state(1), Scheduler::State::downloading);

    // Asking for 20, 3 would go on in the 60 that 1 holds and waits for beyond what 2 holds.
    EXPECT_FALSE(ask(3, 20));
    watchFor(Scheduler::kWatchEvery);
    EXPECT_EQ(take(), std::vector<std::string>{"sendBack 1"});
    EXPECT_EQ(scheduler->state(1), Scheduler::State::waitingForRoom);
    tellGrants();
    EXPECT_EQ(scheduler->budget()->share(scheduler->account(3)), 20u);
    EXPECT_FALSE(scheduler->budget()->isHeld(scheduler->account(3)));
}

// A download kept for nobody gives its place at once to a load that comes for it, and its room
// at once to a download a view wants that is held for room.
TEST_F(DownloadSchedulerTest, aDownloadKeptForNobodyGivesItsPlaceAndItsRoomFirst) {
    make(2, 1, 100);
    add(1, "a");
    add(2, "b");
    take();
    scheduler->setWanted(1, false);
    add(3, "a");
    EXPECT_EQ(take(), (std::vector<std::string>{"forget 1", "start 3"}));

    ASSERT_TRUE(ask(3, 80));
    scheduler->setWanted(3, false);
    EXPECT_FALSE(ask(2, 50));
    EXPECT_EQ(take(), (std::vector<std::string>{"forget 3"}));
    tellGrants();
    EXPECT_EQ(scheduler->budget()->held(), 50u);
    EXPECT_EQ(scheduler->budget()->waiting(), 0u);
}

// The link's window: a busy time starts two downloads; the first look, a second in, opens it to one
// download for each 64 KB the link carries in 5 s (40 KB/s: three), and it follows the rate the
// link keeps.
TEST_F(DownloadSchedulerTest, onALinkTwoStartAndTheFirstLookOpensTheWindowToWhatTheLinkCarries) {
    loadsOfEightHostsOnALink();
    EXPECT_EQ(take(), (std::vector<std::string>{"start 1", "start 2"}));
    EXPECT_EQ(scheduler->window(), 2u);
    scheduler->sent(1);
    scheduler->sent(2);
    feed(1, {{1, 20'000}, {2, 20'000}});
    EXPECT_EQ(take(), (std::vector<std::string>{"start 3"}));
    EXPECT_EQ(scheduler->window(), 3u);
    scheduler->sent(3);
    // The link goes on at 40 KB/s, shared by three: no more start, and none is failed.
    feed(8, {{1, 14'000}, {2, 13'000}, {3, 13'000}});
    EXPECT_EQ(take(), std::vector<std::string>{});
    EXPECT_EQ(scheduler->downloads(), 3u);
    // One ends: the next takes its part.
    record(scheduler->finished(1));
    EXPECT_EQ(take(), (std::vector<std::string>{"start 4"}));
}

// Downloads whose servers send nothing while the link carries nothing take no part of the
// window, and the window doubles while the link is idle: the loads behind them start at the looks.
TEST_F(DownloadSchedulerTest, onALinkSilentServersLeaveTheWindowToTheLoadsBehindThem) {
    loadsOfEightHostsOnALink();
    take();
    scheduler->sent(1);
    scheduler->sent(2);
    feed(1, {});
    EXPECT_EQ(take(), (std::vector<std::string>{"start 3", "start 4", "start 5", "start 6"}));
    EXPECT_EQ(scheduler->window(), 4u);
}

// On a busy link, a download whose server sent its first bytes and then got next to nothing for
// a stall time keeps its place (a connection the link holds back recovers in bursts), and leaves
// the window to the next load; it fails once it took less than 16 KB in two stall times.
TEST_F(DownloadSchedulerTest, onABusyLinkADownloadThatSentIsJudgedOverTwoStallTimes) {
    loadsOfEightHostsOnALink();
    take();
    scheduler->sent(1);
    scheduler->sent(2);
    feed(1, {{1, 38'000}, {2, 2'000}});
    EXPECT_EQ(take(), (std::vector<std::string>{"start 3"}));
    scheduler->sent(3);
    feed(5, {{1, 20'000}, {3, 20'000}});
    EXPECT_FALSE(took("fail 2 (3)"));
    EXPECT_TRUE(took("start 4")) << "the download that took little leaves the window";
    feed(5, {{1, 20'000}, {3, 20'000}});
    EXPECT_TRUE(took("fail 2 (3)"));
}

// Servers slower than the link that keep above the stall pace: at each look where every download
// taking part of the window took less than a steady pace, the first load in line of a host with
// none under way starts beyond the window.
TEST_F(DownloadSchedulerTest, onALinkThatWaitsOnSlowServersAnotherHostStartsBeyondTheWindowAtEachLook) {
    makeOnALink();
    for (Scheduler::Id id = 1; id <= 6; ++id) {
        add(id, "slow");
    }
    add(7, "other");
    take();
    scheduler->sent(1);
    scheduler->sent(2);
    // 34 KB at first: a link of at least that much, which opens the window to two.
    feed(1, {{1, 17'000}, {2, 17'000}});
    take();
    feed(1, {{1, 4'000}, {2, 4'000}});
    EXPECT_EQ(take(), (std::vector<std::string>{"start 7"}));
}

// Photos whose lengths are announced and whose requests time out after 12 s, over a link of
// 125 KB/s: one that needs the link alone to come within its time goes back into line when it
// started beside another, keeping what arrived, the loads behind it wait for it, and it starts
// again once the one ahead ended.
TEST_F(DownloadSchedulerTest, onALinkAPictureThatNeedsTheLinkAloneWaitsForTheOneAheadOfIt) {
    twoSentOnALink({{"photos", 12}, {"photos", 12}, {"photos", 12}});
    feed(1, {{1, 62'000}, {2, 62'000}}, {{1, 160'000}, {2, 1'200'000}});
    EXPECT_EQ(take(), (std::vector<std::string>{"sendBack 2 keeping"}));
    tellGrants();
    EXPECT_EQ(take(), std::vector<std::string>{});
    feed(1, {{1, 98'000}});
    EXPECT_EQ(take(), std::vector<std::string>{});
    record(scheduler->finished(1));
    EXPECT_EQ(take(), (std::vector<std::string>{"start 2"}));
    // Alone it comes within its time; the next waits for it.
    scheduler->sent(2);
    taken[2] = 0;
    feed(2, {{2, 125'000}}, {{2, 1'200'000}});
    EXPECT_EQ(take(), std::vector<std::string>{});
    // Near its end it needs little; the next, whose answer has not begun, is taken to be as long
    // as the longest of its host, and waits to the end.
    feed(7, {{2, 125'000}}, {{2, 1'200'000}});
    EXPECT_EQ(take(), std::vector<std::string>{});
    record(scheduler->finished(2));
    EXPECT_EQ(take(), (std::vector<std::string>{"start 3"}));
}

// A download sent back for the link stays in line until one of those it would join goes, also
// when those are held back by their servers (they count as taking part of the link).
TEST_F(DownloadSchedulerTest, onALinkAPictureSentBackBesideASlowServerStartsAgainOnlyWhenADownloadEnds) {
    twoSentOnALink({{"slow", 12}, {"photos", 12}});
    feed(1, {{1, 3'000}, {2, 40'000}}, {{1, 1'200'000}, {2, 1'200'000}});
    EXPECT_EQ(take(), (std::vector<std::string>{"sendBack 2 keeping"}));
    feed(3, {{1, 4'000}}, {{1, 1'200'000}});
    EXPECT_EQ(take(), std::vector<std::string>{});
    record(scheduler->finished(1));
    EXPECT_EQ(take(), (std::vector<std::string>{"start 2"}));
}

// A photo whose answer began seconds after its request, while the link carried another's bytes:
// at the first look where the link alone could no longer bring the rest within its time, though
// it could all of it from a fresh start, it starts again, with a fresh time; once.
TEST_F(DownloadSchedulerTest, onALinkAPhotoWhoseAnswerBeganLateStartsAgainOnce) {
    twoSentOnALink({{"other", 0}, {"photos", 12}});
    feed(4, {{1, 125'000}});
    record(scheduler->finished(1));
    EXPECT_EQ(take(), std::vector<std::string>{});
    feed(1, {{2, 125'000}}, {{2, 1'200'000}});
    EXPECT_EQ(take(), (std::vector<std::string>{"sendBack 2 keeping", "start 2"}));
    scheduler->sent(2);
    taken[2] = 0;
    // Late again, at half the link: it goes on.
    feed(8, {{2, 62'000}}, {{2, 1'200'000}});
    EXPECT_EQ(take(), std::vector<std::string>{});
}

}  // namespace
}  // namespace pf
