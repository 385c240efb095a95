/*
 * Exercises bundles against real folders in the sandbox's caches and against in-memory ones:
 * localized strings, resource look-up, images, registration by name, and the search for the
 * resources root. The fixture writes a small library folder that the tests extend before opening
 * it. Several tests change process-wide state, such as the environment variable, the current
 * directory or the image loader, and put it back themselves.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Locale.hpp"
#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class BundleTest : public test::VirtualClockTest {
protected:
    // Initialised after the base class is constructed, so Sandbox::current() is called once the
    // base fixture exists.
    std::filesystem::path dir = Sandbox::current()->caches() / "Lib";

    // A failed ASSERT here returns from put() only; the calling test carries on.
    void put(const std::filesystem::path& relative, std::string_view text) {
        ASSERT_TRUE(FileManager::createDirectories((dir / relative).parent_path()).ok());
        ASSERT_TRUE(FileManager::writeAtomic(dir / relative, text).ok());
    }

    // Writes the shared files, then opens the folder. "n" is deliberately a number, and the French
    // table holds "hello" alone.
    std::shared_ptr<Bundle> directoryBundle() {
        put("strings/LibLocalizable.en.json", R"({"hello": "Hello", "bytes": "bytes", "n": 3})");
        put("strings/LibLocalizable.fr.json", R"({"hello": "Bonjour"})");
        put("strings/Localizable.en.json", R"({"title": "Title"})");
        put("loadingAnimation.json", "{}");
        put("bots/welcome.json", "{}");
        return Bundle::fromDirectory("Lib", "org.example.lib", dir);
    }
};

TEST_F(BundleTest, missingKeyGivesTheValueOrElseTheKey) {
    auto bundle = directoryBundle();
    // An empty value means no fallback, so the key comes back; an empty table means "Localizable".
    struct Case {
        const char* key;
        const char* value;
        const char* table;
        const char* expected;
    } cases[] = {
        {"hello", "", "LibLocalizable", "Hello"},
        {"absent", "", "LibLocalizable", "absent"},
        {"absent", "fallback", "LibLocalizable", "fallback"},
        {"n", "", "LibLocalizable", "n"},  // not a text
        {"title", "", "", "Title"},        // default table
        {"hello", "", "NoSuchTable", "hello"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bundle->localizedString(c.key, c.value, c.table), c.expected) << c.key << " in " << c.table;
    }
    EXPECT_EQ(bundle->identifier(), "org.example.lib");
}

TEST_F(BundleTest, tableComesFromTheFirstPreferredLanguageThatHasIt) {
    auto bundle = directoryBundle();
    // "fr-CA" has no file of its own and is served by the "fr" table.
    Locale::setPreferredLanguages({"fr-CA", "en"});
    EXPECT_EQ(bundle->localizedString("hello", "", "LibLocalizable"), "Bonjour");
    // The French table is chosen for the whole table: a key it lacks is missing.
    EXPECT_EQ(bundle->localizedString("bytes", "", "LibLocalizable"), "bytes");
    Locale::setPreferredLanguages({"de"});
    EXPECT_EQ(bundle->localizedString("hello", "", "LibLocalizable"), "Hello");  // "en" comes last
}

TEST_F(BundleTest, inMemoryTablesWinOverFiles) {
    auto bundle = directoryBundle();
    // The file says "Hello" for the same table and language, so "Hi" can come only from memory.
    bundle->addStrings("LibLocalizable", "en", {{"hello", "Hi"}});
    EXPECT_EQ(bundle->localizedString("hello", "", "LibLocalizable"), "Hi");
    auto memory = Bundle::inMemory("Mem", "org.example.mem");
    memory->addStrings("Localizable", "en_US", {{"k", "v"}});
    EXPECT_EQ(memory->localizedString("k"), "v");
}

TEST_F(BundleTest, brokenTableCountsAsMissing) {
    // Starts like JSON but does not parse; the look-up then falls back to the key as it does for
    // an absent table.
    put("strings/Broken.en.json", "{not json");
    auto bundle = Bundle::fromDirectory("Lib", "id", dir);
    EXPECT_EQ(bundle->localizedString("k", "", "Broken"), "k");
}

TEST_F(BundleTest, urlFindsResourcesBelowTheDirectoryAndRefusesPaths) {
    auto bundle = directoryBundle();
    EXPECT_EQ(bundle->url("loadingAnimation", "json"), dir / "loadingAnimation.json");
    EXPECT_EQ(bundle->url("welcome", "json"), dir / "bots" / "welcome.json");
    // With an empty extension, the name is matched as the full file name.
    EXPECT_EQ(bundle->url("welcome.json", ""), dir / "bots" / "welcome.json");
    EXPECT_EQ(bundle->url("missing", "json"), std::nullopt);
    // This path and the next lead to files that exist, so the nullopt comes from the separators in
    // the name.
    EXPECT_EQ(bundle->url("../Lib/loadingAnimation", "json"), std::nullopt);
    EXPECT_EQ(bundle->url("bots/welcome", "json"), std::nullopt);
    auto memory = Bundle::inMemory("Mem", "id");
    // The registered path is returned as given, though no such file is created.
    memory->addResourceFile("bot", "json", "/some/where/bot.json");
    EXPECT_EQ(memory->url("bot", "json"), std::filesystem::path("/some/where/bot.json"));
}

// The folders are listed once: later look-ups, of names they hold or not, read no folder again
// while none has changed (a file slipped in with its folder's time of change kept is not
// seen). Once a folder changes, they are listed again. A file is found where a search meets
// it first: a folder's own files before its subfolders', the subfolders in the order of their
// names.
TEST_F(BundleTest, urlListsTheFoldersOnceUntilOneChanges) {
    namespace fs = std::filesystem;
    // With b/shared.json this shows the depth-first order: everything below "a" is searched before
    // "b", so the more deeply nested file wins.
    put("a/deep/shared.json", "{}");
    put("b/shared.json", "{}");
    // Four folders below the root is still searched; the next file sits five down, in "w", and is
    // not found.
    put("b/x/y/z/deepest.json", "{}");
    put("b/x/y/z/w/tooDeep.json", "{}");
    // Folders whose names start with a dot are skipped.
    put(".hidden/inside.json", "{}");
    auto bundle = directoryBundle();
    EXPECT_EQ(bundle->url("shared", "json"), dir / "a" / "deep" / "shared.json");
    EXPECT_EQ(bundle->url("deepest", "json"), dir / "b" / "x" / "y" / "z" / "deepest.json");
    EXPECT_EQ(bundle->url("tooDeep", "json"), std::nullopt);
    EXPECT_EQ(bundle->url("inside", "json"), std::nullopt);
    // This miss comes before the file exists, so the next step can show that the answer is
    // remembered.
    EXPECT_EQ(bundle->url("missing", "png"), std::nullopt);

    // Creating the file alters the folder's modification time; putting the old time back hides the
    // change from the bundle.
    const auto unchanged = fs::last_write_time(dir / "b");
    put("b/missing.png", "");
    fs::last_write_time(dir / "b", unchanged);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(bundle->url("missing", "png"), std::nullopt);
        EXPECT_EQ(bundle->url("shared", "json"), dir / "a" / "deep" / "shared.json");
    }

    // A folder changes: the bundle lists the folders as they are now.
    fs::remove_all(dir / "a");
    // Removing "a" changed the root folder's time, and the fresh listing also picks up
    // missing.png, which had been hidden until now.
    EXPECT_EQ(bundle->url("missing", "png"), dir / "b" / "missing.png");
    EXPECT_EQ(bundle->url("shared", "json"), dir / "b" / "shared.json");
    // A change in a nested folder is noticed too, not just one in the root.
    put("b/x/late.json", "{}");
    EXPECT_EQ(bundle->url("late", "json"), dir / "b" / "x" / "late.json");
}

TEST_F(BundleTest, hasSeesRegisteredFactoriesAndResourceFiles) {
    auto bundle = directoryBundle();
    // The nib is found through its file, the storyboard below only through the registry.
    put("NKEmptyView.nib", "");
    EXPECT_TRUE(bundle->has("NKEmptyView", kNibKind));
    EXPECT_FALSE(bundle->has("ChatController", kStoryboardKind));
    // The entry is filed under the bundle's name, "Lib"; has() asks only whether it exists, so a
    // plain 1 will do.
    ResourceRegistry::shared()->add(kStoryboardKind, "Lib", "ChatController", 1);
    EXPECT_TRUE(bundle->has("ChatController", kStoryboardKind));
}

TEST_F(BundleTest, imagesComeFromTheRegistryThenTheLoader) {
    auto bundle = Bundle::inMemory("Lib", "id");
    // Strings take the place of pictures, as both registry and loader carry std::any.
    ResourceRegistry::shared()->add(kImageKind, "Lib", "registered", std::string("pixels"));
    Bundle::setImageLoader([](const Bundle& b, std::string_view name) -> std::any {
        if (name == "onDisk") {
            return b.name() + "/onDisk";
        }
        // An empty std::any tells the bundle that the loader has no such picture.
        return {};
    });
    EXPECT_EQ(std::any_cast<std::string>(bundle->image("registered")), "pixels");
    EXPECT_EQ(std::any_cast<std::string>(bundle->image("onDisk")), "Lib/onDisk");
    EXPECT_FALSE(bundle->image("none").has_value());
    // The loader is shared by all bundles, so it is removed here. The look-up that follows also
    // shows that the earlier result was not kept.
    Bundle::setImageLoader({});
    EXPECT_FALSE(bundle->image("onDisk").has_value());
}

TEST_F(BundleTest, bundlesAreFoundByNameAndResetWithTheContext) {
    EXPECT_EQ(Bundle::main()->name(), "main");
    auto host = Bundle::inMemory("Host", "org.example.host");
    Bundle::setMain(host);
    Bundle::registerBundle(Bundle::inMemory("Merrow", "org.example.merrow"));
    // The host was never passed to registerBundle(); being the main bundle is enough to be found
    // by name.
    EXPECT_EQ(Bundle::named("Host"), host);
    EXPECT_EQ(Bundle::named("Merrow")->identifier(), "org.example.merrow");
    EXPECT_EQ(Bundle::named("Nope"), nullptr);
    // Drops both the registrations and the chosen main bundle, after which the default "main" is
    // back.
    ServiceContext::current().reset();
    EXPECT_EQ(Bundle::named("Merrow"), nullptr);
    EXPECT_EQ(Bundle::main()->name(), "main");
}

}  // namespace
}  // namespace pf

namespace pf {
namespace {

// Sets MERROW_RESOURCES_DIR for one test and puts back what was there.
class ResourcesDirVariable {
public:
    // Copies the old text before changing the variable, because the pointer from getenv() may not
    // outlive setenv(). An unset variable leaves m_previous empty.
    explicit ResourcesDirVariable(const std::optional<std::string>& value) {
        if (const char* old = std::getenv(kName)) {
            m_previous = old;
        }
        set(value);
    }
    // Restores on every exit from the scope, including a failed ASSERT; an empty m_previous unsets
    // the variable again.
    ~ResourcesDirVariable() { set(m_previous); }

private:
    static constexpr const char* kName = "MERROW_RESOURCES_DIR";
    // The environment belongs to the whole process, so no other thread should be reading it
    // meanwhile.
    static void set(const std::optional<std::string>& value) {
        if (value) {
            setenv(kName, value->c_str(), 1);
        } else {
            unsetenv(kName);
        }
    }
    std::optional<std::string> m_previous;
};

TEST_F(BundleTest, resourcesAreFoundWithoutTheEnvironmentOrTheCurrentDirectory) {
    ResourcesDirVariable unset(std::nullopt);
    const auto previous = std::filesystem::current_path();
    // Moves to a folder without resources, so a path relative to the current directory would not
    // lead to them.
    std::filesystem::current_path(Sandbox::current()->caches());
    const auto root = Bundle::resourcesRoot();
    // Restored before the checks; root must be absolute to mean the same folder afterwards.
    std::filesystem::current_path(previous);

    EXPECT_TRUE(root.is_absolute()) << root;
    EXPECT_TRUE(std::filesystem::is_directory(root / "Merrow" / "strings")) << root;
    EXPECT_TRUE(std::filesystem::is_regular_file(root / "bots" / "survey.json")) << root;
}

TEST_F(BundleTest, theVariableOverridesEveryOtherPlace) {
    ResourcesDirVariable set(dir.string());
    ASSERT_TRUE(FileManager::createDirectories(dir).ok());
    // The variable's folder is the sole candidate, not merely the first.
    EXPECT_EQ(Bundle::resourcesCandidates(), std::vector<Bundle::Path>{dir});
    EXPECT_EQ(Bundle::resourcesRoot(), dir);
}

TEST_F(BundleTest, theFolderTheHostSetsOverridesTheVariableUntilCleared) {
    // This folder is never created, yet it is listed as a candidate once the host's choice is
    // cleared.
    ResourcesDirVariable set((Sandbox::current()->caches() / "from-variable").string());
    ASSERT_TRUE(FileManager::createDirectories(dir).ok());
    Bundle::setResourcesRoot(dir);
    EXPECT_EQ(Bundle::resourcesCandidates(), std::vector<Bundle::Path>{dir});
    EXPECT_EQ(Bundle::resourcesRoot(), dir);
    // An empty path clears the host's choice.
    Bundle::setResourcesRoot({});
    EXPECT_EQ(Bundle::resourcesCandidates(),
              std::vector<Bundle::Path>{Sandbox::current()->caches() / "from-variable"});
}

TEST_F(BundleTest, resourcesNotFoundAreOneErrorNamingWhereItLooked) {
    test::LogCapture logs;
    const auto missing = Sandbox::current()->caches() / "nowhere";
    ResourcesDirVariable set(missing.string());

    // A missing folder is still returned, with the problem reported in the log.
    EXPECT_EQ(Bundle::resourcesRoot(), missing);
    // The second call must add no further log line, which the count of one below verifies.
    Bundle::resourcesRoot();

    auto entries = logs.entries();
    // Guards the entries[0] accesses that follow.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Error);
    EXPECT_NE(entries[0].message.find(missing.string()), std::string::npos) << entries[0].message;
    EXPECT_NE(entries[0].message.find("MERROW_RESOURCES_DIR"), std::string::npos) << entries[0].message;
    EXPECT_NE(entries[0].message.find("pf::Bundle::setResourcesRoot()"), std::string::npos)
        << entries[0].message;
}

// The installed places relative to the library and to the program are one place when both
// folders lie side by side.
TEST_F(BundleTest, eachPlaceIsLookedAtOnce) {
    ResourcesDirVariable unset(std::nullopt);
    auto places = Bundle::resourcesCandidates();
    ASSERT_FALSE(places.empty());
    // Sorting brings equal paths together, as adjacent_find compares neighbours only; the search
    // order does not matter here.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end());
}

TEST_F(BundleTest, resourcesErrorListsThePlacesLookedAtOnceAndBothWaysToGiveTheFolder) {
    ResourcesDirVariable unset(std::nullopt);
    const auto root = Sandbox::current()->caches() / "resources";
    const auto nowhere = Sandbox::current()->caches() / "nowhere";
    ASSERT_TRUE(FileManager::createDirectories(root / "Lib").ok());
    ASSERT_TRUE(FileManager::createDirectories(dir).ok());
    struct Case {
        std::filesystem::path given;
        std::string bundleName;
        // The closing full stop is part of the expected text, so another place listed after this
        // one would fail the test.
        std::optional<std::string> listed;  // none: no error
    };
    // With a bundle name, the folder must contain a subfolder of that name: root holds "Lib",
    // while dir is itself called "Lib" but has none inside. With an empty name, an existing folder
    // is enough.
    const Case cases[] = {
        {nowhere, "", nowhere.string() + "."},
        {nowhere, "Lib", nowhere.string() + "."},
        {dir, "Lib", dir.string() + " (a folder without \"Lib\")."},
        {dir, "", std::nullopt},
        {root, "Lib", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given.string() + " " + c.bundleName);
        Bundle::setResourcesRoot(c.given);
        const auto error = Bundle::resourcesError(c.bundleName);
        // Cleared before the ASSERT, which could otherwise leave the test with the folder still
        // set.
        Bundle::setResourcesRoot({});
        ASSERT_EQ(error.has_value(), c.listed.has_value()) << (error ? error->localizedDescription : "");
        if (!error) {
            continue;
        }
        const std::string& text = error->localizedDescription;
        EXPECT_EQ(error->domain, kBundleErrorDomain);
        EXPECT_NE(text.find("looked in: " + *c.listed), std::string::npos) << text;
        // The first and last occurrences coincide, so the folder is named exactly once.
        EXPECT_EQ(text.find(c.given.string()), text.rfind(c.given.string())) << text;
        EXPECT_NE(text.find("pf::Bundle::setResourcesRoot()"), std::string::npos) << text;
        EXPECT_NE(text.find("MERROW_RESOURCES_DIR"), std::string::npos) << text;
    }
}

}  // namespace
}  // namespace pf
