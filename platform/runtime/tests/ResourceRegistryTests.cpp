/*
 * Checks the registry that maps a kind, a bundle name and a resource name to a value of some type.
 * Lookups take the library bundle as an argument and the host from the main bundle, and a policy
 * decides which of the two is asked and in what order. Reading returns the typed value, nothing
 * when the entry is absent, or an error when the type is wrong.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/runtime/ResourceRegistry.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class ResourceRegistryTest : public test::VirtualClockTest {
protected:
    std::shared_ptr<Bundle> host = Bundle::inMemory("Host", "org.example.host");
    std::shared_ptr<Bundle> library = Bundle::inMemory("Merrow", "org.example.merrow");
    std::shared_ptr<ResourceRegistry> registry = ResourceRegistry::shared();

    // Lookups are not handed the host bundle, so it has to be the main bundle before a policy can
    // find it.
    void SetUp() override { Bundle::setMain(host); }
};

TEST_F(ResourceRegistryTest, eachPolicyChoosesTheBundleItNames) {
    registry->add(kStoryboardKind, "Host", "Both", std::string("host scenes"));
    registry->add(kStoryboardKind, "Merrow", "Both", std::string("library scenes"));
    registry->add(kStoryboardKind, "Host", "HostOnly", std::string("host scenes"));
    registry->add(kStoryboardKind, "Merrow", "LibraryOnly", std::string("library scenes"));

    // In the table, none stands for a null result from locate.
    const std::string H = "Host", L = "Merrow", none;
    struct Case {
        const char* name;
        LookupPolicy policy;
        std::string expected;
    } cases[] = {
        {"Both", LookupPolicy::hostFirst, H},          {"Both", LookupPolicy::libraryFirst, L},
        {"Both", LookupPolicy::libraryOnly, L},        {"Both", LookupPolicy::hostOnly, H},
        {"HostOnly", LookupPolicy::hostFirst, H},      {"HostOnly", LookupPolicy::libraryFirst, H},
        {"HostOnly", LookupPolicy::libraryOnly, none}, {"HostOnly", LookupPolicy::hostOnly, H},
        {"LibraryOnly", LookupPolicy::hostFirst, L},   {"LibraryOnly", LookupPolicy::libraryFirst, L},
        {"LibraryOnly", LookupPolicy::libraryOnly, L}, {"LibraryOnly", LookupPolicy::hostOnly, none},
        {"Neither", LookupPolicy::hostFirst, none},    {"Neither", LookupPolicy::libraryFirst, none},
        {"Neither", LookupPolicy::libraryOnly, none},  {"Neither", LookupPolicy::hostOnly, none},
    };
    // The two "first" policies fall back to the other bundle, the two "only" policies do not:
    // "HostOnly" is found under libraryFirst but not under libraryOnly.
    for (const auto& c : cases) {
        auto found = ResourceRegistry::locate(kStoryboardKind, c.name, library, c.policy);
        EXPECT_EQ(found ? found->name() : none, c.expected)
            << c.name << " policy " << static_cast<int>(c.policy);
    }
    // Without a policy argument the host's entry wins, so an application can replace a library's
    // resource by registering one of the same name.
    EXPECT_EQ(registry->resolve<std::string>(kStoryboardKind, "Both", library), "host scenes");
    EXPECT_EQ(registry->resolve<std::string>(kStoryboardKind, "Both", library, LookupPolicy::libraryFirst),
              "library scenes");
}

TEST_F(ResourceRegistryTest, kindsAreSeparate) {
    registry->add(kNibKind, "Merrow", "Cell", 1);
    EXPECT_TRUE(registry->has(kNibKind, "Merrow", "Cell"));
    EXPECT_FALSE(registry->has(kStoryboardKind, "Merrow", "Cell"));
    EXPECT_EQ(ResourceRegistry::locate(kStoryboardKind, "Cell", library), nullptr);
}

TEST_F(ResourceRegistryTest, factoriesAreCalledWithTheirArgument) {
    using Factory = std::function<std::string(const std::string& owner)>;
    // Wrapped as Factory on purpose: a bare lambda has a type of its own, and a value must be read
    // back as the type it was stored with.
    registry->add(kNibKind, "Merrow", "NKEmptyView",
                  Factory([](const std::string& owner) { return "view of " + owner; }));
    auto factory = registry->resolve<Factory>(kNibKind, "NKEmptyView", library);
    ASSERT_TRUE(factory.has_value());
    EXPECT_EQ((*factory)("owner"), "view of owner");
}

TEST_F(ResourceRegistryTest, readingAsTheWrongTypeIsAProgrammingError) {
    registry->add(kNibKind, "Merrow", "Cell", 1);
    // An entry of another type is a caller's mistake and throws, while an absent name is an
    // ordinary outcome and gives an empty optional.
    EXPECT_THROW(registry->get<std::string>(kNibKind, "Merrow", "Cell"), ProgrammingError);
    EXPECT_EQ(registry->get<std::string>(kNibKind, "Merrow", "Absent"), std::nullopt);
}

TEST_F(ResourceRegistryTest, registrationReplacesAndResetClears) {
    registry->add(kImageKind, "Host", "logo", 1);
    registry->add(kImageKind, "Host", "logo", 2);
    EXPECT_EQ(registry->get<int>(kImageKind, "Host", "logo"), 2);
    ServiceContext::current().reset();
    // Asks for the shared registry anew, because the fixture's pointer still holds the one from
    // before the reset.
    EXPECT_FALSE(ResourceRegistry::shared()->has(kImageKind, "Host", "logo"));
}

}  // namespace
}  // namespace pf
