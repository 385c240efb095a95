// A child process commits in a loop and is killed (SIGKILL) at random points; every reopen
// must succeed and show a prefix of its commits, each whole.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "platform/store/tests/StoreTestFixture.hpp"

namespace pf::test {
namespace {

using StoreCrash = StoreTest;

// Two dozen kills: enough random points (while opening, between commits, inside one) to
// catch a torn record, few enough to keep the test short.
constexpr int kRounds = 24;

std::size_t childCount(std::int64_t n) {
    return static_cast<std::size_t>(n % 4 + 1);
}

// Commit n adds parent "P<n>" with its children and moves the counter to n + 1.
[[noreturn]] void commitForever(const StoreConfiguration& config, int progressFd) {
    auto opened = Store::open(config);
    if (!opened) {
        _exit(3);
    }
    auto store = opened.value();
    std::int64_t n = static_cast<std::int64_t>(store->objects<TParent>().count());
    for (;; ++n) {
        auto result = store->write([&] {
            auto parent = makeRecord<TParent>("P" + std::to_string(n));
            parent->setName("name-" + std::to_string(n));
            parent->setCount(n);
            for (std::size_t k = 0; k < childCount(n); ++k) {
                auto child = makeRecord<TChild>("C" + std::to_string(n) + "-" + std::to_string(k));
                child->setTitle(std::string(200, static_cast<char>('a' + k)));
                parent->children().append(child);
            }
            store->add(parent);
            auto counter = makeRecord<TLoose>("counter");
            counter->setValue(n + 1);
            store->add(counter);
        });
        if (!result) {
            _exit(4);
        }
        const char done = 1;
        if (::write(progressFd, &done, 1) != 1) {
            _exit(5);
        }
    }
}

TEST_F(StoreCrash, killedWritersLeaveAPrefixOfWholeCommits) {
    const StoreConfiguration config = fileConfig();
    std::mt19937 random(20240611);
    std::int64_t acknowledged = 0;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            commitForever(config, fds[1]);
        }
        ::close(fds[1]);
        // Wait for a random number of acknowledged commits (none: a kill while opening).
        const int wanted = static_cast<int>(random() % 6);
        int seen = 0;
        char buffer = 0;
        while (seen < wanted && ::read(fds[0], &buffer, 1) == 1) {
            ++seen;
        }
        ASSERT_EQ(seen, wanted) << "the writer stopped early";
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(fds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer exited with " << WEXITSTATUS(status);
        acknowledged += wanted;

        auto opened = Store::open(config);
        ASSERT_TRUE(opened.ok()) << opened.error().localizedDescription;
        auto store = opened.value();
        auto parents = store->objects<TParent>();
        const auto committed = static_cast<std::int64_t>(parents.count());
        EXPECT_GE(committed, acknowledged);
        auto counter = store->object<TLoose>("counter");
        EXPECT_EQ(counter ? counter->value() : 0, committed);
        for (std::int64_t n = 0; n < committed; ++n) {
            auto parent = parents.at(static_cast<std::size_t>(n));
            ASSERT_EQ(parent->id(), "P" + std::to_string(n));
            ASSERT_EQ(parent->name(), "name-" + std::to_string(n));
            ASSERT_EQ(parent->count(), n);
            ASSERT_EQ(parent->children().count(), childCount(n));
            for (std::size_t k = 0; k < childCount(n); ++k) {
                ASSERT_EQ(parent->children().at(k)->title(), std::string(200, static_cast<char>('a' + k)));
            }
        }
        EXPECT_EQ(store->objects<TChild>().count(), [&] {
            std::size_t total = 0;
            for (std::int64_t n = 0; n < committed; ++n) {
                total += childCount(n);
            }
            return total;
        }());
        acknowledged = committed;
    }
    EXPECT_GT(acknowledged, kRounds);
}

}  // namespace
}  // namespace pf::test
