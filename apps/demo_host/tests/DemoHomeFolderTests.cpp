// The demo host's home is the user's own: a home of another user's, or one that others can
// write in, is refused before anything is made in it; a home the user owns is used, links in it
// followed. Without HOME and XDG_CACHE_HOME the default home is a folder private to the user in
// the temporary folder, never one that another user made first. Giving a folder to another
// user needs root (the tests run as root); those cases are skipped otherwise.
#include <sys/stat.h>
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

}  // namespace
}  // namespace demo_host::test
