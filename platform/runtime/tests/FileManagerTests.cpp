/*
 * Checks FileManager's queries and changes on real files, and the directories that Sandbox sets
 * up. Most tests build a small tree under the sandbox's caches directory and compare sizes, counts
 * and listings with values known from that tree. Queries on missing items give zero, false or an
 * empty list, while failed reads and changes return an error with a domain and a code. The
 * sandbox's directory lasts as long as something holds the sandbox, which the last tests depend
 * on.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace fs = std::filesystem;

namespace pf {
namespace {

class FileManagerTest : public test::VirtualClockTest {
protected:
    // Only names the directory. A test that needs it must create it, through write() or
    // createDirectories().
    fs::path root = Sandbox::current()->caches() / "tree";

    // Creates the parent directories first, because writeAtomic() fails when they are missing. A
    // failed ASSERT here leaves only this helper, and the calling test goes on.
    void write(const fs::path& path, std::size_t bytes) {
        ASSERT_TRUE(FileManager::createDirectories(path.parent_path()).ok());
        ASSERT_TRUE(FileManager::writeAtomic(path, std::string(bytes, 'x')).ok());
    }

    // tree/: a.txt (100 bytes), .hidden (50), sub/b.txt (10), .hiddenDir/c.txt (7)
    void makeTree() {
        write(root / "a.txt", 100);
        write(root / ".hidden", 50);
        write(root / "sub" / "b.txt", 10);
        write(root / ".hiddenDir" / "c.txt", 7);
    }
};

TEST_F(FileManagerTest, sizeAndCountSkipHiddenEntriesAndWhatIsBelowThem) {
    makeTree();
    // 100 + 10 bytes. The 50 of .hidden are skipped, and so are the 7 of c.txt, whose own name is
    // visible but whose directory is hidden.
    EXPECT_EQ(FileManager::size(root), 110);
    // Directories count as entries: a.txt, sub and sub/b.txt.
    EXPECT_EQ(FileManager::count(root), 3);
    EXPECT_EQ(FileManager::size(root / "a.txt"), 100);
    EXPECT_EQ(FileManager::count(root / "a.txt"), 0);
}

// Sparse files may claim sizes that add up past 64 bits: the total stays at INT64_MAX. The
// files are made in a memory file system that takes such sizes.
TEST_F(FileManagerTest, sizesThatAddUpPast64BitsGiveTheLargestSize) {
    // A writable array, because mkdtemp() puts the real name in place of the X characters.
    char pattern[] = "/dev/shm/merrow-sparse-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        GTEST_SKIP() << "no /dev/shm to make sparse files in";
    }
    const fs::path folder = pattern;
    // This is 2^62. Two such files already make 2^63, one more than the largest int64, so the
    // total over three must stop at the maximum.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / 2 + 1;
    bool made = true;
    for (const char* name : {"a", "b", "c"}) {
        std::error_code ec;
        { std::ofstream(folder / name).put('x'); }
        // Growing the file sets its size without writing data. The file must exist first, hence
        // the single byte written above.
        fs::resize_file(folder / name, static_cast<std::uintmax_t>(huge), ec);
        made = made && !ec;
    }
    // The checks in this block are EXPECTs, so a failure still reaches the cleanup below.
    if (made) {
        EXPECT_EQ(FileManager::size(folder / "a"), huge);
        EXPECT_EQ(FileManager::size(folder), std::numeric_limits<std::int64_t>::max());
        EXPECT_EQ(FileManager::count(folder), 3);
    }
    std::error_code ec;
    // The folder lies outside the sandbox, so the test removes it itself, and does so before
    // GTEST_SKIP, which returns from the test.
    fs::remove_all(folder, ec);
    if (!made) {
        GTEST_SKIP() << "the file system takes no sparse file of " << huge << " bytes";
    }
}

TEST_F(FileManagerTest, missingAndEmptyItemsGiveZeroOrNothing) {
    ASSERT_TRUE(FileManager::createDirectories(root / "empty").ok());
    EXPECT_EQ(FileManager::count(root / "empty"), 0);
    EXPECT_EQ(FileManager::size(root / "missing"), 0);
    EXPECT_EQ(FileManager::count(root / "missing"), 0);
    EXPECT_FALSE(FileManager::exists(root / "missing"));
    EXPECT_FALSE(FileManager::isDirectory(root / "missing"));
    EXPECT_TRUE(FileManager::list(root / "missing").empty());
    EXPECT_FALSE(FileManager::exists(""));
}

TEST_F(FileManagerTest, listIsSortedByNameAndHidesDotFilesOnRequest) {
    makeTree();
    write(root / "B.txt", 1);
    std::vector<std::string> names;
    for (const auto& p : FileManager::list(root)) {
        names.push_back(p.filename().string());
    }
    // Names sort by byte value, so the capital B comes before the small a. The file inside sub is
    // missing because a listing goes one level deep.
    EXPECT_EQ(names, (std::vector<std::string>{"B.txt", "a.txt", "sub"}));
    // The three visible names plus .hidden and .hiddenDir.
    EXPECT_EQ(FileManager::list(root, false).size(), 5u);
    // Listing a plain file gives an empty list, just as a missing path does.
    EXPECT_TRUE(FileManager::list(root / "a.txt").empty());
}

TEST_F(FileManagerTest, linksAreFollowedByExistsButNotByTheOtherQueries) {
    makeTree();
    fs::create_directory_symlink(root / "sub", root / "linkToSub");
    fs::create_symlink(root / "nowhere", root / "dangling");
    EXPECT_TRUE(FileManager::exists(root / "linkToSub"));
    EXPECT_FALSE(FileManager::isDirectory(root / "linkToSub"));
    EXPECT_TRUE(FileManager::isDirectory(root / "sub"));
    // exists() asks about the target, so a link to nothing does not exist, although it is still an
    // entry in its directory.
    EXPECT_FALSE(FileManager::exists(root / "dangling"));
    // The link counts as one entry and adds its own size, not the 10 bytes below it.
    EXPECT_EQ(FileManager::count(root), 5);
    // A symbolic link's own size is the length of the target path it stores.
    const auto linkSize = static_cast<std::int64_t>((root / "sub").string().size());
    EXPECT_EQ(FileManager::size(root), 110 + linkSize);
}

TEST_F(FileManagerTest, writeAtomicReplacesContentsAndLeavesNoTemporaryFile) {
    const auto file = root / "data.json";
    ASSERT_TRUE(FileManager::createDirectories(root).ok());
    ASSERT_TRUE(FileManager::writeAtomic(file, "old").ok());
    // The length is given because the text holds a zero byte; without it the string would end
    // after the n.
    ASSERT_TRUE(FileManager::writeAtomic(file, std::string("n\0ew", 4)).ok());
    auto read = FileManager::read(file);
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(read.value(), std::string("n\0ew", 4));
    // Hidden names are listed too, so a leftover temporary file with a leading dot would also be
    // found.
    EXPECT_EQ(FileManager::list(root, false).size(), 1u);
}

TEST_F(FileManagerTest, failedChangesReportFileErrors) {
    auto noDir = FileManager::writeAtomic(root / "no" / "such" / "dir.txt", "x");
    ASSERT_FALSE(noDir.ok());
    EXPECT_EQ(noDir.error().domain, kFileErrorDomain);
    EXPECT_EQ(noDir.error().code, ENOENT);
    EXPECT_FALSE(FileManager::read(root / "missing").ok());
    // The directory must exist here, or the read below would report ENOENT instead of EISDIR.
    ASSERT_TRUE(FileManager::createDirectories(root).ok());
    EXPECT_EQ(FileManager::read(root).error().code, EISDIR);
    // Removing something that is not there is an error, not a silent success.
    EXPECT_EQ(FileManager::remove(root / "missing").error().code, ENOENT);
}

// A FIFO would block a plain read until a writer came; a huge file would be read whole. Both
// are refused before any byte is read, with an error that names the file and the reason.
TEST_F(FileManagerTest, readRegularFileRefusesSpecialAndOversizedFilesUnread) {
    write(root / "small.txt", 10);
    write(root / "limit.txt", 64);
    auto small = FileManager::readRegularFile(root / "small.txt", 64);
    ASSERT_TRUE(small.ok());
    EXPECT_EQ(small.value(), std::string(10, 'x'));
    // The limit is inclusive: 64 bytes pass with a limit of 64, and the same file is refused below
    // with 63.
    EXPECT_TRUE(FileManager::readRegularFile(root / "limit.txt", 64).ok());
    fs::create_symlink(root / "small.txt", root / "link.txt");
    EXPECT_TRUE(FileManager::readRegularFile(root / "link.txt", 64).ok()) << "a link to a file is followed";

    const fs::path fifo = root / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // A sparse file: larger than the limit without taking the disk space.
    const fs::path huge = root / "huge.json";
    write(huge, 0);
    // The wide type is needed because 2 << 30 is 2^31, one more than a 32-bit int can hold.
    fs::resize_file(huge, std::uintmax_t{2} << 30);
    ASSERT_TRUE(FileManager::createDirectories(root / "sub").ok());
    const struct {
        fs::path path;
        std::size_t limit;
        const char* reason;
    } refused[] = {
        {fifo, 64, "not a regular file"},
        {"/dev/zero", 64, "not a regular file"},
        {root / "sub", 64, "not a regular file"},
        {huge, 64, "larger than 64 bytes"},
        {root / "limit.txt", 63, "larger than 63 bytes"},
    };
    for (const auto& r : refused) {
        auto read = FileManager::readRegularFile(r.path, r.limit);
        ASSERT_FALSE(read.ok()) << r.path;
        EXPECT_EQ(read.error().domain, kFileErrorDomain);
        EXPECT_EQ(read.error().localizedDescription, "refused to read " + r.path.string() + ": " + r.reason);
    }
    // A missing file reports the system's own error code, apart from the refusals above.
    EXPECT_EQ(FileManager::readRegularFile(root / "missing", 64).error().code, ENOENT);
}

TEST_F(FileManagerTest, copyIfAbsentNeverReplacesAnExistingFile) {
    makeTree();
    auto first = FileManager::copyIfAbsent(root / "a.txt", root / "copy.txt");
    ASSERT_TRUE(first.ok());
    // The value tells whether a copy was made. An existing target is therefore a success with
    // false, not an error.
    EXPECT_TRUE(first.value());
    EXPECT_EQ(FileManager::size(root / "copy.txt"), 100);
    auto second = FileManager::copyIfAbsent(root / "sub" / "b.txt", root / "copy.txt");
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(second.value());
    // Still the 100 bytes of a.txt; the 10 bytes of b.txt would show a replaced file.
    EXPECT_EQ(FileManager::size(root / "copy.txt"), 100);
    EXPECT_FALSE(FileManager::copyIfAbsent(root / "missing", root / "other").ok());
    // The three entries of the tree plus copy.txt, so the failed copy left no file behind.
    EXPECT_EQ(FileManager::count(root), 4);
}

TEST_F(FileManagerTest, removeTakesWholeTrees) {
    makeTree();
    ASSERT_TRUE(FileManager::remove(root).ok());
    EXPECT_FALSE(FileManager::exists(root));
}

TEST_F(FileManagerTest, plainFileNamesStayInTheirDirectory) {
    // A plain name is a single path component that is neither empty nor a dot entry. The row with
    // a zero byte is built with its length, since a C string would shorten it to the valid name
    // "a".
    struct Case {
        std::string name;
        bool plain;
    } cases[] = {
        {"bot.json", true}, {".hidden", true}, {"", false},     {".", false},
        {"..", false},      {"a/b", false},    {"../x", false}, {std::string("a\0b", 3), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileManager::isPlainFileName(c.name), c.plain) << c.name;
    }
}

TEST_F(FileManagerTest, sandboxCreatesItsStandardDirectories) {
    auto sandbox = Sandbox::current();
    EXPECT_TRUE(FileManager::isDirectory(sandbox->documents()));
    EXPECT_TRUE(FileManager::isDirectory(sandbox->library()));
    EXPECT_TRUE(FileManager::isDirectory(sandbox->caches()));
    EXPECT_EQ(sandbox->caches(), sandbox->home() / "Library" / "Caches");
    // Each test gets its own home.
    const auto home = sandbox->home();
    // Both holders must let go, this pointer and then the context, before the old directory is
    // removed. `home` is a copy of the path, so it can still be compared afterwards.
    sandbox.reset();
    ServiceContext::current().reset();
    EXPECT_NE(Sandbox::current()->home(), home);
    EXPECT_FALSE(FileManager::exists(home));
}

TEST_F(FileManagerTest, setHomeMovesTheSandbox) {
    auto previous = Sandbox::current();  // keeps the temporary home, which holds the new one
    const auto home = previous->caches() / "other-home";
    Sandbox::setHome(home);
    EXPECT_EQ(Sandbox::current()->documents(), home / "Documents");
    // Setting a home also creates its standard directories; the test never makes them itself.
    EXPECT_TRUE(FileManager::isDirectory(home / "Documents"));
}

}  // namespace
}  // namespace pf
