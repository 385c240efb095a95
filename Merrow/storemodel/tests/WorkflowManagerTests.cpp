/*
 * Checks the store that WorkflowManager() opens under the store model's own configuration: its
 * schema, the file it creates, the sharing of one store, the migration of an older file, and the
 * refusal of an unreadable one. The first access opens or creates the file in the test's sandbox,
 * so tests that need an existing file write it before that access. The last test switches to
 * memory and checks how ids are drawn for one record type.
 */
#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "Merrow/botmodel/MerrowObjectID.hpp"
#include "Merrow/storemodel/tests/StoreModelFixture.hpp"
#include "platform/runtime/RandomSource.hpp"
#include "platform/runtime/Sandbox.hpp"
#include "platform/testkit/CaptureSinks.hpp"
#include "platform/testkit/SeededRandomSource.hpp"

namespace ov::test {
namespace {

using WorkflowManagerStore = StoreModelTest;

std::filesystem::path storeFile() {
    return pf::Sandbox::current()->documents() / "WorkflowManager.sqlite";
}

// Reads the first column of the first row over a separate SQLite connection, so the answer comes
// from the file and not from the store. The result is empty when the statement cannot be prepared
// or gives no row; the column itself must not be NULL.
std::string queryText(const std::filesystem::path& path, const char* sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    std::string out;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    // The statement has to go first: sqlite3_close refuses to close a connection that still has
    // one.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

TEST_F(WorkflowManagerStore, holdsTheTenRecordTypesInOrder) {
    std::vector<std::string> names;
    for (const auto* type : workflowManagerSchema()->types()) {
        names.push_back(type->name());
        EXPECT_EQ(type->field(type->primaryKeyIndex()).name(), "id");
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "OVChatConversation", "OVChatInputChoice", "OVChatInputCustomController",
                         "OVChatInputDate", "OVChatInputKeyboard", "OVChatInputNumber", "OVChatInputOption",
                         "OVChatInputPicture", "OVChatMessage", "OVChatMessageStatus"}));
}

TEST_F(WorkflowManagerStore, theFirstAccessCreatesTheFileInTheDocumentsDirectory) {
    ASSERT_FALSE(std::filesystem::exists(storeFile()));
    auto opened = WorkflowManager();
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(std::filesystem::exists(storeFile()));
    EXPECT_EQ(queryText(storeFile(), "PRAGMA user_version"), "16");
    // An underscore is a wildcard in LIKE, hence the escape: tables with a real underscore in
    // their name are left out, and one table for each record type remains.
    EXPECT_EQ(queryText(storeFile(),
                        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name LIKE 'OVChat%' "
                        "AND name NOT LIKE '%\\_%' ESCAPE '\\'"),
              "10");
    EXPECT_EQ(opened->configuration().filePath, storeFile().string());
}

TEST_F(WorkflowManagerStore, twoAccessesShareOneStoreAndOneConfiguration) {
    // A weak pointer, so that the test does not keep the store alive itself: it has to survive
    // between two accesses without a caller holding it.
    std::weak_ptr<pf::Store> first = WorkflowManager();
    auto second = WorkflowManager();
    EXPECT_FALSE(first.expired());
    EXPECT_EQ(first.lock().get(), second.get());
}

TEST_F(WorkflowManagerStore, anOlderFilePrintsTheMigrationLineOnceAndKeepsItsRecords) {
    {
        // Written one version below the current 16, with the same schema. The block ends before
        // the next access, which lets go of this store first.
        auto old =
            pf::Store::open(pf::StoreConfiguration::file(storeFile().string(), 15, workflowManagerSchema()))
                .value();
        ASSERT_TRUE(old->write([&] {
                           auto conversation = std::make_shared<OVChatConversation>("bot", "kept");
                           conversation->messages().append(std::make_shared<OVChatMessage>());
                           old->add(conversation);
                       })
                        .ok());
    }
    pf::test::TraceCapture out;
    auto conversation = WorkflowManager()->object<OVChatConversation>("kept");
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(conversation->messages().count(), 1u);
    EXPECT_EQ(out.lines(), std::vector<std::string>{"WorkflowManager migration complete."});

    // The record and the provider both let go of the store, so the next access opens the file
    // again. It is at the current version by now, and no second line may appear.
    conversation.reset();
    pf::StoreProvider::shared()->close();
    ASSERT_NE(WorkflowManager()->object<OVChatConversation>("kept"), nullptr);
    EXPECT_EQ(out.lines().size(), 1u);
}

TEST_F(WorkflowManagerStore, aStoreThatCannotBeOpenedStopsTheProgram) {
    {
        // Text where SQLite expects its header. The block closes the stream, so the bytes are in
        // the file before the store looks at it.
        std::ofstream garbage(storeFile());
        garbage << std::string(2048, '?');
    }
    EXPECT_THROW(WorkflowManager(), pf::ProgrammingError);
    // The failed opening must leave the user's file in place and not replace it with an empty one.
    EXPECT_TRUE(std::filesystem::exists(storeFile()));
}

TEST_F(WorkflowManagerStore, idForClassNameDrawsAgainOnlyForStoredRecordsOfTheType) {
    useMemoryStore();
    const std::uint32_t seed = 7;
    // Learns the first two ids that this seed yields; seeding again later repeats them.
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(seed));
    const std::string firstDraw = MerrowObjectID();
    const std::string secondDraw = MerrowObjectID();
    ASSERT_NE(firstDraw, secondDraw);
    EXPECT_EQ(firstDraw.size(), 15u);

    // Taken by an option and by an unsaved message: the first draw is still free.
    auto option = std::make_shared<OVChatInputOption>();
    option->setId(firstDraw);
    commit([&] { store()->add(option); });
    auto unsaved = std::make_shared<OVChatMessage>();
    unsaved->setId(firstDraw);
    // Seeded again only after the records are made, because their constructors draw ids too and
    // would move the source on.
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(seed));
    EXPECT_EQ(idForClassName(*store(), OVChatMessage::declaredType()), firstDraw);

    // Taken by a stored message: the second draw.
    commit([&] { store()->add(unsaved); });
    pf::RandomSource::setCurrent(std::make_shared<pf::test::SeededRandomSource>(seed));
    EXPECT_EQ(idForClassName(*store(), OVChatMessage::declaredType()), secondDraw);
}

}  // namespace
}  // namespace ov::test
