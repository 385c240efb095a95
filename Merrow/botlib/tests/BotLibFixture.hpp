// Fixture of the bot library's tests: the virtual clock first, the process's store in memory,
// the test's temporary sandbox (so the bots directory is fresh), and helpers that write bot
// files and conversations.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/store/StoreProvider.hpp"
#include "platform/testkit/VirtualClockTest.hpp"

namespace botlib_test {

// The token the tests set for the bot server.
inline constexpr const char* kToken = "Tk0123456789abcdefghijklmnopqrstuvwxyzAB";

// What a bot server answers each request with, as the errors of a bad answer end.
inline constexpr const char* kBotAdvice =
    "a bot server answers it with a status in 200…299 and a JSON object, {\"url\": \"<address of the bot "
    "file>\"} when it holds a newer build or {} when it does not";
inline constexpr const char* kListAdvice =
    "a bot server answers it with a status in 200…299 and the JSON object {\"bots\": [...]} with an object "
    "for each bot";
inline constexpr const char* kFileAdvice =
    "the \"url\" of a bot server's update check names a bot document that it serves with a status in "
    "200…299";

struct BotSpec {
    std::string id;
    std::string uuid;
    std::int64_t build = 1;
    std::optional<std::int64_t> apiVersion = 3;
    std::optional<std::int64_t> majorVersion;
    std::string name;
};

// A bot document with empty element lists and the given identity fields.
inline std::string botJson(const BotSpec& spec) {
    std::string text =
        R"({"nodes": [], "messages": [], "abTestingStrings": [], "rules": [], "inputs": [],
            "localizedStrings": [], "stringTranslations": [])";
    text += R"(, "id": ")" + spec.id + R"(", "uuid": ")" + spec.uuid + R"(", "build": )" +
            std::to_string(spec.build);
    if (spec.apiVersion) {
        text += R"(, "apiVersion": )" + std::to_string(*spec.apiVersion);
    }
    if (spec.majorVersion) {
        text += R"(, "majorVersion": )" + std::to_string(*spec.majorVersion);
    }
    if (!spec.name.empty()) {
        text += R"(, "name": ")" + spec.name + R"(")";
    }
    return text + "}";
}

// True when `text` is `pattern`, where one "*" of the pattern stands for any text.
inline bool matches(std::string_view text, std::string_view pattern) {
    const auto star = pattern.find('*');
    if (star == std::string_view::npos) {
        return text == pattern;
    }
    const std::string_view head = pattern.substr(0, star);
    const std::string_view tail = pattern.substr(star + 1);
    return text.size() >= head.size() + tail.size() && text.starts_with(head) && text.ends_with(tail);
}

class BotLibTest : public pf::test::VirtualClockTest {
protected:
    void SetUp() override {
        pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::inMemory(
            "botlib-test", ov::workflowManagerVersion, ov::workflowManagerSchema()));
    }

    std::shared_ptr<OVBotImportManager> library() { return OVBotImportManager::shared(); }
    std::filesystem::path botsDirectory() { return library()->botsDirectory(); }

    void writeFile(const std::filesystem::path& path, std::string_view bytes) {
        auto written = pf::FileManager::writeAtomic(path, bytes);
        ASSERT_TRUE(written.ok()) << written.error().localizedDescription;
    }
    // Writes the bot as "<file name>" in the bots directory.
    void writeBot(const std::string& fileName, const BotSpec& spec) {
        writeFile(botsDirectory() / fileName, botJson(spec));
    }

    std::shared_ptr<pf::Store> store() { return ov::WorkflowManager(); }

    // Stores a new conversation of `botUuid` and returns its id.
    std::string addConversation(const std::string& botUuid, const std::string& botId = "") {
        auto conversation = std::make_shared<OVChatConversation>(botUuid);
        conversation->setBotId(botId);
        auto written = store()->write([&] { store()->add(conversation); });
        EXPECT_TRUE(written.ok());
        return conversation->id();
    }
    std::shared_ptr<OVChatConversation> conversation(const std::string& id) {
        return store()->object<OVChatConversation>(id);
    }

    // Downloads or updates the bot "u" from the bot server, and lists the bots it offers: the
    // error each ends with, if any.
    std::optional<pf::Error> update() {
        std::optional<std::optional<pf::Error>> result;
        OVAPIManager::shared()->downloadOrUpdateBot(
            "u", std::nullopt, [&](std::optional<pf::Error> error) { result = std::move(error); });
        EXPECT_TRUE(clock.runUntil([&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    }
    std::optional<pf::Error> list() {
        std::optional<std::optional<pf::Error>> result;
        OVAPIManager::shared()->getAllAvailableLastestBotsInfo(
            [&](std::optional<std::vector<pf::Object>>, std::optional<pf::Error> error) {
                result = std::move(error);
            });
        EXPECT_TRUE(clock.runUntil([&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    }
};

}  // namespace botlib_test
