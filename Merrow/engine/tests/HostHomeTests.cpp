// Each application keeps its own conversations and bot library: the default home is named
// after the main bundle's identifier.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/EnvironmentVariable.hpp"
#include "platform/testkit/RemovedCurrentFolder.hpp"
#include "platform/testkit/TempSandbox.hpp"

using namespace engine_test;

namespace {

// Hosts that set no home, over $XDG_DATA_HOME in the test's temporary sandbox. Each launch()
// is a new process of the application with that identifier.
class HostHomeTest : public EngineTest {
protected:
    // Holds on to the sandbox in use before the factory is cleared below. `data` hangs under its
    // home, so what the applications write stays inside the test's own folder. The folder at
    // `data` is only named here, not made, which lets later cases read its existence as proof that
    // something was written.
    HostHomeTest() : temporary(pf::Sandbox::current()), data(temporary->home() / "data") {
        // The old value is copied into a string at once, because the pointer from getenv() may no
        // longer be valid after the setenv() below. With the variable unset, the optional stays
        // empty.
        if (const char* old = std::getenv("XDG_DATA_HOME")) {
            previousDataHome = old;
        }
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        // With an empty factory no test sandbox is supplied, so the home comes from the default
        // rule under test: XDG_DATA_HOME plus the main bundle's identifier.
        pf::Sandbox::setDefaultFactory({});
    }
    // Undoes the constructor's process-wide changes, also when an ASSERT has ended the test early.
    // Without it, later tests in the same process would run without a temporary sandbox and with
    // this test's data folder.
    ~HostHomeTest() override {
        pf::Sandbox::setDefaultFactory([] { return std::make_shared<pf::test::TempSandbox>(); });
        // A variable that was not set has to be removed again: an empty XDG_DATA_HOME is not the
        // same state as none.
        if (previousDataHome) {
            ::setenv("XDG_DATA_HOME", previousDataHome->c_str(), 1);
        } else {
            ::unsetenv("XDG_DATA_HOME");
        }
    }

    // Drops the services of the previous application first, then names the new one. The bundle has
    // to be in place before initialize(), since the home is named after its identifier. The result
    // is returned rather than asserted here, because gtest's ASSERT macros work only in functions
    // that return void.
    pf::Result<void> launch(const std::string& identifier) {
        pf::ServiceContext::current().reset();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", identifier, pf::Bundle::resourcesRoot() / "bots"));
        auto started = manager()->initialize({}, false);
        // The sample bot is registered only after a successful start, as registerBot() is refused
        // when the home cannot be named.
        if (started.ok()) {
            EXPECT_TRUE(
                manager()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")).ok());
        }
        return started;
    }

    // Counts what the store of the application launched last holds, so the same call answers for A
    // or for B depending on the latest launch().
    std::size_t storedConversations() { return store()->objects<OVChatConversation>().count(); }

    // Declared before `data`, whose initializer reads it: members are initialized in the order of
    // declaration, whatever the constructor's list says.
    const std::shared_ptr<pf::Sandbox> temporary;
    const std::filesystem::path data;
    // Empty means that the variable was not set before the test, and the destructor then unsets
    // it.
    std::optional<std::string> previousDataHome;
};

// The count goes 1 in A, 0 in a fresh B, 1 and back to 0 in B after clearData(), and still 1 on
// the return to A. Each application is stopped before the next launch().
TEST_F(HostHomeTest, twoApplicationsKeepTheirOwnConversationsAndBots) {
    ASSERT_TRUE(launch("com.example.a").ok());
    create("welcome", "a-conversation");
    EXPECT_TRUE(std::filesystem::exists(data / "com.example.a" / "Documents"));
    EXPECT_EQ(OVBotImportManager::shared()->botsDirectory(), data / "com.example.a" / "Library" / "bots");
    manager()->stop();

    ASSERT_TRUE(launch("com.example.b").ok());
    EXPECT_EQ(storedConversations(), 0u) << "B sees none of A's conversations";
    create("welcome", "b-conversation");
    manager()->clearData();
    EXPECT_EQ(storedConversations(), 0u);
    manager()->stop();

    ASSERT_TRUE(launch("com.example.a").ok());
    EXPECT_EQ(storedConversations(), 1u) << "B's clearData() left A's conversations";
    // The count alone could be met by B's conversation landing in A's store, so the id is checked
    // too.
    EXPECT_NE(conversation("a-conversation"), nullptr);
    manager()->stop();
}

// A home that cannot be named (no identifier for the default one, an empty home given) is told
// at initialize() and to every creation, and nothing is kept anywhere; a home the host sets is
// enough.
TEST_F(HostHomeTest, aHomeThatCannotBeNamedIsToldAtInitialize) {
    struct Case {
        const char* identifier;
        // No value means that setHome() is not called at all; an empty path means that it is
        // called with nothing in it. The two give different messages.
        std::optional<std::filesystem::path> home;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"", std::nullopt,
         "The main bundle has no identifier to name the application's data folder: set a main bundle with an "
         "identifier (pf::Bundle::setMain) or a home (pf::Sandbox::setHome)."},
        {"com.example.a", std::filesystem::path(),
         "The home given to pf::Sandbox::setHome() is empty: name the folder that keeps the application's "
         "data."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        pf::ServiceContext::current().reset();
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", c.identifier, pf::Bundle::resourcesRoot() / "bots"));
        if (c.home) {
            pf::Sandbox::setHome(*c.home);
        }
        auto started = manager()->initialize({}, false);
        ASSERT_FALSE(started.ok());
        EXPECT_EQ(started.error().localizedDescription, c.expected);
        // No clock is run between the call and the check, so the completion has to come before
        // createNewChatConversation() returns.
        std::optional<pf::Error> failure;
        manager()->createNewChatConversation(
            "welcome", std::nullopt, {},
            [&](std::optional<std::string>, std::optional<pf::Error> error) { failure = error; });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->localizedDescription, c.expected);
        EXPECT_FALSE(std::filesystem::exists(data)) << "nothing written to the shared data folder";

        // Mends the home in the same context, without a reset, to show that a refused initialize()
        // can be followed by one that succeeds.
        pf::Sandbox::setHome(data / "own");
        EXPECT_TRUE(manager()->initialize({}, false).ok());
        manager()->stop();
        // The next round again expects `data` not to exist, so the folder made by the successful
        // start has to go.
        std::filesystem::remove_all(data);
    }
}

// After initialize() is refused for a home that cannot be named, no call keeps anything in the
// temporary folder that stands in for it: each is refused with initialize()'s reason, by its
// result or completion, or on one error line.
TEST_F(HostHomeTest, noCallKeepsAnythingWhereTheHomeCannotBeNamed) {
    // Makes a real conversation and a valid export under a proper home first, so that the refusals
    // below can only come from the home and not from an unknown id or a bad document.
    ASSERT_TRUE(launch("com.example.a").ok());
    create("welcome", "kept");
    const auto document = manager()->exportChatConversation("kept");
    ASSERT_TRUE(document);
    manager()->stop();

    for (const bool emptyHome : {false, true}) {
        SCOPED_TRACE(emptyHome ? "an empty home" : "no identifier");
        pf::ServiceContext::current().reset();
        pf::Bundle::setMain(pf::Bundle::fromDirectory("main", emptyHome ? "com.example.a" : "",
                                                      pf::Bundle::resourcesRoot() / "bots"));
        if (emptyHome) {
            pf::Sandbox::setHome(std::filesystem::path());
        }
        auto started = manager()->initialize({}, false);
        ASSERT_FALSE(started.ok());
        const std::string reason = started.error().localizedDescription;
        // Taken after the refused initialize(), so it is the store file's path in the sandbox that
        // now stands in for the home.
        const auto standIn = pf::Sandbox::current()->documents() / ov::kWorkflowManagerFileName;

        auto imported = manager()->importChatConversation(document);
        ASSERT_FALSE(imported.ok());
        EXPECT_EQ(imported.error().localizedDescription, "The conversation cannot be imported. " + reason);
        // Each call gets its own capture, so the one line counted belongs to that call. The ASSERT
        // returns from the lambda only: after a failure the remaining calls are still tried.
        const auto saysReasonOnce = [&](const std::function<void()>& call) {
            pf::test::TraceCapture traces;
            call();
            ASSERT_EQ(traces.lines().size(), 1u);
            EXPECT_NE(traces.lines()[0].find(reason), std::string::npos) << traces.lines()[0];
        };
        saysReasonOnce([&] { EXPECT_EQ(manager()->getChatConversation("kept"), nullptr); });
        saysReasonOnce([&] { EXPECT_FALSE(manager()->exportChatConversation("kept")); });
        saysReasonOnce([&] { manager()->clearChatConversation("kept"); });
        // No message has this id, yet the line must give the home's reason.
        saysReasonOnce([&] { manager()->doRetryOnAChatMessageWithAsyncProcess("m"); });
        saysReasonOnce([&] { manager()->clearData(); });
        saysReasonOnce([&] { EXPECT_EQ(OVManager::defaultStore(), nullptr); });
        std::optional<pf::Error> screenError;
        manager()->controller(OVChatConversation("welcome", std::string("kept"), {}), nullptr, {},
                              [&](auto, std::optional<pf::Error> error) { screenError = error; });
        ASSERT_TRUE(screenError);
        EXPECT_EQ(screenError->localizedDescription, "The conversation screen cannot be made. " + reason);
        // Checked after all the calls above, so a store file opened by whichever of them shows up
        // here.
        EXPECT_FALSE(std::filesystem::exists(standIn)) << standIn;
    }
}

// A home that cannot be named keeps nothing anywhere: no folder is made in the temporary folder
// (the test's own, or one that cannot be used), registering a bot is refused with initialize()'s
// reason, and the library calls answer that there is no home.
TEST_F(HostHomeTest, withoutAHomeTheBotLibraryKeepsNothingAndSaysWhy) {
    namespace fs = std::filesystem;
    // Made up front because fs::is_empty() at the end of each round throws for a folder that does
    // not exist.
    const fs::path tmp = temporary->home() / "tmp";
    fs::create_directories(tmp);
    const fs::path aFile = temporary->home() / "a-file";
    // The unnamed stream closes at the end of the statement, so the file is on disk before TMPDIR
    // points to it.
    std::ofstream(aFile) << "not a folder";
    struct Case {
        const char* name;
        const char* identifier;
        bool emptyHome;
        std::string tmpdir;
    };
    const std::vector<Case> cases{
        {"an empty home", "com.example.a", true, tmp.string()},
        {"a bundle without identifier", "", false, tmp.string()},
        {"no identifier, TMPDIR a file", "", false, aFile.string()},
        {"no identifier, TMPDIR missing", "", false, (temporary->home() / "missing").string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pf::test::EnvironmentVariable tmpdir("TMPDIR", c.tmpdir);
        pf::ServiceContext::current().reset();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", c.identifier, pf::Bundle::resourcesRoot() / "bots"));
        if (c.emptyHome) {
            pf::Sandbox::setHome(fs::path());
        }
        auto started = manager()->initialize({}, false);
        ASSERT_FALSE(started.ok());
        const std::string reason = started.error().localizedDescription;

        pf::test::DebugAssertionCapture assertions;
        for (const auto& strategy :
             {OVBotFetchingStrategy::offline("welcome.json"), OVBotFetchingStrategy::online()}) {
            auto registered = manager()->registerBot("welcome", strategy);
            ASSERT_FALSE(registered.ok());
            EXPECT_EQ(registered.error().localizedDescription,
                      "The bot \"welcome\" cannot be registered. " + reason);
        }
        // One assertion for each of the two strategies tried in the loop.
        EXPECT_EQ(assertions.messages().size(), 2u);
        // A refused registration must leave no entry behind; the "stranger" and "welcome" checks
        // below rely on starting from an empty list.
        EXPECT_TRUE(manager()->registeredBots().empty());

        {
            // The inner scope ends this capture before checkBotExistence(), so the two lines
            // counted are those of the two library calls.
            pf::test::TraceCapture traces;
            EXPECT_TRUE(manager()->availableLatestBots().empty());
            EXPECT_EQ(manager()->getLastestBot("welcome"), nullptr);
            ASSERT_EQ(traces.lines().size(), 2u);
            for (const auto& line : traces.lines()) {
                EXPECT_EQ(line, "The bot library cannot be listed. " + reason);
            }
        }
        // A bot never registered: registering it is impossible here, so the home's reason comes first.
        std::optional<pf::Error> unregistered;
        manager()->checkBotExistence("stranger",
                                     [&](std::optional<pf::Error> error) { unregistered = error; });
        ASSERT_TRUE(unregistered);
        EXPECT_EQ(unregistered->localizedDescription,
                  "The bot \"stranger\" cannot be made available. " + reason);
        // A registration from before the home was lost.
        manager()->registeredBots().insert_or_assign("welcome",
                                                     OVBotFetchingStrategy::offline("welcome.json"));
        std::optional<pf::Error> checked;
        manager()->checkBotExistence("welcome", [&](std::optional<pf::Error> error) { checked = error; });
        ASSERT_TRUE(checked);
        EXPECT_EQ(checked->localizedDescription, "The bot \"welcome\" cannot be made available. " + reason);

        const auto sandbox = pf::Sandbox::current();
        for (const fs::path& path : {sandbox->home(), sandbox->documents(), sandbox->library(),
                                     sandbox->caches(), OVBotImportManager::shared()->botsDirectory()}) {
            EXPECT_FALSE(fs::exists(path)) << path;
            EXPECT_TRUE(path.is_absolute()) << path;
            // rfind() from position 0 can match only at the start, so it works as a prefix test:
            // "/tmp/x" gives 0 for "/tmp" and fails, while "/srv/tmp" gives npos and passes.
            for (const fs::path& shared : {tmp, fs::path("/tmp"), fs::path("/var/tmp")}) {
                EXPECT_NE(path.string().rfind(shared.string(), 0), 0u) << path << " lies in " << shared;
            }
        }
        EXPECT_TRUE(fs::is_empty(tmp)) << "nothing made in the temporary folder";
        EXPECT_FALSE(fs::exists(data)) << "nothing written to the shared data folder";
        // The bare file name resolves against the current folder, which is where a store opened
        // with an empty home path would end up.
        EXPECT_FALSE(fs::exists(fs::path(ov::kWorkflowManagerFileName))) << "nor in the current folder";
    }
}

// A home named by a relative path whose current folder has been removed: initialize() says that
// the current folder is gone and what to do, rather than naming an empty folder.
TEST_F(HostHomeTest, aRelativeHomeWhoseCurrentFolderIsGoneIsSaidAtInitialize) {
    // Comes before setHome(), so the relative path has no folder to resolve against by the time
    // initialize() reads it.
    pf::test::RemovedCurrentFolder gone;
    ASSERT_TRUE(gone.removed());
    pf::test::LogCapture logs;
    pf::ServiceContext::current().reset();
    pf::Bundle::setMain(
        pf::Bundle::fromDirectory("main", "com.example.a", pf::Bundle::resourcesRoot() / "bots"));
    pf::Sandbox::setHome("relative-home");

    auto started = manager()->initialize({}, false);

    ASSERT_FALSE(started.ok());
    // The path is expected just as the host gave it, "relative-home/Documents/" and the file name,
    // since there is no current folder to make it absolute with. The words in parentheses are the
    // system's text for ENOENT.
    EXPECT_EQ(
        started.error().localizedDescription,
        "The conversations cannot run: the store cannot be opened: the store file relative-home/Documents/" +
            std::string(ov::kWorkflowManagerFileName) +
            " cannot be found: its path is relative and the current folder is gone (No such file or "
            "directory). Name the home by its absolute path with pf::Sandbox::setHome().");
}

}  // namespace
