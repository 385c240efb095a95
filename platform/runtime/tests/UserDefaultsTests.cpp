/*
 * Tests the key-value store that keeps a domain in memory and writes it to a backend as one JSON
 * text. A change is readable at once, while the write waits for a delay on the main loop, for
 * synchronize, or for the moment the domains are let go. The fixture names the standard domain
 * through the main bundle and swaps backends: one that counts saves to see how changes are
 * gathered, one on files to imitate a restart. Failing backends and values that JSON cannot hold
 * show what is kept, refused or tried again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/UserDefaults.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

// Counts the writes that reach the backend.
class CountingBackend : public MemoryDefaultsBackend {
public:
    Result<void> save(const std::string& domain, const std::string& text) override {
        // Counted before the base class decides the outcome, so a refused save counts as an
        // attempt too.
        ++saves;
        return MemoryDefaultsBackend::save(domain, text);
    }
    // Atomic, so the count stays right if a save runs on another thread than the one reading it.
    std::atomic<int> saves{0};
};

class UserDefaultsTest : public test::VirtualClockTest {
protected:
    // The main bundle's identifier becomes the name of the standard domain, so it is set before a
    // test opens any defaults.
    void SetUp() override { Bundle::setMain(Bundle::inMemory("Host", "org.example.host")); }

    std::shared_ptr<CountingBackend> useCounting() {
        auto counting = std::make_shared<CountingBackend>();
        // Setting a backend lets go of the domains already opened, so call this before taking the
        // defaults that the test will use.
        UserDefaults::setBackend(counting);
        return counting;
    }

    std::shared_ptr<FileDefaultsBackend> useFiles() {
        // The directory is the same at each call within a test, so a second call acts as a
        // restart: new objects over the same files.
        auto files = std::make_shared<FileDefaultsBackend>(Sandbox::current()->preferences());
        UserDefaults::setBackend(files);
        return files;
    }
};

TEST_F(UserDefaultsTest, valuesAndDataSurviveARestartThroughTheDomainFile) {
    auto files = useFiles();
    auto defaults = UserDefaults::standard();
    EXPECT_EQ(defaults->domain(), "org.example.host");
    defaults->set("userEmail", "a@b.c");
    defaults->set("initialContext", Value(Object{{"age", Value(42)}}));
    defaults->setData("event", {0, 1, 2, 250, 255});
    ASSERT_TRUE(defaults->synchronize());

    const auto file = files->directory() / "org.example.host.json";
    ASSERT_TRUE(FileManager::exists(file));
    // Keys are written in sorted order, whatever the order of the calls, and bytes as base64: 0,
    // 1, 2 become "AAEC", and 250, 255 become "+v8=". Files already on disk depend on this layout.
    EXPECT_EQ(FileManager::read(file).value(),
              R"({"data":{"event":"AAEC+v8="},"values":{"initialContext":{"age":42},"userEmail":"a@b.c"}})");

    useFiles();  // forgets the opened domains: the next read comes from the file
    auto reopened = UserDefaults::standard();
    EXPECT_NE(reopened, defaults);
    EXPECT_EQ(reopened->value("userEmail"), Value("a@b.c"));
    EXPECT_EQ(reopened->value("initialContext"), Value(Object{{"age", Value(42)}}));
    EXPECT_EQ(reopened->data("event"), (UserDefaults::Bytes{0, 1, 2, 250, 255}));
}

TEST_F(UserDefaultsTest, dataIsADistinctKind) {
    auto defaults = UserDefaults::standard();
    defaults->set("text", "abc");
    defaults->setData("bytes", {'a', 'b', 'c'});
    // Text and bytes are kept apart even when their content is the same, so asking for the other
    // kind finds nothing.
    EXPECT_EQ(defaults->data("text"), std::nullopt);
    EXPECT_EQ(defaults->value("bytes"), std::nullopt);
    EXPECT_EQ(defaults->data("bytes"), (UserDefaults::Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(defaults->data("missing"), std::nullopt);
    // Empty bytes are a stored value and read back as such, unlike a null value, which removes its
    // key.
    defaults->setData("empty", {});
    EXPECT_EQ(defaults->data("empty"), UserDefaults::Bytes{});
}

TEST_F(UserDefaultsTest, settingNullRemovesTheKey) {
    auto defaults = UserDefaults::standard();
    defaults->set("k", 1);
    defaults->set("k", Value());
    EXPECT_EQ(defaults->value("k"), std::nullopt);
}

TEST_F(UserDefaultsTest, failingSuiteIsNull) {
    auto memory = std::dynamic_pointer_cast<MemoryDefaultsBackend>(UserDefaults::backend());
    ASSERT_NE(memory, nullptr);
    // Makes the backend fail for this one domain, so the null below comes from the failed opening
    // and not from the name.
    memory->setUnavailable("OVAnaylytics");
    EXPECT_EQ(UserDefaults::suite("OVAnaylytics"), nullptr);
    // Names that must not open a suite: an empty one, the system-wide global domain, the main
    // bundle's own identifier, which is reached through standard, and two that would lead out of
    // the preferences folder or into a subfolder.
    struct Case {
        const char* name;
    } refused[] = {{""}, {"NSGlobalDomain"}, {"org.example.host"}, {"../escape"}, {"a/b"}};
    for (const auto& c : refused) {
        EXPECT_EQ(UserDefaults::suite(c.name), nullptr) << c.name;
    }
}

TEST_F(UserDefaultsTest, suitesAreSharedAndSeparateFromTheStandardDomain) {
    auto suite = UserDefaults::suite("OVAnaylytics");
    ASSERT_NE(suite, nullptr);
    // A second request gives the same object, so two users of a suite see each other's changes
    // before anything is written.
    EXPECT_EQ(UserDefaults::suite("OVAnaylytics"), suite);
    suite->setData("first-ctx", {1});
    EXPECT_EQ(UserDefaults::standard()->data("first-ctx"), std::nullopt);
    auto memory = std::dynamic_pointer_cast<MemoryDefaultsBackend>(UserDefaults::backend());
    // The backend has no text for the suite until the delayed write has run.
    clock.advance(UserDefaults::kWriteDelay);
    EXPECT_EQ(memory->stored("OVAnaylytics"), R"({"data":{"first-ctx":"AQ=="},"values":{}})");
}

TEST_F(UserDefaultsTest, emptyPersistentDomainResetsEverythingAlsoAfterARestart) {
    useFiles();
    auto defaults = UserDefaults::standard();
    defaults->set("a", 1);
    defaults->setData("b", {2});
    // Replaces the whole content of the named domain, values and data alike, so an empty object
    // amounts to a full reset.
    defaults->setPersistentDomain({}, Bundle::main()->identifier());
    EXPECT_EQ(defaults->value("a"), std::nullopt);
    EXPECT_EQ(defaults->data("b"), std::nullopt);
    // No synchronize comes before this: the change of backend itself has to write the pending
    // reset, or old content could return after the restart.
    useFiles();
    EXPECT_EQ(UserDefaults::standard()->value("a"), std::nullopt);
}

TEST_F(UserDefaultsTest, persistentDomainMayNameAnotherDomain) {
    auto defaults = UserDefaults::standard();
    defaults->setPersistentDomain({{"x", Value(true)}}, "OtherSuite");
    EXPECT_EQ(UserDefaults::suite("OtherSuite")->value("x"), Value(true));
    // The content goes to the domain that is named, not to the object on which the call is made.
    EXPECT_EQ(defaults->value("x"), std::nullopt);
}

TEST_F(UserDefaultsTest, unreadableDomainFileStartsEmpty) {
    auto files = useFiles();
    ASSERT_TRUE(FileManager::createDirectories(files->directory()).ok());
    // Cut off in the middle of an array, so it cannot be parsed. The suite must open all the same,
    // and its next write replaces the broken text.
    ASSERT_TRUE(FileManager::writeAtomic(files->directory() / "Broken.json", "{\"values\": [").ok());
    auto suite = UserDefaults::suite("Broken");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->value("anything"), std::nullopt);
    suite->set("k", "v");
    useFiles();
    EXPECT_EQ(UserDefaults::suite("Broken")->value("k"), Value("v"));
}

// What cannot be written as JSON is not stored: the key keeps what it held, one error line
// names it, and the domain goes on being written (the restart reads the value held before).
TEST_F(UserDefaultsTest, aKeyOrValueThatIsNotJsonIsNotStoredAndSaidOnOneLine) {
    struct Case {
        std::string key;
        Value value;
        std::string said;
    };
    const std::vector<Case> cases{
        {"nan", std::numeric_limits<double>::quiet_NaN(), "\"nan\" is not stored"},
        {"infinity", std::numeric_limits<double>::infinity(), "\"infinity\" is not stored"},
        {"host", Value(HostObject{std::make_shared<int>(1), "int"}), "\"host\" is not stored"},
        {"utf8", Value(std::string("\xff")), "\"utf8\" is not stored"},
    };
    useFiles();
    auto defaults = UserDefaults::standard();
    for (const auto& c : cases) {
        // Puts a valid value in place first, so the end of the test can tell a refused change from
        // a removed key.
        defaults->set(c.key, "before");
        // Created after the valid set, so it sees the output of the refused one alone.
        test::TraceCapture traces;
        defaults->set(c.key, c.value);
        ASSERT_EQ(traces.lines().size(), 1u) << c.key;
        EXPECT_NE(traces.lines()[0].find(c.said), std::string::npos) << traces.lines()[0];
    }
    {
        test::TraceCapture traces;
        defaults->set("key\xff", 1);
        defaults->setData("data\xff", UserDefaults::Bytes{1, 2});
        ASSERT_EQ(traces.lines().size(), 2u);
        // The invalid byte appears escaped as \xFF, which keeps the line itself valid text.
        EXPECT_NE(traces.lines()[0].find("\"key\\xFF\" is not stored"), std::string::npos)
            << traces.lines()[0];
        EXPECT_EQ(defaults->value("key\xff"), std::nullopt);
        EXPECT_EQ(defaults->data("data\xff"), std::nullopt);
        // One value that cannot be written refuses the whole replacement.
        defaults->setPersistentDomain(Object{{"fresh", 1}, {"nan", std::numeric_limits<double>::quiet_NaN()}},
                                      defaults->domain());
        // Two lines from the refused key and data, plus one for the whole replacement.
        EXPECT_EQ(traces.lines().size(), 3u);
        EXPECT_EQ(defaults->value("fresh"), std::nullopt);
    }
    // Succeeds because the refused values never entered memory; one such value inside would have
    // blocked the writing of the entire domain.
    EXPECT_TRUE(defaults->synchronize());
    useFiles();
    for (const auto& c : cases) {
        // Also shows that the refused replacement above did not clear the keys that were there.
        EXPECT_EQ(UserDefaults::standard()->value(c.key), Value("before")) << c.key;
    }
}

TEST_F(UserDefaultsTest, failedWriteIsRetriedBySynchronize) {
    auto memory = std::make_shared<MemoryDefaultsBackend>();
    UserDefaults::setBackend(memory);
    auto defaults = UserDefaults::standard();
    memory->setUnavailable(defaults->domain());
    defaults->set("k", 1);
    EXPECT_EQ(defaults->value("k"), Value(1));  // kept in memory
    // The failed write leaves the change pending, so the second synchronize writes it without
    // another set.
    EXPECT_FALSE(defaults->synchronize());
    memory->setUnavailable(defaults->domain(), false);
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(memory->stored(defaults->domain()), R"({"data":{},"values":{"k":1}})");
}

TEST_F(UserDefaultsTest, changesAreWrittenTogetherOnceAfterTheDelay) {
    auto counting = useCounting();
    auto defaults = UserDefaults::standard();
    defaults->set("a", 1);
    defaults->setData("b", {2});
    defaults->set("c", "three");
    // Removed before the write falls due, so "a" never reaches the backend.
    defaults->remove("a");
    EXPECT_EQ(defaults->value("c"), Value("three"));  // memory is current at once
    // Stops just short of the delay, which runs from the first change; the remaining hundredth
    // then brings a single save for four changes.
    clock.advance(UserDefaults::kWriteDelay * 0.99);
    EXPECT_EQ(counting->saves, 0);
    EXPECT_EQ(counting->stored(defaults->domain()), std::nullopt);
    clock.advance(UserDefaults::kWriteDelay * 0.01);
    EXPECT_EQ(counting->saves, 1);
    EXPECT_EQ(counting->stored(defaults->domain()), R"({"data":{"b":"Ag=="},"values":{"c":"three"}})");

    // A later change is written by a write of its own; nothing is written again without one.
    defaults->set("d", true);
    clock.advance(UserDefaults::kWriteDelay);
    EXPECT_EQ(counting->saves, 2);
    EXPECT_EQ(counting->stored(defaults->domain()),
              R"({"data":{"b":"Ag=="},"values":{"c":"three","d":true}})");
    // No change is pending, so further time passes without another save.
    clock.advance(UserDefaults::kWriteDelay * 3);
    EXPECT_EQ(counting->saves, 2);
}

TEST_F(UserDefaultsTest, synchronizeWritesAtOnceAndLeavesNothingForTheDelayedWrite) {
    auto counting = useCounting();
    auto defaults = UserDefaults::standard();
    // With nothing changed this reports success and does not touch the backend.
    EXPECT_TRUE(defaults->synchronize());  // nothing to write
    EXPECT_EQ(counting->saves, 0);
    defaults->set("k", 1);
    defaults->set("k", 2);
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(counting->saves, 1);
    EXPECT_EQ(counting->stored(defaults->domain()), R"({"data":{},"values":{"k":2}})");
    // The time of the delayed write passes, but synchronize has already taken the change, so the
    // count stays at one.
    clock.advance(UserDefaults::kWriteDelay);
    EXPECT_EQ(counting->saves, 1);
}

TEST_F(UserDefaultsTest, pendingChangesAreWrittenWhenTheDomainsAreLetGo) {
    struct Case {
        const char* name;
        std::function<void()> letGo;
    } cases[] = {
        {"reset of the service context", [] { ServiceContext::current().reset(); }},
        {"new backend", [] { UserDefaults::setBackend(std::make_shared<MemoryDefaultsBackend>()); }},
    };
    for (const auto& c : cases) {
        // Set again for each case, because the reset in the first one also lets go of the main
        // bundle.
        Bundle::setMain(Bundle::inMemory("Host", "org.example.host"));
        // This pointer keeps the old backend alive after it is replaced, so its content can still
        // be read.
        auto counting = useCounting();
        UserDefaults::standard()->set("k", c.name);
        UserDefaults::suite("OVAnaylytics")->setData("first", {1});
        c.letGo();
        // One save for the standard domain and one for the suite.
        EXPECT_EQ(counting->saves, 2) << c.name;
        EXPECT_EQ(counting->stored("org.example.host"),
                  R"({"data":{},"values":{"k":")" + std::string(c.name) + "\"}}")
            << c.name;
        EXPECT_EQ(counting->stored("OVAnaylytics"), R"({"data":{"first":"AQ=="},"values":{}})") << c.name;
        // The delayed writes of the domains let go find nothing left to write.
        clock.advance(UserDefaults::kWriteDelay);
        EXPECT_EQ(counting->saves, 2) << c.name;
    }
}

TEST_F(UserDefaultsTest, changesFromAnotherThreadAreWrittenByTheMainLoop) {
    auto counting = useCounting();
    auto defaults = UserDefaults::standard();
    std::thread worker([&] {
        // A hundred changes off the main thread lead to one write with the last value, 99.
        for (int i = 0; i < 100; ++i) {
            defaults->set("count", i);
        }
    });
    worker.join();
    // The worker has finished, yet nothing is saved: writing is left to the main loop, which runs
    // when the clock advances.
    EXPECT_EQ(counting->saves, 0);
    clock.advance(UserDefaults::kWriteDelay);
    EXPECT_EQ(counting->saves, 1);
    EXPECT_EQ(counting->stored(defaults->domain()), R"({"data":{},"values":{"count":99}})");
}

TEST_F(UserDefaultsTest, failedDelayedWriteIsRetriedWithTheNextChange) {
    auto counting = useCounting();
    auto defaults = UserDefaults::standard();
    counting->setUnavailable(defaults->domain());
    defaults->set("a", 1);
    clock.advance(UserDefaults::kWriteDelay);
    // The attempt was made and failed. The domain stays changed in memory, but the next attempt
    // waits for another change.
    EXPECT_EQ(counting->saves, 1);
    EXPECT_EQ(counting->stored(defaults->domain()), std::nullopt);
    counting->setUnavailable(defaults->domain(), false);
    defaults->set("b", 2);
    clock.advance(UserDefaults::kWriteDelay);
    EXPECT_EQ(counting->saves, 2);
    // The write carries the whole domain and not just the latest change, so "a" from the failed
    // attempt arrives together with "b".
    EXPECT_EQ(counting->stored(defaults->domain()), R"({"data":{},"values":{"a":1,"b":2}})");
}

}  // namespace
}  // namespace pf
