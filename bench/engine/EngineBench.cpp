// The engine against bare SQLite, side by side:
// - RoundTrip: one answer at zero timings on a conversation of 1,000 messages: the user's
//   answer appended to the conversation, through the engine (answer saved in the context,
//   processing records, the next bot message with its choice input written, typed and made
//   "sent"), and the bare statements that write the same rows in the same transactions.
// - Start: OVManager.start() over a store of 1,000 ended conversations × 50 messages (store
//   opened, running flags, start-up repair, one processing step per conversation, observation,
//   bot library), and reading the same rows with plain SQLite.
// Each pair ends with the ratio engine / bare; the aim is at most 3.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/StandardOutput.hpp"
#include "platform/store/StoreProvider.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kMessagesInConversation = 1000;
constexpr int kConversations = 1000;
constexpr int kMessagesPerConversation = 50;

fs::path benchDirectory() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("merrow-engine-bench-" + std::to_string(::getpid()));
        fs::remove_all(d);
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// A new "process": fresh singletons, a sandbox of its own, the store file `name`, and the
// sample bots as the application's files.
void newProcess(const std::string& name) {
    pf::ServiceContext::current().reset();
    pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
    const fs::path home = benchDirectory() / (name + "-home");
    fs::create_directories(home / "Documents");
    fs::create_directories(home / "Library");
    pf::Sandbox::setCurrent(std::make_shared<pf::Sandbox>(home));
    pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "bench", pf::Bundle::resourcesRoot() / "bots"));
    pf::StoreProvider::shared()->setConfiguration(pf::StoreConfiguration::file(
        (benchDirectory() / name).string(), ov::workflowManagerVersion, ov::workflowManagerSchema()));
    // The analytics notices (no event-log server here) are not part of the output.
    pf::setStdoutRedirect([](std::string_view) {});
}

void drain() {
    auto& loop = pf::MainLoop::shared();
    while (loop.runNextUntil(INT64_MAX)) {
    }
}

std::string fillerContent(int n) {
    return R"({"type":"text","value":"Message number )" + std::to_string(n) +
           R"( of the benchmark conversation, long enough to look like a real bubble."})";
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s: %s\n", what, sqlite3_errmsg(db));
        std::abort();
    }
}

// ---- RoundTrip ----

// The welcome bot's conversation, 1,000 messages long, whose last message asks the name.
struct RoundTripSetup {
    std::string conversationId;
    std::shared_ptr<OVChatMessage> question;
};

RoundTripSetup prepareRoundTrip(const std::string& name) {
    newProcess(name);
    auto manager = OVManager::shared();
    manager->timingConfiguration().setAllInstantaneous();
    manager->initialize({}, false);
    manager->registerBot("welcome", OVBotFetchingStrategy::offline("welcome.json"));
    std::string id;
    manager->createNewChatConversation(
        "welcome", std::string("bench"), {},
        [&](std::optional<std::string> created, std::optional<pf::Error>) { id = created.value_or(""); });
    drain();
    auto store = OVManager::defaultStore();
    auto conversation = manager->getChatConversation(id);
    auto current = conversation->messages().toVector();
    std::vector<std::shared_ptr<OVChatMessage>> filler;
    for (int i = 0; i < kMessagesInConversation - static_cast<int>(current.size()); ++i) {
        auto message = std::make_shared<OVChatMessage>();
        message->setIsFromServer(i % 2 == 0);
        message->setNodeId(i % 2 == 0 ? std::optional<std::string>("hello") : std::nullopt);
        message->setContent(fillerContent(i));
        filler.push_back(message);
    }
    (void)store->write([&] {
        conversation->messages().removeAll();
        conversation->messages().append(filler);
        conversation->messages().append(current);
    });
    for (const auto& message : filler) {
        (void)message->setTreatedByServer(true);
    }
    drain();
    return {id, conversation->messages().last()};
}

void BM_RoundTrip_Engine(benchmark::State& state) {
    const RoundTripSetup setup = prepareRoundTrip("roundtrip-engine.sqlite");
    auto store = OVManager::defaultStore();
    auto conversation = OVManager::shared()->getChatConversation(setup.conversationId);
    if (!conversation || conversation->messages().count() != kMessagesInConversation) {
        state.SkipWithError("setup failed");
        return;
    }
    for (auto _ : state) {
        auto answer = std::make_shared<OVChatMessage>();
        answer->setIsFromServer(false);
        (void)store->write([&] {
            answer->setContent(OVMessageContent::text("Ann"));
            conversation->messages().append(answer);
            conversation->setUpdatedAt(pf::Date::now());
        });
        drain();
        auto last = conversation->messages().last();
        if (!last || last->status() != "sent" || last->nodeId() != std::optional<std::string>("mood")) {
            state.SkipWithError("the next bot message was not sent");
            break;
        }

        // Back to the question: the answer and the new bot message go.
        state.PauseTiming();
        auto messages = conversation->messages().toVector();
        messages.resize(messages.size() - 2);
        (void)store->write([&] {
            conversation->messages().removeAll();
            conversation->messages().append(messages);
            store->delete_(answer);
            store->delete_(last);
        });
        (void)setup.question->setTreatedByServer(false);
        drain();
        state.ResumeTiming();
    }
}

// An INSERT OR REPLACE of every column of a table; columns not set are bound to 0 or NULL.
class Row {
public:
    Row(sqlite3* db, const std::string& table) : m_db(db) {
        sqlite3_stmt* info = nullptr;
        check(sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table + "\")").c_str(), -1, &info, nullptr),
              db, "table_info");
        std::string columns;
        std::string values;
        while (sqlite3_step(info) == SQLITE_ROW) {
            const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
            m_notNull.push_back(sqlite3_column_int(info, 3) != 0);
            m_index[column] = static_cast<int>(m_notNull.size());
            columns += (columns.empty() ? "\"" : ", \"") + column + "\"";
            values += (values.empty() ? "?" : ", ?") + std::to_string(m_notNull.size());
        }
        sqlite3_finalize(info);
        m_bound.assign(m_notNull.size(), false);
        check(sqlite3_prepare_v2(
                  db,
                  ("INSERT OR REPLACE INTO \"" + table + "\" (" + columns + ") VALUES (" + values + ")")
                      .c_str(),
                  -1, &m_stmt, nullptr),
              db, "prepare row");
    }
    ~Row() { sqlite3_finalize(m_stmt); }
    Row& text(const std::string& column, const std::string& value) {
        const int index = m_index.at(column);
        sqlite3_bind_text(m_stmt, index, value.c_str(), -1, SQLITE_TRANSIENT);
        m_bound[static_cast<std::size_t>(index) - 1] = true;
        return *this;
    }
    Row& number(const std::string& column, double value) {
        const int index = m_index.at(column);
        sqlite3_bind_double(m_stmt, index, value);
        m_bound[static_cast<std::size_t>(index) - 1] = true;
        return *this;
    }
    void write() {
        for (std::size_t i = 0; i < m_notNull.size(); ++i) {
            if (!m_bound[i] && m_notNull[i]) {
                sqlite3_bind_int(m_stmt, static_cast<int>(i) + 1, 0);
            }
        }
        check(sqlite3_step(m_stmt), m_db, "write row");
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
        m_bound.assign(m_notNull.size(), false);
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    std::map<std::string, int> m_index;
    std::vector<bool> m_notNull;
    std::vector<bool> m_bound;
};

void BM_RoundTrip_BareSqlite(benchmark::State& state) {
    const std::string path = (benchDirectory() / "roundtrip-bare.sqlite").string();
    {
        // The same tables and the same conversation, made by the engine, then closed.
        prepareRoundTrip("roundtrip-bare.sqlite");
        pf::ServiceContext::current().reset();
    }
    sqlite3* db = nullptr;
    check(sqlite3_open(path.c_str(), &db), db, "open");
    check(
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr),
        db, "pragmas");
    // Without the store's own constraints on the copy: plain rows are written.
    check(sqlite3_exec(db, "PRAGMA foreign_keys = OFF", nullptr, nullptr, nullptr), db, "pragmas");
    Row message(db, "OVChatMessage");
    Row status(db, "OVChatMessageStatus");
    Row conversation(db, "OVChatConversation");
    Row choice(db, "OVChatInputChoice");
    Row option(db, "OVChatInputOption");
    Row listRow(db, "OVChatConversation_messages");
    Row optionRow(db, "OVChatInputChoice_options");
    auto exec = [&](const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); };

    std::int64_t seq = 10'000'000;
    int n = 0;
    for (auto _ : state) {
        const std::string answerId = "answer-" + std::to_string(n);
        const std::string botId = "bot-" + std::to_string(n);
        const std::string choiceId = "choice-" + std::to_string(n);
        ++n;
        // The answer and its place in the list.
        exec("BEGIN IMMEDIATE");
        message.number("_seq", static_cast<double>(++seq))
            .text("id", answerId)
            .text("content", R"({"type":"text","value":"Ann"})")
            .text("answeredValue", R"({"value":"Ann"})")
            .text("status", "sent")
            .write();
        listRow.text("owner", "bench")
            .number("position", kMessagesInConversation)
            .text("target", answerId)
            .write();
        conversation.number("_seq", 1).text("id", "bench").text("botUuid", "welcome").write();
        exec("COMMIT");
        // Its processing record, the context, the two treated marks.
        for (int i = 0; i < 4; ++i) {
            exec("BEGIN IMMEDIATE");
            if (i == 1) {
                conversation.number("_seq", 1)
                    .text("id", "bench")
                    .text("botContext", R"({"name":{"value":"Ann"}})");
                conversation.write();
            } else {
                status.number("_seq", static_cast<double>(++seq))
                    .text("id", i == 3 ? "question" : answerId)
                    .number("treatedByServer", i > 1 ? 1 : 0)
                    .number("wasBotRunning", 1)
                    .write();
            }
            exec("COMMIT");
        }
        // The next bot message's processing record, then the message with its choice input.
        exec("BEGIN IMMEDIATE");
        status.number("_seq", static_cast<double>(++seq))
            .text("id", botId)
            .number("wasBotRunning", 1)
            .write();
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        choice.number("_seq", static_cast<double>(++seq))
            .text("id", choiceId)
            .text("type", "buttons")
            .write();
        for (int o = 0; o < 2; ++o) {
            const std::string optionId = choiceId + "-" + std::to_string(o);
            option.number("_seq", static_cast<double>(++seq))
                .text("id", optionId)
                .text("title", o == 0 ? "Great" : "So-so")
                .text("associatedValue", o == 0 ? R"({"value":"great"})" : R"({"value":"soso"})")
                .write();
            optionRow.text("owner", choiceId).number("position", o).text("target", optionId).write();
        }
        message.number("_seq", static_cast<double>(++seq))
            .text("id", botId)
            .text("nodeId", "mood")
            .text("content", R"({"type":"text","value":"Nice to meet you, Ann. How do you feel today?"})")
            .text("inputChoice", choiceId)
            .text("status", "typing")
            .write();
        listRow.text("owner", "bench")
            .number("position", kMessagesInConversation + 1)
            .text("target", botId)
            .write();
        conversation.number("_seq", 1).text("id", "bench").text("currentNodeId", "mood").write();
        exec("COMMIT");
        // The end of its typing phase.
        exec("BEGIN IMMEDIATE");
        message.number("_seq", static_cast<double>(seq))
            .text("id", botId)
            .text("nodeId", "mood")
            .text("inputChoice", choiceId)
            .text("status", "sent")
            .write();
        conversation.number("_seq", 1).text("id", "bench").text("currentNodeId", "mood").write();
        exec("COMMIT");

        state.PauseTiming();
        exec("BEGIN IMMEDIATE");
        exec(("DELETE FROM \"OVChatConversation_messages\" WHERE \"owner\" = 'bench' AND \"position\" >= " +
              std::to_string(kMessagesInConversation))
                 .c_str());
        exec("COMMIT");
        state.ResumeTiming();
    }
    sqlite3_close(db);
}

// ---- Start ----

const std::string& largeStore() {
    static const std::string path = [] {
        const std::string name = "large.sqlite";
        newProcess(name);
        auto store = OVManager::defaultStore();
        (void)store->write([&] {
            for (int i = 0; i < kConversations; ++i) {
                auto conversation = std::make_shared<OVChatConversation>("welcome");
                conversation->setBotRunning(false);
                conversation->setStartNewBot(false);
                conversation->setBotContext(R"({"name":{"value":"Ada"},"OPTION A/B":{"value":true}})");
                for (int m = 0; m < kMessagesPerConversation; ++m) {
                    auto message = std::make_shared<OVChatMessage>();
                    message->setIsFromServer(m % 2 == 0);
                    message->setNodeId(m % 2 == 0 ? std::optional<std::string>("hello") : std::nullopt);
                    message->setContent(fillerContent(i * kMessagesPerConversation + m));
                    conversation->messages().append(message);
                }
                store->add(conversation);
            }
        });
        pf::ServiceContext::current().reset();
        return (benchDirectory() / name).string();
    }();
    return path;
}

void BM_Start_Engine(benchmark::State& state) {
    largeStore();
    for (auto _ : state) {
        state.PauseTiming();
        newProcess("large.sqlite");
        state.ResumeTiming();
        OVManager::shared()->start();
        drain();
        benchmark::DoNotOptimize(OVManager::defaultStore().get());
        // Ending the process is not part of starting.
        state.PauseTiming();
        pf::ServiceContext::current().reset();
        state.ResumeTiming();
    }
}

void BM_Start_BareSqlite(benchmark::State& state) {
    const std::string& path = largeStore();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        std::size_t sink = 0;
        for (const char* sql :
             {"SELECT * FROM \"OVChatConversation\" ORDER BY \"_seq\"",
              "SELECT * FROM \"OVChatMessage\" ORDER BY \"_seq\"",
              "SELECT * FROM \"OVChatMessageStatus\" ORDER BY \"_seq\"",
              "SELECT * FROM \"OVChatConversation_messages\" ORDER BY \"owner\", \"position\""}) {
            sqlite3_stmt* stmt = nullptr;
            check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, "prepare");
            const int columns = sqlite3_column_count(stmt);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int c = 0; c < columns; ++c) {
                    switch (sqlite3_column_type(stmt, c)) {
                        case SQLITE_TEXT:
                            sink += static_cast<std::size_t>(sqlite3_column_bytes(stmt, c));
                            sink += reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))[0];
                            break;
                        case SQLITE_INTEGER:
                            sink += static_cast<std::size_t>(sqlite3_column_int64(stmt, c));
                            break;
                        case SQLITE_FLOAT:
                            sink += static_cast<std::size_t>(sqlite3_column_double(stmt, c));
                            break;
                        default:
                            break;
                    }
                }
            }
            sqlite3_finalize(stmt);
        }
        benchmark::DoNotOptimize(sink);
        sqlite3_close(db);
    }
}

BENCHMARK(BM_RoundTrip_Engine)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RoundTrip_BareSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Start_Engine)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Start_BareSqlite)->Unit(benchmark::kMillisecond);

// Prints the runs as usual, then engine / bare for each pair.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
            }
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (const char* pair : {"RoundTrip", "Start"}) {
            std::string engine;
            std::string bare;
            for (const auto& [name, time] : m_times) {
                if (name.rfind(std::string("BM_") + pair + "_Engine", 0) == 0) {
                    engine = name;
                }
                if (name.rfind(std::string("BM_") + pair + "_BareSqlite", 0) == 0) {
                    bare = name;
                }
            }
            if (!engine.empty() && !bare.empty() && m_times[bare] > 0) {
                std::printf("%s: engine / bare SQLite = %.2f (aim: at most 3)\n", pair,
                            m_times[engine] / m_times[bare]);
            }
        }
    }

private:
    std::map<std::string, double> m_times;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    pf::ServiceContext::current().reset();
    std::error_code ec;
    fs::remove_all(benchDirectory(), ec);
    return 0;
}
