/*
 * Checks where the installation id comes from and how long it lasts. Without a provider the id is
 * a random UUID stored in the sandbox's library directory, so it follows the home directory and
 * not the running context. A stored text that is no UUID is replaced, and a provider takes
 * precedence until it is cleared.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "platform/runtime/Environment.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/TempSandbox.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace pf {
namespace {

class EnvironmentTest : public test::VirtualClockTest {};

// 8-4-4-4-12 upper-case hex digits, version 4, RFC 4122 variant.
bool isUpperCaseRandomUuid(const std::string& text) {
    if (text.size() != 36) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The dashes follow groups of 8, 4, 4 and 4 digits: 8, then 8 + 1 + 4 = 13, then 18 and
        // 23.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !(std::isdigit(static_cast<unsigned char>(c)) || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    // Index 14 opens the third group and holds the version; index 19 opens the fourth and holds
    // the variant.
    return text[14] == '4' && std::string("89AB").find(text[19]) != std::string::npos;
}

TEST_F(EnvironmentTest, installationIdIsAnUpperCaseUuidKeptInTheSandbox) {
    auto id = Environment::installationId();
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(isUpperCaseRandomUuid(*id)) << *id;
    const auto home = Sandbox::current();
    EXPECT_TRUE(FileManager::exists(home->library() / "installation-id"));
    EXPECT_EQ(Environment::installationId(), id);

    // A new run over the same home reads the same id; another home gets another one.
    auto keep = home;
    // The context lets go of its sandbox here, but `home` and `keep` still hold it, so the
    // directory with the stored id survives to be set again.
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
    // The file holds the new id and a line break, 37 bytes, while the returned id has no line
    // break.
    EXPECT_EQ(FileManager::read(file).value(), *id + "\n");
}

TEST_F(EnvironmentTest, providerReplacesTheIdAndMayGiveNone) {
    Environment::setInstallationIdProvider([] { return std::optional<std::string>(); });
    // An empty answer is passed on as it is; it does not fall back to the stored id.
    EXPECT_EQ(Environment::installationId(), std::nullopt);
    Environment::setInstallationIdProvider([] { return std::optional<std::string>("FIXED"); });
    EXPECT_EQ(Environment::installationId(), "FIXED");
    // An empty function removes the provider, so the built-in id returns.
    Environment::setInstallationIdProvider({});
    EXPECT_EQ(Environment::installationId()->size(), 36u);
}

}  // namespace
}  // namespace pf
