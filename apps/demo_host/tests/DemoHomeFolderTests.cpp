// The demo host's home is the user's own: a home of another user's, or one that others can
// write in, is refused before anything is made in it; a home the user owns is used, links in it
// followed. Without HOME and XDG_CACHE_HOME the default home is a folder private to the user in
// the temporary folder, never one that another user made first. Giving a folder to another
// user needs root (the tests run as root); those cases are skipped otherwise.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/storemodel/WorkflowManager.hpp"
#include "apps/demo_host/HomeFolder.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/testkit/EnvironmentVariable.hpp"

namespace demo_host::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;

bool canGiveAway() {
    return ::geteuid() == 0;
}

void giveAway(const fs::path& path) {
    ASSERT_EQ(::lchown(path.c_str(), kOtherUser, kOtherUser), 0) << path;
}

// A link at `link` to `target` made by the other user: a child process gives up root for that
// user's ids before it makes the link.
void linkAsOtherUser(const fs::path& target, const fs::path& link) {
    const std::string to = target.string();
    const std::string at = link.string();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const bool made = ::setresgid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                          ::setresuid(kOtherUser, kOtherUser, kOtherUser) == 0 &&
                          ::symlink(to.c_str(), at.c_str()) == 0;
        ::_exit(made ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not make " << at;
}

struct Owner {
    uid_t uid = 0;
    unsigned mode = 0;
};

Owner ownerOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return {info.st_uid, static_cast<unsigned>(info.st_mode & 07777)};
}

TEST_F(HeadlessTest, aHomeThatIsNotTheUsersOwnIsRefusedBeforeAnythingIsMadeInIt) {
    if (!canGiveAway()) {
        GTEST_SKIP() << "giving a folder to another user needs root";
    }
    struct Case {
        const char* name;
        bool otherUser;  // the folder is given to another user
        bool link;       // the home is a link to the folder
        mode_t mode;
        std::string why;  // what the host says of the home
    };
    const std::string otherUser = "belongs to another user (uid 65534)";
    const std::vector<Case> cases{
        {"owned by another user", true, false, 0755, otherUser},
        {"a link to a folder of another user's", true, true, 0755, otherUser},
        {"writable by everyone", false, false, 0777, "can be written by other users (mode 0777)"},
        {"writable by its group", false, false, 0770, "can be written by other users (mode 0770)"},
        {"a shared folder, as /tmp", false, false, 01777, "can be written by other users (mode 1777)"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string name = "home-" + std::to_string(index++);
        const fs::path home = dir / name;
        const fs::path folder = c.link ? dir / (name + "-target") : home;
        fs::create_directory(folder);
        ::chmod(folder.c_str(), c.mode);
        if (c.otherUser) {
            giveAway(folder);
        }
        if (c.link) {
            fs::create_directory_symlink(folder, home);
        }
        const std::string remedy =
            c.otherUser
                ? ": they could change the bots and the store it holds. Choose a home of your own "
                  "with --home."
                : ": make it private (chmod go-w " + home.string() + ") or choose another home with --home.";
        EXPECT_EQ(run("wait-until idle\n", name + "-shots", name), 2) << log.str();
        EXPECT_NE(log.str().find("demo_host: The home " + home.string() + " " + c.why + remedy + "\n"),
                  std::string::npos)
            << log.str();
        EXPECT_FALSE(fs::exists(home / "Documents"));
        EXPECT_FALSE(fs::exists(home / "Library"));
    }
}

TEST_F(HeadlessTest, aHomeOfTheUsersOwnIsMadePrivateAndTheLinksInItAreFollowed) {
    // A home that is not there is made, closed to other users.
    ASSERT_EQ(run("wait-until idle\n", "fresh-shots", "fresh"), 0) << log.str();
    EXPECT_EQ(ownerOf(dir / "fresh").uid, ::geteuid());
    EXPECT_EQ(ownerOf(dir / "fresh").mode, 0700u);
    EXPECT_TRUE(fs::exists(dir / "fresh" / "Documents" / ov::kWorkflowManagerFileName));

    // A home reached through a link, whose Documents is a link to another folder of the user's.
    fs::create_directories(dir / "real");
    fs::create_directories(dir / "elsewhere" / "documents");
    fs::create_directory_symlink(dir / "real", dir / "linked");
    fs::create_directory_symlink(dir / "elsewhere" / "documents", dir / "real" / "Documents");
    ASSERT_EQ(run("wait-until idle\n", "linked-shots", "linked"), 0) << log.str();
    EXPECT_TRUE(fs::exists(dir / "elsewhere" / "documents" / ov::kWorkflowManagerFileName));
}

// Another user who can make a link, or replace a folder, on the way to a home could point it at
// a folder of theirs once the host has started: such a home is refused, whether --home or
// XDG_CACHE_HOME names it, and the user's folder it leads to is left as it was.
TEST_F(HeadlessTest, aHomeThatAnotherUserCanRedirectIsRefused) {
    if (!canGiveAway()) {
        GTEST_SKIP() << "acting as another user needs root";
    }
    // The other user may pass through the test's folder, as through a home folder.
    ::chmod(dir.c_str(), 0711);
    const fs::path mine = dir / "mine";
    fs::create_directory(mine);
    ::chmod(mine.c_str(), 0700);
    // A folder that everyone shares, as /tmp.
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    linkAsOtherUser(mine, shared / "theirs");
    ASSERT_EQ(ownerOf(shared / "theirs").uid, kOtherUser);
    // A folder that everyone can write in, without the sticky bit.
    const fs::path open = dir / "open";
    fs::create_directory(open);
    ::chmod(open.c_str(), 0777);
    fs::create_directory_symlink(mine, open / "link");
    // A folder of the other user's.
    const fs::path otherFolder = dir / "other";
    fs::create_directory(otherFolder);
    fs::create_directory_symlink(mine, otherFolder / "link");
    giveAway(otherFolder);

    struct Case {
        fs::path home;
        std::string why;
    };
    const std::string remedy =
        ": they could put another folder in its place. Choose a home of your own with --home.";
    const std::vector<Case> cases{
        {shared / "theirs", "is reached through the link " + (shared / "theirs").string() +
                                ", which belongs to another user (uid 65534)"},
        {shared / "theirs" / "merrow-demo", "is reached through the link " + (shared / "theirs").string() +
                                                ", which belongs to another user (uid 65534)"},
        {open / "link", "is reached through the folder " + open.string() +
                            ", which can be written by other users without the sticky bit (mode 0777)"},
        {open / "new", "is reached through the folder " + open.string() +
                           ", which can be written by other users without the sticky bit (mode 0777)"},
        {otherFolder / "link", "is reached through the folder " + otherFolder.string() +
                                   ", which belongs to another user (uid 65534)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.home.string());
        const std::string expected = "The home " + c.home.string() + " " + c.why + remedy;
        // Named by --home.
        Options options;
        options.headless = true;
        options.home = c.home.string();
        std::ostringstream said;
        EXPECT_EQ(runHeadless(options, said), 2);
        EXPECT_NE(said.str().find("demo_host: " + expected + "\n"), std::string::npos) << said.str();
        // Through the home API.
        auto claimed = claimHome(c.home);
        ASSERT_FALSE(claimed.ok());
        EXPECT_EQ(claimed.error().localizedDescription, expected);
        EXPECT_TRUE(fs::is_empty(mine));
        EXPECT_FALSE(fs::exists(open / "new"));
    }
    // Named by XDG_CACHE_HOME, for the window's default home.
    auto cached = [&] {
        pf::test::EnvironmentVariable cache("XDG_CACHE_HOME", (shared / "theirs").string());
        return claimHome(*defaultHome());
    }();
    ASSERT_FALSE(cached.ok());
    EXPECT_EQ(cached.error().localizedDescription,
              "The home " + (shared / "theirs" / "merrow-demo").string() + " is reached through the link " +
                  (shared / "theirs").string() + ", which belongs to another user (uid 65534)" + remedy);
    EXPECT_TRUE(fs::is_empty(mine));

    // A link of the user's own in the shared folder leads to the user's folder, which is used;
    // ".." after a link is the parent of the folder it leads to, as the system takes it.
    fs::create_directory_symlink(mine, shared / "own");
    auto claimed = claimHome(shared / "own" / "." / ".." / "mine" / "merrow-demo");
    ASSERT_TRUE(claimed.ok()) << claimed.error().localizedDescription;
    EXPECT_EQ(*claimed, mine / "merrow-demo");
    EXPECT_EQ(ownerOf(mine / "merrow-demo").mode, 0700u);
}

// The home is resolved once, at the start: a link re-pointed afterwards at another user's
// folder does not move it, and a bot downloaded then lands in the folder found at the start.
TEST_F(HeadlessTest, aLinkSwappedAfterTheStartLeavesTheFolderItNowNamesAlone) {
    const fs::path mine = dir / "mine";
    const fs::path theirs = dir / "theirs";
    fs::create_directory(mine);
    fs::create_directory(theirs);
    if (canGiveAway()) {
        giveAway(theirs);
    }
    const fs::path shared = dir / "shared";
    fs::create_directory(shared);
    ::chmod(shared.c_str(), 01777);
    fs::create_directory_symlink(mine, shared / "home");

    std::ostringstream hostLog;
    auto host = std::make_shared<DemoHost>(hostLog);
    ASSERT_TRUE(host->start({shared / "home", true, 1, false}).ok()) << hostLog.str();
    fs::remove(shared / "home");
    fs::create_directory_symlink(theirs, shared / "home");

    host->advance(2);
    ASSERT_TRUE(tapWhenShown(*host, "+"));
    ASSERT_TRUE(tapWhenShown(*host, "Recipes"));
    ASSERT_TRUE(whenShown(*host, "Merrow Demo")) << host->treeDump();
    host->advance(2);
    host->stop();

    EXPECT_TRUE(fs::is_empty(theirs));
    EXPECT_TRUE(fs::exists(mine / "Documents" / ov::kWorkflowManagerFileName));
    std::error_code error;
    EXPECT_FALSE(fs::is_empty(mine / "Library" / "bots", error)) << error.message();
}

// The default home, with neither XDG_CACHE_HOME nor HOME set, in a temporary folder of the
// test's own (TMPDIR).
class DefaultHomeTest : public HeadlessTest {
protected:
    pf::test::EnvironmentVariable cache{"XDG_CACHE_HOME", std::nullopt};
    pf::test::EnvironmentVariable home{"HOME", std::nullopt};
    const std::string ownName = "merrow-demo-" + std::to_string(::geteuid());
};

TEST(DemoDefaultHome, isInTheUsersCacheFolder) {
    struct Case {
        std::optional<std::string> cache;
        std::optional<std::string> home;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"/cache", "/home/ann", "/cache/merrow-demo"},
        {std::nullopt, "/home/ann", "/home/ann/.cache/merrow-demo"},
        // A relative folder is no folder the host can name.
        {"cache", "/home/ann", "/home/ann/.cache/merrow-demo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        pf::test::EnvironmentVariable cache("XDG_CACHE_HOME", c.cache);
        pf::test::EnvironmentVariable home("HOME", c.home);
        auto found = defaultHome();
        ASSERT_TRUE(found.ok()) << found.error().localizedDescription;
        EXPECT_EQ(*found, c.expected);
    }
}

TEST_F(DefaultHomeTest, withoutAHomeIsAFolderPrivateToTheUserInTheTemporaryFolder) {
    // What stands at the fixed name "merrow-demo" in the temporary folder before the look-up.
    enum class There { nothing, folder, link, file };
    struct Case {
        const char* name;
        There there;
        mode_t mode;     // a folder's
        bool otherUser;  // the folder is given to another user (needs root)
        // The default home is the fixed folder (else the user's own, named with the uid).
        bool fixed;
    };
    const std::vector<Case> cases{
        {"none there yet", There::nothing, 0, false, true},
        {"the user's, open to readers", There::folder, 0755, false, true},
        {"another user's", There::folder, 0700, true, false},
        {"writable by everyone", There::folder, 0777, false, false},
        {"a link to a folder of the user's", There::link, 0700, false, false},
        {"a file", There::file, 0, false, false},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && !canGiveAway()) {
            continue;
        }
        const fs::path temporary = dir / ("temporary-" + std::to_string(index++));
        fs::create_directory(temporary);
        pf::test::EnvironmentVariable tmpdir("TMPDIR", temporary.string());
        const fs::path fixed = temporary / "merrow-demo";
        const fs::path folder = c.there == There::link ? temporary / "elsewhere" : fixed;
        if (c.there == There::folder || c.there == There::link) {
            fs::create_directory(folder);
            ::chmod(folder.c_str(), c.mode);
        }
        if (c.otherUser) {
            giveAway(folder);
        }
        if (c.there == There::link) {
            fs::create_directory_symlink(folder, fixed);
        } else if (c.there == There::file) {
            std::ofstream(fixed) << "planted";
        }
        const Owner before = fs::exists(fs::symlink_status(fixed)) ? ownerOf(fixed) : Owner{};
        auto found = defaultHome();
        ASSERT_TRUE(found.ok()) << found.error().localizedDescription;
        const fs::path expected = c.fixed ? fixed : temporary / ownName;
        EXPECT_EQ(*found, expected);
        EXPECT_EQ(ownerOf(expected).uid, ::geteuid());
        EXPECT_EQ(ownerOf(expected).mode, 0700u);
        if (!c.fixed) {
            // What another user made is left as it was.
            EXPECT_EQ(ownerOf(fixed).uid, before.uid);
            EXPECT_EQ(ownerOf(fixed).mode, before.mode);
        }
    }
}

TEST_F(DefaultHomeTest, withoutAHomeAndWithBothPrivateNamesTakenSaysWhatToDo) {
    if (!canGiveAway()) {
        GTEST_SKIP() << "giving a folder to another user needs root";
    }
    pf::test::EnvironmentVariable tmpdir("TMPDIR", dir.string());
    fs::create_directory(dir / "merrow-demo");
    giveAway(dir / "merrow-demo");
    fs::create_directory(dir / ownName);
    ::chmod((dir / ownName).c_str(), 0777);
    auto found = defaultHome();
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(
        found.error().localizedDescription,
        "Neither XDG_CACHE_HOME nor HOME names a folder, and no private home can be kept in the temporary "
        "folder: " +
            (dir / "merrow-demo").string() + " belongs to another user (uid 65534) and " +
            (dir / ownName).string() +
            " can be written by other users (mode 0777). Set HOME to your home folder, or choose a home "
            "of your own with --home.");
}

TEST_F(DefaultHomeTest, anUnusableTemporaryFolderIsSaid) {
    const std::string file = (dir / "file").string();
    std::ofstream(file) << "not a folder";
    for (const auto& [tmpdir, why] :
         {std::pair<std::string, std::string>{(dir / "missing").string(), "No such file or directory"},
          {file, "Not a directory"}}) {
        SCOPED_TRACE(tmpdir);
        pf::test::EnvironmentVariable variable("TMPDIR", tmpdir);
        auto found = defaultHome();
        ASSERT_FALSE(found.ok());
        EXPECT_EQ(found.error().localizedDescription,
                  "The temporary folder " + tmpdir + " (TMPDIR) cannot be used: " + why +
                      ". Set TMPDIR to a folder that can be written, or choose a folder with --home.");
        // A headless run without --home makes its fresh home there too.
        Options options;
        options.headless = true;
        std::ostringstream said;
        EXPECT_EQ(runHeadless(options, said), 2);
        EXPECT_EQ(said.str(), "demo_host: " + found.error().localizedDescription + "\n");
    }
}

// An empty TMPDIR counts as unset, as the C library takes it: a headless run without --home
// makes its fresh home in /tmp.
TEST_F(DefaultHomeTest, anEmptyTemporaryFolderVariableCountsAsUnset) {
    pf::test::EnvironmentVariable tmpdir("TMPDIR", "");
    pf::test::EnvironmentVariable tmp("TMP", std::nullopt);
    pf::test::EnvironmentVariable temp("TEMP", std::nullopt);
    pf::test::EnvironmentVariable tempdir("TEMPDIR", std::nullopt);
    Options options;
    options.headless = true;
    options.out = (dir / "out").string();
    std::ostringstream said;
    EXPECT_EQ(runHeadless(options, said), 0) << said.str();
    EXPECT_TRUE(fs::exists(dir / "out" / "launcher.png"));
}

}  // namespace
}  // namespace demo_host::test
