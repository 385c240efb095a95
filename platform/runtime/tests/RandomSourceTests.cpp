/*
 * Tests the replaceable random source: the system one used by default, a seeded one for repeatable
 * draws and a scripted one that hands out listed 32-bit values. The scripted source makes the
 * arithmetic of the derived draws checkable by hand, while the system source is judged by how many
 * distinct values it gives. Since the system source draws from a buffer, its tests cross refills,
 * share it between threads and fork a process with the buffer already filled.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/RandomSource.hpp"
#include "platform/runtime/SystemRandomSource.hpp"
#include "platform/testkit/ScriptedRandomSource.hpp"
#include "platform/testkit/SeededRandomSource.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class RandomSourceTest : public test::VirtualClockTest {};

TEST_F(RandomSourceTest, defaultSourceIsTheSystemOneAndResetRestoresIt) {
    EXPECT_NE(dynamic_cast<SystemRandomSource*>(RandomSource::current().get()), nullptr);
    RandomSource::setCurrent(std::make_shared<test::SeededRandomSource>(1));
    EXPECT_EQ(dynamic_cast<SystemRandomSource*>(RandomSource::current().get()), nullptr);
    // Drops the source set above, so the next call to current has to come up with the default
    // again.
    ServiceContext::current().reset();
    EXPECT_NE(dynamic_cast<SystemRandomSource*>(RandomSource::current().get()), nullptr);
}

TEST_F(RandomSourceTest, sameSeedGivesSameDraws) {
    test::SeededRandomSource a(42);
    test::SeededRandomSource b(42);
    for (int i = 0; i < 100; ++i) {
        ASSERT_EQ(a.uniform(62), b.uniform(62));
    }
    // std::mt19937 is fixed by the standard: its first output for seed 5489 is 3499211612.
    test::SeededRandomSource standard(5489);
    EXPECT_EQ(standard.next32(), 3499211612u);
}

TEST_F(RandomSourceTest, uniformRejectsTheBiasedLowValues) {
    // For n = 3, 2^32 mod 3 = 1: the value 0 is rejected, 1 gives 1 % 3 = 1.
    test::ScriptedRandomSource scripted({0, 1});
    // The qualified call runs the base class's algorithm even if the scripted source overrides
    // uniform. Two values drawn for one result show that the rejected 0 was consumed and not
    // mapped.
    EXPECT_EQ(scripted.RandomSource::uniform(3), 1u);
    EXPECT_EQ(scripted.drawn(), 2u);
}

TEST_F(RandomSourceTest, uniformStaysInRangeAndZeroOrOneGiveZero) {
    test::SeededRandomSource seeded(7);
    SystemRandomSource system;
    for (RandomSource* source : std::array<RandomSource*, 2>{&seeded, &system}) {
        EXPECT_EQ(source->uniform(0), 0u);
        EXPECT_EQ(source->uniform(1), 0u);
        std::set<std::uint32_t> seen;
        for (int i = 0; i < 2000; ++i) {
            auto v = source->uniform(16);
            ASSERT_LT(v, 16u);
            seen.insert(v);
        }
        // With 2000 draws over 16 values, missing one of them by chance is practically impossible,
        // so a smaller set means that part of the range is unreachable.
        EXPECT_EQ(seen.size(), 16u);
    }
}

TEST_F(RandomSourceTest, uniformDoubleCoversTheClosedRange) {
    test::ScriptedRandomSource scripted({0, 0xFFFFFFFFu, 0x80000000u});
    EXPECT_EQ(scripted.uniformDouble(2, 4), 2.0);
    EXPECT_EQ(scripted.uniformDouble(2, 4), 4.0);
    // 0x80000000 is slightly more than half of 0xFFFFFFFF, so the result is about 3.0000000002 and
    // needs a tolerance, while the two ends are exact.
    EXPECT_NEAR(scripted.uniformDouble(2, 4), 3.0, 1e-9);
}

TEST_F(RandomSourceTest, randomElementPicksByUniformIndexAndEmptyGivesNone) {
    test::ScriptedRandomSource scripted({2, 5, 1});
    std::vector<std::string> variants{"A", "B", "C"};
    EXPECT_EQ(scripted.randomElement(variants), "C");
    EXPECT_EQ(scripted.randomElement(variants), "C");  // 5 % 3
    EXPECT_TRUE(scripted.coin());
    // The script is used up by now, and one more draw would throw; an empty vector must therefore
    // return without drawing.
    EXPECT_EQ(scripted.randomElement(std::vector<int>{}), std::nullopt);
}

TEST_F(RandomSourceTest, exhaustedScriptIsAProgrammingError) {
    test::ScriptedRandomSource scripted({1});
    scripted.next32();
    EXPECT_THROW(scripted.next32(), ProgrammingError);
}

TEST_F(RandomSourceTest, systemDrawsGoOnFreshAcrossBufferRefills) {
    SystemRandomSource system;
    // Three buffers' worth: a refill that served old values again would repeat them.
    const std::size_t count = 3 * SystemRandomSource::kBufferSize;
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < count; ++i) {
        seen.insert(system.next32());
    }
    // 768 uniform 32-bit values collide with a chance below 1e-4.
    EXPECT_GE(seen.size(), count - 1);
}

TEST_F(RandomSourceTest, systemSourceDrawsFromSeveralThreads) {
    SystemRandomSource system;
    // Sized before the threads start, so the references they capture stay valid. The threads fill
    // separate sets and share just the source.
    std::vector<std::set<std::uint32_t>> drawn(4);
    std::vector<std::thread> threads;
    for (auto& mine : drawn) {
        threads.emplace_back([&system, &mine] {
            for (std::size_t i = 0; i < SystemRandomSource::kBufferSize; ++i) {
                mine.insert(system.next32());
                // Mixes in further draws, so the threads together use more than four buffers and
                // refill while others are drawing.
                ASSERT_LT(system.uniform(10), 10u);
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }
    std::set<std::uint32_t> all;
    for (const auto& mine : drawn) {
        all.insert(mine.begin(), mine.end());
    }
    // No value was handed to two threads.
    EXPECT_GE(all.size(), 4 * SystemRandomSource::kBufferSize - 1);
}

TEST_F(RandomSourceTest, systemSourceInAForkedChildDoesNotRepeatItsParent) {
    SystemRandomSource system;
    system.next32();  // fills the buffer before the fork
    constexpr int kDraws = 8;
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::uint32_t values[kDraws];
        for (auto& value : values) {
            value = system.next32();
        }
        // The 32 bytes fit in one atomic pipe write, so the parent can take them with a single
        // read.
        const bool written = write(fds[1], values, sizeof(values)) == static_cast<ssize_t>(sizeof(values));
        // _exit skips the exit handlers and stream flushing inherited from the parent, so the test
        // framework does not finish a second time in the child. The status tells the parent
        // whether the write was complete.
        _exit(written ? 0 : 1);
    }
    // With the parent's write end closed, the read below meets end of file if the child dies
    // early, instead of blocking for good.
    close(fds[1]);
    std::uint32_t childValues[kDraws];
    ASSERT_EQ(read(fds[0], childValues, sizeof(childValues)), static_cast<ssize_t>(sizeof(childValues)));
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::uint32_t parentValues[kDraws];
    for (auto& value : parentValues) {
        value = system.next32();
    }
    // fork copies the filled buffer into the child, so a source that went on reading from it would
    // give both processes the same eight values.
    EXPECT_NE(std::vector<std::uint32_t>(childValues, childValues + kDraws),
              std::vector<std::uint32_t>(parentValues, parentValues + kDraws));
}

}  // namespace
}  // namespace pf
