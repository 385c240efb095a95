/*
 * Loads bot documents into memory and serves them through cpp-httplib. start() fills m_bots,
 * registers the handlers, binds a port and only then launches the listening thread. The handlers
 * read m_bots and m_port without a lock, which works because both are set before that thread
 * exists and m_bots is refilled only after stop() has joined it. A client goes from the list to
 * the build check, and from there to the file address it returns.
 */
#include "apps/demo_host/BotServer.hpp"

#include <httplib.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/runtime/Json.hpp"

namespace demo_host {

namespace {

// Descriptions of the demo's downloadable bots (the documents carry none).
std::string descriptionOf(const std::string& uuid) {
    static const std::map<std::string, std::string> kDescriptions{
        {"recipes", "Ideas for tonight's dinner, from what is in your fridge"},
        {"weather", "What to wear today"},
    };
    auto found = kDescriptions.find(uuid);
    return found == kDescriptions.end() ? "A bot of the demo server" : found->second;
}

// A value that can't be written becomes "{}", so the client still receives valid JSON.
std::string jsonText(const pf::Value& value) {
    auto written = pf::writeJson(value);
    return written.ok() ? *written : "{}";
}

}  // namespace

BotServer::BotServer(std::filesystem::path folder) : m_folder(std::move(folder)) {}

// Destroying a std::thread that is still joinable ends the program, so the join in stop() has to
// come first.
BotServer::~BotServer() {
    stop();
}

void BotServer::readFolder() {
    m_bots.clear();
    std::error_code error;
    // With the error code, a folder that can't be opened gives an empty loop instead of an
    // exception; the server then starts with no bots.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
        if (entry.path().extension() != ".json") {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        auto parsed = pf::parseJson(text.str());
        if (!parsed.ok() || !parsed->isObject()) {
            continue;
        }
        const pf::Value* uuid = parsed->find("uuid");
        const pf::Value* name = parsed->find("name");
        const pf::Value* build = parsed->find("build");
        if (!uuid || !uuid->asString() || !name || !name->asString() || !build || !build->asIntegral()) {
            continue;
        }
        // Keeps the file's own text rather than a rewritten parse, so a download returns the bytes
        // that were read.
        Bot bot{*uuid->asString(), *name->asString(), descriptionOf(*uuid->asString()), *build->asIntegral(),
                text.str()};
        // When two files carry the same uuid, the one read later replaces the earlier, and
        // directory order is unspecified.
        m_bots[bot.uuid] = std::move(bot);
    }
}

void BotServer::route() {
    m_server->Get("/allLatestBots", [this](const httplib::Request&, httplib::Response& res) {
        pf::Array list;
        for (const auto& [uuid, bot] : m_bots) {
            list.push_back(pf::Object{{"uuid", bot.uuid},
                                      {"name", bot.name},
                                      {"description", bot.description},
                                      {"version", bot.build},
                                      {"build", bot.build}});
        }
        res.set_content(jsonText(pf::Object{{"bots", list}}), "application/json");
    });
    m_server->Get("/bot", [this](const httplib::Request& req, httplib::Response& res) {
        auto found = m_bots.find(req.get_param_value("botUuid"));
        long long held = 0;
        try {
            // std::stoll throws on a missing or non-numeric parameter and on one out of range;
            // each counts as holding build 0.
            held = std::stoll(req.get_param_value("currentLatestBotBuild"));
        } catch (const std::exception&) {
            held = 0;
        }
        // With build 7 in the folder, a client holding 6 gets the address, while one holding 7 or
        // 8 gets "{}".
        if (found == m_bots.end() || found->second.build <= held) {
            res.set_content("{}", "application/json");
            return;
        }
        res.set_content(jsonText(pf::Object{{"url", baseUrl() + "/files/" + found->first + ".json"}}),
                        "application/json");
    });
    m_server->Get(R"(/files/([A-Za-z0-9_-]+)\.json)",
                  [this](const httplib::Request& req, httplib::Response& res) {
                      auto found = m_bots.find(req.matches[1].str());
                      if (found == m_bots.end()) {
                          res.status = 404;
                          return;
                      }
                      // An answer of a known length goes out as it is: cpp-httplib compresses
                      // only a body it holds, and brotli at its default quality spends about
                      // half a minute on a 16 MB document, which stop() (the host's exit)
                      // waits for. The document stays in m_bots until the server has stopped.
                      const std::string& document = found->second.document;
                      res.set_content_provider(
                          document.size(), "application/json",
                          [&document](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                              return sink.write(document.data() + offset, length);
                          });
                  });
}

bool BotServer::start() {
    stop();
    readFolder();
    m_server = std::make_unique<httplib::Server>();
    // One request per connection: no idle keep-alive connection holds up the stop.
    m_server->set_keep_alive_max_count(1);
    route();
    // Binding before the thread starts lets a failure be returned here and makes baseUrl() valid
    // once start() returns.
    m_port = m_server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        m_server.reset();
        return false;
    }
    m_thread = std::thread([server = m_server.get()] { server->listen_after_bind(); });
    // Waits until the loop is listening; otherwise a stop() right after start() could come too
    // early to end it, and the join would hang.
    while (!m_server->is_running()) {
        std::this_thread::yield();
    }
    return true;
}

void BotServer::stop() {
    // Not joinable means never started or already stopped, so repeated calls do nothing here. The
    // join precedes the reset because the thread uses a raw pointer to the server.
    if (m_thread.joinable()) {
        m_server->stop();
        m_thread.join();
    }
    m_server.reset();
}

std::string BotServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

}  // namespace demo_host
