// A home kept between headless runs: every run adds its conversation and keeps every earlier
// message as it was, dated after them; a home that another program uses is said at the start.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Merrow/storemodel/WorkflowManager.hpp"
#include "apps/demo_host/tests/DemoHostFixture.hpp"
#include "platform/store/Store.hpp"
#include "platform/testkit/store/OtherProcessStore.hpp"

namespace demo_host::test {
namespace {

// Each run opens a new welcome conversation and leaves it at its second question: the next
// run starts with nothing left to do, so that its random draws are the ones the run before
// made, ids included.
constexpr const char* kHomeAnswerName = R"(wait-until text "Welcome"
tap "Welcome"
wait-until input
type "Ada"
tap #send
wait-until text "Nice to meet you, Ada. How do you feel today?"
wait-until input
)";

struct StoredMessage {
    std::string content;
    double sendingDate = 0;
};

// The messages of the store file by id, and each conversation's messages in list order, read
// with a plain connection.
struct StoredHome {
    // Keyed by message id. The lists in conversations hold these same ids, so a message's text and
    // date are looked up here.
    std::map<std::string, StoredMessage> messages;
    std::map<std::string, std::vector<std::string>> conversations;
};

// Call it once a run has returned. Failures are recorded as test failures, and whatever was read
// so far is still returned.
StoredHome readHome(const std::filesystem::path& home) {
    StoredHome stored;
    const std::string path = (home / "Documents" / ov::kWorkflowManagerFileName).string();
    sqlite3* db = nullptr;
    // Read-only without the create flag, so a missing store file fails here instead of being made
    // as a new, empty database.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    // The lambda returns nothing, which ASSERT_EQ needs, since it leaves its function with a bare
    // return. It could not stand in readHome itself, which returns a value. A query that fails to
    // prepare ends only this call.
    auto each = [&](const char* sql, const std::function<void(sqlite3_stmt*)>& row) {
        sqlite3_stmt* stmt = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            row(stmt);
        }
        sqlite3_finalize(stmt);
    };
    // SQLite returns a null pointer for a NULL column, which must not reach the std::string
    // constructor, so it becomes an empty string. The text is copied because SQLite's pointer
    // lasts only until the next step or finalize.
    auto text = [](sqlite3_stmt* stmt, int column) {
        const unsigned char* value = sqlite3_column_text(stmt, column);
        return value ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    each("SELECT \"id\", \"content\", \"sendingDate\" FROM \"OVChatMessage\"", [&](sqlite3_stmt* stmt) {
        stored.messages[text(stmt, 0)] = {text(stmt, 1), sqlite3_column_double(stmt, 2)};
    });
    // The order by position within each owner is what makes push_back rebuild the list order.
    each("SELECT \"owner\", \"target\" FROM \"OVChatConversation_messages\" ORDER BY \"owner\", \"position\"",
         [&](sqlite3_stmt* stmt) { stored.conversations[text(stmt, 0)].push_back(text(stmt, 1)); });
    sqlite3_close(db);
    return stored;
}

TEST_F(HeadlessTest, runsOnAKeptHomeKeepEveryEarlierMessageAndComeAfterIt) {
    StoredHome before;
    // In round 1 nothing is stored before, so the comparisons with earlier messages have nothing
    // to check. Rounds 2 and 3 exercise them.
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE("run " + std::to_string(round));
        ASSERT_EQ(run(kHomeAnswerName, "run" + std::to_string(round), "home"), 0) << log.str();
        const StoredHome after = readHome(dir / "home");
        // One conversation for each run so far: 1, 2, then 3.
        EXPECT_EQ(after.conversations.size(), static_cast<std::size_t>(round));
        for (const auto& [id, message] : before.messages) {
            // Fatal when missing, because the iterator is dereferenced just below.
            auto kept = after.messages.find(id);
            ASSERT_NE(kept, after.messages.end()) << "message " << id << " of an earlier run is gone";
            EXPECT_EQ(kept->second.content, message.content) << id;
            EXPECT_EQ(kept->second.sendingDate, message.sendingDate) << id;
        }
        // The map holds one entry per id, so a new message that took over an earlier id would not
        // make it grow.
        EXPECT_GT(after.messages.size(), before.messages.size());
        double newestBefore = 0;
        for (const auto& [id, message] : before.messages) {
            newestBefore = std::max(newestBefore, message.sendingDate);
        }
        for (const auto& [conversation, ids] : after.conversations) {
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // Each listed id must have its message row; without this check, at() below would
                // throw.
                ASSERT_EQ(after.messages.count(ids[i]), 1u) << ids[i];
                if (i > 0) {
                    EXPECT_GE(after.messages.at(ids[i]).sendingDate,
                              after.messages.at(ids[i - 1]).sendingDate)
                        << "conversation " << conversation << " is out of order at " << i;
                }
                // Only messages this run added are held to the newest earlier date, taken over all
                // conversations. With earlier dates 10 and 20, a new message at 20 passes and one
                // at 15 fails.
                if (!before.messages.count(ids[i])) {
                    EXPECT_GE(after.messages.at(ids[i]).sendingDate, newestBefore) << ids[i];
                }
            }
        }
        before = after;
    }
}

TEST_F(HeadlessTest, aHomeInUseIsSaidAtTheStart) {
    const auto home = dir / "home";
    // No run has made this home yet, so the folder must exist before the other process opens its
    // store file in it.
    std::filesystem::create_directories(home / "Documents");
    pf::test::OtherProcessStore other(
        pf::StoreConfiguration::file((home / "Documents" / ov::kWorkflowManagerFileName).string(),
                                     ov::workflowManagerVersion, ov::workflowManagerSchema()));
    ASSERT_TRUE(other.opened());
    const pid_t holder = other.pid();
    // The log is checked before the next run, because run() empties it each time.
    EXPECT_EQ(run("wait-until idle\n", "refused", "home"), 2);
    EXPECT_NE(log.str().find("The home " + home.string() + " is in use by another program"),
              std::string::npos)
        << log.str();
    EXPECT_NE(log.str().find("(process " + std::to_string(holder) + ")"), std::string::npos) << log.str();
    // Once the holder lets go, the same home must open normally, which shows that the refused run
    // did not leave it unusable.
    other.release();
    EXPECT_EQ(run("wait-until idle\n", "free", "home"), 0) << log.str();
}

}  // namespace
}  // namespace demo_host::test
