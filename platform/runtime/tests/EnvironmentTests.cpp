#include <gtest/gtest.h>

#include <regex>

#include "platform/runtime/Environment.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/TempSandbox.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class EnvironmentTest : public test::VirtualClockTest {};

TEST_F(EnvironmentTest, installationIdIsAnUpperCaseUuidKeptInTheSandbox) {
    auto id = Environment::installationId();
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(std::regex_match(
        *id, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}")))
        << *id;
    const auto home = Sandbox::current();
    EXPECT_TRUE(FileManager::exists(home->library() / "installation-id"));
    EXPECT_EQ(Environment::installationId(), id);

    // A new run over the same home reads the same id; another home gets another one.
    auto keep = home;
    ServiceContext::current().reset();
    Sandbox::setCurrent(keep);
    EXPECT_EQ(Environment::installationId(), id);
    test::TempSandbox::install();
    EXPECT_NE(Environment::installationId(), id);
}

TEST_F(EnvironmentTest, corruptStoredIdIsReplaced) {
    const auto file = Sandbox::current()->library() / "installation-id";
    ASSERT_TRUE(FileManager::writeAtomic(file, "not a uuid").ok());
    auto id = Environment::installationId();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(id->size(), 36u);
    EXPECT_EQ(FileManager::read(file).value(), *id + "\n");
}

TEST_F(EnvironmentTest, providerReplacesTheIdAndMayGiveNone) {
    Environment::setInstallationIdProvider([] { return std::optional<std::string>(); });
    EXPECT_EQ(Environment::installationId(), std::nullopt);
    Environment::setInstallationIdProvider([] { return std::optional<std::string>("FIXED"); });
    EXPECT_EQ(Environment::installationId(), "FIXED");
    Environment::setInstallationIdProvider({});
    EXPECT_EQ(Environment::installationId()->size(), 36u);
}

}  // namespace
}  // namespace pf
