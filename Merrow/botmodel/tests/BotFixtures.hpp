// Helpers of the bot model's tests: fixture files and small bots written inline.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "Merrow/botmodel/OVWMBot.hpp"

namespace botmodel_test {

inline std::filesystem::path fixturePath(const std::string& name) {
    if (const char* source = std::getenv("MERROW_SOURCE_DIR")) {
        return std::filesystem::path(source) / "Merrow/botmodel/tests/fixtures" / name;
    }
    return std::filesystem::path(__FILE__).parent_path() / "fixtures" / name;
}

inline std::string fixtureText(const std::string& name) {
    std::ifstream file(fixturePath(name), std::ios::binary);
    EXPECT_TRUE(file.good()) << "missing fixture " << fixturePath(name);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Decodes a bot that the test expects to be valid.
inline std::shared_ptr<const OVWMBot> bot(std::string_view json) {
    auto decoded = OVWMBot::decode(json);
    if (!decoded) {
        ADD_FAILURE() << "bot does not decode: " << decoded.error().localizedDescription;
        return std::make_shared<const OVWMBot>();
    }
    return decoded.value();
}

// A document whose seven lists are empty, with `members` (JSON object members, no braces)
// added at the root; a member named like a list replaces it (the last duplicate key wins).
inline std::string document(const std::string& members = "") {
    std::string text =
        R"({"nodes": [], "messages": [], "abTestingStrings": [], "rules": [], "inputs": [],
            "localizedStrings": [], "stringTranslations": [])";
    if (!members.empty()) {
        text += ", " + members;
    }
    return text + "}";
}

}  // namespace botmodel_test
