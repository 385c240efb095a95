#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "Merrow/botmodel/OVLog.hpp"
#include "Merrow/botmodel/OVLogManager.hpp"
#include "platform/runtime/ConsoleLogSink.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace {

class LogTest : public pf::test::VirtualClockTest {
protected:
    pf::test::LogCapture log;
};

void logAtEveryLevel() {
    ov::logVerbose("v");
    ov::logDebug("d");
    ov::logInfo("i");
    ov::logWarning("w");
    ov::logError("e");
    ov::logDebug("someFunction()", "/src/Merrow/botmodel/OVWMRule.cpp", 12);
}

}  // namespace

TEST_F(LogTest, nothingIsLoggedWhileTheSwitchIsOff) {
    EXPECT_FALSE(ov::logsEnabled());
    // Even an open gate lets nothing through: the functions do not reach the logger.
    pf::Logger::shared().setGate([] { return true; });
    logAtEveryLevel();
    EXPECT_TRUE(log.entries().empty());
}

TEST_F(LogTest, everyLevelIsLoggedWhileTheSwitchIsOn) {
    ov::setLogsEnabled(true);
    logAtEveryLevel();
    const auto entries = log.entries();
    ASSERT_EQ(entries.size(), 6u);
    const std::vector<pf::LogLevel> levels = {pf::LogLevel::Verbose, pf::LogLevel::Debug,
                                              pf::LogLevel::Info,    pf::LogLevel::Warning,
                                              pf::LogLevel::Error,   pf::LogLevel::Debug};
    for (std::size_t i = 0; i < levels.size(); ++i) {
        EXPECT_EQ(entries[i].level, levels[i]) << i;
    }
    EXPECT_EQ(entries[0].message, "v");

    ov::setLogsEnabled(false);
    logAtEveryLevel();
    EXPECT_EQ(log.entries().size(), 6u);
}

TEST_F(LogTest, traceHasThreeLinesWithTheLastPathComponent) {
    ov::setLogsEnabled(true);
    ov::logDebug("processRule(_:botContext:)", "/work/src/Merrow/botmodel/OVRuleEvaluator.cpp", 12);
    ASSERT_EQ(log.messages().size(), 1u);
    EXPECT_EQ(
        log.messages()[0],
        "\u2022 Function: processRule(_:botContext:)\n\u2022 File: OVRuleEvaluator.cpp\n\u2022 Line: 12");
}

TEST_F(LogTest, errorCarriesTheCallersLocationAndError) {
    ov::setLogsEnabled(true);
    pf::Object info;
    info.emplace("event", pf::Value("duplicate"));
    const unsigned line = __LINE__ + 1;
    ov::logError("ignored", pf::Error{"domain", 4, "why"}, info);
    ASSERT_EQ(log.entries().size(), 1u);
    const pf::LogEntry entry = log.entries()[0];
    EXPECT_EQ(entry.location.line(), line);
    EXPECT_NE(std::string(entry.location.file_name()).find("LogTests.cpp"), std::string::npos);
    ASSERT_TRUE(entry.error);
    EXPECT_EQ(entry.error->code, 4);
    EXPECT_EQ(entry.userInfo, info);

    ov::logInfo("plain");
    EXPECT_NE(std::string(log.entries()[1].location.file_name()).find("OVLog.cpp"), std::string::npos);
}

TEST_F(LogTest, resettingTheServiceContextTurnsTheSwitchOff) {
    ov::setLogsEnabled(true);
    pf::ServiceContext::current().reset();
    EXPECT_FALSE(ov::logsEnabled());
    ov::logInfo("after reset");
    EXPECT_TRUE(log.entries().empty());
}

// The first start in a process adds a console sink beside the sinks set, once. Run in a process
// of its own (a death test that runs the test binary again), where nothing started before it.
TEST_F(LogTest, logManagerTurnsConsoleOutputOnOnceBesideTheSinksAlreadySet) {
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            OVLogManager::shared()->initialize();
            OVLogManager::shared()->initialize();
            const auto sinks = pf::Logger::shared().sinks();
            const bool asSet = sinks.size() == 2 && sinks[0] == log.sink() &&
                               std::dynamic_pointer_cast<pf::ConsoleLogSink>(sinks[1]) != nullptr;
            std::_Exit(asSet ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// The logger is the process's: a host that routes the lines after the first start keeps its
// routing when the service context is reset and the engine starts again.
TEST_F(LogTest, theHostsSinksStayAsTheHostLeftThemAcrossAResetOfTheServiceContext) {
    OVLogManager::shared()->initialize();
    pf::Logger::shared().setSinks({log.sink()});
    pf::ServiceContext::current().reset();
    OVLogManager::shared()->initialize();
    const auto sinks = pf::Logger::shared().sinks();
    ASSERT_EQ(sinks.size(), 1u);
    EXPECT_EQ(sinks[0], log.sink());
}
