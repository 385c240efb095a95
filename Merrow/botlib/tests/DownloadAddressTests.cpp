// The bot server may answer with a pre-signed download address, as object stores hand out:
// user info, a signature in the query, a fragment. Whatever becomes of the download, neither its
// error nor a log line quotes those parts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botlib/tests/ShortTimeoutTransport.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace botlib_test {
namespace {

// The secret parts of the addresses below: none of them may appear in an error or a log line.
const std::vector<std::string> kSecrets = {"AKIDSECRET", "SIGSECRET", "s3cretpw", "FRAGSECRET", "X-Amz"};

// A pre-signed address under `origin` ("http://127.0.0.1:<port>"), with user info.
std::string presigned(const std::string& origin, const std::string& path) {
    return "http://key:s3cretpw@" + origin.substr(std::string("http://").size()) + path +
           "?X-Amz-Credential=AKIDSECRET&X-Amz-Signature=SIGSECRET#FRAGSECRET";
}

class DownloadAddressTest : public BotLibTest {
protected:
    void SetUp() override {
        BotLibTest::SetUp();
        useLoopbackBotServer(quiet.port(), server);
    }

    pf::test::LoopbackServer server;
    pf::test::LoopbackListener quiet;
};

// Each way a download can end, with the address the bot server gave: the error and the lines
// logged meanwhile keep where the file was (scheme, host, port, path) and nothing of the user
// info, the query or the fragment.
TEST_F(DownloadAddressTest, noErrorOrLogLineQuotesTheQueryFragmentOrUserInfoOfADownloadAddress) {
    struct Case {
        std::string name;
        std::string address;  // the "/bot" answer's "url"
        std::string error;    // a part of the error; empty: the download succeeds
        std::string shown;    // what the messages show of the address; empty: nothing
    };
    std::string closedOrigin;
    {
        // A port that was just listened on and is closed now: nothing answers there.
        pf::test::LoopbackListener closed;
        closedOrigin = "http://127.0.0.1:" + std::to_string(closed.port());
    }
    const std::string origin = [&] {
        server.start();
        return server.baseUrl();
    }();
    const std::string quietOrigin = "http://127.0.0.1:" + std::to_string(quiet.port());
    const std::vector<Case> cases = {
        {"oversized build", presigned(origin, "/files/big.json"), "is not stored: it is larger than allowed",
         origin + "/files/big.json"},
        {"newer API version", presigned(origin, "/files/newer.json"),
         "is not stored: The bot's API version 4", origin + "/files/newer.json"},
        {"another uuid", presigned(origin, "/files/other.json"), "not the requested uuid",
         origin + "/files/other.json"},
        {"no build", presigned(origin, "/files/nobuild.json"), "cannot be stored: it has no \"build\"",
         origin + "/files/nobuild.json"},
        {"HTTP error", presigned(origin, "/files/forbidden.json"), "An unknown error occurred!", ""},
        {"bad JSON", presigned(origin, "/files/bad.json"), "An unknown error occurred!", ""},
        {"timeout", presigned(quietOrigin, "/files/never.json"),
         "did not answer the download of the bot file for \"u\" as asked: the request timed out after 0.3 s.",
         ""},
        {"unreachable", presigned(closedOrigin, "/files/gone.json"), "127.0.0.1", ""},
        {"not an address", presigned(origin, "/files/a b.json"), "Invalid url provided!", ""},
        {"stored with warnings", presigned(origin, "/files/warned.json"), "", origin + "/files/warned.json"},
    };
    std::string address;
    server.server().Get("/bot", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(pf::writeJson(pf::Value(pf::Object{{"url", address}})).value(), "application/json");
    });
    auto serve = [&](const std::string& path, int status, std::string body) {
        server.server().Get(path, [status, body](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, "application/json");
        });
    };
    serve("/files/big.json", 200, std::string((16u << 20) + 1, ' '));
    serve("/files/newer.json", 200, botJson({.id = "u4", .uuid = "u", .build = 4, .apiVersion = 4}));
    serve("/files/other.json", 200, botJson({.id = "v2", .uuid = "v", .build = 2}));
    serve("/files/nobuild.json", 200,
          R"({"id": "u3", "uuid": "u", "apiVersion": 3, "nodes": [], "messages": [], "abTestingStrings": [],
              "rules": [], "inputs": [], "localizedStrings": [], "stringTranslations": []})");
    serve("/files/forbidden.json", 403, "denied");
    serve("/files/bad.json", 200, "{\"id\": ");
    serve("/files/warned.json", 200, R"({"id": "u9", "uuid": "u", "build": 9, "apiVersion": 3,
        "nodes": [{"id": "n1", "sequence": 1, "inputId": "i1"}], "messages": [], "abTestingStrings": [],
        "rules": [], "inputs": [{"type": "text", "id": "i1"}], "localizedStrings": [], "stringTranslations": []})");
    OVBotServerSettings::shared()->setUrl(origin);
    OVBotServerSettings::shared()->setToken(kToken);

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        address = c.address;
        pf::test::LogCapture logs;
        const std::optional<pf::Error> error = update();

        std::vector<std::string> said = logs.messages();
        if (c.error.empty()) {
            EXPECT_FALSE(error) << error->localizedDescription;
            EXPECT_FALSE(said.empty());
        } else {
            ASSERT_TRUE(error);
            EXPECT_NE(error->localizedDescription.find(c.error), std::string::npos)
                << error->localizedDescription;
            said.push_back(error->localizedDescription);
        }
        for (const std::string& text : said) {
            for (const std::string& secret : kSecrets) {
                EXPECT_EQ(text.find(secret), std::string::npos) << text;
            }
            // The messages that name the download show its address up to its path.
            if (!c.shown.empty() && text.find("downloaded") != std::string::npos) {
                const auto at = text.find(" from " + c.shown);
                ASSERT_NE(at, std::string::npos) << text;
                const char next = text[at + 6 + c.shown.size()];
                EXPECT_TRUE(next == ' ' || next == ':') << text;
            }
        }
    }
    // Only the download with warnings was stored.
    EXPECT_EQ(pf::FileManager::list(botsDirectory(), false).size(), 1u);
}

}  // namespace
}  // namespace botlib_test
