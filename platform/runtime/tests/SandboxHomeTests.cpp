// The default home: each application's own folder, named after its main bundle's identifier.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/EnvironmentVariable.hpp"
#include "platform/testkit/TempSandbox.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

using SandboxHomeVariable = test::EnvironmentVariable;

// No default factory: the sandbox a host gets when it sets no home. The data folder is in the
// test's temporary sandbox, kept until the test ends.
class SandboxHomeTest : public test::VirtualClockTest {
protected:
    // Members initialize in declaration order, so the temporary sandbox is fetched first and data
    // can be built from its home. Holding the pointer keeps the folder in place when the reset
    // below lets go of the context's services.
    SandboxHomeTest() : temporary(Sandbox::current()), data(temporary->home() / "data") {
        ServiceContext::current().reset();
        // Comes after the reset, so that the loop put on the virtual clock is the one the test
        // goes on to use.
        MainLoop::shared().reset(MainLoop::Clock::Virtual);
        Sandbox::setDefaultFactory({});
    }
    ~SandboxHomeTest() override {
        // The factory is a static setting that outlives this fixture; without this line later
        // tests in the same process would work in a real home folder.
        Sandbox::setDefaultFactory([] { return std::make_shared<test::TempSandbox>(); });
    }
    const std::shared_ptr<Sandbox> temporary;
    const std::filesystem::path data;
};

TEST_F(SandboxHomeTest, theDefaultHomeIsNamedAfterTheIdentifierInTheDataFolder) {
    struct Case {
        const char* name;
        std::string identifier;
        std::optional<std::string> xdgDataHome;
        std::optional<std::string> home;
        std::optional<std::string> path;  // none: an error
    };
    const std::vector<Case> cases = {
        {"XDG_DATA_HOME", "com.example.a", "/data", "/home/ann", "/data/com.example.a"},
        {"HOME", "com.example.b", std::nullopt, "/home/ann", "/home/ann/.local/share/com.example.b"},
        {"a relative XDG_DATA_HOME is ignored", "com.example.a", "data", "/home/ann",
         "/home/ann/.local/share/com.example.a"},
        {"no identifier", "", "/data", "/home/ann", std::nullopt},
        {"a path as identifier", "../other", "/data", "/home/ann", std::nullopt},
        {"a nested identifier", "com/example", "/data", "/home/ann", std::nullopt},
        {"no data folder", "com.example.a", std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // Both variables are in place before the home is computed and end with the loop body, so
        // one case does not leak into the next.
        SandboxHomeVariable xdg("XDG_DATA_HOME", c.xdgDataHome);
        SandboxHomeVariable home("HOME", c.home);
        auto found = Sandbox::homeForIdentifier(c.identifier);
        if (c.path) {
            ASSERT_TRUE(found.ok()) << c.name << ": " << found.error().localizedDescription;
            EXPECT_EQ(found.value(), std::filesystem::path(*c.path)) << c.name;
        } else {
            ASSERT_FALSE(found.ok()) << c.name;
            // The message must fit on a single log line.
            EXPECT_EQ(found.error().localizedDescription.find('\n'), std::string::npos) << c.name;
        }
    }
}

TEST_F(SandboxHomeTest, twoIdentifiersGiveTwoHomesAndTheDefaultFollowsTheMainBundle) {
    // Points the data folder into the temporary sandbox, so the folders made below land there.
    SandboxHomeVariable xdg("XDG_DATA_HOME", data.string());
    Bundle::setMain(Bundle::inMemory("main", "com.example.a"));
    auto first = Sandbox::current();
    EXPECT_EQ(first->home(), data / "com.example.a");
    EXPECT_FALSE(first->homeError());
    EXPECT_TRUE(std::filesystem::is_directory(first->documents()));
    EXPECT_EQ(Sandbox::current(), first) << "made once";

    Bundle::setMain(Bundle::inMemory("main", "com.example.b"));
    // Another identifier gives another sandbox at the next call; the one held in first keeps its
    // own home.
    EXPECT_EQ(Sandbox::current()->home(), data / "com.example.b");

    // A home the host sets stays whatever the main bundle.
    Sandbox::setHome(data / "own");
    Bundle::setMain(Bundle::inMemory("main", "com.example.c"));
    EXPECT_EQ(Sandbox::current()->home(), data / "own");
}

TEST_F(SandboxHomeTest, withoutAnIdentifierTheSandboxSaysWhatToSet) {
    SandboxHomeVariable xdg("XDG_DATA_HOME", data.string());
    auto sandbox = Sandbox::current();
    ASSERT_TRUE(sandbox->homeError());
    EXPECT_EQ(sandbox->homeError()->localizedDescription,
              "The main bundle has no identifier to name the application's data folder: set a main bundle "
              "with an identifier (pf::Bundle::setMain) or a home (pf::Sandbox::setHome).");
    // Joining an empty identifier to the data folder would give a path whose parent is that folder
    // itself, so this catches a home that falls back to the space shared by applications.
    EXPECT_NE(sandbox->home().parent_path(), data) << "nothing in the shared data folder";
}

// A sandbox without a home makes nothing, neither in the temporary folder (a shared one, where
// another user's folder or link of that name could wait) nor elsewhere, and nothing can be made
// at its paths: they are absolute and under no folder.
TEST_F(SandboxHomeTest, aSandboxWithoutAHomeMakesNothingAnywhere) {
    namespace fs = std::filesystem;
    const fs::path tmp = temporary->home() / "tmp";
    // Must exist beforehand, because is_empty throws on a missing folder.
    fs::create_directories(tmp);
    // Two ways to have no home: no identifier to derive one from, and a home set to an empty path.
    for (const bool emptyHome : {false, true}) {
        SCOPED_TRACE(emptyHome ? "an empty home" : "no identifier");
        // Steers anything that would fall back to the system's temporary folder into one that the
        // test can inspect.
        SandboxHomeVariable tmpdir("TMPDIR", tmp.string());
        // Clears the bundle and the sandbox of the previous round, so that the first round really
        // has no identifier.
        ServiceContext::current().reset();
        if (emptyHome) {
            // A valid identifier is given here, so the error comes from the empty home alone and
            // not from a missing name.
            Bundle::setMain(Bundle::inMemory("main", "com.example.a"));
            Sandbox::setHome(fs::path());
        }
        auto sandbox = Sandbox::current();
        ASSERT_TRUE(sandbox->homeError());
        for (const fs::path& path : {sandbox->home(), sandbox->documents(), sandbox->library(),
                                     sandbox->caches(), sandbox->preferences()}) {
            EXPECT_TRUE(path.is_absolute()) << path;
            EXPECT_FALSE(fs::exists(path)) << path;
            std::error_code ec;
            // The error_code overload reports the failure instead of throwing, and here failure is
            // the wanted outcome: a caller that ignores homeError still cannot create anything at
            // these paths.
            fs::create_directories(path, ec);
            EXPECT_TRUE(ec) << path << " can be made";
            // rfind with position 0 matches at the start alone, so this is a prefix test.
            EXPECT_NE(path.string().rfind("/tmp", 0), 0u) << path;
        }
        // Checked after the attempts above, so it covers both what the sandbox did by itself and
        // what they could have left behind.
        EXPECT_TRUE(fs::is_empty(tmp));
    }
}

}  // namespace
}  // namespace pf
