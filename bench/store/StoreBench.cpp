// The object store against bare SQLite, side by side:
// - Append: one message appended to a conversation of 100, 1,000 and 50,000 messages, through
//   the store (commit plus the delivery of the screen's and the engine's notifications), and
//   the bare statements that write the same rows (the message row and its list row), each
//   with the same share of the log's checkpoints (see AppendCheckpoints). An
//   append at 50,000 costs at most 1.5 times one at 100; the bare statements' own ratio at
//   50,000 and 100 messages is printed beside it.
// - Reopen: opening a store of 1,000 conversations × 50 messages, and reading the same rows
//   with plain SQLite.
// Each pair ends with the ratio store / bare; the aim is at most 3.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/storemodel/OVChatConversation.hpp"
#include "Merrow/storemodel/WorkflowManager.hpp"
#include "bench/common/BareSqlite.hpp"
#include "bench/common/RatioReporter.hpp"
#include "platform/runtime/MainLoop.hpp"
#include "platform/store/Store.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kMessagesInConversation = 1000;
constexpr int kConversations = 1000;
constexpr int kMessagesPerConversation = 50;

fs::path benchDirectory() {
    static const fs::path dir = bench::scratchDirectory("merrow-store-bench");
    return dir;
}

pf::StoreConfiguration configurationAt(const std::string& name) {
    return pf::StoreConfiguration::file((benchDirectory() / name).string(), ov::workflowManagerVersion,
                                        ov::workflowManagerSchema());
}

// The configuration of a store file made anew: Google Benchmark calls a benchmark several
// times (to find its iteration count, and once per repetition), and a file left by an earlier
// call would hold that call's messages too.
pf::StoreConfiguration freshConfigurationAt(const std::string& name) {
    auto config = configurationAt(name);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ec;
        fs::remove(config.filePath + suffix, ec);
    }
    return config;
}

std::string messageContent(int n) {
    return R"({"type":"text","text":"Message number )" + std::to_string(n) +
           R"( of the benchmark conversation, long enough to look like a real bubble."})";
}

std::shared_ptr<OVChatMessage> makeMessage(int n) {
    auto message = std::make_shared<OVChatMessage>();
    message->setContent(messageContent(n));
    message->setIsFromServer(n % 2 == 0);
    message->setNodeId(std::string("node-") + std::to_string(n % 17));
    message->setStatus("typing");
    return message;
}

using bench::check;

// ---- Append ----

// Checkpoints of the write-ahead log at one pace for every run, timed with the appends.
// SQLite checkpoints by itself in the commit that takes the log past 1,000 pages, and the log
// starts again from its beginning after each checkpoint. Each append here is followed by an
// untimed deletion, so whichever of the two meets SQLite's checkpoint meets it every time in
// a run: the appends of one size were charged every checkpoint, those of another none. A
// checkpoint every `kAppendsPerCheckpoint` appends, from a connection of its own and before
// the log reaches SQLite's threshold, charges each append the same share of the checkpoints
// (what they copy and the file's sync), for the store and the bare statements alike.
class AppendCheckpoints {
public:
    static constexpr int kAppendsPerCheckpoint = 128;

    explicit AppendCheckpoints(const std::string& path) {
        check(sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr), m_db, "open");
        // Reads the file's header, so that the connection uses the log.
        check(sqlite3_exec(m_db, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr), m_db, "wal");
    }
    ~AppendCheckpoints() { sqlite3_close(m_db); }
    AppendCheckpoints(const AppendCheckpoints&) = delete;
    AppendCheckpoints& operator=(const AppendCheckpoints&) = delete;

    void afterAppend() {
        if (++m_appends % kAppendsPerCheckpoint == 0) {
            check(sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr), m_db,
                  "checkpoint");
        }
    }

private:
    sqlite3* m_db = nullptr;
    int m_appends = 0;
};

void BM_Append_Store(benchmark::State& state) {
    pf::VirtualClock clock;
    auto store =
        pf::Store::open(freshConfigurationAt("append-store-" + std::to_string(state.range(0)) + ".sqlite"))
            .value();
    auto conversation = std::make_shared<OVChatConversation>("bot", "conversation");
    const int messages = static_cast<int>(state.range(0));
    for (int i = 0; i < messages; ++i) {
        conversation->messages().append(makeMessage(i));
    }
    if (!store->write([&] { store->add(conversation); })) {
        state.SkipWithError("setup failed");
        return;
    }
    std::size_t delivered = 0;
    auto screen = conversation->messages().observe([&](const pf::CollectionChange&) { ++delivered; });
    auto engine = store->objects<OVChatConversation>()
                      .where([](const OVChatConversation& c) { return !c.deleted(); })
                      .observe([&](const pf::CollectionChange&) { ++delivered; });
    clock.runUntilIdle();
    AppendCheckpoints checkpoints(store->configuration().filePath);

    int n = messages;
    for (auto _ : state) {
        auto message = makeMessage(n++);
        if (!store->write([&] { conversation->messages().append(message); })) {
            state.SkipWithError("commit failed");
            break;
        }
        clock.runUntilIdle();
        checkpoints.afterAppend();

        state.PauseTiming();
        (void)store->write([&] { store->delete_(message); });
        clock.runUntilIdle();
        state.ResumeTiming();
    }
    state.counters["deliveries"] = static_cast<double>(delivered);
}

// The bare statements of an append to a conversation of `messages` messages.
void appendBare(benchmark::State& state, int messages) {
    // The same tables, made by the store, then written with plain statements.
    const auto config = freshConfigurationAt("append-bare-" + std::to_string(messages) + ".sqlite");
    {
        pf::VirtualClock clock;
        auto store = pf::Store::open(config).value();
        auto conversation = std::make_shared<OVChatConversation>("bot", "conversation");
        for (int i = 0; i < messages; ++i) {
            conversation->messages().append(makeMessage(i));
        }
        (void)store->write([&] { store->add(conversation); });
    }
    sqlite3* db = nullptr;
    check(sqlite3_open(config.filePath.c_str(), &db), db, "open");
    check(
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr),
        db, "pragmas");
    sqlite3_stmt* insertMessage = nullptr;
    sqlite3_stmt* insertListRow = nullptr;
    sqlite3_stmt* deleteMessage = nullptr;
    sqlite3_stmt* deleteListRow = nullptr;
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO \"OVChatMessage\" (\"_seq\", \"id\", \"localizedStringId\", \"nodeId\", "
              "\"updatedAt\", \"sendingDate\", \"backgroundAnimation\", \"foregroundAnimation\", "
              "\"inputKeyboard\", \"inputPicture\", \"inputDate\", \"inputNumber\", \"inputChoice\", "
              "\"inputCustomController\", \"content\", \"answeredValue\", \"status\", "
              "\"errorMessage\", \"endType\", \"showEndButton\", \"isFromServer\", \"asyncTaskId\", "
              "\"deleted\") VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, "
              "?16, ?17, ?18, ?19, ?20, ?21, ?22, ?23)",
              -1, &insertMessage, nullptr),
          db, "prepare");
    check(sqlite3_prepare_v2(
              db,
              "INSERT INTO \"OVChatConversation_messages\" (\"owner\", \"position\", \"target\") "
              "VALUES (?1, ?2, ?3)",
              -1, &insertListRow, nullptr),
          db, "prepare");
    check(sqlite3_prepare_v2(db, "DELETE FROM \"OVChatMessage\" WHERE \"_seq\" = ?1", -1, &deleteMessage,
                             nullptr),
          db, "prepare");
    check(sqlite3_prepare_v2(
              db, "DELETE FROM \"OVChatConversation_messages\" WHERE \"owner\" = ?1 AND \"position\" >= ?2",
              -1, &deleteListRow, nullptr),
          db, "prepare");

    AppendCheckpoints checkpoints(config.filePath);
    std::int64_t seq = 1'000'000;
    int n = messages;
    for (auto _ : state) {
        // An id drawn as the store draws a new record's: where it goes in the id index is as
        // random as for the store's append.
        const std::string id = ov::MerrowObjectID();
        const std::string content = messageContent(n);
        const std::string node = "node-" + std::to_string(n % 17);
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_bind_int64(insertMessage, 1, ++seq);
        sqlite3_bind_text(insertMessage, 2, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertMessage, 4, node.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(insertMessage, 5, 1.7e9);
        sqlite3_bind_double(insertMessage, 6, 1.7e9);
        sqlite3_bind_text(insertMessage, 15, content.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insertMessage, 17, "typing", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insertMessage, 20, 0);
        sqlite3_bind_int64(insertMessage, 21, n % 2 == 0 ? 1 : 0);
        sqlite3_bind_int64(insertMessage, 23, 0);
        check(sqlite3_step(insertMessage), db, "insert message");
        sqlite3_reset(insertMessage);
        sqlite3_clear_bindings(insertMessage);
        sqlite3_bind_text(insertListRow, 1, "conversation", -1, SQLITE_STATIC);
        sqlite3_bind_int64(insertListRow, 2, messages);
        sqlite3_bind_text(insertListRow, 3, id.c_str(), -1, SQLITE_TRANSIENT);
        check(sqlite3_step(insertListRow), db, "insert list row");
        sqlite3_reset(insertListRow);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        checkpoints.afterAppend();

        state.PauseTiming();
        check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
        sqlite3_bind_int64(deleteMessage, 1, seq);
        check(sqlite3_step(deleteMessage), db, "delete message");
        sqlite3_reset(deleteMessage);
        sqlite3_bind_text(deleteListRow, 1, "conversation", -1, SQLITE_STATIC);
        sqlite3_bind_int64(deleteListRow, 2, messages);
        check(sqlite3_step(deleteListRow), db, "delete list row");
        sqlite3_reset(deleteListRow);
        check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
        ++n;
        state.ResumeTiming();
    }
    sqlite3_finalize(insertMessage);
    sqlite3_finalize(insertListRow);
    sqlite3_finalize(deleteMessage);
    sqlite3_finalize(deleteListRow);
    sqlite3_close(db);
}

void BM_Append_BareSqlite(benchmark::State& state) {
    appendBare(state, kMessagesInConversation);
}

// SQLite's own share of what an append costs more in a longer conversation.
void BM_AppendScale_BareSqlite(benchmark::State& state) {
    appendBare(state, static_cast<int>(state.range(0)));
}

// ---- Reopen ----

const pf::StoreConfiguration& largeStore() {
    static const pf::StoreConfiguration config = [] {
        auto c = configurationAt("large.sqlite");
        pf::VirtualClock clock;
        auto store = pf::Store::open(c).value();
        (void)store->write([&] {
            for (int i = 0; i < kConversations; ++i) {
                auto conversation = std::make_shared<OVChatConversation>("bot-" + std::to_string(i % 10));
                conversation->setBotContext(R"({"name":{"value":"Ada"},"OPTION A/B":{"value":true}})");
                for (int m = 0; m < kMessagesPerConversation; ++m) {
                    conversation->messages().append(makeMessage(i * kMessagesPerConversation + m));
                }
                store->add(conversation);
            }
        });
        return c;
    }();
    return config;
}

void BM_Reopen_Store(benchmark::State& state) {
    const auto& config = largeStore();
    for (auto _ : state) {
        auto store = pf::Store::open(config).value();
        benchmark::DoNotOptimize(store.get());
        // Closing (freeing every record) is not part of opening.
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
}

void BM_Reopen_BareSqlite(benchmark::State& state) {
    const auto& config = largeStore();
    for (auto _ : state) {
        sqlite3* db = nullptr;
        check(sqlite3_open_v2(config.filePath.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), db, "open");
        std::size_t sink = 0;
        for (const char* sql :
             {"SELECT * FROM \"OVChatConversation\" ORDER BY \"_seq\"",
              "SELECT * FROM \"OVChatMessage\" ORDER BY \"_seq\"",
              "SELECT * FROM \"OVChatConversation_messages\" ORDER BY \"owner\", \"position\""}) {
            sink += bench::readEveryRow(db, sql);
        }
        benchmark::DoNotOptimize(sink);
        sqlite3_close(db);
    }
}

BENCHMARK(BM_Append_Store)
    ->ArgName("messages")
    ->Arg(100)
    ->Arg(kMessagesInConversation)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Append_BareSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppendScale_BareSqlite)
    ->ArgName("messages")
    ->Arg(100)
    ->Arg(50000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Reopen_Store)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Reopen_BareSqlite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter("Store", "store", {"Append", "Reopen"});
    reporter.addRatio("BM_Append_Store/messages:50000", "BM_Append_Store/messages:100",
                      "append at 50,000 / at 100", 1.5);
    reporter.addRatio("BM_AppendScale_BareSqlite/messages:50000", "BM_AppendScale_BareSqlite/messages:100",
                      "bare SQLite's append at 50,000 / at 100 (for reference)", 1.5);
    const int status = bench::runJudged(reporter);
    std::error_code ec;
    fs::remove_all(benchDirectory(), ec);
    return status;
}
