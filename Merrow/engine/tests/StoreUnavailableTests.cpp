// A host whose store cannot be opened (its home in use by another process, a home or a Documents
// that cannot be written, a Documents that is a file) keeps running: initialize() says why, and every later
// call returns, with that reason or one error line, until the store can be opened again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/UnwritableFolder.hpp"
#include "platform/testkit/store/OtherProcessStore.hpp"

using namespace engine_test;

namespace {

namespace fs = std::filesystem;

// What keeps a home's store from opening while it lives; its end frees the home.
using Blocker = std::shared_ptr<void>;

struct BlockedHome {
    const char* name;
    // Blocks `home` (not made yet).
    std::function<Blocker(const fs::path& home)> block;
    // Why the store cannot be opened, given the home and what blocks it.
    std::function<std::string(const fs::path& home, const Blocker& blocker)> reason;
};

std::string storeFile(const fs::path& home) {
    return (home / "Documents" / ov::kWorkflowManagerFileName).string();
}

const std::vector<BlockedHome>& blockedHomes() {
    static const std::vector<BlockedHome> homes{
        {"in use by another process",
         [](const fs::path& home) -> Blocker {
             fs::create_directories(home / "Documents");
             auto other = std::make_shared<pf::test::OtherProcessStore>(pf::StoreConfiguration::file(
                 storeFile(home), ov::workflowManagerVersion, ov::workflowManagerSchema()));
             EXPECT_TRUE(other->opened());
             return other;
         },
         [](const fs::path& home, const Blocker& blocker) {
             const auto other = std::static_pointer_cast<pf::test::OtherProcessStore>(blocker);
             return "the store file " + storeFile(home) + " is in use by another process (process " +
                    std::to_string(other->pid()) +
                    "). One program at a time can use a home: end the other program, or choose another home "
                    "with pf::Sandbox::setHome().";
         }},
        {"that cannot be written",
         [](const fs::path& home) -> Blocker {
             fs::create_directories(home);
             return std::make_shared<pf::test::UnwritableFolder>(home);
         },
         [](const fs::path& home, const Blocker&) {
             return "the folder " + (home / "Documents").string() +
                    " cannot be made: Permission denied. Choose a home that can be written with "
                    "pf::Sandbox::setHome().";
         }},
        {"with a Documents that cannot be written",
         [](const fs::path& home) -> Blocker {
             fs::create_directories(home / "Documents");
             return std::make_shared<pf::test::UnwritableFolder>(home / "Documents");
         },
         [](const fs::path& home, const Blocker&) {
             return "the store file " + storeFile(home) +
                    " cannot be written: Permission denied. Choose a home that can be written with "
                    "pf::Sandbox::setHome().";
         }},
        {"whose Documents is a file",
         [](const fs::path& home) -> Blocker {
             fs::create_directories(home);
             std::ofstream(home / "Documents") << "not a folder";
             return std::shared_ptr<void>(nullptr, [home](void*) { fs::remove(home / "Documents"); });
         },
         [](const fs::path& home, const Blocker&) {
             return "the folder " + (home / "Documents").string() +
                    " cannot be made: a file of that name is in its place. Choose another home with "
                    "pf::Sandbox::setHome().";
         }},
    };
    return homes;
}

class StoreUnavailableTest : public EngineTest {
protected:
    // A new process of the host on `home`, its store kept in the home as an application's is.
    void launchOn(const fs::path& home) {
        pf::ServiceContext::current().reset();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
        pf::Bundle::setMain(
            pf::Bundle::fromDirectory("main", "com.example.host", pf::Bundle::resourcesRoot() / "bots"));
        pf::Sandbox::setHome(home);
        ov::workflowManagerConfiguration();
    }

    // The host launched on a home blocked as `blocked` says (one of its own, in the test's
    // folder): what blocks it, and why its store cannot be opened.
    struct BlockedLaunch {
        Blocker blocker;
        std::string reason;
    };
    BlockedLaunch launchOnBlocked(const BlockedHome& blocked) {
        const fs::path home = folder / (std::string(blocked.name).substr(0, 6) + "-home");
        Blocker blocker = blocked.block(home);
        BlockedLaunch launch{blocker, blocked.reason(home, blocker)};
        launchOn(home);
        return launch;
    }

    // The errors the calls that need a started framework complete with: creating `created`,
    // then restarting and running `existing`.
    std::vector<std::optional<pf::Error>> errorsOfCallsThatNeedAStart(const std::string& created,
                                                                      const std::string& existing) {
        std::vector<std::optional<pf::Error>> completed;
        manager()->createNewChatConversation(
            "welcome", created, {},
            [&](std::optional<std::string>, std::optional<pf::Error> error) { completed.push_back(error); });
        manager()->restartChatConversation(
            existing, std::nullopt, false, {}, false,
            [&](std::optional<pf::Error> error) { completed.push_back(error); });
        manager()->runBotOnChatConversation(
            existing, "welcome", {}, false,
            [&](std::optional<pf::Error> error) { completed.push_back(error); });
        return completed;
    }

    // The export document of a conversation "kept" of the welcome bot, made in a store of its own.
    pf::Data keptDocument() {
        EXPECT_TRUE(manager()->initialize(delegate, false).ok());
        registerSampleBots();
        create("welcome", "kept");
        auto document = manager()->exportChatConversation("kept");
        EXPECT_TRUE(document);
        manager()->stop();
        return document.value_or(pf::Data{});
    }

    // The test's temporary folder, kept while each launch sets a home of its own in it.
    const std::shared_ptr<pf::Sandbox> temporary = pf::Sandbox::current();
    const fs::path folder = temporary->home() / "homes";
};

// The error lines a call wrote, each checked to give `reason`.
std::size_t errorLinesOf(const std::function<void()>& call, const std::string& reason) {
    pf::test::TraceCapture traces;
    call();
    const auto lines = traces.lines();
    for (const auto& line : lines) {
        EXPECT_NE(line.find("the store cannot be opened: " + reason), std::string::npos) << line;
    }
    return lines.size();
}

TEST_F(StoreUnavailableTest, everyCallReturnsWhileTheStoreCannotBeOpenedAndWorksOnceItCan) {
    const pf::Data document = keptDocument();
    for (const auto& blocked : blockedHomes()) {
        SCOPED_TRACE(std::string("a home ") + blocked.name);
        BlockedLaunch launch = launchOnBlocked(blocked);
        const std::string& reason = launch.reason;

        // Before initialize(), as after it.
        auto imported = manager()->importChatConversation(document);
        ASSERT_FALSE(imported.ok());
        EXPECT_TRUE(imported.error().localizedDescription.starts_with(
            "The conversation cannot be imported: the store cannot be opened: " + reason))
            << imported.error().localizedDescription;

        auto started = manager()->initialize(delegate, false);
        ASSERT_FALSE(started.ok());
        const std::string startError = started.error().localizedDescription;
        EXPECT_TRUE(startError.starts_with("The conversations cannot run: the store cannot be opened: "))
            << startError;
        EXPECT_NE(startError.find(reason), std::string::npos) << startError;
        EXPECT_EQ(startError.find('\n'), std::string::npos);
        // Registration needs the bots library only, which a home that cannot be written cannot
        // hold either: there it fails with the library's error. A home in use is the other
        // program's, its library too: the registration is refused with the reason, and writes
        // nothing there.
        for (const std::string uuid : {"welcome", "survey"}) {
            pf::test::DebugAssertionCapture assertions;
            auto registered = manager()->registerBot(uuid, OVBotFetchingStrategy::offline(uuid + ".json"));
            if (std::string(blocked.name) == "that cannot be written") {
                ASSERT_FALSE(registered.ok());
                EXPECT_TRUE(OVBotImportManager::isLibraryNotWritable(registered.error()))
                    << registered.error().localizedDescription;
            } else if (std::string(blocked.name) == "in use by another process") {
                ASSERT_FALSE(registered.ok());
                EXPECT_EQ(
                    registered.error().localizedDescription,
                    "The bot \"" + uuid + "\" cannot be registered: the store cannot be opened: " + reason);
                EXPECT_FALSE(fs::exists(pf::Sandbox::current()->library() / "bots"));
            } else {
                EXPECT_TRUE(registered.ok()) << registered.error().localizedDescription;
            }
        }

        imported = manager()->importChatConversation(document);
        ASSERT_FALSE(imported.ok());
        EXPECT_TRUE(imported.error().localizedDescription.starts_with(
            "The conversation cannot be imported: the store cannot be opened: " + reason))
            << imported.error().localizedDescription;

        std::shared_ptr<OVChatConversation> found;
        EXPECT_EQ(errorLinesOf([&] { found = manager()->getChatConversation("kept"); }, reason), 1u);
        EXPECT_EQ(found, nullptr);
        std::optional<pf::Data> exported;
        EXPECT_EQ(errorLinesOf([&] { exported = manager()->exportChatConversation("kept"); }, reason), 1u);
        EXPECT_FALSE(exported);
        EXPECT_EQ(errorLinesOf([&] { manager()->clearChatConversation("kept"); }, reason), 1u);
        EXPECT_EQ(errorLinesOf([&] { manager()->doRetryOnAChatMessageWithAsyncProcess("m"); }, reason), 1u);
        EXPECT_EQ(errorLinesOf([&] { manager()->clearData(); }, reason), 1u);

        // Calls with a completion complete with initialize()'s error, or one that gives its reason.
        const auto completed = errorsOfCallsThatNeedAStart("new", "kept");
        ASSERT_EQ(completed.size(), 3u);
        for (const auto& error : completed) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->localizedDescription, startError);
        }
        std::optional<pf::Error> screenError;
        manager()->controller(OVChatConversation("welcome", std::string("kept"), {}), nullptr, {},
                              [&](auto screen, std::optional<pf::Error> error) {
                                  EXPECT_EQ(screen, nullptr);
                                  screenError = error;
                              });
        ASSERT_TRUE(screenError);
        EXPECT_TRUE(screenError->localizedDescription.starts_with(
            "The conversation screen cannot be made: the store cannot be opened: " + reason))
            << screenError->localizedDescription;

        // Freed, the home works as any other: a later initialize() starts, and every call acts.
        launch.blocker.reset();
        ASSERT_TRUE(manager()->initialize(delegate, false).ok());
        imported = manager()->importChatConversation(document);
        ASSERT_TRUE(imported.ok()) << imported.error().localizedDescription;
        EXPECT_EQ(imported.value(), "kept");
        EXPECT_NE(manager()->getChatConversation("kept"), nullptr);
        EXPECT_TRUE(manager()->exportChatConversation("kept"));
        manager()->clearChatConversation("kept");
        EXPECT_EQ(manager()->getChatConversation("kept"), nullptr);
        manager()->stop();
    }
}

// Once the store can be opened again, nothing says a cause that has passed: the calls that need
// a started framework say that initialize() is to be called again, and after it they act. While
// it cannot, defaultStore() gives no store and says why on one line.
// A second program on a home in use registers nothing into the first one's bot library: the
// library's files stay as the first program keeps them, a new build included, until the home is
// free; then the registration copies the file. The host gets the refusal as its result, and the
// log says it as an error line, not as a failed assertion of the host's configuration.
TEST_F(StoreUnavailableTest, aRegistrationOnAHomeInUseWritesNothingIntoItsLibrary) {
    const fs::path home = folder / "shared-home";
    const fs::path bots = home / "Library" / "bots";
    const fs::path bundle = folder / "bundle";
    fs::create_directories(bots);
    fs::create_directories(bundle);
    std::string first = pf::FileManager::read(pf::Bundle::resourcesRoot() / "bots" / "welcome.json").value();
    ASSERT_TRUE(pf::FileManager::writeAtomic(bots / "welcome_1.json", first).ok());
    std::string second = first;
    const std::string build = "\"build\": 1";
    ASSERT_NE(second.find(build), std::string::npos);
    second.replace(second.find(build), build.size(), "\"build\": 2");
    ASSERT_TRUE(pf::FileManager::writeAtomic(bundle / "welcome.json", second).ok());
    auto listing = [&] {
        std::vector<std::pair<std::string, std::string>> files;
        for (const auto& entry : fs::directory_iterator(bots)) {
            files.emplace_back(entry.path().filename().string(), pf::FileManager::read(entry.path()).value());
        }
        std::sort(files.begin(), files.end());
        return files;
    };
    const auto kept = listing();

    // The first program holds the home.
    auto other = blockedHomes()[0].block(home);
    const std::string reason = blockedHomes()[0].reason(home, other);
    launchOn(home);
    pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "com.example.host", bundle));
    for (const auto& strategy : {OVBotFetchingStrategy::offline("welcome.json"),
                                 OVBotFetchingStrategy::onlineWithDefault(std::nullopt, "welcome.json"),
                                 OVBotFetchingStrategy::online()}) {
        pf::test::DebugAssertionCapture assertions;
        pf::test::TraceCapture traces;
        auto registered = manager()->registerBot("welcome", strategy);
        ASSERT_FALSE(registered.ok());
        EXPECT_EQ(registered.error().localizedDescription,
                  "The bot \"welcome\" cannot be registered: the store cannot be opened: " + reason);
        EXPECT_TRUE(assertions.messages().empty()) << ::testing::PrintToString(assertions.messages());
        EXPECT_EQ(traces.lines(), std::vector<std::string>{registered.error().localizedDescription});
    }
    EXPECT_EQ(manager()->registeredBots().count("welcome"), 0u);
    EXPECT_EQ(listing(), kept);

    // Once the other program has ended, the home is this one's.
    other.reset();
    ASSERT_TRUE(manager()->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")).ok());
    EXPECT_EQ(listing().size(), 2u);
    EXPECT_EQ(pf::FileManager::read(bots / "welcome_2.json").value(), second);
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    EXPECT_EQ(manager()->getLastestBot("welcome")->build, 2);
    manager()->stop();
}

TEST_F(StoreUnavailableTest, onceTheStoreCanBeOpenedTheCallsAskForANewStart) {
    const std::string startAgain =
        "The framework is not started: OVManager::initialize() failed and nothing started it since. Call "
        "OVManager::shared()->initialize() again.";
    for (const auto& blocked : blockedHomes()) {
        SCOPED_TRACE(std::string("a home ") + blocked.name);
        BlockedLaunch launch = launchOnBlocked(blocked);
        const std::string& reason = launch.reason;
        ASSERT_FALSE(manager()->initialize(delegate, false).ok());

        std::shared_ptr<pf::Store> given;
        EXPECT_EQ(errorLinesOf([&] { given = OVManager::defaultStore(); }, reason), 1u);
        EXPECT_EQ(given, nullptr);

        // The bot library lives in the home too: it takes the bots once the home can be written.
        launch.blocker.reset();
        registerSampleBots();
        auto completed = errorsOfCallsThatNeedAStart("new", "new");
        manager()->controller(OVChatConversation("welcome", std::string("new"), {}), nullptr, {},
                              [&](auto screen, std::optional<pf::Error> error) {
                                  EXPECT_EQ(screen, nullptr);
                                  completed.push_back(error);
                              });
        ASSERT_EQ(completed.size(), 4u);
        for (const auto& error : completed) {
            ASSERT_TRUE(error);
            EXPECT_EQ(error->localizedDescription, startAgain);
        }
        EXPECT_NE(OVManager::defaultStore(), nullptr);

        ASSERT_TRUE(manager()->initialize(delegate, false).ok());
        EXPECT_EQ(create("welcome", "new"), "new");
        manager()->clearChatConversation("new");
        manager()->stop();
    }
}

}  // namespace
