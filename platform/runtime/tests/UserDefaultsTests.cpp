#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/UserDefaults.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class UserDefaultsTest : public test::VirtualClockTest {
protected:
    void SetUp() override { Bundle::setMain(Bundle::inMemory("Host", "org.example.host")); }

    std::shared_ptr<FileDefaultsBackend> useFiles() {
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
    EXPECT_EQ(defaults->data("text"), std::nullopt);
    EXPECT_EQ(defaults->value("bytes"), std::nullopt);
    EXPECT_EQ(defaults->data("bytes"), (UserDefaults::Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(defaults->data("missing"), std::nullopt);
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
    memory->setUnavailable("OVAnaylytics");
    EXPECT_EQ(UserDefaults::suite("OVAnaylytics"), nullptr);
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
    EXPECT_EQ(UserDefaults::suite("OVAnaylytics"), suite);
    suite->setData("first-ctx", {1});
    EXPECT_EQ(UserDefaults::standard()->data("first-ctx"), std::nullopt);
    auto memory = std::dynamic_pointer_cast<MemoryDefaultsBackend>(UserDefaults::backend());
    EXPECT_EQ(memory->stored("OVAnaylytics"), R"({"data":{"first-ctx":"AQ=="},"values":{}})");
}

TEST_F(UserDefaultsTest, emptyPersistentDomainResetsEverythingAlsoAfterARestart) {
    useFiles();
    auto defaults = UserDefaults::standard();
    defaults->set("a", 1);
    defaults->setData("b", {2});
    defaults->setPersistentDomain({}, Bundle::main()->identifier());
    EXPECT_EQ(defaults->value("a"), std::nullopt);
    EXPECT_EQ(defaults->data("b"), std::nullopt);
    useFiles();
    EXPECT_EQ(UserDefaults::standard()->value("a"), std::nullopt);
}

TEST_F(UserDefaultsTest, persistentDomainMayNameAnotherDomain) {
    auto defaults = UserDefaults::standard();
    defaults->setPersistentDomain({{"x", Value(true)}}, "OtherSuite");
    EXPECT_EQ(UserDefaults::suite("OtherSuite")->value("x"), Value(true));
    EXPECT_EQ(defaults->value("x"), std::nullopt);
}

TEST_F(UserDefaultsTest, unreadableDomainFileStartsEmpty) {
    auto files = useFiles();
    ASSERT_TRUE(FileManager::createDirectories(files->directory()).ok());
    ASSERT_TRUE(FileManager::writeAtomic(files->directory() / "Broken.json", "{\"values\": [").ok());
    auto suite = UserDefaults::suite("Broken");
    ASSERT_NE(suite, nullptr);
    EXPECT_EQ(suite->value("anything"), std::nullopt);
    suite->set("k", "v");
    useFiles();
    EXPECT_EQ(UserDefaults::suite("Broken")->value("k"), Value("v"));
}

TEST_F(UserDefaultsTest, valuesThatAreNotJsonAreProgrammingErrors) {
    auto defaults = UserDefaults::standard();
    EXPECT_THROW(defaults->set("nan", std::numeric_limits<double>::quiet_NaN()), ProgrammingError);
    EXPECT_THROW(defaults->set("host", Value(HostObject{std::make_shared<int>(1), "int"})), ProgrammingError);
    EXPECT_THROW(defaults->set("utf8", Value(std::string("\xff"))), ProgrammingError);
    EXPECT_EQ(defaults->value("nan"), std::nullopt);
}

TEST_F(UserDefaultsTest, failedWriteIsRetriedBySynchronize) {
    auto memory = std::make_shared<MemoryDefaultsBackend>();
    UserDefaults::setBackend(memory);
    auto defaults = UserDefaults::standard();
    memory->setUnavailable(defaults->domain());
    defaults->set("k", 1);
    EXPECT_EQ(defaults->value("k"), Value(1));  // kept in memory
    EXPECT_FALSE(defaults->synchronize());
    memory->setUnavailable(defaults->domain(), false);
    EXPECT_TRUE(defaults->synchronize());
    EXPECT_EQ(memory->stored(defaults->domain()), R"({"data":{},"values":{"k":1}})");
}

}  // namespace
}  // namespace pf
