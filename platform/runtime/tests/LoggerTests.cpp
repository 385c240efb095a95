#include <gtest/gtest.h>

#include <atomic>

#include "platform/runtime/ConsoleLogSink.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class LoggerTest : public test::VirtualClockTest {
protected:
    test::LogCapture capture;
};

TEST_F(LoggerTest, closedGateDropsEntriesBeforeAnySink) {
    Logger::shared().log(LogLevel::Info, "hidden");
    EXPECT_TRUE(capture.entries().empty());
}

TEST_F(LoggerTest, gateIsReadAtEveryCall) {
    bool enabled = false;
    int reads = 0;
    Logger::shared().setGate([&] {
        ++reads;
        return enabled;
    });
    Logger::shared().log(LogLevel::Info, "one");
    enabled = true;
    Logger::shared().log(LogLevel::Info, "two");
    enabled = false;
    Logger::shared().log(LogLevel::Info, "three");
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"two"});
}

TEST_F(LoggerTest, entryKeepsLevelErrorAndCallerLocation) {
    Logger::shared().setGate([] { return true; });
    const auto here = std::source_location::current();
    Logger::shared().log(LogLevel::Error, "failed", Error{"pf.test", 3, "boom"});
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::Error);
    EXPECT_EQ(entries[0].message, "failed");
    EXPECT_EQ(entries[0].error, (Error{"pf.test", 3, "boom"}));
    EXPECT_EQ(entries[0].location.line(), here.line() + 1);
    EXPECT_STREQ(entries[0].location.file_name(), here.file_name());
}

TEST_F(LoggerTest, sinksMayLogAgainWithoutDeadlock) {
    Logger::shared().setGate([] { return true; });
    struct Echo : LogSink {
        std::atomic<int> depth{0};
        void write(const LogEntry& entry) override {
            if (depth++ == 0) {
                Logger::shared().log(LogLevel::Debug, "echo of " + entry.message);
            }
        }
    };
    auto echo = std::make_shared<Echo>();
    Logger::shared().addSink(echo);
    Logger::shared().log(LogLevel::Info, "hello");
    Logger::shared().removeSink(echo);
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"hello", "echo of hello"}));
}

TEST_F(LoggerTest, resetOfTheServiceContextClosesTheGate) {
    Logger::shared().setGate([] { return true; });
    ServiceContext::current().reset();
    EXPECT_FALSE(Logger::shared().gateOpen());
}

TEST(ConsoleLogSink, describesErrorUserInfoAndLocation) {
    LogEntry entry{LogLevel::Warning, "careful", Error{"d", 2, "why"}, Object{{"k", Value(1)}},
                   std::source_location::current()};
    const std::string text = ConsoleLogSink::describe(entry);
    EXPECT_EQ(text.rfind("careful | error: d 2: why | userInfo: {\"k\":1} (LoggerTests.cpp:", 0), 0u) << text;
}

TEST(StdoutLine, linesGoToTheCaptureWhileItLives) {
    std::vector<std::string> outer;
    {
        test::StdoutCapture capture;
        stdoutLine("WorkflowManager migration complete.");
        stdoutLine("");
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"WorkflowManager migration complete.", ""}));
        {
            test::StdoutCapture inner;
            stdoutLine("inner");
            EXPECT_EQ(inner.lines(), std::vector<std::string>{"inner"});
        }
        stdoutLine("after");
        EXPECT_EQ(capture.lines().back(), "after");
        EXPECT_EQ(capture.lines().size(), 3u);
    }
}

TEST(DebugAssertion, failuresReachTheHookWithTheCallersLocation) {
    test::DebugAssertionCapture capture;
    debugAssert(true, "fine");
    const unsigned line = std::source_location::current().line() + 1;
    debugAssert(false, "bot registered twice");
    auto failures = capture.failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message, "bot registered twice");
    EXPECT_EQ(failures[0].line, line);
}

}  // namespace
}  // namespace pf
