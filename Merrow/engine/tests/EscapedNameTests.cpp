// The names a host passes (a bundled file's name, a conversation id) and the errors of the layers
// below, as OVManager's errors give them: each on one line, its control characters, bidi controls
// and line separators escaped, so that no name can end, colour or reorder the line a host logs.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/engine/tests/EngineFixture.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/testkit/CaptureSinks.hpp"

using namespace engine_test;

namespace {

// The engine tests' set-up with a main bundle of files the test writes.
class EscapedNameTest : public EngineTest {
protected:
    EscapedNameTest() {
        folder = pf::Sandbox::current()->documents() / "escaped-name-bots";
        std::filesystem::create_directories(folder);
        pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "com.example.host", folder));
    }

    std::filesystem::path folder;
};

}  // namespace

TEST_F(EscapedNameTest, namesInTheErrorsAreEscapedAsInEveryLine) {
    ASSERT_TRUE(manager()->initialize(delegate, false).ok());
    // A file of that name that is no bot: its name and the decoder's error are on one line.
    const std::string notABot = "notabot\n\xE2\x80\xA8\x1B[2J.json";
    ASSERT_TRUE(pf::FileManager::writeAtomic(folder / notABot, "{").ok());
    const std::string inFolder = "in the main bundle's folder " + folder.string();

    struct Case {
        const char* what;
        std::function<std::optional<pf::Error>()> error;
        std::string expected;  // the whole text, or its start when it ends with "…"
    };
    const auto registering = [&](const std::string& fileName) {
        return [this, fileName]() -> std::optional<pf::Error> {
            pf::test::DebugAssertionCapture assertions;
            auto registered = manager()->registerBot("named", OVBotFetchingStrategy::offline(fileName));
            return registered.ok() ? std::nullopt : std::optional<pf::Error>(registered.error());
        };
    };
    const auto restarting = [&](const std::string& conversationId) {
        return [this, conversationId]() -> std::optional<pf::Error> {
            std::optional<pf::Error> failure;
            manager()->restartChatConversation(conversationId, std::nullopt, false, {}, false,
                                               [&](std::optional<pf::Error> error) { failure = error; });
            return failure;
        };
    };
    const std::vector<Case> cases{
        {"a missing file named with an escape sequence and a bidi override",
         registering("bot\x1B[31m\xE2\x80\xAE"
                     "nosj.exe"),
         "No bot found for the given file name: bot\\u001B[31m\\u202Enosj.exe. No file of that name is " +
             inFolder +
             " or in the folders below it: the name is that of a file in that folder, extension included."},
        {"a missing file named with a folder and a line break",
         registering("sub\xE2\x81\xA6/greeter\r\n.json"),
         "No bot found for the given file name: sub\\u2066/greeter\\r\\n.json. The name is that of a file " +
             inFolder +
             ", without a folder: the file is looked for in that folder and in the folders below it, so "
             "register it as greeter\\r\\n.json."},
        {"a file that is no bot", registering(notABot),
         "notabot\\n\\u2028\\u001B[2J.json is not a valid bot file: …"},
        {"a restart of a conversation id with control characters", restarting("c1\x1B[2J\xE2\x80\xA9\n"),
         "There are no chat conversation for the provided chat conversation id: c1\\u001B[2J\\u2029\\n."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = c.error();
        ASSERT_TRUE(error.has_value());
        const std::string& text = error->localizedDescription;
        if (c.expected.ends_with("…")) {
            const std::string start = c.expected.substr(0, c.expected.size() - std::string("…").size());
            EXPECT_EQ(text.substr(0, start.size()), start);
        } else {
            EXPECT_EQ(text, c.expected);
        }
        for (const char* raw :
             {"\n", "\r", "\x1B", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAE", "\xE2\x81\xA6"}) {
            EXPECT_EQ(text.find(raw), std::string::npos) << text;
        }
    }
}
