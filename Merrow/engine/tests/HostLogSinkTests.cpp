// A host that routes the framework's lines to a sink of its own, first thing in main, keeps that
// routing through initialize() and every later stop() and start(): the engine turns console
// output on beside it, once, and never takes a host's sink away.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/runtime/ConsoleLogSink.hpp"
#include "platform/runtime/Logger.hpp"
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

    manager()->stop();
    ASSERT_TRUE(manager()->start().ok());
    ov::logError("second failure", std::nullopt);
    EXPECT_TRUE(hostSink.contains("second failure"));
    // Console output is on beside the host's sink, once however often the engine starts.
    EXPECT_EQ(consoleSinks(), 1u);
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
