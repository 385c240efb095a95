// The workflow engine against bare SQLite, side by side:
// - Answer: one answer's round trip at zero timings on a conversation of 1,000 messages: the
//   user's message appended as the conversation screen writes it, then the main loop run
//   until the engine has saved the answer, written the next question and sent it. Against
//   the bare statements that write the same rows, in the same transactions. The same answer
//   among 10 and among 10,000 stored conversations: the second at most 1.5 times the first.
// - Start: a new process's start-up over a store of 1,000 conversations × 50 messages, each
//   waiting for an answer (the store opened, `start()`, and the main loop run until the
//   start-up processing is done). Against reading the same rows with plain SQLite: at most
//   1.5 times. The same start over 10,000 conversations: at most 11 times the start over
//   1,000 (the reads grow 10 times). And the start over 1,000 to 8,000 conversations, with
//   its complexity fitted: it must cost time in proportion to the conversations.
// Each pair ends with the ratio engine / bare; the aim is at most 1.5.
// - Bots of growing size, from 625 to 20,000 elements, each with its complexity fitted: a
//   conversation of a bot that starts with N rule-only nodes, restarted and played to the
//   message after them, and the registration of a bundled bot of N "image" messages. Each
//   must cost time in proportion to N: the program fails when the time per element grows
//   clearly faster than that from the smallest N to the largest (LinearReporter). And the
//   registration of a small bundled bot beside its newer build of N nodes waiting for its
//   decode: its cost does not grow with N (the ratio of the largest N to the smallest, aim at
//   most 2), and the run fails when the registration decoded the newer build.
//
// The engine runs twice: with the user defaults in their files, as shipped (the analytics
// records of every sent message are written there), and with them in memory, which leaves
// the engine and its store alone in the measure. The start-up benchmark also reports the
// store's opening alone, the main loop's turns after start() (the delivery of the start's
// changes to the observers, the values let go) alone, and the first start (the one that
// records every conversation's analytics event); the timed starts come after it.
//
// ENGINE_BENCH_SQL=1 prints every SQL statement of the first measured iteration of each
// benchmark to standard error (that iteration's time then means nothing).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "Merrow/botlib/OVBotImportManager.hpp"
#include "Merrow/botlib/tests/LargeBot.hpp"
#include "Merrow/content/OVMessageContent.hpp"
#include "Merrow/engine/OVManager.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/OVChatInputAttachment.hpp"
#include "Merrow/storemodel/OVChatInputKeyboard.hpp"
#include "Merrow/storemodel/OVChatMessage.hpp"
#include "Merrow/storemodel/OVChatMessageStatus.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "bench/common/BareSqlite.hpp"
#include "bench/common/RatioReporter.hpp"
#include "platform/runtime/Bundle.hpp"
#include "platform/runtime/DispatchQueue.hpp"
#include "platform/runtime/Error.hpp"
#include "platform/runtime/FileManager.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/runtime/ServiceContext.hpp"
#include "platform/runtime/Trace.hpp"
#include "platform/runtime/UserDefaults.hpp"
#include "platform/store/StoreProvider.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kMessagesInConversation = 1000;
constexpr int kConversations = 1000;
constexpr int kLargeConversations = 10000;
constexpr int kMessagesPerConversation = 50;
constexpr const char* kBotUuid = "loop";
constexpr const char* kAnswerConversation = "answer-conversation";

fs::path benchDirectory() {
    static const fs::path dir = bench::scratchDirectory("merrow-engine-bench");
    return dir;
}

using bench::check;

// ---- SQL trace (ENGINE_BENCH_SQL) ----

bool g_tracing = false;

int traceStatement(unsigned /*type*/, void* /*context*/, void* statement, void* /*sql*/) {
    if (g_tracing) {
        char* expanded = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
        std::fprintf(stderr, "  sql: %s\n", expanded != nullptr ? expanded : "?");
        sqlite3_free(expanded);
    }
    return 0;
}

int installTrace(sqlite3* db, const char** /*error*/, const void* /*api*/) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traceStatement, nullptr);
    return SQLITE_OK;
}

bool traceRequested() {
    const char* value = std::getenv("ENGINE_BENCH_SQL");
    return value != nullptr && *value != '\0' && std::string(value) != "0";
}

// Prints the statements of one iteration when asked to.
class TraceOnce {
public:
    explicit TraceOnce(const char* name) : m_name(name) {}
    void begin() {
        if (traceRequested() && !m_done) {
            std::fprintf(stderr, "%s, one iteration:\n", m_name);
            g_tracing = true;
        }
    }
    void end() {
        if (g_tracing) {
            g_tracing = false;
            m_done = true;
        }
    }

private:
    const char* m_name;
    bool m_done = false;
};

// ---- the host process ----

class Host : public OVManagerDelegate {
public:
    std::size_t contextChanges = 0;

    void managerFetchExternalInputOptions(const std::string&, const std::string&,
                                          OptionsCompletion completion) override {
        completion(OVWorkflowManagerDataSourceResponse::default_());
    }
    void managerChatConversationDidReceiveMessage(const std::string&) override {}
    void managerChatConversationContextDidChange(const std::string&, const std::vector<OVContextObject>&,
                                                 const std::vector<OVContextObject>&,
                                                 const std::vector<OVContextObject>&) override {
        ++contextChanges;
    }
    void managerRunAsyncTask(const std::string&, AsyncTaskCompletion completion) override {
        completion(OVWorkflowManagerAsyncTaskResponse::default_());
    }
};

// Where the user defaults (the analytics records among them) are kept: in their files, as
// shipped, or in memory, which takes their disk writes out of the measure. Scratch ones are
// in memory and dropped with the process.
enum class Defaults { Files, Memory, Scratch };

std::shared_ptr<pf::MemoryDefaultsBackend> memoryDefaultsOf(const fs::path& home) {
    static std::map<fs::path, std::shared_ptr<pf::MemoryDefaultsBackend>> backends;
    auto& backend = backends[home];
    if (!backend) {
        backend = std::make_shared<pf::MemoryDefaultsBackend>();
    }
    return backend;
}

// One run of the host application over the files under `home`: fresh singletons, the main
// loop in virtual time, the engine store in the sandbox's documents and the loop bot as a
// shipped file. Ending it drops every singleton and the open store, as the end of a process.
class Process {
public:
    explicit Process(const fs::path& home, Defaults defaults = Defaults::Files,
                     const fs::path& bundle = ENGINE_BENCH_BOTS_DIR) {
        pf::ServiceContext::current().reset();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
        // The analytics notices (no event-log server here) are not part of the output.
        pf::setTraceRedirect([](std::string_view) {});
        pf::Sandbox::setHome(home);
        if (defaults == Defaults::Memory) {
            pf::UserDefaults::setBackend(memoryDefaultsOf(home));
        } else if (defaults == Defaults::Scratch) {
            pf::UserDefaults::setBackend(std::make_shared<pf::MemoryDefaultsBackend>());
        }
        const fs::path documents = pf::Sandbox::current()->documents();
        fs::create_directories(documents);
        pf::Bundle::setMain(pf::Bundle::fromDirectory("main", "com.example.host", bundle));
        pf::StoreProvider::shared()->setConfiguration(
            pf::StoreConfiguration::file((documents / ov::kWorkflowManagerFileName).string(),
                                         ov::workflowManagerVersion, ov::workflowManagerSchema()));
        OVManager::shared()->timingConfiguration().setAllInstantaneous();
    }
    ~Process() {
        pf::ServiceContext::current().reset();
        pf::MainLoop::shared().reset(pf::MainLoop::Clock::Virtual);
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    // What a host does at launch: initialise the entry point (which starts the engine), then
    // register its bots.
    void launch() {
        initialize();
        registerBot(kBotUuid, "loop.json");
    }
    void initialize() {
        if (auto done = OVManager::shared()->initialize(host, false); !done) {
            pf::fatal("bench set-up: " + done.error().localizedDescription);
        }
    }
    void registerBot(const std::string& uuid, const std::string& fileName) {
        if (auto done = OVManager::shared()->registerBot(uuid, OVBotFetchingStrategy::offline(fileName));
            !done) {
            pf::fatal("bench set-up: " + done.error().localizedDescription);
        }
    }

    // Runs the main loop until nothing is due: at zero timings, until the engine is done.
    void runUntilIdle() { m_clock.runUntilIdle(); }

    std::shared_ptr<Host> host = std::make_shared<Host>();

private:
    pf::VirtualClock m_clock;
};

// Adds, inside a write, a conversation of the loop bot holding `messageCount` messages (an
// even number, at least 2) as the engine leaves it: the greeting, then questions and answers
// taking turns, every message treated but the last question, which is sent and waits for
// its answer.
void addWaitingConversation(pf::Store& store, const OVWMBot& bot, const std::string& id, int messageCount) {
    const pf::Date now = pf::Date::now();
    auto conversation = std::make_shared<OVChatConversation>(kBotUuid, id);
    conversation->setBotRunning(true);
    conversation->setStartNewBot(false);
    conversation->setDefaultLanguageCode("en");
    conversation->setCurrentNodeId(std::string("ask"));
    conversation->setBotContext(R"({"name":{"value":"Ann"}})");
    conversation->setUpdatedAt(now);
    const OVWMInput* input = bot.getInput(std::string("i-ask"));
    for (int i = 0; i < messageCount; ++i) {
        auto message = std::make_shared<OVChatMessage>();
        message->setId(id + "-" + std::to_string(i));
        message->setUpdatedAt(now);
        message->setSendingDate(now);
        message->setStatus("sent");
        if (i % 2 == 0 && i > 0) {
            message->setIsFromServer(false);
            message->setContent(OVMessageContent::text("Ann"));
        } else {
            message->setIsFromServer(true);
            message->setNodeId(std::string(i == 0 ? "hello" : "ask"));
            message->setContent(
                i == 0 ? R"({"type":"text","value":"Hello! Let us talk for a while."})"
                       : R"({"type":"text","value":"Thank you, Ann. What should I call you now?"})");
            if (i > 0 && input != nullptr) {
                ov::addChatInputToChatMessage(*input, "en", "en", *message, bot);
            }
        }
        auto status = std::make_shared<OVChatMessageStatus>(message->id());
        status->setWasBotRunning(true);
        status->setTreatedByServer(i + 1 < messageCount);
        store.add(status);
        conversation->messages().append(message);
    }
    store.add(conversation);
}

fs::path storeFileIn(const fs::path& home) {
    return home / "Documents" / ov::kWorkflowManagerFileName;
}

// ---- Answer ----

// The user's answer as the conversation screen writes it.
std::shared_ptr<OVChatMessage> userAnswer() {
    auto message = std::make_shared<OVChatMessage>();
    message->setIsFromServer(false);
    const pf::Date now = pf::Date::now();
    message->setUpdatedAt(now);
    message->setSendingDate(now);
    message->setContent(OVMessageContent::text("Zoe"));
    return message;
}

Defaults defaultsArgument(const benchmark::State& state) {
    return state.range(0) != 0 ? Defaults::Memory : Defaults::Files;
}

// Launches the process and stores the conversation the answer benchmarks play on, then lets
// the engine settle; false when the set-up fails.
bool launchWithAnswerConversation(Process& process) {
    process.launch();
    auto store = OVManager::defaultStore();
    auto bot = OVBotImportManager::shared()->botForUuid(kBotUuid);
    if (!bot || !store->write([&] {
            addWaitingConversation(*store, *bot, kAnswerConversation, kMessagesInConversation);
        })) {
        return false;
    }
    process.runUntilIdle();
    return true;
}

// Plays answers on the conversation kAnswerConversation of the launched `process`, each
// timed from the user's message to the next question sent, the conversation put back after
// each.
void playAnswers(benchmark::State& state, Process& process) {
    auto store = OVManager::defaultStore();
    auto conversation = store->object<OVChatConversation>(kAnswerConversation);
    TraceOnce trace("Answer (engine)");
    for (auto _ : state) {
        trace.begin();
        auto answer = userAnswer();
        if (!store->write([&] {
                conversation->messages().append(answer);
                conversation->updateContextWith({});
                conversation->setUpdatedAt(pf::Date::now());
            })) {
            state.SkipWithError("the answer was not written");
            break;
        }
        process.runUntilIdle();
        trace.end();

        state.PauseTiming();
        // The round trip must have ended on a new question, sent and waiting.
        auto messages = conversation->messages();
        auto question = messages.last();
        if (messages.count() != kMessagesInConversation + 2 || !question || question->status() != "sent" ||
            question->nodeId() != std::optional<std::string>("ask") || question->isTreatedByServer()) {
            state.SkipWithError("the engine did not answer with a sent question");
            break;
        }
        // Back to 1,000 messages, the old question waiting again.
        auto previous = messages.at(kMessagesInConversation - 1);
        const bool restored =
            store
                ->write([&] {
                    std::vector<std::shared_ptr<pf::Record>> gone{question, answer};
                    for (const auto& message : {question, answer}) {
                        if (auto status = store->object<OVChatMessageStatus>(message->id())) {
                            gone.push_back(status);
                        }
                    }
                    if (auto keyboard = question->inputKeyboard()) {
                        gone.push_back(keyboard);
                    }
                    store->delete_(gone);
                })
                .ok() &&
            previous->setTreatedByServer(false).ok();
        process.runUntilIdle();
        if (!restored) {
            state.SkipWithError("the conversation could not be restored");
            break;
        }
        state.ResumeTiming();
    }
    state.counters["contextChanges"] = static_cast<double>(process.host->contextChanges);
}

void BM_Answer_Engine(benchmark::State& state) {
    const auto defaults = defaultsArgument(state);
    Process process(
        benchDirectory() / (defaults == Defaults::Memory ? "answer-engine-memory" : "answer-engine"),
        defaults);
    if (!launchWithAnswerConversation(process)) {
        state.SkipWithError("setup failed");
        return;
    }
    playAnswers(state, process);
}

BENCHMARK(BM_Answer_Engine)->ArgName("defaultsInMemory")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The same answers with `conversations` conversations stored (the answer's among them), the
// others of two messages each, waiting for an answer; user defaults in memory. What an answer
// costs must not grow with what else is stored.
void BM_AnswerAmong_Engine(benchmark::State& state) {
    const auto conversations = static_cast<int>(state.range(0));
    Process process(benchDirectory() / ("answer-among-" + std::to_string(conversations)), Defaults::Memory);
    process.launch();
    auto store = OVManager::defaultStore();
    auto bot = OVBotImportManager::shared()->botForUuid(kBotUuid);
    if (!bot || !store->write([&] {
            for (int i = 1; i < conversations; ++i) {
                addWaitingConversation(*store, *bot, "other-" + std::to_string(i), 2);
            }
            addWaitingConversation(*store, *bot, kAnswerConversation, kMessagesInConversation);
        })) {
        state.SkipWithError("setup failed");
        return;
    }
    process.runUntilIdle();
    playAnswers(state, process);
}

BENCHMARK(BM_AnswerAmong_Engine)
    ->ArgName("conversations")
    ->Arg(10)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

// Whole-row writes of one table, as the store makes them: an INSERT of every column and an
// UPDATE of every column by "_seq". Rows are given in the table's column order, "_seq" first.
class TableRows {
public:
    using Value = std::variant<std::nullptr_t, std::int64_t, double, std::string>;

    TableRows(sqlite3* db, const std::string& table) : m_db(db) {
        sqlite3_stmt* info = nullptr;
        check(sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table + "\")").c_str(), -1, &info, nullptr),
              db, "table_info");
        std::vector<std::string> columns;
        while (sqlite3_step(info) == SQLITE_ROW) {
            columns.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(info, 1)));
        }
        sqlite3_finalize(info);
        std::string names;
        std::string values;
        std::string assignments;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            names += (i == 0 ? "\"" : ", \"") + columns[i] + "\"";
            values += (i == 0 ? "?" : ", ?") + std::to_string(i + 1);
            if (i > 0) {
                assignments += (i == 1 ? "\"" : ", \"") + columns[i] + "\" = ?" + std::to_string(i + 1);
            }
        }
        m_columns = columns.size();
        prepare("INSERT INTO \"" + table + "\" (" + names + ") VALUES (" + values + ")", &m_insert);
        prepare("UPDATE \"" + table + "\" SET " + assignments + " WHERE \"_seq\" = ?1", &m_update);
    }
    ~TableRows() {
        sqlite3_finalize(m_insert);
        sqlite3_finalize(m_update);
    }
    TableRows(const TableRows&) = delete;
    TableRows& operator=(const TableRows&) = delete;

    void insert(const std::vector<Value>& row) { run(m_insert, row); }
    void update(const std::vector<Value>& row) { run(m_update, row); }

private:
    void prepare(const std::string& sql, sqlite3_stmt** stmt) {
        check(sqlite3_prepare_v2(m_db, sql.c_str(), -1, stmt, nullptr), m_db, "prepare");
    }
    void run(sqlite3_stmt* stmt, const std::vector<Value>& row) {
        if (row.size() != m_columns) {
            std::fprintf(stderr, "a row of %zu values for %zu columns\n", row.size(), m_columns);
            std::abort();
        }
        for (std::size_t i = 0; i < row.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            if (const auto* text = std::get_if<std::string>(&row[i])) {
                sqlite3_bind_text(stmt, index, text->c_str(), static_cast<int>(text->size()),
                                  SQLITE_TRANSIENT);
            } else if (const auto* integer = std::get_if<std::int64_t>(&row[i])) {
                sqlite3_bind_int64(stmt, index, *integer);
            } else if (const auto* real = std::get_if<double>(&row[i])) {
                sqlite3_bind_double(stmt, index, *real);
            } else {
                sqlite3_bind_null(stmt, index);
            }
        }
        check(sqlite3_step(stmt), m_db, "write row");
        sqlite3_reset(stmt);
    }

    sqlite3* m_db;
    std::size_t m_columns = 0;
    sqlite3_stmt* m_insert = nullptr;
    sqlite3_stmt* m_update = nullptr;
};

std::int64_t seqOf(sqlite3* db, const char* table, const std::string& id) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(
              db, ("SELECT \"_seq\" FROM \"" + std::string(table) + "\" WHERE \"id\" = ?1").c_str(), -1,
              &stmt, nullptr),
          db, "prepare");
    sqlite3_bind_text(stmt, 1, id.c_str(), -1, SQLITE_TRANSIENT);
    check(sqlite3_step(stmt), db, "find row");
    const std::int64_t seq = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return seq;
}

std::int64_t maxSeq(sqlite3* db, const char* table) {
    sqlite3_stmt* stmt = nullptr;
    check(sqlite3_prepare_v2(db, ("SELECT MAX(\"_seq\") FROM \"" + std::string(table) + "\"").c_str(), -1,
                             &stmt, nullptr),
          db, "prepare");
    check(sqlite3_step(stmt), db, "max seq");
    const std::int64_t seq = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return seq;
}

// The rows of one round trip, written with plain statements in the transactions the engine
// commits: the answer with its list row and the conversation; the answer's processing
// record; the context; the answer and the question marked treated; the next question's
// processing record; the next question with its keyboard input, list row and the
// conversation; the question sent, with the conversation.
void BM_Answer_BareSqlite(benchmark::State& state) {
    const fs::path home = benchDirectory() / "answer-bare";
    {
        // The same tables and the same conversation, made by the store, then closed.
        Process process(home);
        if (!launchWithAnswerConversation(process)) {
            state.SkipWithError("setup failed");
            return;
        }
    }
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(storeFileIn(home).string().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db,
          "open");
    check(
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr),
        db, "pragmas");
    auto exec = [&](const char* sql) { check(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), db, sql); };
    TableRows messages(db, "OVChatMessage");
    TableRows statuses(db, "OVChatMessageStatus");
    TableRows conversations(db, "OVChatConversation");
    TableRows keyboards(db, "OVChatInputKeyboard");
    sqlite3_stmt* listInsert = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO \"OVChatConversation_messages\" (\"owner\", \"position\", \"target\") "
              "VALUES (?1, ?2, ?3)",
              -1, &listInsert, nullptr),
          db, "prepare");
    auto appendToList = [&](std::int64_t position, const std::string& target) {
        sqlite3_bind_text(listInsert, 1, kAnswerConversation, -1, SQLITE_STATIC);
        sqlite3_bind_int64(listInsert, 2, position);
        sqlite3_bind_text(listInsert, 3, target.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(listInsert), db, "list row");
        sqlite3_reset(listInsert);
    };
    const std::int64_t conversationSeq = seqOf(db, "OVChatConversation", kAnswerConversation);
    const std::string questionId =
        std::string(kAnswerConversation) + "-" + std::to_string(kMessagesInConversation - 1);
    const std::int64_t questionStatusSeq = seqOf(db, "OVChatMessageStatus", questionId);
    const std::int64_t messageSeq = maxSeq(db, "OVChatMessage") + 1;
    const std::int64_t statusSeq = maxSeq(db, "OVChatMessageStatus") + 1;
    const std::int64_t keyboardSeq = maxSeq(db, "OVChatInputKeyboard") + 1;
    const std::string answerContent = "{\n  \"type\" : \"text\",\n  \"value\" : \"Zoe\"\n}";
    const std::string answeredValue = "{\n  \"value\" : \"Zoe\"\n}";
    const std::string questionContent =
        R"({"type":"text","value":"Thank you, Zoe. What should I call you now?"})";
    const double now = pf::Date::now().timeIntervalSince1970();
    auto conversationRow = [&](const char* context) -> std::vector<TableRows::Value> {
        return {conversationSeq,
                std::string(kAnswerConversation),
                now,
                std::string(),
                std::string(kBotUuid),
                std::string("en_US"),
                std::int64_t{0},
                std::string(context),
                std::string("loop-1"),
                std::string("en"),
                std::string("ask"),
                std::int64_t{1},
                std::int64_t{0},
                std::int64_t{0}};
    };
    auto questionRow = [&](const std::string& id, const std::string& keyboard,
                           const char* status) -> std::vector<TableRows::Value> {
        return {messageSeq + 1,
                id,
                std::string("ls-ask"),
                std::string("ask"),
                now,
                now,
                nullptr,
                nullptr,
                keyboard,
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                nullptr,
                questionContent,
                nullptr,
                std::string(status),
                nullptr,
                nullptr,
                std::int64_t{0},
                std::int64_t{1},
                nullptr,
                std::int64_t{0}};
    };

    int n = 0;
    for (auto _ : state) {
        const std::string answerId = "bare-answer-" + std::to_string(n);
        const std::string nextId = "bare-question-" + std::to_string(n);
        const std::string keyboardId = "bare-keyboard-" + std::to_string(n);
        ++n;
        exec("BEGIN IMMEDIATE");
        messages.insert({messageSeq,
                         answerId,
                         nullptr,
                         nullptr,
                         now,
                         now,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         nullptr,
                         answerContent,
                         answeredValue,
                         std::string("sent"),
                         nullptr,
                         nullptr,
                         std::int64_t{0},
                         std::int64_t{0},
                         nullptr,
                         std::int64_t{0}});
        conversations.update(conversationRow(R"({"name":{"value":"Ann"}})"));
        appendToList(kMessagesInConversation, answerId);
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        statuses.insert({statusSeq, answerId, std::int64_t{0}, std::int64_t{1}, std::int64_t{0}});
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        conversations.update(conversationRow(R"({"name":{"value":"Zoe"}})"));
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        statuses.update({statusSeq, answerId, std::int64_t{1}, std::int64_t{1}, std::int64_t{0}});
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        statuses.update({questionStatusSeq, questionId, std::int64_t{1}, std::int64_t{1}, std::int64_t{0}});
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        statuses.insert({statusSeq + 1, nextId, std::int64_t{0}, std::int64_t{1}, std::int64_t{0}});
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        conversations.update(conversationRow(R"({"name":{"value":"Zoe"}})"));
        appendToList(kMessagesInConversation + 1, nextId);
        messages.insert(questionRow(nextId, keyboardId, "typing"));
        keyboards.insert({keyboardSeq, keyboardId, std::string("name"), now, std::string("text"),
                          std::int64_t{0}, std::string("A name"), std::string("ls-ask-ph"), nullptr,
                          std::int64_t{0}});
        exec("COMMIT");
        exec("BEGIN IMMEDIATE");
        messages.update(questionRow(nextId, keyboardId, "sent"));
        conversations.update(conversationRow(R"({"name":{"value":"Zoe"}})"));
        exec("COMMIT");

        state.PauseTiming();
        exec("BEGIN IMMEDIATE");
        for (const char* sql :
             {"DELETE FROM \"OVChatMessage\" WHERE \"_seq\" >= ?1",
              "DELETE FROM \"OVChatMessageStatus\" WHERE \"_seq\" >= ?2",
              "DELETE FROM \"OVChatInputKeyboard\" WHERE \"_seq\" >= ?3",
              "DELETE FROM \"OVChatConversation_messages\" WHERE \"position\" >= ?4",
              "UPDATE \"OVChatMessageStatus\" SET \"treatedByServer\" = 0 WHERE \"_seq\" = ?5"}) {
            sqlite3_stmt* stmt = nullptr;
            check(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), db, "prepare");
            sqlite3_bind_int64(stmt, 1, messageSeq);
            sqlite3_bind_int64(stmt, 2, statusSeq);
            sqlite3_bind_int64(stmt, 3, keyboardSeq);
            sqlite3_bind_int64(stmt, 4, kMessagesInConversation);
            sqlite3_bind_int64(stmt, 5, questionStatusSeq);
            check(sqlite3_step(stmt), db, sql);
            sqlite3_finalize(stmt);
        }
        exec("COMMIT");
        state.ResumeTiming();
    }
    sqlite3_finalize(listInsert);
    // The table writers finalize their statements afterwards; the connection closes then.
    sqlite3_close_v2(db);
}

BENCHMARK(BM_Answer_BareSqlite)->Unit(benchmark::kMicrosecond);

// ---- Start ----

// The home of the start-up benchmarks over `conversations` conversations × 50 messages, each
// waiting for an answer. The first 1,000 are made by the engine in one process that leaves no
// analytics records behind; a larger store holds copies of them, made with plain SQLite (as
// the store writes rows: every id and every link or list element renamed "<id>~<copy>", the
// seq numbers after the originals'), which takes seconds where writing them takes minutes,
// beside a copy of its bot library.
const fs::path& startHome(int conversations) {
    static std::map<int, fs::path> homes;
    if (auto found = homes.find(conversations); found != homes.end()) {
        return found->second;
    }
    const fs::path home = benchDirectory() / ("start-" + std::to_string(conversations));
    if (conversations <= kConversations) {
        Process process(home, Defaults::Scratch);
        process.launch();
        auto store = OVManager::defaultStore();
        auto bot = OVBotImportManager::shared()->botForUuid(kBotUuid);
        if (!bot || !store->write([&] {
                for (int i = 0; i < conversations; ++i) {
                    addWaitingConversation(*store, *bot, "conversation-" + std::to_string(i),
                                           kMessagesPerConversation);
                }
            })) {
            std::fprintf(stderr, "the start-up store could not be made\n");
            std::abort();
        }
        process.runUntilIdle();
        return homes.emplace(conversations, home).first->second;
    }
    const fs::path& original = startHome(kConversations);
    fs::create_directories(storeFileIn(home).parent_path());
    // Without its bot, the start would find every conversation stalled and take none up.
    fs::create_directories(home / "Library");
    fs::copy(original / "Library" / "bots", home / "Library" / "bots",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(storeFileIn(home).string().c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                          nullptr),
          db, "open");
    {
        // The original as it is, its log included.
        sqlite3* source = nullptr;
        check(sqlite3_open_v2(storeFileIn(original).string().c_str(), &source, SQLITE_OPEN_READONLY, nullptr),
              source, "open");
        sqlite3_backup* backup = sqlite3_backup_init(db, "main", source, "main");
        if (backup == nullptr || sqlite3_backup_step(backup, -1) != SQLITE_DONE) {
            check(SQLITE_ERROR, db, "copy the start-up store");
        }
        sqlite3_backup_finish(backup);
        sqlite3_close(source);
    }
    auto exec = [&](const std::string& sql) {
        check(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), db, sql.c_str());
    };
    exec("ATTACH DATABASE '" + storeFileIn(original).string() + "' AS \"original\"");
    exec("BEGIN IMMEDIATE");
    const auto schema = ov::workflowManagerSchema();
    for (int copy = 1; copy < conversations / kConversations; ++copy) {
        const std::string suffix = " || '~" + std::to_string(copy) + "'";
        for (const pf::RecordType* type : schema->types()) {
            const std::string table = "\"" + type->name() + "\"";
            std::string names = "\"_seq\"";
            std::string values = "\"_seq\" + " + std::to_string(copy) +
                                 " * (SELECT max(\"_seq\") FROM \"original\"." + table + ")";
            for (std::size_t f = 0; f < type->fields().size(); ++f) {
                const pf::Field& field = type->field(f);
                const std::string column = "\"" + field.name() + "\"";
                if (field.kind() == pf::FieldKind::List) {
                    const std::string list = "\"" + type->name() + "_" + field.name() + "\"";
                    exec("INSERT INTO " + list + " (\"owner\", \"position\", \"target\") SELECT \"owner\"" +
                         suffix + ", \"position\", \"target\"" + suffix + " FROM \"original\"." + list);
                    continue;
                }
                names += ", " + column;
                values += ", " + column +
                          (f == type->primaryKeyIndex() || field.kind() == pf::FieldKind::Link ? suffix : "");
            }
            exec("INSERT INTO " + table + " (" + names + ") SELECT " + values + " FROM \"original\"." +
                 table);
        }
    }
    exec("COMMIT");
    exec("DETACH DATABASE \"original\"");
    sqlite3_close(db);
    return homes.emplace(conversations, home).first->second;
}

// Times the starts over `conversations` conversations, each iteration a new process.
void timeStarts(benchmark::State& state, Defaults defaults, int conversations) {
    const fs::path& home = startHome(conversations);
    // A first start, once per store and kind of defaults: the start-up repair and the
    // analytics records are then in place, as after any earlier launch. It is timed apart: it
    // is the start after every conversation has moved on.
    static std::map<std::pair<Defaults, int>, double> firstStartSeconds;
    const std::pair<Defaults, int> key(defaults, conversations);
    if (firstStartSeconds.count(key) == 0) {
        const auto before = std::chrono::steady_clock::now();
        Process process(home, defaults);
        process.launch();
        process.runUntilIdle();
        firstStartSeconds[key] =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
    }
    TraceOnce trace("Start (engine)");
    double openSeconds = 0;
    double firstTurnsSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto process = std::make_unique<Process>(home, defaults);
        OVManager::shared()->setDelegate(process->host);
        trace.begin();
        state.ResumeTiming();

        const auto before = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(OVManager::defaultStore().get());
        openSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - before).count();
        if (auto done = OVManager::shared()->start(); !done) {
            pf::fatal("bench set-up: " + done.error().localizedDescription);
        }
        const auto started = std::chrono::steady_clock::now();
        process->runUntilIdle();
        firstTurnsSeconds +=
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();

        // Ending the process (freeing every record) is not part of starting.
        state.PauseTiming();
        trace.end();
        if (OVManager::defaultStore()->objects<OVChatConversation>().count() !=
            static_cast<std::size_t>(conversations)) {
            state.SkipWithError("the store was not opened whole");
            break;
        }
        process.reset();
        state.ResumeTiming();
    }
    state.counters["storeOpen_ms"] =
        benchmark::Counter(openSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["firstTurns_ms"] =
        benchmark::Counter(firstTurnsSeconds * 1000, benchmark::Counter::kAvgIterations);
    state.counters["firstStart_ms"] = firstStartSeconds[key] * 1000;
}

// Arguments: whether the user defaults are in memory, and the number of conversations.
void BM_Start_Engine(benchmark::State& state) {
    timeStarts(state, defaultsArgument(state), static_cast<int>(state.range(1)));
}

// The start over 1,000 to 8,000 conversations (user defaults in memory), with its complexity
// fitted: what the start-up repair, the check of its commit and the processing cost must grow
// in proportion to the conversations.
void BM_Start_Grows(benchmark::State& state) {
    timeStarts(state, Defaults::Memory, static_cast<int>(state.range(0)));
    state.SetComplexityN(state.range(0));
}

void BM_Start_BareSqlite(benchmark::State& state) {
    const std::string path = storeFileIn(startHome(static_cast<int>(state.range(0)))).string();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        std::vector<std::string> tables;
        {
            sqlite3_stmt* stmt = nullptr;
            check(sqlite3_prepare_v2(db,
                                     "SELECT \"name\" FROM \"sqlite_master\" WHERE \"type\" = 'table' AND "
                                     "\"name\" NOT LIKE 'sqlite_%'",
                                     -1, &stmt, nullptr),
                  db, "prepare");
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
            }
            sqlite3_finalize(stmt);
        }
        std::size_t sink = 0;
        for (const auto& table : tables) {
            sink += bench::readEveryRow(db, ("SELECT * FROM \"" + table + "\"").c_str());
        }
        benchmark::DoNotOptimize(sink);
        sqlite3_close(db);
    }
}

BENCHMARK(BM_Start_Engine)
    ->ArgNames({"defaultsInMemory", "conversations"})
    ->Args({0, kConversations})
    ->Args({1, kConversations})
    ->Args({0, kLargeConversations})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start_BareSqlite)
    ->ArgName("conversations")
    ->Arg(kConversations)
    ->Arg(kLargeConversations)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Start_Grows)
    ->ArgName("conversations")
    ->Arg(kConversations)
    ->Arg(2 * kConversations)
    ->Arg(4 * kConversations)
    ->Arg(8 * kConversations)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// ---- bots of growing size ----

// The main bundle of the bots written for one run, made once per process.
const fs::path& generatedBundle() {
    static const fs::path dir = [] {
        fs::path made = benchDirectory() / "bundle";
        fs::create_directories(made);
        return made;
    }();
    return dir;
}

// Writes `document` as the bundled file "<uuid>.json" and returns its name.
std::string writeBundledBot(const std::string& uuid, const std::string& document) {
    const std::string name = uuid + ".json";
    std::FILE* file = std::fopen((generatedBundle() / name).c_str(), "wb");
    if (file == nullptr || std::fwrite(document.data(), 1, document.size(), file) != document.size() ||
        std::fclose(file) != 0) {
        std::fprintf(stderr, "the bot file %s could not be written\n", name.c_str());
        std::abort();
    }
    return name;
}

// A bot document with the given lists (JSON array members, each ending with a comma or not).
std::string botDocument(const std::string& uuid, const std::string& nodes, const std::string& messages,
                        const std::string& texts, const std::string& rules, const std::string& variants,
                        const std::string& translations) {
    return R"({"id": ")" + uuid + R"(-1", "uuid": ")" + uuid +
           R"(", "name": "Generated", "build": 1, "apiVersion": 3, "defaultLanguageCode": "en", "nodes": [)" +
           nodes + R"(], "messages": [)" + messages + R"(], "abTestingStrings": [)" + texts +
           R"(], "rules": [)" + rules + R"(], "inputs": [], "localizedStrings": [)" + variants +
           R"(], "stringTranslations": [)" + translations + "]}";
}

// A bot that starts with `count` rule-only nodes, each with one rule leading to the next, and
// ends with a node whose message says "Done".
std::string ruleOnlyChainBot(const std::string& uuid, std::int64_t count) {
    std::string nodes;
    std::string rules;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string next = i + 1 < count ? "r" + std::to_string(i + 1) : std::string("end");
        nodes += R"({"id": "r)" + n + R"(", "sequence": )" + n + R"(, "ruleIds": ["rule-)" + n + R"("]},)";
        rules += R"({"id": "rule-)" + n + R"(", "priority": 0, "conditions": [], "nextNodeId": ")" + next +
                 R"("})" + (i + 1 < count ? "," : "");
    }
    nodes += R"({"id": "end", "sequence": )" + std::to_string(count) + R"(, "messageId": "m-end"})";
    return botDocument(uuid, nodes, R"({"id": "m-end", "textId": "ab-end", "type": "text"})",
                       R"({"id": "ab-end", "localizedStringIds": ["ls-end"]})", rules,
                       R"({"id": "ls-end", "stringTranslationIds": ["t-end"]})",
                       R"({"id": "t-end", "languageCode": "en", "text": "Done"})");
}

// A bot of `count` nodes in a row, each sending an "image" message whose text is the address
// of a picture.
std::string imageBot(const std::string& uuid, std::int64_t count) {
    std::string nodes;
    std::string messages;
    std::string texts;
    std::string variants;
    std::string translations;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string comma = i + 1 < count ? "," : "";
        nodes += R"({"id": "n)" + n + R"(", "sequence": )" + n + R"(, "messageId": "m)" + n + R"(")" +
                 (i + 1 < count ? R"(, "defaultNextNodeId": "n)" + std::to_string(i + 1) + R"(")" : "") +
                 "}" + comma;
        messages += R"({"id": "m)" + n + R"(", "textId": "ab)" + n + R"(", "type": "image"})" + comma;
        texts += R"({"id": "ab)" + n + R"(", "localizedStringIds": ["ls)" + n + R"("]})" + comma;
        variants += R"({"id": "ls)" + n + R"(", "stringTranslationIds": ["t)" + n + R"("]})" + comma;
        translations += R"({"id": "t)" + n +
                        R"(", "languageCode": "en", "text": "https://images.example.com/)" + n + R"(.png"})" +
                        comma;
    }
    return botDocument(uuid, nodes, messages, texts, "", variants, translations);
}

// From 625 to 20,000 elements, with the complexity fitted over them.
void overGrowingBots(benchmark::internal::Benchmark* benchmark) {
    for (std::int64_t count : {625, 1250, 2500, 5000, 10'000, 20'000}) {
        benchmark->Arg(count);
    }
    benchmark->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
}

// A process of its own (home, store, bot library) whose main bundle holds the bot
// "<kind>-<count>" that `document` writes, with the framework initialised.
struct ProcessWithBot {
    ProcessWithBot(const std::string& kind, std::int64_t count,
                   std::string (*document)(const std::string& uuid, std::int64_t count))
        : uuid(kind + "-" + std::to_string(count)),
          file(writeBundledBot(uuid, document(uuid, count))),
          process(benchDirectory() / uuid, Defaults::Scratch, generatedBundle()) {
        process.initialize();
    }

    const std::string uuid;
    const std::string file;
    Process process;
};

// A conversation of a bot that starts with N rule-only nodes, restarted: from the restart to
// the message of the node after them, sent. The walk through the rule-only nodes runs in one
// turn of the main loop.
void BM_RuleOnlyChain_Played(benchmark::State& state) {
    ProcessWithBot launched("chain", state.range(0), ruleOnlyChainBot);
    Process& process = launched.process;
    process.registerBot(launched.uuid, launched.file);
    const std::string id = "chain-conversation";
    bool created = false;
    OVManager::shared()->createNewChatConversation(
        launched.uuid, id, {},
        [&](std::optional<std::string> made, std::optional<pf::Error>) { created = made.has_value(); });
    process.runUntilIdle();
    auto store = OVManager::defaultStore();
    auto conversation = store->object<OVChatConversation>(id);
    if (!created || !conversation) {
        state.SkipWithError("setup failed");
        return;
    }
    for (auto _ : state) {
        OVManager::shared()->restartChatConversation(id);
        process.runUntilIdle();

        state.PauseTiming();
        auto messages = conversation->messages();
        auto last = messages.last();
        if (messages.count() != 1 || !last || last->nodeId() != std::optional<std::string>("end") ||
            last->status() != "sent") {
            state.SkipWithError("the restart did not end on the message after the rule-only nodes");
            break;
        }
        state.ResumeTiming();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_RuleOnlyChain_Played)->ArgName("nodes")->Apply(overGrowingBots);

// The registration of a bundled bot of N "image" messages: the file read and checked (the
// address of every image), and found already in the bot library.
void BM_ImageBot_Registered(benchmark::State& state) {
    ProcessWithBot launched("images", state.range(0), imageBot);
    for (auto _ : state) {
        launched.process.registerBot(launched.uuid, launched.file);
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ImageBot_Registered)->ArgName("messages")->Apply(overGrowingBots);

// The registration of a bundled build of a bot of 20 nodes beside its newer build of N nodes
// (about 420 bytes each: 260 KB to 8.4 MB), which the library lists by its identity while its
// document waits for its decode on the library's queue, as at each start after a download. The
// registration reads identities only and leaves that decode to the queue: its cost on the main
// loop does not grow with the newer build (the run fails when it decoded that build).
void BM_Registered_BesideANewerBuildWaitingForItsDecode(benchmark::State& state) {
    const std::int64_t nodes = state.range(0);
    const std::string uuid = "beside-" + std::to_string(nodes);
    // Its last node ends the conversation rather than leading back to the first one.
    std::string bundled = botlib_test::largeBotJson(uuid, 1, 20);
    const std::string loop = R"(,"defaultNextNodeId":"node-0"})";
    bundled.replace(bundled.find(loop), loop.size(), "}");
    const std::string file = writeBundledBot(uuid, bundled);
    Process process(benchDirectory() / uuid, Defaults::Scratch, generatedBundle());
    process.initialize();
    if (!pf::FileManager::writeAtomic(OVBotImportManager::shared()->botsDirectory() / (uuid + "_2.json"),
                                      botlib_test::largeBotJson(uuid, 2, nodes))
             .ok()) {
        state.SkipWithError("the newer build could not be written");
        return;
    }
    // The decodes wait for the benchmark, as a worker that has not come to them yet.
    const auto mode = pf::DispatchQueue::mode();
    pf::DispatchQueue::setMode(pf::DispatchQueue::Mode::Manual);
    OVBotImportManager::shared()->setDecodeQueue(pf::DispatchQueue("bench decode"));
    // The copy of the bundled build is made once, as by the first start.
    process.registerBot(uuid, file);
    for (auto _ : state) {
        state.PauseTiming();
        // A new start's library: the newer build listed, its decode queued.
        auto library = std::make_shared<OVBotImportManager>();
        pf::ServiceContext::current().set(library);
        pf::DispatchQueue::drainManualQueues();
        library->setDecodeQueue(pf::DispatchQueue("bench decode"));
        library->reloadCache();
        state.ResumeTiming();

        process.registerBot(uuid, file);

        state.PauseTiming();
        if (library->decodeCount() != 0 || library->isDecoded(uuid + "-2")) {
            state.SkipWithError("the registration decoded the newer build on the main loop");
            break;
        }
        state.ResumeTiming();
    }
    pf::ServiceContext::current().set(std::make_shared<OVBotImportManager>());
    pf::DispatchQueue::drainManualQueues();
    pf::DispatchQueue::setMode(mode);
    state.SetComplexityN(nodes);
}
BENCHMARK(BM_Registered_BesideANewerBuildWaitingForItsDecode)->ArgName("nodes")->Apply(overGrowingBots);

// ---- ratios ----

// The processes this program plays one after the other share its heap. Left to itself, glibc
// hands freed memory back to the system above thresholds that it raises as blocks come and
// go: the records of a start over 1,000 conversations, freed when its process ends, stay
// below them and the next start finds its pages mapped, while those of a start over 10,000
// do not, and the next start takes a page fault for every 4 KiB it fills again (16,000 in
// the processing records alone; none over 1,000). The ratio of the two would then measure
// the kernel's supply of pages, not the start. With fixed thresholds, every start finds the
// memory the one before it freed, whatever its size. (The store's own malloc_trim() after a
// drop of many values still hands pages back, at every size alike.)
void keepFreedMemory() {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);  // glibc's highest: larger blocks are mapped apart
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
}

}  // namespace

int main(int argc, char** argv) {
    keepFreedMemory();
    if (traceRequested()) {
        sqlite3_auto_extension(reinterpret_cast<void (*)()>(installTrace));
    }
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter("Engine", "engine", {"Answer"}, 1.5);
    reporter.addRatio("BM_AnswerAmong_Engine/conversations:10000", "BM_AnswerAmong_Engine/conversations:10",
                      "answer among 10,000 conversations / among 10", 1.5);
    reporter.addRatio("BM_Start_Engine/defaultsInMemory:0/conversations:1000",
                      "BM_Start_BareSqlite/conversations:1000", "start-up 1,000 × 50 / bare reads", 1.5);
    reporter.addRatio("BM_Start_Engine/defaultsInMemory:1/conversations:1000",
                      "BM_Start_BareSqlite/conversations:1000",
                      "start-up 1,000 × 50, defaults in memory / bare reads", 1.5);
    reporter.addRatio("BM_Start_Engine/defaultsInMemory:0/conversations:10000",
                      "BM_Start_Engine/defaultsInMemory:0/conversations:1000", "start-up 10,000 / 1,000", 11);
    reporter.addRatio("BM_Registered_BesideANewerBuildWaitingForItsDecode/nodes:20000",
                      "BM_Registered_BesideANewerBuildWaitingForItsDecode/nodes:625",
                      "registration beside a newer build of 20,000 nodes / of 625", 2);
    const int status = bench::runJudged(reporter);
    std::error_code ec;
    fs::remove_all(benchDirectory(), ec);
    return status;
}
