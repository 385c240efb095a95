// A host that routes the framework's lines to a sink of its own, first thing in main, keeps that
// routing through initialize() and every later stop() and start(): the engine turns console
// output on beside it, once in the process, and never takes a host's sink away, a reset of the
// service context included.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/runtime/ConsoleLogSink.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

namespace {

class HostLogSinkTest : public EngineTest {
protected:
    // The host's own sink, set before the framework is initialized.
    pf::test::LogCapture hostSink;

    static std::size_t consoleSinks() {
        const auto sinks = pf::Logger::shared().sinks();
        return static_cast<std::size_t>(std::count_if(sinks.begin(), sinks.end(), [](const auto& sink) {
            return std::dynamic_pointer_cast<pf::ConsoleLogSink>(sink) != nullptr;
        }));
    }
};

}  // namespace

TEST_F(HostLogSinkTest, anErrorReachesTheHostsSinkAfterInitializeAndAfterARestart) {
    ASSERT_TRUE(manager()->initialize(delegate, true).ok());
    ov::logError("first failure", std::nullopt);
    EXPECT_TRUE(hostSink.contains("first failure"));
    // The first start in the process added console output beside the host's sink; a later one
    // (another case of this process) added none.
    const std::size_t consoleAfterFirstStart = consoleSinks();
    EXPECT_LE(consoleAfterFirstStart, 1u);

    manager()->stop();
    ASSERT_TRUE(manager()->start().ok());
    ov::logError("second failure", std::nullopt);
    EXPECT_TRUE(hostSink.contains("second failure"));
    // Console output is added once however often the engine starts.
    EXPECT_EQ(consoleSinks(), consoleAfterFirstStart);
}

TEST_F(HostLogSinkTest, aHostThatTakesTheConsoleSinkAwayAfterTheFirstStartKeepsItAway) {
    ASSERT_TRUE(manager()->initialize(delegate, true).ok());
    pf::Logger::shared().setSinks({hostSink.sink()});
    manager()->stop();
    ASSERT_TRUE(manager()->start().ok());
    EXPECT_EQ(consoleSinks(), 0u);
    ov::logError("after the restart", std::nullopt);
    EXPECT_TRUE(hostSink.contains("after the restart"));
}

// The logger is the process's: a host whose service context is reset and whose engine starts
// again in a new one keeps the sinks it set.
TEST_F(HostLogSinkTest, aHostsSinksStayAsItLeftThemWhenTheServiceContextIsResetAndTheEngineStartsAgain) {
    ASSERT_TRUE(manager()->initialize(delegate, true).ok());
    pf::Logger::shared().setSinks({hostSink.sink()});
    manager()->stop();
    pf::ServiceContext::current().reset();
    pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
        "engine-tests", ov::workflowManagerVersion, ov::workflowManagerSchema()));
    ASSERT_TRUE(manager()->initialize(delegate, true).ok());
    const auto sinks = pf::Logger::shared().sinks();
    ASSERT_EQ(sinks.size(), 1u);
    EXPECT_EQ(sinks[0], hostSink.sink());
    ov::logError("in the new context", std::nullopt);
    EXPECT_TRUE(hostSink.contains("in the new context"));
}
