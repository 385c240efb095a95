// One user per store file: processes (forked here) and threads that open a file another one
// has open get an InUse error naming the file and the holder, and the lock of a process that
// ends, however it ends, never blocks the next open.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/store/tests/StoreTestFixture.hpp"

namespace pf::test {
namespace {

// A write to the pipe of an opener that has ended fails with EPIPE instead of ending the test.
class StoreLock : public StoreTest {
protected:
    StoreLock() { m_previous = ::signal(SIGPIPE, SIG_IGN); }
    ~StoreLock() override { ::signal(SIGPIPE, m_previous); }

private:
    sighandler_t m_previous;
};

// What a forked opener reports on its pipe: one byte, then it waits to be let go.
constexpr char kOpened = 'o';
constexpr char kInUse = 'u';
constexpr char kOtherError = 'e';

// A child process that waits for a byte (or the end) on `go`, opens the store, reports how
// that went on `report`, and when it opened, adds a record and keeps the store open until
// `release` gives a byte or ends.
struct Opener {
    pid_t pid = -1;
    int go = -1;       // parent's end
    int report = -1;   // parent's end
    int release = -1;  // parent's end

    static Opener start(const StoreConfiguration& config, const std::string& recordId) {
        int goPipe[2];
        int reportPipe[2];
        int releasePipe[2];
        if (::pipe(goPipe) != 0 || ::pipe(reportPipe) != 0 || ::pipe(releasePipe) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::close(goPipe[1]);
            ::close(reportPipe[0]);
            ::close(releasePipe[1]);
            char byte = 0;
            (void)!::read(goPipe[0], &byte, 1);
            char outcome = kOtherError;
            {
                auto opened = Store::open(config);
                if (opened) {
                    auto store = opened.value();
                    const bool added = store->write([&] { store->add(makeRecord<TLoose>(recordId)); }).ok();
                    outcome = added ? kOpened : kOtherError;
                    (void)!::write(reportPipe[1], &outcome, 1);
                    (void)!::read(releasePipe[0], &byte, 1);
                    store.reset();
                    _exit(0);
                }
                if (opened.error().code == static_cast<std::int64_t>(StoreErrorCode::InUse)) {
                    outcome = kInUse;
                }
            }
            (void)!::write(reportPipe[1], &outcome, 1);
            _exit(0);
        }
        ::close(goPipe[0]);
        ::close(reportPipe[1]);
        ::close(releasePipe[0]);
        return Opener{pid, goPipe[1], reportPipe[0], releasePipe[1]};
    }

    // Bytes, not the ends of the pipes: a process forked later holds copies of the parent's
    // ends, so that closing them would tell nothing.
    void letGo() const {
        const char byte = 1;
        (void)!::write(go, &byte, 1);
        ::close(go);
    }
    char outcome() const {
        char byte = 0;
        return ::read(report, &byte, 1) == 1 ? byte : '?';
    }
    // Lets an opener that holds the store close it and end; returns its exit status.
    int finish() const {
        const char byte = 1;
        (void)!::write(release, &byte, 1);
        return reap();
    }
    // Waits for an opener that ends by itself (a killed one); returns its exit status.
    int reap() const {
        ::close(release);
        ::close(report);
        int status = 0;
        ::waitpid(pid, &status, 0);
        return status;
    }
};

std::shared_ptr<Store> expectOpen(const StoreConfiguration& config) {
    auto opened = Store::open(config);
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().localizedDescription);
    return opened.ok() ? opened.value() : nullptr;
}

TEST_F(StoreLock, ofTwoProcessesStartedTogetherOneOpensTheFile) {
    const StoreConfiguration config = fileConfig();
    // The file exists first, so that both race for the lock, not to create it.
    expectOpen(config).reset();
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Opener first = Opener::start(config, "first-" + std::to_string(round));
        const Opener second = Opener::start(config, "second-" + std::to_string(round));
        first.letGo();
        second.letGo();
        const std::string outcomes{first.outcome(), second.outcome()};
        const std::string oneOpened{kOpened, kInUse};
        const std::string otherOpened{kInUse, kOpened};
        EXPECT_TRUE(outcomes == oneOpened || outcomes == otherOpened) << outcomes;
        EXPECT_EQ(first.finish(), 0);
        EXPECT_EQ(second.finish(), 0);
    }
    // Each round stored the record of the process that opened the file, and nothing else.
    auto store = expectOpen(config);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->objects<TLoose>().count(), 4u);
}

TEST_F(StoreLock, aProcessOpeningAFileInUseIsToldTheFileAndTheHolder) {
    const StoreConfiguration config = fileConfig();
    const Opener holder = Opener::start(config, "held");
    holder.letGo();
    ASSERT_EQ(holder.outcome(), kOpened);

    auto refused = Store::open(config);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, static_cast<std::int64_t>(StoreErrorCode::InUse));
    const std::string& text = refused.error().localizedDescription;
    EXPECT_NE(text.find(storePath()), std::string::npos) << text;
    EXPECT_NE(text.find("process " + std::to_string(holder.pid)), std::string::npos) << text;

    // Once the holder has closed the store, the file opens with what it wrote.
    EXPECT_EQ(holder.finish(), 0);
    auto store = expectOpen(config);
    ASSERT_NE(store, nullptr);
    EXPECT_NE(store->object<TLoose>("held"), nullptr);
}

TEST_F(StoreLock, theLockOfAKilledProcessNeverBlocksTheNextOpen) {
    const StoreConfiguration config = fileConfig();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const Opener holder = Opener::start(config, "killed-" + std::to_string(round));
        holder.letGo();
        ASSERT_EQ(holder.outcome(), kOpened);
        ::kill(holder.pid, SIGKILL);
        const int status = holder.reap();
        EXPECT_TRUE(WIFSIGNALED(status));
        auto store = expectOpen(config);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->objects<TLoose>().count(), static_cast<std::size_t>(round + 1));
    }
}

TEST_F(StoreLock, anotherThreadOfThisProcessIsRefusedWhileTheFileIsOpen) {
    const StoreConfiguration config = fileConfig();
    auto store = expectOpen(config);
    ASSERT_NE(store, nullptr);
    commit(store, [&] { store->add(makeRecord<TLoose>("L")); });
    auto openOnAnotherThread = [&] {
        Result<std::shared_ptr<Store>> opened = Error{};
        std::thread([&] {
            opened = Store::open(config);
            // The thread's instance closes on the thread that opened it.
            if (opened) {
                EXPECT_NE(opened.value()->object<TLoose>("L"), nullptr);
                opened = Error{"test", 0, "opened"};
            }
        }).join();
        return opened;
    };
    auto refused = openOnAnotherThread();
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().code, static_cast<std::int64_t>(StoreErrorCode::InUse));
    EXPECT_NE(refused.error().localizedDescription.find("this process"), std::string::npos)
        << refused.error().localizedDescription;
    // The refusal left the open store working.
    commit(store, [&] { store->add(makeRecord<TLoose>("M")); });
    store.reset();
    EXPECT_EQ(openOnAnotherThread().error().localizedDescription, "opened");
}

TEST_F(StoreLock, aFolderThatCannotBeWrittenIsReportedAsReadOnly) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "permissions do not bind root";
    }
    const auto folder = Sandbox::current()->documents() / "locked";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "store.sqlite").string();
    expectOpen(StoreConfiguration::file(path, 1, testSchema())).reset();
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile ? "existing file" : "no file");
        if (!withFile) {
            std::filesystem::remove(path);
        }
        ::chmod(folder.c_str(), 0500);
        auto opened = Store::open(StoreConfiguration::file(path, 1, testSchema()));
        ::chmod(folder.c_str(), 0700);
        ASSERT_FALSE(opened.ok());
        EXPECT_EQ(opened.error().code, static_cast<std::int64_t>(StoreErrorCode::ReadOnly))
            << opened.error().localizedDescription;
    }
}

}  // namespace
}  // namespace pf::test
