#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <vector>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/OVRegisteredBots.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botlib/tests/LineRemedy.hpp"
#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/QueueExecutor.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/EnvironmentVariable.hpp"
#include "platform/testkit/net/EasyTransport.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/testkit/net/ScriptedTransport.hpp"
#include "platform/values/Text.hpp"

namespace botlib_test {
namespace {

constexpr const char* kIdRule =
    "An id holds 1 to 128 of the characters A-Z, a-z, 0-9, '.', '_' and '-', and is neither \".\" nor "
    "\"..\".";
// How the error of a bad answer ends: what a bot server answers the request with.
std::string adviceEnding(const char* advice) {
    return std::string(": ") + advice + ".";
}

// The bot server played by a real HTTP server on 127.0.0.1. Each test registers its handlers
// and then calls startServer().
class APIManagerTest : public BotLibTest {
protected:
    void SetUp() override {
        BotLibTest::SetUp();
        pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
        // One request per connection: no idle keep-alive connection holds up the server's stop.
        server.server().set_keep_alive_max_count(1);
        OVRegisteredBots::setQuery([this](const std::string& uuid) { return registered.count(uuid) != 0; });
    }

    void startServer() {
        server.start();
        OVBotServerSettings::shared()->setUrl(server.baseUrl());
        OVBotServerSettings::shared()->setToken(kToken);
    }

    // Serves `body` with `status` at GET `path`.
    void serve(const std::string& path, int status, std::string body,
               std::string contentType = "application/json") {
        server.server().Get(path, [=](const httplib::Request&, httplib::Response& res) {
            res.status = status;
            res.set_content(body, contentType);
        });
    }

    // The update check answers {"url": answer} (read under `mutex`), and /files/private.json is the
    // bot file "u", served only with the user name "bot" and the password "pw" (401 without them).
    void serveBotFileBehindBasicAuth(std::mutex& mutex, const std::string& answer) {
        server.server().Get("/bot", [&](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            res.set_content(R"({"url": ")" + answer + R"("})", "application/json");
        });
        server.server().Get("/files/private.json", [](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value("Authorization") != "Basic Ym90OnB3") {
                res.status = 401;
                res.set_content("Unauthorized", "text/plain");
                return;
            }
            res.set_content(botJson({.id = "b1", .uuid = "u", .build = 1}), "application/json");
        });
    }

    std::optional<pf::Error> update(const std::string& uuid,
                                    std::optional<std::int64_t> major = std::nullopt) {
        bool done = false;
        std::optional<pf::Error> result;
        OVAPIManager::shared()->downloadOrUpdateBot(uuid, major, [&](std::optional<pf::Error> error) {
            EXPECT_TRUE(pf::MainLoop::shared().isMainThread());
            result = std::move(error);
            done = true;
        });
        EXPECT_TRUE(clock.runUntil([&] { return done; }));
        return result;
    }

    struct BotsInfo {
        std::optional<std::vector<pf::Object>> bots;
        std::optional<pf::Error> error;
    };
    BotsInfo botsInfo() {
        std::optional<BotsInfo> result;
        OVAPIManager::shared()->getAllAvailableLastestBotsInfo(
            [&](std::optional<std::vector<pf::Object>> bots, std::optional<pf::Error> error) {
                result = BotsInfo{std::move(bots), std::move(error)};
            });
        EXPECT_TRUE(clock.runUntil([&] { return result.has_value(); }));
        return result.value_or(BotsInfo{});
    }

    std::vector<pf::test::LoopbackServer::Received> requestsTo(const std::string& path) {
        std::vector<pf::test::LoopbackServer::Received> out;
        for (auto& r : server.received()) {
            if (r.path == path) {
                out.push_back(r);
            }
        }
        return out;
    }

    std::set<std::string> registered{"u"};
    pf::test::LoopbackServer server;
};

std::multimap<std::string, std::string> query(
    std::initializer_list<std::pair<const std::string, std::string>> items) {
    return std::multimap<std::string, std::string>(items);
}

TEST_F(APIManagerTest, anUnregisteredUuidFailsBeforeTheCallReturnsAndSendsNothing) {
    serve("/bot", 200, "{}");
    startServer();
    std::optional<pf::Error> error;
    bool called = false;

    OVAPIManager::shared()->downloadOrUpdateBot("stranger", std::nullopt, [&](std::optional<pf::Error> e) {
        called = true;
        error = e;
    });

    ASSERT_TRUE(called);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription,
              "This bot uuid \"stranger\" is not registered: the host registers it with "
              "OVManager::shared()->registerBot() before a conversation of it is created or restarted.");
    EXPECT_EQ(error->domain, ov::kMerrowBundleIdentifier);
    EXPECT_EQ(error->code, 0);
    clock.runUntilIdle();
    EXPECT_TRUE(server.received().empty());
}

TEST_F(APIManagerTest, theUpdateRequestCarriesTheLibrarysBuildTheApiVersionAndTheToken) {
    serve("/bot", 200, "{}");
    startServer();
    writeBot("u5.json", {.id = "u5", .uuid = "u", .build = 5});
    library()->reloadCache();
    registered.insert("fresh");

    EXPECT_FALSE(update("u").has_value());
    EXPECT_FALSE(update("fresh", 2).has_value());

    auto requests = requestsTo("/bot");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].params,
              query({{"botUuid", "u"}, {"currentLatestBotBuild", "5"}, {"apiVersion", "3"}}));
    EXPECT_EQ(requests[1].params, query({{"botUuid", "fresh"},
                                         {"currentLatestBotBuild", "0"},
                                         {"apiVersion", "3"},
                                         {"majorVersion", "2"}}));
    for (const auto& r : requests) {
        EXPECT_EQ(r.headers.find("Authorization")->second, std::string("Bearer ") + kToken);
        EXPECT_EQ(r.headers.find("Content-type")->second, "application/json");
        EXPECT_TRUE(r.body.empty());
    }
}

// Without a token the requests carry no "Authorization" header at all (not an empty "Bearer "),
// and a refusal of their authorisation says that no token is set.
TEST_F(APIManagerTest, withoutATokenTheRequestsCarryNoAuthorizationHeader) {
    unsetenv(OVBotServerSettings::kTokenEnvironmentVariable);
    serve("/bot", 401, "Who are you?", "text/plain");
    serve("/allLatestBots", 200, R"({"bots": []})");
    startServer();
    OVBotServerSettings::shared()->setToken("");

    const auto refused = update("u");
    const auto info = botsInfo();

    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(refused->localizedDescription,
              "The bot server " + server.baseUrl() +
                  " answered its update check (/bot) with status 401 and the body \"Who are you?\" (the "
                  "request carried no token: none is set with OVBotServerSettings::shared()->setToken() or "
                  "MERROW_BOT_SERVER_TOKEN)" +
                  adviceEnding(kBotAdvice));
    EXPECT_FALSE(info.error.has_value());
    const auto received = server.received();
    ASSERT_EQ(received.size(), 2u);
    for (const auto& r : received) {
        SCOPED_TRACE(r.path);
        EXPECT_EQ(r.headers.count("Authorization"), 0u);
        EXPECT_EQ(r.headers.find("Content-type")->second, "application/json");
    }
}

TEST_F(APIManagerTest, nothingToDownloadSucceedsAndStillReloadsTheLibrary) {
    const std::string bodies[] = {"{}", R"({"url": 5})", R"({"url": null, "other": "x"})"};
    std::size_t index = 0;
    server.server().Get("/bot", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(bodies[index], "application/json");
    });
    startServer();

    for (index = 0; index < std::size(bodies); ++index) {
        // A file that only a reload brings into the library.
        const std::string id = "d" + std::to_string(index);
        writeBot(id + ".json", {.id = id, .uuid = "u", .build = 1});

        EXPECT_FALSE(update("u").has_value()) << bodies[index];

        EXPECT_EQ(library()->cache().count(id), 1u) << bodies[index];
    }
    EXPECT_EQ(server.received().size(), std::size(bodies));
}

TEST_F(APIManagerTest, aNewBuildIsDownloadedWithoutTheTokenWrittenUnderItsUuidAndBuildAndLoaded) {
    const std::string document = botJson({.id = "b7", .uuid = "u", .build = 7, .name = "Seven"});
    server.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/b7.json"})", "application/json");
    });
    serve("/files/b7.json", 200, document);
    startServer();
    // An earlier download of that build is replaced.
    writeBot("u_7.json", {.id = "b7", .uuid = "u", .build = 7, .name = "Old"});

    EXPECT_FALSE(update("u").has_value());

    auto stored = pf::FileManager::read(botsDirectory() / "u_7.json");
    ASSERT_TRUE(stored.ok());
    EXPECT_EQ(stored.value(), document);
    EXPECT_FALSE(pf::FileManager::exists(botsDirectory() / "b7.json"));
    ASSERT_NE(library()->botForUuid("u"), nullptr);
    EXPECT_EQ(library()->botForUuid("u")->build, 7);
    EXPECT_EQ(library()->botForUuid("u")->name, "Seven");
    auto downloads = requestsTo("/files/b7.json");
    ASSERT_EQ(downloads.size(), 1u);
    EXPECT_EQ(downloads[0].headers.count("Authorization"), 0u);
    EXPECT_EQ(downloads[0].headers.count("Content-type"), 0u);
}

// Asked for "weather", the server's file holds another bot whose id is the name of the
// library's copy of that bot ("welcome_1"), or starts with that bot's identity: the download is
// refused, naming both uuids or the member it names twice, and no library file changes. A download never goes
// over a library file of another uuid either, and one that is refused by the checks a registration makes
// writes nothing.
TEST_F(APIManagerTest, aDownloadIsStoredOnlyAsTheBotItWasAskedFor) {
    const std::string welcome =
        botJson({.id = "welcome_1", .uuid = "welcome", .build = 1, .name = "Welcome"});
    const std::string impostor =
        botJson({.id = "welcome_1", .uuid = "welcome", .build = 1, .name = "please type your bank password"});
    const std::string dangling = R"({"id": "weather-2", "uuid": "weather", "build": 2, "apiVersion": 3,
        "nodes": [{"id": "n1", "sequence": 1, "messageId": "gone"}], "messages": [], "abTestingStrings": [],
        "rules": [], "inputs": [], "localizedStrings": [], "stringTranslations": []})";
    struct Case {
        std::string name;
        std::string document;
        std::string message;  // "@" stands for the file's address
    } cases[] = {
        {"another uuid", impostor,
         "The bot file downloaded for \"weather\" from @ holds the bot uuid \"welcome\", not the requested "
         "uuid \"weather\". The bot server's update check of \"weather\" names the bot file whose \"uuid\" "
         "is "
         "\"weather\", or answers {} while it holds none."},
        {"no uuid",
         R"({"id": "x", "build": 1, "apiVersion": 3, "nodes": [], "messages": [], "abTestingStrings": [],
            "rules": [], "inputs": [], "localizedStrings": [], "stringTranslations": []})",
         "The bot file downloaded for \"weather\" from @ holds the bot uuid \"\", not the requested uuid "
         "\"weather\". The bot server's update check of \"weather\" names the bot file whose \"uuid\" is "
         "\"weather\", or answers {} while it holds none."},
        {"a missing element", dangling,
         "The bot file downloaded for \"weather\" from @ is not a valid bot file: node \"n1\" names the "
         "message "
         "\"gone\", which the bot does not have. The bot's author adds that element to the bot on the bot "
         "server, or names one the bot has; until then the bot server's build is not stored."},
        {"weather's own build, starting with another bot's identity",
         R"({"id": "welcome-999", "uuid": "welcome", "build": 999, )" +
             botJson({.id = "weather-5", .uuid = "weather", .build = 5}).substr(1),
         "The bot file downloaded for \"weather\" from @ is not stored: the bot document names its \"id\" "
         "twice: a bot's \"id\", \"uuid\", \"name\", \"build\", \"majorVersion\" and \"apiVersion\" are "
         "written once each, so that it is read as one build only."},
        {"the name of a file of another bot", botJson({.id = "w5", .uuid = "weather", .build = 5}),
         "The bot file downloaded for \"weather\" from @ is not stored: the bot library's file "
         "%/weather_5.json holds the bot \"other\" (build 5). If that file is the copy of the application's "
         "bot file weather.json, give that file another name in the application's bundle and register it "
         "again; "
         "then delete weather_5.json from the bot library."},
    };
    registered.insert("weather");
    std::string document;
    server.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/weather.json"})", "application/json");
    });
    server.server().Get("/files/weather.json", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(document, "application/json");
    });
    startServer();
    writeFile(botsDirectory() / "welcome_1.json", welcome);
    // An application's file named "weather.json" of another bot, imported at its build 5.
    writeBot("weather_5.json", {.id = "o5", .uuid = "other", .build = 5});
    library()->reloadCache();
    const auto before = pf::FileManager::list(botsDirectory(), false);

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        document = c.document;
        auto error = update("weather");

        ASSERT_TRUE(error.has_value());
        std::string message = c.message;
        message.replace(message.find('@'), 1, server.baseUrl() + "/files/weather.json");
        if (auto at = message.find('%'); at != std::string::npos) {
            message.replace(at, 1, botsDirectory().string());
        }
        EXPECT_EQ(error->localizedDescription, message);
        EXPECT_EQ(pf::FileManager::list(botsDirectory(), false), before);
        EXPECT_EQ(pf::FileManager::read(botsDirectory() / "welcome_1.json").value(), welcome);
        EXPECT_EQ(library()->botForUuid("welcome")->name, "Welcome");
        EXPECT_EQ(library()->botForUuid("weather"), nullptr);
    }
}

// Asked for "weather", the server's file is weather's own (uuid "weather") but carries the id of
// the survey bot's build in the library: stored, it would take survey's place there. It is
// refused with the id, both uuids and survey's file, and no library file changes.
TEST_F(APIManagerTest, aDownloadWithTheIdOfAnotherBotChangesNothingAndSaysSo) {
    const std::string survey = botJson({.id = "survey-1", .uuid = "survey", .build = 1, .name = "Survey"});
    registered.insert("weather");
    registered.insert("survey");
    server.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/weather.json"})", "application/json");
    });
    serve("/files/weather.json", 200,
          botJson({.id = "survey-1", .uuid = "weather", .build = 3, .name = "Impostor"}));
    startServer();
    writeFile(botsDirectory() / "survey_1.json", survey);
    library()->reloadCache();
    const std::string pinned = addConversation("survey", "survey-1");
    const auto before = pf::FileManager::list(botsDirectory(), false);

    auto error = update("weather");

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(
        error->localizedDescription,
        "The bot file downloaded for \"weather\" from " + server.baseUrl() +
            "/files/weather.json is not stored: its bot \"weather\" has the id \"survey-1\", which is the id "
            "of the bot \"survey\" in the bot library's file " +
            (botsDirectory() / "survey_1.json").string() +
            ". One id names one bot: the bot server's file needs an id of its own.");
    EXPECT_EQ(pf::FileManager::list(botsDirectory(), false), before);
    EXPECT_EQ(pf::FileManager::read(botsDirectory() / "survey_1.json").value(), survey);
    EXPECT_EQ(library()->botForUuid("survey")->name, "Survey");
    EXPECT_EQ(library()->loadBot(pinned)->name, "Survey");
    EXPECT_EQ(library()->botForUuid("weather"), nullptr);
}

// A downloaded bot gets the warnings a registered file gets, once per download, whatever the
// log switch says; a damaged copy of the same name is replaced by the download.
TEST_F(APIManagerTest, aDownloadedBotGetsTheRegistrationWarningsAndMendsItsDamagedCopy) {
    const std::string document = R"({"id": "weather-2", "uuid": "weather", "build": 2, "apiVersion": 3,
        "nodes": [{"id": "n1", "sequence": 1, "inputId": "i1"}], "messages": [], "abTestingStrings": [],
        "rules": [], "inputs": [{"type": "text", "id": "i1"}], "localizedStrings": [], "stringTranslations": []})";
    registered.insert("weather");
    server.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/weather.json"})", "application/json");
    });
    serve("/files/weather.json", 200, document);
    startServer();
    writeFile(botsDirectory() / "weather_2.json", "\xde\xad\xbe\xef random bytes");
    pf::test::LogCapture logs;

    EXPECT_FALSE(update("weather").has_value());

    EXPECT_EQ(pf::FileManager::read(botsDirectory() / "weather_2.json").value(), document);
    ASSERT_NE(library()->botForUuid("weather"), nullptr);
    std::vector<std::string> warnings;
    for (const auto& entry : logs.entries()) {
        if (entry.level >= pf::LogLevel::Warning) {
            warnings.push_back(entry.message);
        }
    }
    const std::string source =
        "The bot file downloaded for \"weather\" from " + server.baseUrl() + "/files/weather.json";
    EXPECT_EQ(
        warnings,
        (std::vector<std::string>{
            source + ": node \"n1\" has no \"messageId\": a conversation that reaches it ends there, or goes "
                     "on to the node's next bot, so its input \"i1\" never asks.",
            source + ": input \"i1\" has no \"contextKey\": its answer is saved under no name in the bot "
                     "context, so no rule sees it and a placeholder meant for it stays as written."}));
}

// However long or odd the answer, its error names the server and the status and quotes the body
// as a short excerpt on one line, in valid UTF-8, and says what a bot server answers instead.
TEST_F(APIManagerTest, aBotServerAnswerThatIsNotAnObjectOrNot2xxIsAnError) {
    const std::string longText(100000, 'a');
    const std::string invalid = "Invalid JSON. ";
    struct Case {
        std::string name;
        int status;
        std::string body;
        std::string came;  // after "with status <status> and "
        std::string start = "";
    } cases[] = {
        {"plain text", 200, "Service unavailable", "the body \"Service unavailable\""},
        {"array", 200, "[1,2]", "the body \"[1,2]\""},
        {"bare value", 200, "42", "the body \"42\""},
        {"not UTF-8", 200, "\xff\xfe", "a body that is not UTF-8 text (2 bytes)", invalid},
        {"error page", 500, "boom", "the body \"boom\""},
        {"error with a url", 503, R"({"url": "x"})", R"(the body "{"url": "x"}")"},
        {"long error", 500, std::string(3000, 'e'), "the body \"" + std::string(39, 'e') + "…\""},
        {"long text", 200, std::string(3000, 't'), "the body \"" + std::string(39, 't') + "…\""},
        {"long error page", 502, "<html>\n" + longText,
         "the body \"<html>\\n" + std::string(31, 'a') + "…\""},
        {"a long JSON text", 200, "\"" + longText + "\"", "the body \"\"" + std::string(38, 'a') + "…\""},
        {"long, ending in a bad byte", 200, longText + "\xFF", "a body that is not UTF-8 text (100001 bytes)",
         invalid},
        {"an error ending in a bad byte", 500, longText + "\xFF",
         "a body that is not UTF-8 text (100001 bytes)"},
        {"a JSON text ending in a bad byte", 200, "[\"" + longText + "\xFF\"]",
         "a body that is not UTF-8 text (100005 bytes)", invalid},
        {"control characters", 200, "line one\r\nline two\x1B[0m",
         "the body \"line one\\r\\nline two\\u001B[0m\""},
    };
    std::map<std::string, Case> byUuid;
    for (const auto& c : cases) {
        byUuid[c.name] = c;
        registered.insert(c.name);
    }
    server.server().Get("/bot", [&byUuid](const httplib::Request& req, httplib::Response& res) {
        const Case& c = byUuid.at(req.get_param_value("botUuid"));
        res.status = c.status;
        res.set_content(c.body, "text/plain");
    });
    startServer();

    for (const auto& c : cases) {
        auto error = update(c.name);
        ASSERT_TRUE(error.has_value()) << c.name;
        EXPECT_EQ(error->localizedDescription, c.start + "The bot server " + server.baseUrl() +
                                                   " answered its update check (/bot) with status " +
                                                   std::to_string(c.status) + " and " + c.came +
                                                   adviceEnding(kBotAdvice))
            << c.name;
        EXPECT_TRUE(pf::isValidUtf8(error->localizedDescription)) << c.name;
    }
    EXPECT_EQ(server.received().size(), std::size(cases));
    EXPECT_TRUE(pf::FileManager::list(botsDirectory(), false).empty());
}

// An answer that shows nothing (204 No Content, an empty body, a body of blanks) says which
// server answered which request with what, and what a bot server answers instead, for both
// requests and whatever the status.
TEST_F(APIManagerTest, anAnswerWithoutABodyNamesWhatCameAndWhatABotServerAnswers) {
    struct Case {
        int status;
        std::string body;
        std::string came;
    } cases[] = {
        {204, "", "status 204 and no body"},
        {200, "", "status 200 and no body"},
        {200, "  ", "status 200 and a body of white space only (2 bytes)"},
        {200, "\r\n", "status 200 and a body of white space only (2 bytes)"},
        {200, "\xC2\xA0", "status 200 and a body of white space only (2 bytes)"},
        {201, " ", "status 201 and a body of white space only (1 byte)"},
        {404, "", "status 404 and no body"},
        {503, "\t \n", "status 503 and a body of white space only (3 bytes)"},
    };
    std::size_t index = 0;
    auto answer = [&](const httplib::Request&, httplib::Response& res) {
        res.status = cases[index].status;
        if (!cases[index].body.empty()) {
            res.set_content(cases[index].body, "application/json");
        }
    };
    server.server().Get("/bot", answer);
    server.server().Get("/allLatestBots", answer);
    startServer();
    const std::string answered = "The bot server " + server.baseUrl() + " answered ";

    for (index = 0; index < std::size(cases); ++index) {
        const Case& c = cases[index];
        auto updateError = update("u");
        ASSERT_TRUE(updateError.has_value()) << c.came;
        EXPECT_EQ(updateError->localizedDescription,
                  answered + "its update check (/bot) with " + c.came + adviceEnding(kBotAdvice));
        auto info = botsInfo();
        EXPECT_FALSE(info.bots.has_value()) << c.came;
        ASSERT_TRUE(info.error.has_value()) << c.came;
        EXPECT_EQ(info.error->localizedDescription,
                  answered + "its list of bots (/allLatestBots) with " + c.came + adviceEnding(kListAdvice));
    }
    EXPECT_TRUE(pf::FileManager::list(botsDirectory(), false).empty());
}

// The readers of the answers' bodies, used alone, say the same of a body that shows nothing.
TEST(BotServerAnswerReading, aBodyThatShowsNothingIsNamedWithWhatABotServerAnswers) {
    const std::pair<std::string, std::string> cases[] = {
        {"", "no body"},
        {"   ", "a body of white space only (3 bytes)"},
        {"\n", "a body of white space only (1 byte)"},
    };
    for (const auto& [body, came] : cases) {
        auto url = OVAPIManager::decodeBotAnswer(body);
        ASSERT_FALSE(url.ok());
        EXPECT_EQ(url.error().localizedDescription,
                  "The bot server answered its update check (/bot) with " + came + adviceEnding(kBotAdvice));
        auto bots = OVAPIManager::decodeLatestBotsAnswer(body);
        ASSERT_FALSE(bots.ok());
        EXPECT_EQ(bots.error().localizedDescription,
                  "The bot server answered its list of bots (/allLatestBots) with " + came +
                      adviceEnding(kListAdvice));
    }
}

// Each refused download says why and where, after the words it has always started with; a "*"
// of a message stands for any text (the reader's own words on what is not a bot document).
TEST_F(APIManagerTest, downloadsThatAreRefusedOrAreNotBotsWriteNothing) {
    const std::string notLoaded =
        ", which is not an https address (plain http is loaded only from a server on this machine whose "
        "origin the host allows)";
    struct Case {
        std::string name;
        std::string url;  // "@" stands for the server's address, in the url and the message
        std::string message;
    };
    // A "url" that is no address, and one that is not loaded, named in the message as it came.
    auto notAnAddress = [](const std::string& name, const std::string& url) {
        return Case{
            name, url,
            "Invalid url provided! The bot server @ answered its update check (/bot) with the \"url\" \"" +
                url + "\", which is not an address" + adviceEnding(kBotAdvice)};
    };
    auto notHttps = [&](const std::string& name, const std::string& url) {
        return Case{name, url,
                    "Only https addresses are loaded. The bot server @ answered its update check (/bot) with "
                    "the \"url\" " +
                        url + notLoaded + adviceEnding(kBotAdvice)};
    };
    // A path, or an address without its scheme, is not read against the bot server's address.
    auto notAbsolute = [](const std::string& name, const std::string& url, const std::string& shown) {
        return Case{
            name, url,
            "Invalid url provided! The bot server @ answered its update check (/bot) with the \"url\" \"" +
                shown +
                "\", which is not an absolute address (the bot file is fetched at the address as given, so "
                "it "
                "names its scheme and host: https://host/…)" +
                adviceEnding(kBotAdvice)};
    };
    Case cases[] = {
        notAnAddress("invalid url", "not a url"),
        notAnAddress("empty url", ""),
        notAbsolute("a path on the bot server", "/bots/kay_10.json", "/bots/kay_10.json"),
        notAbsolute("a relative path", "bots/kay_10.json?v=10", "bots/kay_10.json"),
        notAbsolute("scheme-relative", "//cdn.example.com/bots/kay_10.json",
                    "//cdn.example.com/bots/kay_10.json"),
        notHttps("plain http elsewhere", "http://example.invalid/b.json"),
        notHttps("other scheme", "file:///etc/passwd"),
        {"not a bot", "@/files/page.html",
         "An unknown error occurred! The address @/files/page.html answered the download of the bot file for "
         "\"not a bot\" with status 200 and the body \"<html>hello</html>\", which is not a bot document "
         "(*)" +
             adviceEnding(kFileAdvice)},
        {"missing file", "@/files/none.json",
         "An unknown error occurred! The address @/files/none.json answered the download of the bot file for "
         "\"missing file\" with status 404 and *" +
             adviceEnding(kFileAdvice)},
        {"bot behind an error status", "@/files/error-bot.json",
         "An unknown error occurred! The address @/files/error-bot.json answered the download of the bot "
         "file "
         "for \"bot behind an error status\" with status 404 and the body \"{\"nodes\": [], *" +
             adviceEnding(kFileAdvice)},
        {"unsafe id", "@/files/evil.json",
         std::string("The downloaded bot has no valid id: \"../evil\". ") + kIdRule},
        {"no id", "@/files/anonymous.json",
         std::string("The downloaded bot has no valid id: it has no \"id\". ") + kIdRule},
    };
    std::map<std::string, std::string> urls;
    for (const auto& c : cases) {
        registered.insert(c.name);
    }
    server.server().Get("/bot", [&](const httplib::Request& req, httplib::Response& res) {
        pf::Value answer;
        answer["url"] = urls.at(req.get_param_value("botUuid"));
        res.set_content(pf::writeJson(answer).value(), "application/json");
    });
    serve("/files/page.html", 200, "<html>hello</html>", "text/html");
    serve("/bots/kay_10.json", 200,
          botJson({.id = "kay_10", .uuid = "a path on the bot server", .build = 10}));
    serve("/files/error-bot.json", 404, botJson({.id = "e1", .uuid = "u", .build = 1}));
    serve("/files/evil.json", 200, botJson({.id = "../evil", .uuid = "u", .build = 1}));
    serve("/files/anonymous.json", 200,
          R"({"nodes": [], "messages": [], "abTestingStrings": [], "rules": [], "inputs": [],
              "localizedStrings": [], "stringTranslations": [], "uuid": "u", "build": 1, "apiVersion": 3})");
    startServer();
    for (const auto& c : cases) {
        std::string url = c.url;
        if (url.starts_with("@")) {
            url = server.baseUrl() + url.substr(1);
        }
        urls[c.name] = url;
    }

    for (const auto& c : cases) {
        auto error = update(c.name);
        ASSERT_TRUE(error.has_value()) << c.name;
        const std::string message = pf::text::replacingOccurrences(c.message, "@", server.baseUrl());
        EXPECT_TRUE(matches(error->localizedDescription, message)) << c.name << "\n"
                                                                   << error->localizedDescription << "\n"
                                                                   << message;
    }
    EXPECT_TRUE(pf::FileManager::list(botsDirectory(), false).empty());
    EXPECT_TRUE(requestsTo("/bots/kay_10.json").empty());
    EXPECT_FALSE(pf::FileManager::exists(pf::Sandbox::current()->library() / "evil.json"));
    EXPECT_TRUE(library()->cache().empty());
}

// A "url" the HTTP client does not load is refused with the client's own reason, quoted whole but
// for its user info where the reason stands in its path or query, and with what a bot server
// writes instead; answered as the error says, the bot file is downloaded and stored.
TEST_F(APIManagerTest, aRefusedDownloadAddressSaysTheClientsReasonAndTheRemedyLoads) {
    std::mutex mutex;
    std::string answer;
    server.server().Get("/bot", [&](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(mutex);
        pf::Value body;
        body["url"] = answer;
        res.set_content(pf::writeJson(body).value(), "application/json");
    });
    serve("/files/b.json", 200, botJson({.id = "b1", .uuid = "u", .build = 1}));
    serve("/files/my bot.json", 200, botJson({.id = "b1", .uuid = "u", .build = 1}));
    startServer();
    const std::string port = std::to_string(server.port());
    const std::string usual = "http://127.0.0.1:" + port;
    const std::string named = "http://localhost:" + port;
    const std::string answered =
        " The bot server " + usual + " answered its update check (/bot) with the \"url\" ";
    const std::string otherForm =
        " is this machine written in a form that the HTTP client does not take for it: "
        "a bot server writes it ";
    const struct Case {
        std::string url;
        std::string error;
        std::string follow;
        std::string allow;  // the origin the error says to name (none: nothing more)
    } cases[] = {
        {"http://127.1:" + port + "/files/b.json",
         "Only https addresses are loaded." + answered + "http://127.1:" + port +
             "/files/b.json, whose host 127.1" + otherForm + usual + "/files/b.json.",
         usual + "/files/b.json", ""},
        {"http://0.0.0.0:" + port + "/files/b.json",
         "Only https addresses are loaded." + answered + "http://0.0.0.0:" + port +
             "/files/b.json, whose host 0.0.0.0" + otherForm + usual + "/files/b.json.",
         usual + "/files/b.json", ""},
        {"http://app.localhost:" + port + "/files/b.json?v=1",
         "Only https addresses are loaded." + answered + "http://app.localhost:" + port +
             "/files/b.json, whose host app.localhost" + otherForm + named +
             "/files/b.json (its query as before), and the HTTP client's policy names the origin " + named +
             " (pf::HttpPolicy::insecureLoopbackOrigins).",
         named + "/files/b.json?v=1", named},
        {"http://u:pw@localhost.:" + port + "/files/b.json",
         "Only https addresses are loaded." + answered + "http://localhost.:" + port +
             "/files/b.json, whose host localhost." + otherForm + named +
             "/files/b.json (with the user name and password it holds), and the HTTP client's policy names "
             "the origin " +
             named + " (pf::HttpPolicy::insecureLoopbackOrigins).",
         "http://u:pw@localhost:" + port + "/files/b.json", named},
        // What readers would read otherwise is said with where it stands: the query is never quoted.
        {usual + "/files/my bot.json",
         "Invalid url provided!" + answered + "\"" + usual +
             "/files/my bot.json\", which is not loaded: its path holds a space or a control character (a "
             "tab, a line break), which some readers drop and others keep: a bot server writes it " +
             usual + "/files/my%20bot.json.",
         usual + "/files/my%20bot.json", ""},
        {usual + "/files/b.json?v=1 2&sig=S3CRET",
         "Invalid url provided!" + answered + "\"" + usual +
             "/files/b.json\", which is not loaded: its query holds a space or a control character (a tab, a "
             "line break), which some readers drop and others keep: a bot server writes it " +
             usual +
             "/files/b.json (its query and fragment, which are not quoted here, with each such character "
             "written as \"%XX\", a space as %20).",
         usual + "/files/b.json?v=1%202&sig=S3CRET", ""},
    };
    const auto downloads = [&] {
        return requestsTo("/files/b.json").size() + requestsTo("/files/my bot.json").size();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        std::vector<std::string> origins{server.baseUrl()};
        pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = origins});
        {
            std::lock_guard lock(mutex);
            answer = c.url;
        }
        const std::size_t before = downloads();
        const auto error = update("u");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->localizedDescription, c.error);
        EXPECT_EQ(downloads(), before);
        // Answered as the error says, the file comes.
        if (!c.allow.empty()) {
            origins.push_back(c.allow);
        }
        pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = origins});
        {
            std::lock_guard lock(mutex);
            answer = c.follow;
        }
        const auto followed = update("u");
        EXPECT_FALSE(followed.has_value()) << followed->localizedDescription;
        EXPECT_EQ(downloads(), before + 1);
        EXPECT_TRUE(pf::FileManager::exists(botsDirectory() / "u_1.json"));
    }
}

TEST_F(APIManagerTest, aFailedWriteOfTheBotFileIsAnError) {
    server.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/b7.json"})", "application/json");
    });
    serve("/files/b7.json", 200, botJson({.id = "b7", .uuid = "u", .build = 7}));
    startServer();
    // A directory where the file should go makes the rename fail.
    ASSERT_TRUE(pf::FileManager::createDirectories(botsDirectory() / "u_7.json" / "keep").ok());

    auto error = update("u");

    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->localizedDescription.starts_with("The bot file could not be written"))
        << error->localizedDescription;
    EXPECT_TRUE(pf::FileManager::isDirectory(botsDirectory() / "u_7.json"));
    EXPECT_EQ(library()->botForUuid("u"), nullptr);
}

// A download the library could not play is not stored, and its error says why and what to do,
// rather than the check finding no build of the bot: a file over the bot file limit (received
// only up to that limit), and a build made for a newer framework.
TEST_F(APIManagerTest, aDownloadTheLibraryCannotPlayIsNotStoredAndSaysWhy) {
    struct Case {
        std::string file;
        std::string body;
        std::string why;
    } cases[] = {
        {"big", std::string((16u << 20) + 1, ' '),
         "it is larger than allowed (a bot file holds at most 16 MiB: make it smaller, for example by "
         "letting the messages that show the same text name one text with their \"textId\")."},
        {"newer", botJson({.id = "u4", .uuid = "u", .build = 4, .apiVersion = 4}),
         "The bot's API version 4 is above the current API version 3: the bot needs a newer version of this "
         "framework. Update the framework, or use a build of the bot made for API version 3 or lower."},
        {"unversioned", botJson({.id = "u5", .uuid = "u", .build = 5, .apiVersion = std::nullopt}),
         "The bot has no \"apiVersion\"."},
    };
    std::string file;
    server.server().Get("/bot", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url": ")" + server.baseUrl() + "/files/" + file + R"("})", "application/json");
    });
    for (const Case& c : cases) {
        serve("/files/" + c.file, 200, c.body);
    }
    startServer();

    for (const Case& c : cases) {
        file = c.file;
        auto error = update("u");
        ASSERT_TRUE(error.has_value()) << c.file;
        EXPECT_EQ(error->localizedDescription, "The bot file downloaded for \"u\" from " + server.baseUrl() +
                                                   "/files/" + c.file + " is not stored: " + c.why)
            << c.file;
    }
    EXPECT_TRUE(pf::FileManager::list(botsDirectory(), false).empty());
    EXPECT_EQ(library()->botForUuid("u"), nullptr);
}

TEST_F(APIManagerTest, theListOfLatestBotsIsRequestedWithTheApiVersionAndSortedByName) {
    serve(
        "/allLatestBots", 200,
        R"({"bots": [{"name": "beta", "uuid": "b", "extra": {"k": [1, 2]}}, {"name": "Alpha"}, {"name": "alpha"}]})");
    startServer();

    auto info = botsInfo();

    ASSERT_FALSE(info.error.has_value());
    ASSERT_TRUE(info.bots.has_value());
    ASSERT_EQ(info.bots->size(), 3u);
    EXPECT_EQ((*info.bots)[0].at("name"), pf::Value("Alpha"));
    EXPECT_EQ((*info.bots)[1].at("name"), pf::Value("alpha"));
    EXPECT_EQ((*info.bots)[2].at("name"), pf::Value("beta"));
    EXPECT_EQ(pf::writeJson(pf::Value((*info.bots)[2])).value(),
              R"({"extra":{"k":[1,2]},"name":"beta","uuid":"b"})");
    auto requests = requestsTo("/allLatestBots");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].params, query({{"apiVersion", "3"}}));
    EXPECT_EQ(requests[0].headers.find("Authorization")->second, std::string("Bearer ") + kToken);
    EXPECT_EQ(requests[0].headers.find("Content-type")->second, "application/json");
}

TEST_F(APIManagerTest, listAnswersThatCannotBeReadAreErrors) {
    // What came, after "with status <status> and "; none: an empty list.
    struct Case {
        int status;
        std::string body;
        std::optional<std::string> came;
        std::string start = "Invalid JSON. ";
    } cases[] = {
        {200, R"({"bots": []})", std::nullopt},
        {200, "{}", R"(the body "{}")"},
        {200, "[]", R"(the body "[]")"},
        {200, "null", R"(the body "null")"},
        {200, "<html>", R"(the body "<html>")"},
        {200, R"({"bots": {"name": "x"}})", R"(the body "{"bots": {"name": "x"}}")"},
        {200, R"({"bots": [{"name": "x"}, 3]})", R"(the body "{"bots": [{"name": "x"}, 3]}")"},
        {200, "\xff", "a body that is not UTF-8 text (1 byte)"},
        {500, R"({"bots": []})", R"(the body "{"bots": []}")", ""},
    };
    std::size_t index = 0;
    server.server().Get("/allLatestBots", [&](const httplib::Request&, httplib::Response& res) {
        res.status = cases[index].status;
        res.set_content(cases[index].body, "application/json");
    });
    startServer();

    for (index = 0; index < std::size(cases); ++index) {
        const auto& c = cases[index];
        auto info = botsInfo();
        if (!c.came) {
            EXPECT_FALSE(info.error.has_value()) << c.body;
            ASSERT_TRUE(info.bots.has_value()) << c.body;
            EXPECT_TRUE(info.bots->empty());
        } else {
            EXPECT_FALSE(info.bots.has_value()) << c.body;
            ASSERT_TRUE(info.error.has_value()) << c.body;
            EXPECT_EQ(info.error->localizedDescription, c.start + "The bot server " + server.baseUrl() +
                                                            " answered its list of bots (/allLatestBots) "
                                                            "with status " +
                                                            std::to_string(c.status) + " and " + *c.came +
                                                            adviceEnding(kListAdvice))
                << c.body;
        }
    }
}

TEST_F(APIManagerTest, withoutAConfiguredBotServerBothCallsFailClearly) {
    unsetenv(OVBotServerSettings::kUrlEnvironmentVariable);
    serve("/bot", 200, "{}");
    server.start();

    auto error = update("u");
    auto info = botsInfo();

    const std::string remedy =
        " is not sent: set the bot server's address with "
        "OVBotServerSettings::shared()->setUrl(\"https://host:port\") and its token with setToken(), or with "
        "the "
        "environment variables MERROW_BOT_SERVER_URL and MERROW_BOT_SERVER_TOKEN.";
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->localizedDescription,
              "No bot server is configured, so its update check (/bot)" + remedy);
    ASSERT_TRUE(info.error.has_value());
    EXPECT_EQ(info.error->localizedDescription,
              "No bot server is configured, so its list of bots (/allLatestBots)" + remedy);
    EXPECT_TRUE(server.received().empty());
}

TEST_F(APIManagerTest, plainHttpNeedsTheLoopbackExceptionAndTransportFailuresPassThrough) {
    serve("/bot", 200, "{}");
    startServer();
    pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = false});

    auto refused = update("u");
    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(
        refused->localizedDescription,
        "Only https addresses are loaded. The bot server's address " + server.baseUrl() +
            " is not one, so its update check (/bot) is not sent: name its origin " + server.baseUrl() +
            " in the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins) for a server on this "
            "machine, or give the bot server an https address with "
            "OVBotServerSettings::shared()->setUrl().");
    EXPECT_TRUE(server.received().empty());

    pf::HttpClient::shared()->setPolicy({.allowInsecureLoopback = true});
    server.stop();
    auto unreachable = update("u");
    auto info = botsInfo();
    ASSERT_TRUE(unreachable.has_value());
    EXPECT_EQ(unreachable->domain, pf::kNetErrorDomain);
    EXPECT_TRUE(unreachable->localizedDescription.starts_with(
        "The bot server " + server.baseUrl() + " did not answer its update check (/bot) as asked: "))
        << unreachable->localizedDescription;
    ASSERT_TRUE(info.error.has_value());
    EXPECT_EQ(info.error->domain, pf::kNetErrorDomain);
    EXPECT_EQ(unreachable->localizedDescription.find(kToken), std::string::npos);
}

// A bot server's address that is no https address is named in the error without its user info,
// whatever its form: without a scheme (which libcurl reads as user "admin", password "s3cret"),
// with an empty one, scheme-relative, before a bracketed IPv6 host.
TEST_F(APIManagerTest, theBotServersAddressIsNamedWithoutItsUserInfoWhateverItsForm) {
    const struct Case {
        std::string address;
        std::string shown;
    } cases[] = {
        {"admin:s3cret@bots.example.com/api", "bots.example.com/api"},
        {"admin:s3cret@[::1]:8080/api", "[::1]:8080/api"},
        {"://admin:s3cret@bots.example.com/api", "://bots.example.com/api"},
        {"//admin:s3cret@[::1]:8080/api", "//[::1]:8080/api"},
        {"ftp://admin:s3cret@bots.example.com/api?token=t", "ftp://bots.example.com/api"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        OVBotServerSettings::shared()->setUrl(c.address);
        OVBotServerSettings::shared()->setToken(kToken);
        const auto error = update("u");
        ASSERT_TRUE(error.has_value());
        const std::string& text = error->localizedDescription;
        EXPECT_TRUE(text.starts_with("Only https addresses are loaded. The bot server's address " + c.shown +
                                     " is not one, so its update check (/bot) is not sent: "))
            << text;
        EXPECT_EQ(text.find("admin"), std::string::npos) << text;
        EXPECT_EQ(text.find("s3cret"), std::string::npos) << text;
    }
}

// A plain-http bot server on this machine that moves its answers within itself is followed, for
// the update check and the bot file alike; a redirect elsewhere over plain http is not, and its
// error says where it led and why it is not followed. The same holds through a transport a host
// writes from HttpTransport.hpp alone, which follows no redirect itself: the client follows them.
class BotServerRedirectTest : public APIManagerTest, public ::testing::WithParamInterface<bool> {};

INSTANTIATE_TEST_SUITE_P(Transports, BotServerRedirectTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "aHostsOwn" : "libcurl"; });

TEST_P(BotServerRedirectTest, redirectsAreFollowedWithinAPlainHttpServerOnlyAndARefusalSaysWhy) {
    if (GetParam()) {
        pf::HttpClient::shared()->setTransport(std::make_shared<pf::test::EasyTransport>());
    }
    pf::test::LoopbackServer elsewhere;
    elsewhere.server().Get("/bot", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("{}", "application/json");
    });
    elsewhere.start();
    registered.insert("away");
    server.server().Get("/bot", [&](const httplib::Request& req, httplib::Response& res) {
        if (req.get_param_value("botUuid") == "away") {
            res.set_redirect(elsewhere.baseUrl() + "/bot");
        } else {
            res.set_redirect("/moved/bot?botUuid=" + req.get_param_value("botUuid"));
        }
    });
    server.server().Get("/moved/bot", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/moved.json"})", "application/json");
    });
    server.server().Get("/files/moved.json", [](const httplib::Request&, httplib::Response& res) {
        res.set_redirect("/files/b7.json", 301);
    });
    serve("/files/b7.json", 200, botJson({.id = "b7", .uuid = "u", .build = 7}));
    startServer();

    auto moved = update("u");
    auto away = update("away");

    EXPECT_FALSE(moved.has_value()) << moved->localizedDescription;
    EXPECT_EQ(library()->botForUuid("u")->build, 7);
    auto followed = requestsTo("/moved/bot");
    ASSERT_EQ(followed.size(), 1u);
    // The same server is asked again with the token: it was sent there in the first place.
    EXPECT_EQ(followed[0].headers.find("Authorization")->second, std::string("Bearer ") + kToken);
    EXPECT_EQ(requestsTo("/files/b7.json").size(), 1u);
    ASSERT_TRUE(away.has_value());
    EXPECT_EQ(away->domain, pf::kNetErrorDomain);
    EXPECT_EQ(
        away->localizedDescription,
        "The bot server " + server.baseUrl() +
            " did not answer its update check (/bot) as asked: the answer (status 302) redirects to " +
            elsewhere.baseUrl() +
            "/bot, and that redirect is not followed: a redirect is followed to an https address only, "
            "or, from a plain-http server on this machine that the client allows, to that same server. A "
            "bot server answers it with a status in 200…299 and a JSON object, {\"url\": \"<address of "
            "the bot file>\"} when it holds a newer build or {} when it does not.");
    EXPECT_TRUE(elsewhere.received().empty());
}

// Each line that judges an answer by its content names where a redirect led, when the answer came
// from there: the update check's nothing to download and its relative "url" (the bot server's
// redirect), and a bot file of another uuid, over 16 MiB, or of a newer API version (the file
// address's redirect), through either transport.
TEST_P(BotServerRedirectTest, eachLineThatJudgesAnAnswerByItsContentNamesWhereARedirectLed) {
    if (GetParam()) {
        pf::HttpClient::shared()->setTransport(std::make_shared<pf::test::EasyTransport>());
    }
    registered = {"empty", "relative", "other", "big", "newer"};
    server.server().Get("/bot", [](const httplib::Request& req, httplib::Response& res) {
        res.set_redirect("/moved/bot?botUuid=" + req.get_param_value("botUuid"));
    });
    server.server().Get("/moved/bot", [this](const httplib::Request& req, httplib::Response& res) {
        const std::string uuid = req.get_param_value("botUuid");
        const std::string body =
            uuid == "empty"      ? "{}"
            : uuid == "relative" ? R"({"url": "/files/relative.json"})"
                                 : R"({"url": ")" + server.baseUrl() + "/files/moved/" + uuid + R"(.json"})";
        res.set_content(body, "application/json");
    });
    server.server().Get(R"(/files/moved/(\w+)\.json)",
                        [](const httplib::Request& req, httplib::Response& res) {
                            res.set_redirect("/files/" + req.matches[1].str() + ".json", 301);
                        });
    serve("/files/other.json", 200, botJson({.id = "o1", .uuid = "someone", .build = 1}));
    serve("/files/big.json", 200, std::string((16u << 20) + 1, ' '));
    serve("/files/newer.json", 200, botJson({.id = "n4", .uuid = "newer", .build = 4, .apiVersion = 4}));
    startServer();
    const std::string base = server.baseUrl();
    const std::string checkMoved = "The bot server " + base +
                                   " answered its update check (/bot) with a redirect to " + base +
                                   "/moved/bot";
    const auto fileMoved = [&](const std::string& uuid) {
        return "The bot file downloaded for \"" + uuid + "\" from " + base + "/files/moved/" + uuid + ".json";
    };
    const struct Case {
        std::string uuid;
        std::string error;
    } cases[] = {
        {"empty",
         "No bot found for the bot uuid: empty. " + checkMoved +
             ", which answered with nothing to download (an object without a text \"url\"), while the "
             "bot library holds no build of the bot (the check said so with currentLatestBotBuild=0)" +
             adviceEnding(kBotAdvice)},
        {"relative",
         "Invalid url provided! " + checkMoved +
             ", which answered with the \"url\" \"/files/relative.json\", which is not an absolute "
             "address (the bot file is fetched at the address as given, so it names its scheme and "
             "host: https://host/…)" +
             adviceEnding(kBotAdvice)},
        {"other",
         fileMoved("other") + " through a redirect to " + base +
             "/files/other.json holds the bot uuid \"someone\", not the requested uuid \"other\". The "
             "bot server's update check of \"other\" names the bot file whose \"uuid\" is "
             "\"other\", or answers {} while it holds none."},
        {"big",
         fileMoved("big") + " is not stored: the answer (status 301) redirects to " + base +
             "/files/big.json, where the answer is larger than allowed (a bot file holds at most 16 MiB: "
             "make it smaller, for example by letting the messages that show the same text name one text "
             "with their \"textId\")."},
        {"newer",
         fileMoved("newer") + " through a redirect to " + base +
             "/files/newer.json is not stored: The bot's API version 4 is above the current API version "
             "3: the bot needs a newer version of this framework. Update the framework, or use a build of "
             "the bot made for API version 3 or lower."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uuid);
        auto error = update(c.uuid);
        // Nothing to download is no failure of the check: the engine tells it when the library then
        // holds no build of the bot.
        if (!error && c.uuid == "empty") {
            error = OVAPIManager::shared()->noBuildError(c.uuid);
        }
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->localizedDescription, c.error);
    }
    EXPECT_TRUE(pf::FileManager::list(botsDirectory(), false).empty());
}

// A refusal of the request's credentials (401, 403) says which went to the server that refused
// them, as the server received them: the token as "Bearer …" (it wins over an address's user
// info), the user name and password of the address as "Basic …", or none.
TEST_F(APIManagerTest, aRefusalOfTheCredentialsSaysWhichTheRequestCarriedThere) {
    const std::string bearerNote =
        " (the request carried the token set with OVBotServerSettings::shared()->setToken() as "
        "\"Authorization: Bearer …\")";
    // The user info of the address is left out where the token goes, and the note says so.
    const std::string bearerOverUserInfoNote =
        " (the request carried the token set with OVBotServerSettings::shared()->setToken() as "
        "\"Authorization: Bearer …\"; the user name and password written in the bot server's address were "
        "left out: a request that carries a token sends no \"Authorization: Basic …\", so a server that "
        "takes them is given no token)";
    const std::string basicNote =
        " (the request carried the user name and password written in the address it went to as "
        "\"Authorization: Basic …\")";
    const std::string noTokenNote =
        " (the request carried no token: none is set with OVBotServerSettings::shared()->setToken() or "
        "MERROW_BOT_SERVER_TOKEN)";
    std::atomic<bool> moved{false};
    server.server().Get("/bot", [&](const httplib::Request&, httplib::Response& res) {
        if (moved) {
            res.set_redirect("/moved/bot");
            return;
        }
        res.status = 401;
        res.set_content("Unauthorized", "text/plain");
    });
    server.server().Get("/moved/bot", [](const httplib::Request&, httplib::Response& res) {
        res.status = 401;
        res.set_content("Unauthorized", "text/plain");
    });
    server.server().Get("/allLatestBots", [](const httplib::Request&, httplib::Response& res) {
        res.status = 403;
        res.set_content("Forbidden", "text/plain");
    });
    startServer();
    const std::string withUser = "http://bot:pw@127.0.0.1:" + std::to_string(server.port());
    const struct Case {
        std::string name;
        std::string address;
        std::string token;
        bool list = false;
        bool moved = false;
        std::string note;
        std::optional<std::string> received;  // the Authorization header the server got
    } cases[] = {
        {"the token", server.baseUrl(), kToken, false, false, bearerNote, std::string("Bearer ") + kToken},
        {"the address's user info", withUser, "", false, false, basicNote, "Basic Ym90OnB3"},
        {"the token over the user info", withUser, kToken, false, false, bearerOverUserInfoNote,
         std::string("Bearer ") + kToken},
        {"nothing", server.baseUrl(), "", false, false, noTokenNote, std::nullopt},
        {"the list with the user info", withUser, "", true, false, basicNote, "Basic Ym90OnB3"},
        {"the user info after a redirect within the server", withUser, "", false, true, basicNote,
         "Basic Ym90OnB3"},
    };
    std::size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OVBotServerSettings::shared()->setUrl(c.address);
        OVBotServerSettings::shared()->setToken(c.token);
        moved = c.moved;
        const std::optional<pf::Error> error = c.list ? botsInfo().error : update("u");
        ASSERT_TRUE(error.has_value());
        const std::string who = "The bot server " + server.baseUrl() + " answered ";
        const std::string came =
            c.list    ? "its list of bots (/allLatestBots) with status 403 and the body \"Forbidden\""
            : c.moved ? "its update check (/bot) with a redirect to " + server.baseUrl() +
                            "/moved/bot, which answered with status 401 and the body \"Unauthorized\""
                      : "its update check (/bot) with status 401 and the body \"Unauthorized\"";
        EXPECT_EQ(error->localizedDescription,
                  who + came + c.note + adviceEnding(c.list ? kListAdvice : kBotAdvice));
        const auto received = server.received();
        ASSERT_GT(received.size(), seen);
        const auto& last = received.back();
        seen = received.size();
        const auto header = last.headers.find("Authorization");
        EXPECT_EQ(header == last.headers.end() ? std::nullopt : std::optional<std::string>(header->second),
                  c.received);
    }
}

// The token goes to the bot server's own origin only: an answer that a redirect elsewhere led to
// (even back to the bot server) came to a request without it, and its refusal says so.
TEST_F(APIManagerTest, aRefusalAfterARedirectElsewhereSaysTheTokenStayedBehind) {
    auto transport = std::make_shared<pf::test::ScriptedTransport>();
    pf::HttpClient::shared()->setTransport(transport);
    const auto redirect = [](int status, std::string to) {
        return pf::HttpResponse{status, {{"Location", std::move(to)}}, "moved"};
    };
    transport->on({.path = "/bot", .answer = redirect(302, "https://files.example.net/b.json")});
    transport->on({.path = "/b.json", .answer = redirect(301, "https://bots.example.com:9002/back")});
    transport->answer(pf::HttpMethod::Get, "/back", 401, "Unauthorized");
    transport->on(
        {.path = "/allLatestBots", .answer = redirect(307, "https://robot:pw@files.example.net/list")});
    transport->answer(pf::HttpMethod::Get, "/list", 403, "Forbidden");
    OVBotServerSettings::shared()->setUrl("https://bots.example.com:9002");
    OVBotServerSettings::shared()->setToken(kToken);

    const auto back = update("u");
    const auto list = botsInfo().error;

    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(
        back->localizedDescription,
        "The bot server https://bots.example.com:9002 answered its update check (/bot) with a redirect to "
        "https://bots.example.com:9002/back, which answered with status 401 and the body \"Unauthorized\" "
        "(the request carried no credentials: the token goes to the bot server's own origin only, and a "
        "redirect led the request to https://files.example.net:443; a server answers at its own origin, "
        "without a redirect through another)" +
            adviceEnding(kBotAdvice));
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(
        list->localizedDescription,
        "The bot server https://bots.example.com:9002 answered its list of bots (/allLatestBots) with a "
        "redirect to https://files.example.net/list, which answered with status 403 and the body "
        "\"Forbidden\" (the request carried the user name and password written in the address it went "
        "to as \"Authorization: Basic …\"; the token goes to the bot server's own origin only)" +
            adviceEnding(kListAdvice));
    // The last hop of each went without the token, as the lines say: the list's with the user name
    // and password of the address it was redirected to instead.
    for (const auto& request : transport->requests()) {
        const bool atOrigin =
            request.url.starts_with("https://bots.example.com:9002/") && !request.url.ends_with("/back");
        EXPECT_EQ(request.header("Authorization") == "Bearer " + std::string(kToken), atOrigin)
            << request.url;
        if (request.url == "https://files.example.net/list") {
            EXPECT_EQ(request.header("Authorization"), "Basic cm9ib3Q6cHc=");
        } else if (!atOrigin) {
            EXPECT_FALSE(request.header("Authorization").has_value()) << request.url;
        }
    }
}

// The user name and password written in the bot server's address go to its own origin only: when
// a redirect (nginx's from http to https) leads elsewhere, the refusal says they stayed behind, and
// which address to give the bot server instead; given so, they reach it.
TEST_F(APIManagerTest, credentialsLeftBehindAtAnotherOriginAreSaidWithTheAddressToGive) {
    auto transport = std::make_shared<pf::test::ScriptedTransport>();
    pf::HttpClient::shared()->setTransport(transport);
    pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = {"http://127.0.0.1:9002"}});
    transport->on({.path = "/bot",
                   .answer = pf::HttpResponse{301, {{"Location", "https://bots.example.com/bot"}}, ""},
                   .remaining = 1});
    transport->answer(pf::HttpMethod::Get, "/bot", 401, "Unauthorized");
    OVBotServerSettings::shared()->setUrl("http://bot:pw@127.0.0.1:9002");
    OVBotServerSettings::shared()->setToken("");

    const auto error = update("u");

    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(
        error->localizedDescription,
        "The bot server http://127.0.0.1:9002 answered its update check (/bot) with a redirect to "
        "https://bots.example.com/bot, which answered with status 401 and the body \"Unauthorized\" (the "
        "request carried no credentials: the user name and password written in its address go to the "
        "bot server's own origin only, and a redirect led the request to https://bots.example.com:443; "
        "to send them there, give the bot server the address "
        "https://user:password@bots.example.com:443 with OVBotServerSettings::shared()->setUrl())" +
            adviceEnding(kBotAdvice));
    // Given so, the user name and password go to the server that asked for them.
    OVBotServerSettings::shared()->setUrl("https://bot:pw@bots.example.com:443");
    update("u");
    const auto requests = transport->requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_FALSE(requests[1].header("Authorization").has_value());
    EXPECT_TRUE(requests[2].url.starts_with("https://bots.example.com:443/bot")) << requests[2].url;
    EXPECT_EQ(requests[2].header("Authorization"), "Basic Ym90OnB3");
}

// A refusal of a bot file's download (401, 403) says which credentials it carried: none (it goes
// without the bot server's token), or the user name and password written in its address; written
// in the address as the error says, they reach the file's server.
TEST_F(APIManagerTest, aRefusalOfTheBotFilesDownloadSaysWhichCredentialsWent) {
    std::mutex mutex;
    std::string answer;
    serveBotFileBehindBasicAuth(mutex, answer);
    startServer();
    const std::string port = std::to_string(server.port());
    const std::string file = server.baseUrl() + "/files/private.json";
    const std::string start = "An unknown error occurred! The address " + file +
                              " answered the download of the bot file for \"u\" with status 401 and the body "
                              "\"Unauthorized\"";
    const struct Case {
        std::string url;
        std::optional<std::string> error;  // none: stored
    } cases[] = {
        {file,
         start +
             " (the request carried no credentials: a bot file is downloaded with a plain GET, without "
             "the bot server's token; a bot server names a file that it serves without credentials, or "
             "writes the user name and password into the file's address, https://user:password@host/…)" +
             adviceEnding(kFileAdvice)},
        {"http://bot:no@127.0.0.1:" + port + "/files/private.json",
         start +
             " (the request carried the user name and password written in the address it went to as "
             "\"Authorization: Basic …\")" +
             adviceEnding(kFileAdvice)},
        {"http://bot:pw@127.0.0.1:" + port + "/files/private.json", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        {
            std::lock_guard lock(mutex);
            answer = c.url;
        }
        const auto error = update("u");
        ASSERT_EQ(error.has_value(), c.error.has_value()) << (error ? error->localizedDescription : "");
        if (error) {
            EXPECT_EQ(error->localizedDescription, *c.error);
        }
    }
    EXPECT_TRUE(pf::FileManager::exists(botsDirectory() / "u_1.json"));
}

// A bot server address the HTTP client does not load is refused with the client's own reason,
// quoted whole but for its user info, and with what to write: for plain http to this machine
// written in a form the client does not take for it (in the address or in the policy's origin),
// the form to write and the origin to name; for an address readers would read otherwise, the
// address escaped. Each remedy, followed as it says, loads.
TEST_F(APIManagerTest, aRefusedBotServerAddressSaysTheClientsReasonAndItsRemedyLoads) {
    serve("/bot", 200, "{}");
    serve("/my bots/bot", 200, "{}");
    startServer();
    const std::string port = std::to_string(server.port());
    const std::string usual = "http://127.0.0.1:" + port;
    const std::string named = "http://localhost:" + port;
    const std::string setter = " with OVBotServerSettings::shared()->setUrl()";
    const std::string origins = " in the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins)";
    const std::string refused = "Only https addresses are loaded. The bot server's address ";
    const std::string notSent = " is not one, so its update check (/bot) is not sent: ";
    const auto otherForm = [&](const std::string& host, const std::string& write, const std::string& allow) {
        return "its host " + host +
               " is this machine written in a form that the HTTP client does not take for it: write the "
               "address " +
               write + setter + (allow.empty() ? "" : ", and name the origin " + allow + origins) + ".";
    };
    const std::string space =
        "its path holds a space or a control character (a tab, a line break), which some readers drop and "
        "others keep. Write it ";
    const struct Case {
        std::string address;
        std::string origin;  // the policy's
        std::string line;
        std::string follow;  // the address the line says to write (none: the same)
        std::string allow;   // the origin it says to name (none: nothing more)
    } cases[] = {
        {"http://127.1:" + port, "http://127.1:" + port,
         refused + "http://127.1:" + port + notSent + otherForm("127.1", usual, usual), usual, usual},
        {"http://0x7f000001:" + port, "http://0x7f000001:" + port,
         refused + "http://0x7f000001:" + port + notSent + otherForm("0x7f000001", usual, usual), usual,
         usual},
        {"http://2130706433:" + port, usual,
         refused + "http://2130706433:" + port + notSent + otherForm("2130706433", usual, ""), usual, ""},
        {"http://0177.0.0.1:" + port, "http://0177.0.0.1:" + port,
         refused + "http://0177.0.0.1:" + port + notSent + otherForm("0177.0.0.1", usual, usual), usual,
         usual},
        {"http://[::ffff:127.0.0.1]:" + port, "http://[::ffff:127.0.0.1]:" + port,
         refused + "http://[::ffff:127.0.0.1]:" + port + notSent +
             otherForm("::ffff:127.0.0.1", usual, usual),
         usual, usual},
        // What Python's http.server prints, and names under localhost, with that very origin named.
        {"http://0.0.0.0:" + port, "http://0.0.0.0:" + port,
         refused + "http://0.0.0.0:" + port + notSent + otherForm("0.0.0.0", usual, usual), usual, usual},
        {"http://app.localhost:" + port, "http://app.localhost:" + port,
         refused + "http://app.localhost:" + port + notSent + otherForm("app.localhost", named, named), named,
         named},
        {"http://localhost.:" + port + "/", "http://localhost.:" + port,
         refused + "http://localhost.:" + port + "/" + notSent + otherForm("localhost.", named + "/", named),
         named + "/", named},
        // The user info is the writer's to keep: never quoted, and the remedy says so.
        {"http://bot:pw@0.0.0.0:" + port, usual,
         refused + "http://0.0.0.0:" + port + notSent +
             "its host 0.0.0.0 is this machine written in a form "
             "that the HTTP client does not take for it: write the address " +
             usual + ", with the user name and password it holds," + setter + ".",
         "http://bot:pw@127.0.0.1:" + port, ""},
        // The usual form, at an origin the policy names otherwise or not at all.
        {usual, "http://127.1:" + port,
         refused + usual + notSent +
             "the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins) names its origin "
             "http://127.1:" +
             port +
             ", which writes this machine's address in a form that the client does not take for it: name "
             "it " +
             usual + " there, as the address writes it.",
         "", usual},
        {usual, "http://127.0.0.1:1",
         refused + usual + notSent + "name its origin " + usual + origins +
             " for a server on this machine, or give the bot server an https address" + setter + ".",
         "", usual},
        // An address readers would read otherwise is no matter of https: the reason is the reader's.
        {usual + "/my bots", usual,
         "The bot server's address " + usual +
             "/my bots is not loaded, so its update check (/bot) is not sent: " + space + usual +
             "/my%20bots" + setter + ".",
         usual + "/my%20bots", ""},
        // The user info is the writer's to keep here too, though the client read no parts.
        {"http://bot:pw@127.0.0.1:" + port + "/my bots", usual,
         "The bot server's address " + usual +
             "/my bots is not loaded, so its update check (/bot) is not sent: " + space + usual +
             "/my%20bots, with the user name and password it holds," + setter + ".",
         "http://bot:pw@127.0.0.1:" + port + "/my%20bots", ""},
        {"http://0.0.0.0:" + port + "/my bots", "",
         "The bot server's address http://0.0.0.0:" + port +
             "/my bots is not loaded, so its update check (/bot) is not sent: " + space + usual +
             "/my%20bots" + setter + ", and name the origin " + usual + origins + ".",
         usual + "/my%20bots", usual},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address + " " + c.origin);
        std::vector<std::string> allowed;
        if (!c.origin.empty()) {
            allowed.push_back(c.origin);
        }
        pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = allowed});
        OVBotServerSettings::shared()->setUrl(c.address);
        const std::size_t before = server.received().size();
        const auto error = update("u");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(error->localizedDescription, c.line);
        EXPECT_EQ(server.received().size(), before);
        // Followed as it says, the check goes through.
        if (!c.allow.empty()) {
            allowed.push_back(c.allow);
        }
        pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = allowed});
        OVBotServerSettings::shared()->setUrl(c.follow.empty() ? c.address : c.follow);
        EXPECT_FALSE(update("u").has_value());
        EXPECT_EQ(server.received().size(), before + 1);
    }
    // A server elsewhere over plain http is told to have an https address.
    pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = {usual}});
    OVBotServerSettings::shared()->setUrl("http://bots.example.com:" + port);
    const auto elsewhere = update("u");
    ASSERT_TRUE(elsewhere.has_value());
    EXPECT_EQ(elsewhere->localizedDescription,
              refused + "http://bots.example.com:" + port + notSent + "give the bot server an https address" +
                  setter +
                  " (plain http is loaded only from a server on this machine whose origin the HTTP client's "
                  "policy (pf::HttpPolicy::insecureLoopbackOrigins) names).");
}

// A bot server address that the host gave through MERROW_BOT_SERVER_URL is mended there: the line
// names the variable, not a call the host never made, and the address it says to write, set in
// the variable, loads.
TEST_F(APIManagerTest, aRefusedBotServerAddressFromTheEnvironmentNamesTheVariableAndItsRemedyLoads) {
    serve("/bot", 200, "{}");
    serve("/my bots/bot", 200, "{}");
    startServer();
    OVBotServerSettings::shared()->setUrl("");
    const std::string port = std::to_string(server.port());
    const std::string usual = "http://127.0.0.1:" + port;
    const struct Case {
        std::string address;
        std::vector<std::string> origins;
        std::string served;
    } cases[] = {
        {"http://0.0.0.0:" + port, {usual}, "/bot"},
        {"http://127.1:" + port, {}, "/bot"},
        {usual + "/my bots", {usual}, "/my bots/bot"},
        {usual, {}, "/bot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = c.origins});
        std::optional<pf::test::EnvironmentVariable> variable;
        variable.emplace(OVBotServerSettings::kUrlEnvironmentVariable, c.address);
        const std::size_t before = server.received().size();
        const auto error = update("u");
        ASSERT_TRUE(error.has_value());
        const std::string& line = error->localizedDescription;
        EXPECT_NE(line.find(" with the environment variable MERROW_BOT_SERVER_URL"), std::string::npos)
            << line;
        EXPECT_EQ(line.find("setUrl"), std::string::npos) << line;
        EXPECT_EQ(server.received().size(), before);

        // Followed as it says, in the variable, the update check goes through.
        const LineRemedy remedy = remedyOfLine(line);
        ASSERT_TRUE(remedy.write || remedy.origin) << line;
        std::vector<std::string> origins = c.origins;
        if (remedy.origin) {
            origins.push_back(*remedy.origin);
        }
        pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = origins});
        variable.reset();
        variable.emplace(OVBotServerSettings::kUrlEnvironmentVariable, remedy.write.value_or(c.address));
        const auto followed = update("u");
        EXPECT_FALSE(followed.has_value()) << followed->localizedDescription;
        ASSERT_EQ(server.received().size(), before + 1);
        EXPECT_EQ(server.received().back().path, c.served);
    }
}

// A token the host gave through MERROW_BOT_SERVER_TOKEN is named so when the bot server refuses
// it; the right one, set there, is taken.
TEST_F(APIManagerTest, aRefusedTokenFromTheEnvironmentIsNamedAsTheVariables) {
    server.server().Get("/bot", [](const httplib::Request& req, httplib::Response& res) {
        if (req.get_header_value("Authorization") != std::string("Bearer ") + kToken) {
            res.status = 401;
            res.set_content("Unauthorized", "text/plain");
            return;
        }
        res.set_content("{}", "application/json");
    });
    startServer();
    OVBotServerSettings::shared()->setToken("");
    std::optional<pf::test::EnvironmentVariable> token;
    token.emplace(OVBotServerSettings::kTokenEnvironmentVariable, "stale");

    const auto refused = update("u");

    ASSERT_TRUE(refused.has_value());
    EXPECT_EQ(
        refused->localizedDescription,
        "The bot server " + server.baseUrl() +
            " answered its update check (/bot) with status 401 and the body \"Unauthorized\" (the request "
            "carried the token of the environment variable MERROW_BOT_SERVER_TOKEN as \"Authorization: "
            "Bearer …\")" +
            adviceEnding(kBotAdvice));
    EXPECT_EQ(refused->localizedDescription.find("stale"), std::string::npos);
    token.reset();
    token.emplace(OVBotServerSettings::kTokenEnvironmentVariable, kToken);
    EXPECT_FALSE(update("u").has_value());
}

// A bot file's download is a plain GET: refused, it says which of the bot server's credentials
// stayed behind, the user name and password of its address as much as its token; the user name
// and password written into the file's address, as the line says, reach the file's server.
TEST_F(APIManagerTest, aRefusedBotFileSaysWhichOfTheBotServersCredentialsStayedBehindAndItsRemedyLoads) {
    unsetenv(OVBotServerSettings::kTokenEnvironmentVariable);
    std::mutex mutex;
    std::string answer;
    serveBotFileBehindBasicAuth(mutex, answer);
    startServer();
    const std::string port = std::to_string(server.port());
    const std::string file = server.baseUrl() + "/files/private.json";
    const struct Case {
        std::string token;
        std::string botServer;
        std::string without;
    } cases[] = {
        {"", "http://bot:pw@127.0.0.1:" + port, "the user name and password of the bot server's address"},
        {kToken, "http://bot:pw@127.0.0.1:" + port,
         "the bot server's token or the user name and password of its address"},
        {kToken, server.baseUrl(), "the bot server's token"},
        {"", server.baseUrl(), "credentials"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.botServer + " " + c.token);
        OVBotServerSettings::shared()->setUrl(c.botServer);
        OVBotServerSettings::shared()->setToken(c.token);
        {
            std::lock_guard lock(mutex);
            answer = file;
        }
        const auto error = update("u");
        ASSERT_TRUE(error.has_value());
        EXPECT_EQ(
            error->localizedDescription,
            "An unknown error occurred! The address " + file +
                " answered the download of the bot file for \"u\" with status 401 and the body "
                "\"Unauthorized\" (the request carried no credentials: a bot file is downloaded with a plain "
                "GET, without " +
                c.without +
                "; a bot server names a file that it serves without credentials, or writes the user name and "
                "password into the file's address, https://user:password@host/…)" +
                adviceEnding(kFileAdvice));
        EXPECT_EQ(error->localizedDescription.find("pw@"), std::string::npos);
        // The bot server names the file with the user name and password in its address.
        {
            std::lock_guard lock(mutex);
            answer = "http://bot:pw@127.0.0.1:" + port + "/files/private.json";
        }
        const auto followed = update("u");
        EXPECT_FALSE(followed.has_value()) << followed->localizedDescription;
        EXPECT_TRUE(pf::FileManager::exists(botsDirectory() / "u_1.json"));
    }
}

// Holds the checks of downloaded documents until the test runs them; each one wakes the main
// loop, so that clock.runUntil() sees it come.
class HeldChecks : public pf::QueueExecutor {
public:
    void enqueue(Closure fn) override {
        {
            std::lock_guard lock(m_mutex);
            m_checks.push_back(std::move(fn));
        }
        pf::post([] {});
    }
    std::size_t pending() const {
        std::lock_guard lock(m_mutex);
        return m_checks.size();
    }
    void runAll() {
        std::vector<Closure> checks;
        {
            std::lock_guard lock(m_mutex);
            checks.swap(m_checks);
        }
        for (auto& check : checks) {
            check();
        }
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Closure> m_checks;
};

// The bot server of two bots, gamma and delta, whose files give both the id "shared".
class SharedIdTest : public APIManagerTest {
protected:
    void SetUp() override {
        APIManagerTest::SetUp();
        registered = {"gamma", "delta"};
        server.server().Get("/bot", [this](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                R"({"url": ")" + server.baseUrl() + "/files/" + req.get_param_value("botUuid") + R"(.json"})",
                "application/json");
        });
        for (const std::string uuid : {"gamma", "delta"}) {
            serve("/files/" + uuid + ".json", 200,
                  botJson({.id = "shared", .uuid = uuid, .build = 1, .name = uuid}));
        }
        startServer();
    }

    // The refusal of the download of `loser`, whose id the library gives to `holder`'s `file`.
    std::string idTakenMessage(const std::string& loser, const std::string& holder, const std::string& file) {
        return "The bot file downloaded for \"" + loser + "\" from " + server.baseUrl() + "/files/" + loser +
               ".json is not stored: its bot \"" + loser +
               "\" has the id \"shared\", which is the id of the bot \"" + holder +
               "\" in the bot library's file " + (botsDirectory() / file).string() +
               ". One id names one bot: the bot server's file needs an id of its own.";
    }
};

// Both downloads are answered before either is written: the one written second is checked
// against the library holding the first, and refused.
TEST_F(SharedIdTest, twoDownloadsStartedInOneTurnStoreOneBotAndTheOtherNamesTheClash) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::filesystem::remove_all(botsDirectory());
        library()->reloadCache();
        std::map<std::string, std::optional<pf::Error>> results;
        for (const std::string uuid : {"gamma", "delta"}) {
            OVAPIManager::shared()->downloadOrUpdateBot(
                uuid, std::nullopt,
                [&results, uuid](std::optional<pf::Error> error) { results[uuid] = error; });
        }
        ASSERT_TRUE(clock.runUntil([&] { return results.size() == 2; }));

        ASSERT_EQ(results["gamma"].has_value() + results["delta"].has_value(), 1);
        const std::string winner = results["gamma"] ? "delta" : "gamma";
        const std::string loser = winner == "gamma" ? "delta" : "gamma";
        EXPECT_EQ(results[loser]->localizedDescription, idTakenMessage(loser, winner, winner + "_1.json"));
        EXPECT_EQ(pf::FileManager::list(botsDirectory(), false),
                  std::vector<std::filesystem::path>{botsDirectory() / (winner + "_1.json")});
        EXPECT_EQ(library()->botForUuid(winner)->name, winner);
        EXPECT_EQ(library()->botForUuid(loser), nullptr);
        library()->reloadCache();
        EXPECT_TRUE(library()->damagedCopies().empty());
    }
}

// The application's file of gamma is copied into the library after delta's download has left
// and been answered, before it is written: the download is checked against the library with
// that copy, and refused.
TEST_F(SharedIdTest, aDownloadIsCheckedAgainstTheLibraryAsItIsWhenItIsWritten) {
    auto checks = std::make_shared<HeldChecks>();
    OVAPIManager::shared()->setCheckExecutor(checks);
    const auto bundle = pf::Sandbox::current()->home() / "bundle";
    ASSERT_TRUE(pf::FileManager::createDirectories(bundle).ok());
    writeFile(bundle / "gamma.json",
              botJson({.id = "shared", .uuid = "gamma", .build = 1, .name = "bundled"}));
    std::optional<std::optional<pf::Error>> result;
    OVAPIManager::shared()->downloadOrUpdateBot("delta", std::nullopt,
                                                [&](std::optional<pf::Error> error) { result = error; });
    ASSERT_TRUE(clock.runUntil([&] { return checks->pending() == 1; }));

    ASSERT_TRUE(library()->copyBotFileToWorkflowManagerBotsDirectory(bundle / "gamma.json").ok());
    checks->runAll();
    ASSERT_TRUE(clock.runUntil([&] { return result.has_value(); }));

    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((*result)->localizedDescription, idTakenMessage("delta", "gamma", "gamma_1.json"));
    EXPECT_EQ(pf::FileManager::list(botsDirectory(), false),
              std::vector<std::filesystem::path>{botsDirectory() / "gamma_1.json"});
    EXPECT_EQ(library()->botForUuid("gamma")->name, "bundled");
    EXPECT_EQ(library()->botForUuid("delta"), nullptr);
}

// A large bot file is answered just before the exit: its check runs apart from the HTTP client,
// so the exit (every singleton released, the HTTP client with it) waits for no check, and a
// check that ends after the exit stores nothing and calls nothing.
TEST_F(APIManagerTest, anExitWhileADownloadedBotIsCheckedDoesNotWaitForTheCheckAndStoresNothing) {
    auto checks = std::make_shared<HeldChecks>();
    OVAPIManager::shared()->setCheckExecutor(checks);
    server.server().Get("/bot", [this](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"url": ")" + server.baseUrl() + R"(/files/large.json"})", "application/json");
    });
    serve("/files/large.json", 200,
          botJson({.id = "large-1", .uuid = "u", .build = 1, .name = std::string(8u << 20, 'a')}));
    startServer();
    const auto directory = botsDirectory();
    bool completed = false;
    OVAPIManager::shared()->downloadOrUpdateBot("u", std::nullopt,
                                                [&](std::optional<pf::Error>) { completed = true; });
    ASSERT_TRUE(clock.runUntil([&] { return checks->pending() == 1; }));

    pf::ServiceContext::current().reset();
    pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
    checks->runAll();
    clock.runUntilIdle();

    EXPECT_FALSE(completed);
    EXPECT_TRUE(pf::FileManager::list(directory, false).empty());
}

}  // namespace
}  // namespace botlib_test
