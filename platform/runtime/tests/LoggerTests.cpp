/*
 * Follows log entries from the call to the sinks that receive them, past two filters: a gate
 * callback and a minimum level. Ordinary entries need both, while ungated entries, trace lines and
 * debug assertion failures need only the level. Capture objects stand in as sinks or hooks, so
 * each test reads back what got through. Tests that check a caller's location compute the expected
 * line from the line just above the call, so those two lines have to stay next to each other.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "platform/runtime/ConsoleLogSink.hpp"
#include "platform/runtime/Logger.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class LoggerTest : public test::VirtualClockTest {
protected:
    // Receives the entries that pass the filters; as a member it starts empty for each test.
    test::LogCapture capture;
};

TEST_F(LoggerTest, closedGateDropsEntriesBeforeAnySink) {
    // No gate has been set here, so the test relies on the gate being closed from the start.
    Logger::shared().log(LogLevel::Info, "hidden");
    EXPECT_TRUE(capture.entries().empty());
}

TEST_F(LoggerTest, gateIsReadAtEveryCall) {
    // The gate reads this variable by reference, so changing it opens or closes the gate without
    // another setGate. Three reads for three calls show that the answer is not cached.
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
    // The log call has to stay on the very next line, since its expected line is this one plus 1.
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
            // The first write sees 0 and logs again from inside the sink; the write for that echo
            // sees 1 and stops, which ends the recursion. A logger that held a plain mutex while
            // calling its sinks would hang here.
            if (depth++ == 0) {
                Logger::shared().log(LogLevel::Debug, "echo of " + entry.message);
            }
        }
    };
    auto echo = std::make_shared<Echo>();
    Logger::shared().addSink(echo);
    Logger::shared().log(LogLevel::Info, "hello");
    // The logger is shared by the whole process, so the sink is taken out again.
    Logger::shared().removeSink(echo);
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"hello", "echo of hello"}));
}

TEST_F(LoggerTest, resetOfTheServiceContextClosesTheGate) {
    Logger::shared().setGate([] { return true; });
    ServiceContext::current().reset();
    EXPECT_FALSE(Logger::shared().gateOpen());
}

TEST_F(LoggerTest, entriesBelowTheLevelAreDroppedAndOffDropsEverything) {
    Logger::shared().setGate([] { return true; });
    // The level itself still passes: Warning lets warnings and errors through and drops info and
    // debug.
    Logger::shared().setLevel(LogLevel::Warning);
    Logger::shared().log(LogLevel::Debug, "debug");
    Logger::shared().log(LogLevel::Info, "info");
    Logger::shared().log(LogLevel::Warning, "warning");
    Logger::shared().log(LogLevel::Error, "error");
    EXPECT_EQ(capture.messages(), (std::vector<std::string>{"warning", "error"}));

    capture.clear();
    // An empty level means off. Even an error is dropped, and so is an ungated entry, because the
    // level applies on both paths.
    Logger::shared().setLevel(std::nullopt);
    Logger::shared().log(LogLevel::Error, "error");
    Logger::shared().logUngated(LogEntry{LogLevel::Error, "ungated"});
    EXPECT_TRUE(capture.entries().empty());
}

TEST_F(LoggerTest, ungatedEntriesPassAClosedGateButNotTheLevel) {
    // The gate stays closed throughout. "below" falls to the level, "shown" passes it, and "gated"
    // has a high enough level but stops at the gate.
    Logger::shared().setLevel(LogLevel::Info);
    Logger::shared().logUngated(LogEntry{LogLevel::Debug, "below"});
    Logger::shared().logUngated(LogEntry{LogLevel::Info, "shown"});
    Logger::shared().log(LogLevel::Info, "gated");
    EXPECT_EQ(capture.messages(), std::vector<std::string>{"shown"});
}

TEST(LoggerLevel, namesParseAndUnknownNamesAreRefused) {
    struct Case {
        const char* name;
        // Two layers of optional keep two answers apart: the outer one empty means the name is
        // refused, the inner one empty means logging is off. The "off" row therefore builds an
        // inner optional, as a bare nullopt would empty the outer one.
        std::optional<std::optional<LogLevel>> level;
    };
    const Case cases[] = {
        {"off", std::optional<LogLevel>()},
        {"error", LogLevel::Error},
        {"warning", LogLevel::Warning},
        {"warn", LogLevel::Warning},
        {"info", LogLevel::Info},
        {"debug", LogLevel::Debug},
        {"verbose", LogLevel::Verbose},
        {"trace", LogLevel::Verbose},
        {"loud", std::nullopt},
        {"", std::nullopt},
        {"DEBUG", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Logger::parseLevel(c.name), c.level) << c.name;
    }
}

TEST(LoggerLevel, theEnvironmentNamesTheDefaultLevel) {
    setenv("MERROW_LOG_LEVEL", "error", 1);
    EXPECT_EQ(Logger::defaultLevel(), LogLevel::Error);
    setenv("MERROW_LOG_LEVEL", "off", 1);
    EXPECT_EQ(Logger::defaultLevel(), std::nullopt);
    // An unknown name counts like an unset variable: the environment then gives no level, and the
    // default comes from the kind of build, as checked below.
    setenv("MERROW_LOG_LEVEL", "unknown", 1);
    EXPECT_EQ(Logger::levelFromEnvironment(), std::nullopt);
    unsetenv("MERROW_LOG_LEVEL");
    EXPECT_EQ(Logger::levelFromEnvironment(), std::nullopt);
#ifdef NDEBUG
    EXPECT_EQ(Logger::defaultLevel(), LogLevel::Warning);
#else
    EXPECT_EQ(Logger::defaultLevel(), LogLevel::Verbose);
#endif
}

TEST_F(LoggerTest, traceLinesGoToTheLoggerAtTheirLevelWhateverTheGateSays) {
    // An empty redirect lets trace lines go on to the logger; the earlier one is kept to be put
    // back.
    const auto previous = setTraceRedirect({});
    // The first trace call has to stay on the next line.
    const unsigned line = std::source_location::current().line() + 1;
    trace("updateDirtyData");
    trace("The answer could not be saved", LogLevel::Error);
    // A trace without a level is a Debug entry, so from here on it is below the minimum and the
    // third line is lost.
    Logger::shared().setLevel(LogLevel::Info);
    trace("hidden below the level");
    // Put back before the assertions, since a failed ASSERT leaves the test at once.
    setTraceRedirect(previous);

    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "updateDirtyData");
    EXPECT_EQ(entries[0].level, LogLevel::Debug);
    EXPECT_EQ(entries[0].location.line(), line);
    EXPECT_EQ(entries[1].level, LogLevel::Error);
}

TEST(ConsoleLogSink, describesErrorUserInfoAndLocation) {
    LogEntry entry{LogLevel::Warning, "careful", Error{"d", 2, "why"}, Object{{"k", Value(1)}},
                   std::source_location::current()};
    const std::string text = ConsoleLogSink::describe(entry);
    // The compared prefix ends just before the line number, so moving the test does not break it.
    // The file appears without its directory.
    EXPECT_EQ(text.rfind("careful | error: d 2: why | userInfo: {\"k\":1} (LoggerTests.cpp:", 0), 0u) << text;
}

TEST(Trace, linesGoToTheCaptureWhileItLives) {
    std::vector<std::string> outer;
    {
        test::TraceCapture capture;
        trace("WorkflowManager migration complete.");
        trace("");
        EXPECT_EQ(capture.lines(), (std::vector<std::string>{"WorkflowManager migration complete.", ""}));
        {
            // While the inner capture lives it takes the lines instead of the outer one. The outer
            // ends with 3: two from before, the empty one included, and "after".
            test::TraceCapture inner;
            trace("inner");
            EXPECT_EQ(inner.lines(), std::vector<std::string>{"inner"});
        }
        trace("after");
        EXPECT_EQ(capture.lines().back(), "after");
        EXPECT_EQ(capture.lines().size(), 3u);
    }
}

TEST(DebugAssertion, failuresReachTheHookWithTheCallersLocation) {
    test::DebugAssertionCapture capture;
    debugAssert(true, "fine");
    // The failing assertion has to stay on the next line.
    const unsigned line = std::source_location::current().line() + 1;
    debugAssert(false, "bot registered twice");
    auto failures = capture.failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].message, "bot registered twice");
    EXPECT_EQ(failures[0].line, line);
}

TEST(DebugAssertion, aFailureIsAnErrorEntryOfTheLoggerThatItsLevelSilences) {
    test::LogCapture capture;
    // This test runs without the fixture, so it keeps the shared logger's level and sets it back
    // at the end.
    const auto level = Logger::shared().level();
    Logger::shared().setLevel(LogLevel::Warning);
    // The failure call has to stay on the next line.
    const unsigned line = std::source_location::current().line() + 1;
    debugAssertionFailure("no bundle set");
    auto entries = capture.entries();
    ASSERT_EQ(entries.size(), 1u) << "written whatever the log switch says";
    EXPECT_EQ(entries[0].level, LogLevel::Error);
#ifdef NDEBUG
    EXPECT_EQ(entries[0].message, "no bundle set");
#else
    EXPECT_EQ(entries[0].message, "Debug assertion failed: no bundle set");
#endif
    EXPECT_EQ(entries[0].location.line(), line);

    capture.clear();
    Logger::shared().setLevel(std::nullopt);
    debugAssertionFailure("no bundle set");
    EXPECT_TRUE(capture.entries().empty()) << "the level off silences it";
    Logger::shared().setLevel(level);
}

}  // namespace
}  // namespace pf
