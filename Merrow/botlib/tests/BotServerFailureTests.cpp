// Each way a bot server, or the address of a bot file, answers badly, for each of the three
// requests (the update check, the list of bots, the bot file's download): the error names where
// the request went, what was asked, the status and what came (or why nothing usable came), and
// what a bot server answers there, after the words the error has always started with.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Merrow/botlib/OVAPIManager.hpp"
#include "Merrow/botlib/OVRegisteredBots.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botlib/tests/ShortTimeoutTransport.hpp"
#include "Merrow/botmodel/OVBotServerSettings.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/net/LoopbackListener.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"
#include "platform/values/Text.hpp"

namespace botlib_test {
namespace {

using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

constexpr const char* kTokenNote =
    " (the request carried the token set with OVBotServerSettings::shared()->setToken() as "
    "\"Authorization: Bearer …\")";
// What a bot file's download carried: it goes without the bot server's token.
constexpr const char* kNoCredentialsNote =
    " (the request carried no credentials: a bot file is downloaded with a plain GET, without the bot "
    "server's token; a bot server names a file that it serves without credentials, or writes the user name "
    "and password into the file's address, https://user:password@host/…)";

enum class Asked { update, list, file };

Handler answer(int status, std::string body, std::string type = "text/plain") {
    return [=](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        if (!body.empty()) {
            res.set_content(body, type);
        }
    };
}

// The bot server on 127.0.0.1, whose answers to the request under test come from `bad`; a
// listener that never answers; and another server, where no request may arrive.
class BotServerFailureTest : public BotLibTest {
protected:
    void SetUp() override {
        BotLibTest::SetUp();
        useLoopbackBotServer(quiet.port(), server);
        server.server().Get("/bot", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            if (asked == Asked::update) {
                bad(req, res);
            } else {
                res.set_content(R"({"url": ")" + fileAddress + R"("})", "application/json");
            }
        });
        server.server().Get("/allLatestBots", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            bad(req, res);
        });
        server.server().Get("/files/u.json", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            bad(req, res);
        });
        server.server().Get("/missing", answer(404, "Not Found"));
        elsewhere.start();
        server.start();
        OVBotServerSettings::shared()->setToken(kToken);
    }

    // Sends `request` to the server at `origin` (for the file, to its own address there) and
    // returns the error it ends with.
    std::optional<pf::Error> failureOf(Asked request, const std::string& origin, Handler handler) {
        {
            std::lock_guard lock(mutex);
            asked = request;
            bad = std::move(handler);
            fileAddress = origin + "/files/u.json";
        }
        OVBotServerSettings::shared()->setUrl(request == Asked::file ? server.baseUrl() : origin);
        std::optional<std::optional<pf::Error>> result;
        if (request == Asked::list) {
            OVAPIManager::shared()->getAllAvailableLastestBotsInfo(
                [&](std::optional<std::vector<pf::Object>> bots, std::optional<pf::Error> error) {
                    EXPECT_FALSE(bots.has_value());
                    result = std::move(error);
                });
        } else {
            OVAPIManager::shared()->downloadOrUpdateBot(
                "u", std::nullopt, [&](std::optional<pf::Error> error) { result = std::move(error); });
        }
        EXPECT_TRUE(clock.runUntil([&] { return result.has_value(); }));
        return result.value_or(std::nullopt);
    }

    pf::test::LoopbackListener quiet;
    pf::test::LoopbackServer elsewhere;
    pf::test::LoopbackServer server;
    std::mutex mutex;
    Asked asked = Asked::update;
    Handler bad;
    std::string fileAddress;
};

TEST_F(BotServerFailureTest, everyWayOfAnsweringBadlyNamesWhereWhatCameAndWhatABotServerAnswers) {
    const std::string quietOrigin = "http://127.0.0.1:" + std::to_string(quiet.port());
    std::string closedOrigin;
    {
        // A port that was just listened on and is closed now: nothing answers there, not even
        // over https.
        pf::test::LoopbackListener closed;
        closedOrigin = "https://127.0.0.1:" + std::to_string(closed.port());
    }
    const std::string cutShort = "{\"bots\": [], \"padding\": \"xxxxxxxxxxxxxxxxxxxxxxxxxxxx\"}";
    struct Way {
        std::string name;
        Handler handler;
        // After "with " (an answer), or after "as asked: " (a transfer that failed); "@" stands
        // for the address of the other server, "%" for the bot server's, "#" for the closed https
        // port's.
        std::string came;
        bool transferFailed = false;
        bool neverAnswers = false;
        bool authorisation = false;  // the bot server's requests carry the token
        bool twoHundred = false;     // a body of status 200 that is not what was asked for
    } ways[] = {
        {"an HTML page", answer(200, "<html>Not here</html>", "text/html"),
         "status 200 and the body \"<html>Not here</html>\"", false, false, false, true},
        {"a JSON array", answer(200, "[]", "application/json"), "status 200 and the body \"[]\"", false,
         false, false, true},
        {"a 500 with a text", answer(500, "Internal error"), "status 500 and the body \"Internal error\""},
        {"a 401", answer(401, "Unauthorized"), "status 401 and the body \"Unauthorized\"", false, false,
         true},
        {"a 403", answer(403, "Forbidden"), "status 403 and the body \"Forbidden\"", false, false, true},
        {"a 404 of a wrong path", answer(404, "Not Found"), "status 404 and the body \"Not Found\""},
        {"a 204", answer(204, ""), "status 204 and no body"},
        {"a body cut short",
         [&](const httplib::Request&, httplib::Response& res) {
             res.set_content_provider(cutShort.size(), "application/json",
                                      [&](std::size_t, std::size_t, httplib::DataSink& sink) {
                                          sink.write(cutShort.data(), cutShort.size() - 25);
                                          return false;
                                      });
         },
         "the answer (status 200) was cut short (transfer closed with 25 bytes remaining to read).", true},
        {"no answer", nullptr, "the request timed out after 0.3 s.", true, true},
        {"a redirect elsewhere",
         [&](const httplib::Request&, httplib::Response& res) {
             res.set_redirect(elsewhere.baseUrl() + "/x");
         },
         "the answer (status 302) redirects to @/x, and that redirect is not followed: a redirect is "
         "followed "
         "to an https address only, or, from a plain-http server on this machine that the client allows, to "
         "that same server.",
         true},
        {"a redirect to an https server that cannot be reached",
         [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(closedOrigin + "/x"); },
         "the answer (status 302) redirects to #/x, where the request failed (*).", true},
        {"a redirect within the server to an address that is not found",
         [&](const httplib::Request&, httplib::Response& res) { res.set_redirect("/missing"); },
         "a redirect to %/missing, which answered with status 404 and the body \"Not Found\""},
    };
    for (const Way& way : ways) {
        for (const Asked request : {Asked::update, Asked::list, Asked::file}) {
            const std::string origin = way.neverAnswers ? quietOrigin : server.baseUrl();
            std::string who, asked, advice, start;
            switch (request) {
                case Asked::update:
                    who = "The bot server " + origin;
                    asked = "its update check (/bot)";
                    advice = kBotAdvice;
                    break;
                case Asked::list:
                    who = "The bot server " + origin;
                    asked = "its list of bots (/allLatestBots)";
                    advice = kListAdvice;
                    start = way.twoHundred ? "Invalid JSON. " : "";
                    break;
                case Asked::file:
                    who = "The address " + origin + "/files/u.json";
                    asked = "the download of the bot file for \"u\"";
                    advice = kFileAdvice;
                    start = way.transferFailed ? "" : "An unknown error occurred! ";
                    break;
            }
            std::string came = pf::text::replacingOccurrences(way.came, "@", elsewhere.baseUrl());
            came = pf::text::replacingOccurrences(came, "%", server.baseUrl());
            came = pf::text::replacingOccurrences(came, "#", closedOrigin);
            std::string expected;
            if (way.transferFailed) {
                advice[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(advice[0])));
                expected = who + " did not answer " + asked + " as asked: " + came + " " + advice + ".";
            } else {
                if (way.authorisation) {
                    came += request == Asked::file ? kNoCredentialsNote : kTokenNote;
                }
                if (way.twoHundred && request == Asked::file) {
                    came += ", which is not a bot document (*)";
                }
                expected = start + who + " answered " + asked + " with " + came + ": " + advice + ".";
            }
            SCOPED_TRACE(way.name + ", request " + std::to_string(static_cast<int>(request)));

            const std::optional<pf::Error> error = failureOf(request, origin, way.handler);

            ASSERT_TRUE(error.has_value());
            EXPECT_TRUE(matches(error->localizedDescription, expected)) << error->localizedDescription << "\n"
                                                                        << expected;
        }
    }
    EXPECT_TRUE(elsewhere.received().empty());
    EXPECT_TRUE(pf::FileManager::list(botsDirectory(), false).empty());
}

}  // namespace
}  // namespace botlib_test
