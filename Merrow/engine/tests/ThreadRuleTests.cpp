// The entry point is used from the main thread only: a call from another thread is stopped where
// the host made it, with a message that names the call and the rule, before it reaches the
// engine or the store.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Merrow/engine/tests/EngineFixture.hpp"

using namespace engine_test;

namespace {

const std::string kRule =
    "() was called off the main thread: the framework is used from the main thread only, the one that "
    "runs pf::MainLoop (hand the call to it with pf::post()).";

// Runs `body` on a thread of its own and gives the message of the programming error it ended
// with, or none.
std::optional<std::string> fatalMessageOffMainThread(const std::function<void()>& body) {
    std::optional<std::string> message;
    std::thread([&] {
        try {
            body();
        } catch (const pf::ProgrammingError& error) {
            message = error.what();
        }
    }).join();
    return message;
}

}  // namespace

TEST_F(EngineTest, callsOffTheMainThreadEndWithTheCallAndTheRule) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    auto m = manager();
    const std::vector<std::pair<std::string, std::function<void()>>> calls = {
        {"createNewChatConversation", [&] { m->createNewChatConversation("welcome", "c1", {}, {}); }},
        {"controller",
         [&] { m->controller(OVChatConversation("welcome", std::string("c1")), nullptr, {}, {}); }},
        {"runBotOnChatConversation", [&] { m->runBotOnChatConversation("c1", "welcome", {}, false, {}); }},
        {"restartChatConversation", [&] { m->restartChatConversation("c1"); }},
        {"clearChatConversation", [&] { m->clearChatConversation("c1"); }},
        {"clearData", [&] { m->clearData(); }},
        {"stop", [&] { m->stop(); }},
        {"getChatConversation", [&] { (void)m->getChatConversation("c1"); }},
        {"exportChatConversation", [&] { (void)m->exportChatConversation("c1"); }},
        {"checkBotExistence", [&] { m->checkBotExistence("welcome", {}); }},
        {"getLastestBot", [&] { (void)m->getLastestBot("welcome"); }},
        {"availableLatestBots", [&] { (void)m->availableLatestBots(); }},
        {"getAllAvailableLastestBotsInfo", [&] { m->getAllAvailableLastestBotsInfo({}); }},
        {"doRetryOnAChatMessageWithAsyncProcess", [&] { m->doRetryOnAChatMessageWithAsyncProcess("x"); }},
    };
    for (const auto& [name, body] : calls) {
        SCOPED_TRACE(name);
        EXPECT_EQ(fatalMessageOffMainThread(body), "OVManager::" + name + kRule);
    }
    // Nothing reached the store or the engine: the framework still runs on the main thread.
    clock.runAll();
    EXPECT_EQ(conversation("c1"), nullptr);
    std::optional<std::string> created;
    manager()->createNewChatConversation("welcome", "c1", {}, [&](auto id, auto) { created = id; });
    clock.runAll();
    EXPECT_EQ(created, "c1");
}

TEST_F(EngineTest, callsWithAResultReturnTheRuleOffTheMainThread) {
    auto m = manager();
    const std::vector<std::pair<std::string, std::function<pf::Result<void>()>>> calls = {
        {"initialize", [&] { return m->initialize(delegate, false); }},
        {"start", [&] { return m->start(); }},
        {"registerBot",
         [&] { return m->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json")); }},
    };
    for (const auto& [name, body] : calls) {
        SCOPED_TRACE(name);
        std::optional<pf::Result<void>> result;
        std::thread([&] { result = body(); }).join();
        ASSERT_TRUE(result);
        ASSERT_FALSE(result->ok());
        EXPECT_EQ(result->error().localizedDescription, "OVManager::" + name + kRule);
    }
    EXPECT_TRUE(m->registeredBots().empty());
    EXPECT_TRUE(m->notReadyError());

    // A document that would import on the main thread.
    ASSERT_TRUE(m->initialize(delegate, false).ok());
    registerSampleBots();
    std::optional<std::string> created;
    m->createNewChatConversation("welcome", "c1", {}, [&](auto id, auto) { created = id; });
    ASSERT_EQ(created, "c1");
    const auto exported = m->exportChatConversation("c1");
    m->clearChatConversation("c1");
    std::optional<pf::Result<std::string>> imported;
    std::thread([&] { imported = m->importChatConversation(exported); }).join();
    ASSERT_TRUE(imported && !imported->ok());
    EXPECT_EQ(imported->error().localizedDescription, "OVManager::importChatConversation" + kRule);
    EXPECT_EQ(conversation("c1"), nullptr);
}

// Outside tests a call without a result ends the process, and the message is what it leaves on standard
// error.
TEST_F(EngineTest, aCallOffTheMainThreadEndsTheProcessWithTheRule) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    registerSampleBots();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeEnds[1], STDERR_FILENO);
        pf::setFatalThrows(false);
        std::thread([] { OVManager::shared()->createNewChatConversation("welcome", "c1", {}, {}); }).join();
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string output;
    char buffer[512];
    for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        output.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
    EXPECT_NE(output.find("OVManager::createNewChatConversation" + kRule), std::string::npos) << output;
}
