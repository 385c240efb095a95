// The addresses of pictures, GIFs, pages and avatars in a bot file, judged as the HTTP client
// reads them under its policy: each refused one is told with the client's reason and the form to
// write, and the bot file written so loads from a real server on 127.0.0.1.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "Merrow/botlib/BotFileAddresses.hpp"
#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/tests/BotLibFixture.hpp"
#include "Merrow/botlib/tests/LineRemedy.hpp"
#include "Merrow/botmodel/OVWMBot.hpp"
#include "Merrow/botmodel/PictureAddress.hpp"
#include "platform/net/HttpClient.hpp"
#include "platform/runtime/Json.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/testkit/net/LoopbackServer.hpp"

namespace botlib_test {
namespace {

// Where a bot file names an address.
enum class Element { imageMessage, textMessage, avatar, option };

// A bot whose message m1 (an "image" or a "text" message) draws the text t1, whose input i1 has
// one option, and which names `address` in `element`.
std::string botNaming(Element element, const std::string& address) {
    const std::string quoted = pf::writeJson(pf::Value(address)).value();
    const bool inMessage = element == Element::imageMessage || element == Element::textMessage;
    return R"({"id": "pics-1", "uuid": "pics", "name": "Pictures", "build": 1, "apiVersion": 3,
 "defaultLanguageCode": "en")" +
           (element == Element::avatar ? ", \"avatarUrl\": " + quoted : std::string()) + R"(,
 "nodes": [{"id": "n1", "sequence": 1, "messageId": "m1", "inputId": "i1"}],
 "messages": [{"id": "m1", "textId": "ab1", "type": ")" +
           (element == Element::imageMessage ? "image" : "text") + R"("}],
 "abTestingStrings": [{"id": "ab1", "localizedStringIds": ["ls1"]}, {"id": "ab2", "localizedStringIds": ["ls2"]}],
 "rules": [],
 "inputs": [{"id": "i1", "type": "list", "contextKey": "choice", "options": [{"titleId": "ab2",
   "associatedValue": "{\"value\": 1}")" +
           (element == Element::option ? ", \"imageUrl\": " + quoted : std::string()) + R"(}]}],
 "localizedStrings": [{"id": "ls1", "stringTranslationIds": ["t1"]}, {"id": "ls2", "stringTranslationIds": ["t2"]}],
 "stringTranslations": [{"id": "t1", "languageCode": "en", "text": )" +
           (inMessage ? quoted : std::string("\"Pick one.\"")) + R"(},
                        {"id": "t2", "languageCode": "en", "text": "One"}]})";
}

class BotFileAddressesTest : public BotLibTest {
protected:
    void SetUp() override {
        BotLibTest::SetUp();
        // One request per connection: no idle keep-alive connection holds up the server's stop.
        server.server().set_keep_alive_max_count(1);
        server.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("PICTURE", "image/png");
        });
        server.start();
    }

    std::vector<std::string> linesOf(Element element, const std::string& address,
                                     const pf::HttpPolicy& policy) {
        auto bot = OVWMBot::decode(botNaming(element, address));
        EXPECT_TRUE(bot.ok()) << bot.error().localizedDescription;
        return bot.ok() ? ov::unshownAddresses(*bot.value(), policy) : std::vector<std::string>{"(no bot)"};
    }

    // The picture at `url`, fetched as the image loader fetches it: through the shared HTTP client,
    // at the address the chat hands it (ov::pictureAddress).
    pf::HttpOutcome fetch(const std::string& url) {
        std::optional<pf::HttpOutcome> outcome;
        pf::HttpRequest request;
        request.url = ov::pictureAddress(url)->absoluteString();
        pf::HttpClient::shared()->send(std::move(request), pf::mainExecutor(),
                                       [&](pf::HttpOutcome done) { outcome = std::move(done); });
        EXPECT_TRUE(clock.runUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(pf::HttpOutcome(pf::Error{"test", 1, "no outcome"}));
    }

    pf::test::LoopbackServer server;
};

// `text` with each "{holds}" replaced by `holds`.
std::string filled(std::string text, const std::string& holds) {
    for (auto at = text.find("{holds}"); at != std::string::npos; at = text.find("{holds}")) {
        text.replace(at, 7, holds);
    }
    return text;
}

// Plain http to another machine is told as the client tells it, with the address to write: the
// same one with https, which the client takes (a machine elsewhere cannot be reached from a test).
TEST_F(BotFileAddressesTest, plainHttpToAnotherMachineIsToldWithTheHttpsFormToWrite) {
    const std::string placeholder =
        "the placeholder picture of an image that fails to load, as the image loader loads plain http only "
        "from a loopback address, and only when the host allows it";
    const struct Case {
        Element element;
        std::string address;
        std::string line;
    } cases[] = {
        {Element::imageMessage, "http://cdn.example.com/cat.png",
         "message \"m1\" of type \"image\" has the text \"http://cdn.example.com/cat.png\" (plain http to "
         "another "
         "machine), which is not an https address: its bubble shows " +
             placeholder + ". Write it https://cdn.example.com/cat.png, with https"},
        {Element::avatar, "http://me:pw@cdn.example.com:8080/me.png",
         "the bot has the avatarUrl \"http://cdn.example.com:8080/me.png\" (shown without its user info, "
         "query "
         "and fragment) (plain http to another machine), which is not an https address: its messages show an "
         "avatar that fails to load, as the image loader loads plain http only from a loopback address, and "
         "only when the host allows it. Write it https://cdn.example.com:8080/me.png, with the user name and "
         "password it holds, with https"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const auto lines = linesOf(c.element, c.address, {});
        ASSERT_EQ(lines, std::vector<std::string>{c.line});
        const LineRemedy remedy = remedyOfLine(lines[0]);
        ASSERT_TRUE(remedy.write.has_value());
        EXPECT_TRUE(pf::HttpClient(nullptr).allows(*remedy.write)) << *remedy.write;
        EXPECT_TRUE(linesOf(c.element, *remedy.write, {}).empty()) << *remedy.write;
    }
}

TEST_F(BotFileAddressesTest, eachRefusedAddressSaysTheClientsReasonAndTheFormToWriteAndThatFormLoads) {
    const std::string port = std::to_string(server.port());
    const std::string usual = "http://127.0.0.1:" + port;
    const std::string image = "message \"m1\" of type \"image\" has the text ";
    const std::string text = "message \"m1\" of type \"text\" has the text ";
    const std::string unreadImage =
        ", which is not an address the image bubble can show: its bubble reads \"??\"";
    const std::string placeholder =
        "its bubble shows the placeholder picture of an image that fails to load, as the image loader loads "
        "plain http only from a loopback address, and only when the host allows it";
    const struct Case {
        const char* name;
        Element element;
        std::string address;
        std::vector<std::string> origins;  // the policy's
        // The line, "{holds}" standing for the client's reason (pf::AddressRefusal::holds).
        std::string line;
        // The path the server sees once the line is followed.
        std::string served;
    } cases[] = {
        {"a space in a picture's path",
         Element::imageMessage,
         usual + "/my pics/a.png",
         {usual},
         image + "\"" + usual + "/my pics/a.png\" ({holds})" + unreadImage + ". Write it " + usual +
             "/my%20pics/a.png",
         "/my pics/a.png"},
        {"a space in a picture's query",
         Element::imageMessage,
         usual + "/a.png?size=my cat",
         {usual},
         image + "\"" + usual + "/a.png\" (shown without its user info, query and fragment) ({holds})" +
             unreadImage + ". Write it " + usual +
             "/a.png (its query and fragment, which are not quoted here, with each such character written as "
             "\"%XX\", a space as %20)",
         "/a.png"},
        {"a space in the path of a signed picture with a password",
         Element::imageMessage,
         "http://bot:pw@127.0.0.1:" + port + "/my pics/s.png?sig=S",
         {usual},
         image + "\"" + usual +
             "/my pics/s.png\" (shown without its user info, query and fragment) ({holds})" + unreadImage +
             ". Write it " + usual +
             "/my%20pics/s.png (its query as before), with the user name and password it holds",
         "/my pics/s.png"},
        {"a backslash in a picture's path",
         Element::imageMessage,
         usual + "/pics\\a.png",
         {usual},
         image + "\"" + usual + "/pics\\a.png\" ({holds})" + unreadImage + ". Write it " + usual +
             "/pics%5Ca.png",
         "/pics\\a.png"},
        {"a space in the avatar's path",
         Element::avatar,
         usual + "/my pics/avatar.png",
         {usual},
         "the bot has the avatarUrl \"" + usual +
             "/my pics/avatar.png\" ({holds}), which is not an address the chat can show: its messages show "
             "no avatar. Write it " +
             usual + "/my%20pics/avatar.png",
         "/my pics/avatar.png"},
        {"a space in a text message's picture",
         Element::textMessage,
         usual + "/my pics/b.png",
         {usual},
         text + "\"" + usual +
             "/my pics/b.png\" ({holds}), which is not an address the chat can show as a picture: its bubble "
             "shows the text as written. Write it " +
             usual + "/my%20pics/b.png",
         "/my pics/b.png"},
        {"a space in a text message's GIF",
         Element::textMessage,
         usual + "/my pics/c.gif",
         {usual},
         text + "\"" + usual +
             "/my pics/c.gif\" ({holds}), which is not an address the chat can show as a GIF: its bubble "
             "shows the text as written. Write it " +
             usual + "/my%20pics/c.gif",
         "/my pics/c.gif"},
        {"a space in a text message's page",
         Element::textMessage,
         usual + "/my pages/index.html",
         {usual},
         text + "\"" + usual +
             "/my pages/index.html\" ({holds}), which is not an address the chat can show as a page: its "
             "bubble shows the text as written. Write it " +
             usual + "/my%20pages/index.html",
         "/my pages/index.html"},
        {"a space in an option's picture",
         Element::option,
         usual + "/my pics/d.png",
         {usual},
         "option 1 of input \"i1\" has the imageUrl \"" + usual +
             "/my pics/d.png\" ({holds}), which is not an address the chat can show: it shows no picture. "
             "Write it " +
             usual + "/my%20pics/d.png",
         "/my pics/d.png"},
        {"this machine in a form the client does not take for it",
         Element::imageMessage,
         "http://0.0.0.0:" + port + "/cat.png",
         {usual},
         image + "\"http://0.0.0.0:" + port +
             "/cat.png\" (its host 0.0.0.0 is this machine written in a form that the HTTP client does not "
             "take for it: write it " +
             usual + "/cat.png), which is not an https address: " + placeholder,
         "/cat.png"},
        {"plain http at an origin the policy does not open",
         Element::imageMessage,
         usual + "/cat.png",
         {},
         image + "\"" + usual + "/cat.png\", which is not an https address: " + placeholder +
             ". Name its origin " + usual +
             " in the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins), or write an https "
             "address",
         "/cat.png"},
        {"an avatar at an origin the policy does not open",
         Element::avatar,
         usual + "/me.png",
         {},
         "the bot has the avatarUrl \"" + usual +
             "/me.png\", which is not an https address: its messages show an avatar that fails to load, as "
             "the "
             "image loader loads plain http only from a loopback address, and only when the host allows it. "
             "Name its origin " +
             usual +
             " in the HTTP client's policy (pf::HttpPolicy::insecureLoopbackOrigins), or write an https "
             "address",
         "/me.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pf::HttpPolicy policy{.insecureLoopbackOrigins = c.origins};
        const auto refusal = pf::refusalOf(c.address, policy);
        ASSERT_TRUE(refusal.has_value());
        const auto lines = linesOf(c.element, c.address, policy);
        ASSERT_EQ(lines, std::vector<std::string>{filled(c.line, refusal->holds)});

        // Followed as it says, the address is taken, and the picture comes from the server.
        const LineRemedy remedy = remedyOfLine(lines[0]);
        std::string written = remedy.write.value_or(c.address);
        if (lines[0].find("its query and fragment, which are not quoted here") != std::string::npos) {
            written += "?size=my%20cat";
        }
        if (lines[0].find("(its query as before)") != std::string::npos) {
            written += c.address.substr(c.address.find('?'));
        }
        if (lines[0].find("with the user name and password it holds") != std::string::npos) {
            written.insert(written.find("://") + 3, "bot:pw@");
        }
        std::vector<std::string> origins = c.origins;
        if (remedy.origin) {
            origins.push_back(*remedy.origin);
        }
        const pf::HttpPolicy followed{.insecureLoopbackOrigins = origins};
        EXPECT_TRUE(linesOf(c.element, written, followed).empty()) << written;
        pf::HttpClient::shared()->setPolicy(followed);
        const std::size_t before = server.received().size();
        const pf::HttpOutcome outcome = fetch(written);
        ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
        EXPECT_EQ(outcome->status, 200);
        EXPECT_EQ(outcome->body, "PICTURE");
        ASSERT_EQ(server.received().size(), before + 1);
        EXPECT_EQ(server.received().back().path, c.served);
        if (c.address.find("bot:pw@") != std::string::npos) {
            EXPECT_EQ(server.received().back().headers.find("Authorization")->second, "Basic Ym90OnB3");
            EXPECT_EQ(server.received().back().params.find("sig")->second, "S");
        }
    }
}

// An address whose user info readers split from its host each their own way is not quoted: the
// part one reader takes for its host, another takes for a user name and password. The line still
// says the client's reason.
TEST_F(BotFileAddressesTest, anAddressReadersSplitOtherwiseIsNotQuoted) {
    const std::string address = "https://cdn.example.com\\@evil.example/cat.png";
    const auto refusal = pf::refusalOf(address, {});
    ASSERT_TRUE(refusal.has_value());
    ASSERT_EQ(refusal->kind, pf::AddressRefusal::Kind::readsOtherwise);
    const auto lines = linesOf(Element::imageMessage, address, {});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(
        lines[0].starts_with("message \"m1\" of type \"image\" has the text (not quoted: readers take "
                             "what stands before its \"@\" for a user name and password or for its "
                             "host, each their own way) (" +
                             refusal->holds + ")"))
        << lines[0];
    EXPECT_EQ(lines[0].find("evil.example"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find("cdn.example.com"), std::string::npos) << lines[0];
}

// A bot author's picture at a host written in Unicode (an emoji under this machine's name): the
// client reads it as its IDNA form or refuses it with its reason; either way the line, if any,
// says why, and the form it gives loads.
TEST_F(BotFileAddressesTest, aPictureAtAUnicodeHostIsToldAsTheClientReadsIt) {
    const std::string port = std::to_string(server.port());
    const std::string usual = "http://127.0.0.1:" + port;
    const std::string address = "http://\xF0\x9F\x98\x80.localhost:" + port + "/my pics/a.png";
    pf::HttpPolicy policy{.insecureLoopbackOrigins = {usual}};
    std::string written = address;
    for (int step = 0; step < 3; ++step) {
        const auto lines = linesOf(Element::imageMessage, written, policy);
        if (lines.empty()) {
            break;
        }
        ASSERT_EQ(lines.size(), 1u);
        const auto refusal = pf::refusalOf(written, policy);
        ASSERT_TRUE(refusal.has_value());
        if (refusal->kind == pf::AddressRefusal::Kind::readsOtherwise) {
            EXPECT_NE(lines[0].find(refusal->holds), std::string::npos) << lines[0];
        }
        const LineRemedy remedy = remedyOfLine(lines[0]);
        if (!remedy.write && !remedy.origin) {
            // A host the client refuses outright: the line says so, and that is all there is.
            EXPECT_NE(lines[0].find("Write it without that"), std::string::npos) << lines[0];
            return;
        }
        written = remedy.write.value_or(written);
        if (remedy.origin) {
            policy.insecureLoopbackOrigins.push_back(*remedy.origin);
        }
    }
    ASSERT_TRUE(linesOf(Element::imageMessage, written, policy).empty()) << written;
    pf::HttpClient::shared()->setPolicy(policy);
    const pf::HttpOutcome outcome = fetch(written);
    ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
    EXPECT_EQ(outcome->body, "PICTURE");
    EXPECT_EQ(server.received().back().path, "/my pics/a.png");
}

// A page is opened by the web view, which reads an address as a browser does, whatever the HTTP
// client's policy: it is told only when the chat shows its text instead. A picture at the same
// kind of address goes through the client and is told.
TEST_F(BotFileAddressesTest, aPageIsToldOnlyWhenTheChatShowsItsTextInstead) {
    for (const std::string page :
         {"http://example.com/index.html", "https://cdn%2eevil.example/index.html"}) {
        SCOPED_TRACE(page);
        EXPECT_TRUE(linesOf(Element::textMessage, page, {}).empty());
        EXPECT_EQ(linesOf(Element::textMessage, page + "/cat.png", {}).size(), 1u);
    }
    EXPECT_EQ(linesOf(Element::textMessage, "https://example.com/my pages/index.html", {}).size(), 1u);
}

// One picture in several spellings that the client reads as one address is fetched under that
// one address: the pipeline's cache and its shared downloads, keyed by the address, take it once.
TEST_F(BotFileAddressesTest, spellingsOfOnePictureAreHandedOnAsOneAddressThatLoads) {
    const std::string port = std::to_string(server.port());
    const std::string spellings[] = {
        "http://localhost:" + port +
            "/b\xC3\xBC"
            "cher.png",
        "http://LOCALHOST:" + port + "/b%C3%BCcher.png",
        "HTTP://LocalHost:" + port +
            "/b\xC3\xBC"
            "cher.png#cover",
    };
    pf::HttpClient::shared()->setPolicy({.insecureLoopbackOrigins = {"http://localhost:" + port}});
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        EXPECT_TRUE(linesOf(Element::imageMessage, spelling, pf::HttpClient::shared()->policy()).empty());
        EXPECT_EQ(ov::pictureAddress(spelling)->absoluteString(),
                  "http://localhost:" + port + "/b%C3%BCcher.png");
    }
    const pf::HttpOutcome outcome = fetch(spellings[2]);
    ASSERT_TRUE(outcome.ok()) << outcome.error().localizedDescription;
    EXPECT_EQ(server.received().back().path,
              "/b\xC3\xBC"
              "cher.png");
}

}  // namespace
}  // namespace botlib_test
