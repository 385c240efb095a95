/*
 * Exercises the file, size, defaults and formatting helpers, with real files under the current
 * sandbox's home. A case builds a small tree or saves some values, calls the helpers with file
 * URLs or a defaults object, and compares the results. Locale, main bundle, sandbox home and
 * defaults backend are process-wide settings, so the cases that need a particular value set it
 * before calling a helper. Persistence is shown by swapping in a second backend over the same
 * files.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "NKExtensions/core/FileHelpers.hpp"
#include "NKExtensions/core/NumberHelpers.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/UserDefaultsBackend.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/RemovedCurrentFolder.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

namespace fs = std::filesystem;

class FileHelpersTest : public pf::test::VirtualClockTest {
protected:
    // Taken from the sandbox when the fixture is constructed, after the base class constructor has
    // run; a later setHome does not move it.
    fs::path root = pf::Sandbox::current()->home() / "tree";

    void write(const fs::path& path, std::size_t bytes) {
        // A failed ASSERT returns from this helper only, and the calling test goes on. Parent
        // folders are created here, so callers can name nested paths directly.
        ASSERT_TRUE(pf::FileManager::createDirectories(path.parent_path()).ok());
        ASSERT_TRUE(pf::FileManager::writeAtomic(path, std::string(bytes, 'x')).ok());
    }
    pf::Url url(const fs::path& path) const { return pf::Url::fileURL(path.string()).value(); }

    // tree/visible (100 bytes), tree/.hidden (50), tree/sub/inner (10), tree/.secret/deep (7)
    void makeTree() {
        write(root / "visible", 100);
        write(root / ".hidden", 50);
        write(root / "sub" / "inner", 10);
        // "deep" has no leading dot itself; it is left out because its folder is hidden.
        write(root / ".secret" / "deep", 7);
    }
};

TEST_F(FileHelpersTest, treesAreCountedAndSizedWithoutHiddenEntries) {
    makeTree();
    ASSERT_TRUE(pf::FileManager::createDirectories(root / "empty").ok());
    // count covers the whole visible tree, folders included, while listed covers direct children:
    // 4 against 3 for root. Its size is 100 + 10 = 110, since folders add nothing. A plain file
    // has a size but no entries, and a missing path gives zeros instead of an error.
    struct Case {
        fs::path path;
        bool exists, directory;
        std::int64_t count, size;
        std::size_t listed;
    };
    const Case cases[] = {
        {root, true, true, 4, 110, 3},  // visible, empty, sub and sub/inner
        {root / "empty", true, true, 0, 0, 0},
        {root / "visible", true, false, 0, 100, 0},
        {root / "missing", false, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        auto u = url(c.path);
        EXPECT_EQ(nk::fileExist(u), c.exists) << c.path;
        EXPECT_EQ(nk::isDirectory(u), c.directory) << c.path;
        EXPECT_EQ(nk::filesCount(u), c.count) << c.path;
        EXPECT_EQ(nk::sizeInBytes(u), c.size) << c.path;
        EXPECT_EQ(nk::contentOfDirectory(u).size(), c.listed) << c.path;
    }
    auto listed = nk::contentOfDirectory(url(root));
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[2], url(root / "visible"));
}

TEST_F(FileHelpersTest, linkToADirectoryIsNotADirectory) {
    makeTree();
    fs::create_directory_symlink(root / "sub", root / "link");
    // The link exists, but the directory test does not follow it, so sub/inner behind it is not
    // counted.
    EXPECT_TRUE(nk::fileExist(url(root / "link")));
    EXPECT_FALSE(nk::isDirectory(url(root / "link")));
    EXPECT_EQ(nk::filesCount(url(root / "link")), 0);
}

TEST_F(FileHelpersTest, urlsWithoutAPathNameNoFile) {
    // This URL parses but has no path, so the helpers treat it like a missing file.
    auto noPath = pf::Url::parse("https://example.com");
    ASSERT_TRUE(noPath.has_value());
    EXPECT_FALSE(nk::fileExist(*noPath));
    EXPECT_EQ(nk::readableSize(*noPath), "0 bytes");
    EXPECT_EQ(nk::fileNSURL(url(root / "a b")).value(), url(root / "a b"));
}

TEST_F(FileHelpersTest, sizesAreWrittenWithTheirUnit) {
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    // A unit is left at 1023, not 1024: 1023 bytes become 1023 / 1024 = 0.9990234375 KB, and
    // 1047552 = 1023 * 1024 bytes become 0.9990234375 MB. GB is the last unit, so 2^40 bytes stay
    // 1024.0 GB. A negative size is below the limit and stays in bytes.
    const Case cases[] = {
        {0, "0 bytes"},
        {1, "1 bytes"},
        {1022, "1022 bytes"},
        {1023, "0.9990234375 KB"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1500, "1.46484375 KB"},
        {1047552, "0.9990234375 MB"},
        {1048576, "1.0 MB"},
        {1073741824, "1.0 GB"},
        {1099511627776, "1024.0 GB"},
        {-5, "-5 bytes"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(nk::formatSize(c.bytes), c.text) << c.bytes;
    }
    write(root / "kilo", 1536);
    EXPECT_EQ(nk::readableSize(url(root / "kilo")), "1.5 KB");
    EXPECT_EQ(nk::readableSize(url(root / "missing")), "0 bytes");
}

TEST_F(FileHelpersTest, unitWordsFollowTheLibraryTable) {
    pf::Locale::setPreferredLanguages({"fr"});
    // The unit word is translated, but the number keeps its decimal point even in French.
    EXPECT_EQ(nk::formatSize(1536), "1.5 Ko");
    EXPECT_EQ(nk::formatSize(12), "12 octets");
}

TEST_F(FileHelpersTest, standardDirectoriesAreTheSandboxes) {
    EXPECT_EQ(nk::documentsDirectory().value(), url(pf::Sandbox::current()->documents()));
    EXPECT_EQ(nk::cachesDirectory().value(), url(pf::Sandbox::current()->caches()));
    EXPECT_TRUE(nk::isDirectory(nk::documentsDirectory().value()));
}

// A host that names its home with a relative path and whose current folder is then removed
// gets errors, not an exception: the standard directories and a relative file URL have no
// absolute path, and a listing of a relative folder is empty.
TEST_F(FileHelpersTest, aRelativeHomeWhoseCurrentFolderIsRemovedGivesErrors) {
    pf::test::RemovedCurrentFolder gone;
    ASSERT_TRUE(gone.removed());
    pf::test::LogCapture logs;
    // Set once the current folder is gone, so there is nothing to resolve the relative home
    // against.
    pf::Sandbox::setHome("relative-home");
    for (const auto& directory : {nk::documentsDirectory(), nk::cachesDirectory()}) {
        ASSERT_FALSE(directory.ok());
        EXPECT_EQ(directory.error().domain, pf::kFileErrorDomain);
        EXPECT_NE(directory.error().localizedDescription.find("relative-home"), std::string::npos);
    }
    auto relative = pf::Url::parse("notes.txt");
    ASSERT_TRUE(relative);
    EXPECT_FALSE(nk::fileNSURL(*relative).ok());
    EXPECT_TRUE(nk::contentOfDirectory(*pf::Url::parse("relative-home")).empty());
    EXPECT_FALSE(nk::fileExist(*relative));
}

TEST_F(FileHelpersTest, resetAllEmptiesTheApplicationDomainForGood) {
    pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
    // A file backend is used so that the second one below has to read its state from disk. The
    // domain to empty goes by the main bundle's identifier, which is why the bundle is set first.
    pf::UserDefaults::setBackend(
        std::make_shared<pf::FileDefaultsBackend>(pf::Sandbox::current()->preferences()));
    auto defaults = pf::UserDefaults::standard();
    nk::saveData(*defaults, "value", "key");
    nk::saveData(*defaults, pf::Value(pf::Object{{"a", 1}}), "object");
    EXPECT_EQ(defaults->value("key"), pf::Value("value"));
    nk::resetAll(*defaults);
    EXPECT_FALSE(defaults->value("key").has_value());
    // A new backend over the same files stands for a restart.
    pf::UserDefaults::setBackend(
        std::make_shared<pf::FileDefaultsBackend>(pf::Sandbox::current()->preferences()));
    EXPECT_FALSE(pf::UserDefaults::standard()->value("key").has_value());
    EXPECT_FALSE(pf::UserDefaults::standard()->value("object").has_value());
}

TEST_F(FileHelpersTest, savedDataSurvivesARestart) {
    pf::Bundle::setMain(pf::Bundle::inMemory("Host", "com.example.host"));
    pf::UserDefaults::setBackend(
        std::make_shared<pf::FileDefaultsBackend>(pf::Sandbox::current()->preferences()));
    // Nothing here asks for a flush, so the value must reach the file by itself before the second
    // backend reads it.
    nk::saveData(*pf::UserDefaults::standard(), 42, "answer");
    pf::UserDefaults::setBackend(
        std::make_shared<pf::FileDefaultsBackend>(pf::Sandbox::current()->preferences()));
    EXPECT_EQ(pf::UserDefaults::standard()->value("answer"), pf::Value(42));
}

// Without an identifier no domain is the application's: nothing is emptied, one error line says
// why, and what was saved stays.
TEST_F(FileHelpersTest, resetAllWithoutABundleIdentifierEmptiesNothingAndSaysSo) {
    pf::Bundle::setMain(pf::Bundle::inMemory("Host", ""));
    auto defaults = pf::UserDefaults::standard();
    nk::saveData(*defaults, "value", "key");
    // Capturing starts after the save, so a line that saving might write is not counted.
    pf::test::TraceCapture traces;
    nk::resetAll(*defaults);
    ASSERT_EQ(traces.lines().size(), 1u);
    EXPECT_NE(traces.lines()[0].find("no bundle identifier"), std::string::npos) << traces.lines()[0];
    EXPECT_EQ(defaults->value("key"), pf::Value("value"));
}

class FormattingTest : public pf::test::VirtualClockTest {};

TEST_F(FormattingTest, pricesUseTheCurrencyWithAtMostTwoDecimals) {
    pf::Locale::setCurrent(pf::Locale("en_US"));
    // The expected text is split after \xAC because a hex escape takes in all hex digits that
    // follow; joined, it would swallow the 12. The value 12.346 is rounded to 12.35, not cut.
    EXPECT_EQ(nk::formatPrice(12.346, "EUR"),
              "\xE2\x82\xAC"
              "12.35");
    EXPECT_EQ(nk::formatPrice(12.346), "$12.35");
    EXPECT_EQ(nk::formatPrice(1234.5, "USD"), "$1,234.50");
    pf::Locale::setCurrent(pf::Locale("fr_FR"));
    // Without a currency code the locale's own is used: dollars for en_US, euros for fr_FR. Number
    // and symbol are looked for separately, which leaves their order and spacing open.
    auto euros = nk::formatPrice(12.346);
    ASSERT_TRUE(euros.has_value());
    EXPECT_NE(euros->find("12,35"), std::string::npos) << *euros;
    EXPECT_NE(euros->find("\xE2\x82\xAC"), std::string::npos) << *euros;
}

TEST_F(FormattingTest, distancesFollowTheLocalesUnits) {
    pf::Locale::setCurrent(pf::Locale("fr_FR"));
    const std::string metric = nk::formatDistance(1500);
    EXPECT_NE(metric.find("km"), std::string::npos) << metric;
    pf::Locale::setCurrent(pf::Locale("en_US"));
    // Three miles, 4828.032 m; the argument is in metres whatever the locale.
    const std::string imperial = nk::formatDistance(1609.344 * 3);
    EXPECT_NE(imperial.find("mi"), std::string::npos) << imperial;
}

}  // namespace
