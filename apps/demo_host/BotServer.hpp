// The bot server of the demo: a real HTTP server on 127.0.0.1 (an ephemeral port) that
// answers the bot store client as a remote bot server would, from the bot documents of one
// folder, so that the store lists them and downloads work without leaving the machine.
//
//   GET /allLatestBots      {"bots": [{uuid, name, description, version, build}, …]}
//   GET /bot?botUuid=U&currentLatestBotBuild=N
//                           {"url": "<base>/files/U.json"} when the folder's build of U is
//                           newer than N, else {}
//   GET /files/U.json       the document
//
// The documents are read once, at start(); a document that does not read as a bot with a uuid,
// a name and a whole build is left out. The server runs on its own thread; stop() or the
// destructor ends it. Everything else is main thread.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace demo_host {

class BotServer {
public:
    struct Bot {
        std::string uuid;
        std::string name;
        std::string description;
        long long build = 0;
        std::string document;
    };

    explicit BotServer(std::filesystem::path folder);
    ~BotServer();
    BotServer(const BotServer&) = delete;
    BotServer& operator=(const BotServer&) = delete;

    // Reads the folder and starts listening; false when no port could be bound.
    bool start();
    void stop();

    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;
    const std::map<std::string, Bot>& bots() const { return m_bots; }

private:
    void readFolder();
    void route();

    std::filesystem::path m_folder;
    std::map<std::string, Bot> m_bots;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;
};

}  // namespace demo_host
