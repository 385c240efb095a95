// Row numbers of new records when another program (one that ignores the store's lock) has
// added rows to the file under the numbers the store gives out next.
#include <sqlite3.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/tests/StoreTestFixture.hpp"

namespace pf::test {
namespace {

using StoreRowNumbers = StoreTest;

// The ids of the parent's children, in the list's order.
std::vector<std::string> childIds(const std::shared_ptr<TParent>& parent) {
    std::vector<std::string> ids;
    for (const auto& child : parent->children()) {
        ids.push_back(child->id());
    }
    return ids;
}

// The ids of the children the results hold, in their order.
std::vector<std::string> idsOf(const Results<TChild>& children) {
    std::vector<std::string> ids;
    for (const auto& child : children.toVector()) {
        ids.push_back(child->id());
    }
    return ids;
}

// The ids of every stored child, in insertion order.
std::vector<std::string> storedChildIds(const std::shared_ptr<Store>& store) {
    return idsOf(store->objects<TChild>());
}

// The store holds parent P with children A and B (row numbers 1 and 2); another program then
// adds child rows of its own. A commit that adds three children N1, N2, N3 goes through when
// only their row numbers are taken: the first new child whose number is taken and those after
// it move past the file's last row, in their order, and the file keeps the other program's
// rows; later commits go on from there. A row that takes a new child's id, or numbers that
// leave none free above the file's rows, still refuse the commit and leave the store as it was.
TEST_F(StoreRowNumbers, aNewRecordWhoseRowNumberAnotherProgramTookGetsTheNextFreeOne) {
    struct Case {
        const char* name;
        const char* sql;
        // Every child row of the file once the store has added N1 … N4, in row order; none when
        // the commit is refused.
        std::vector<std::string> inFile;
    };
    const std::vector<Case> cases = {
        {"the next number",
         "INSERT INTO \"TChild\" (\"_seq\", \"id\") VALUES (3, 'X1')",
         {"A", "B", "X1", "N1", "N2", "N3", "N4"}},
        {"the second new record's number",
         "INSERT INTO \"TChild\" (\"_seq\", \"id\") VALUES (4, 'X1')",
         {"A", "B", "N1", "X1", "N2", "N3", "N4"}},
        {"numbers with a gap between them",
         "INSERT INTO \"TChild\" (\"_seq\", \"id\") VALUES (3, 'X1'), (5, 'X2'), (9, 'X3')",
         {"A", "B", "X1", "X2", "X3", "N1", "N2", "N3", "N4"}},
        {"a new record's id", "INSERT INTO \"TChild\" (\"_seq\", \"id\") VALUES (40, 'N2')", {}},
        {"the next number and the last one",
         "INSERT INTO \"TChild\" (\"_seq\", \"id\") VALUES (3, 'X1'), (9223372036854775807, 'X2')",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(storePath() + suffix);
        }
        auto store = openFile();
        ASSERT_NE(store, nullptr);
        auto parent = makeRecord<TParent>("P");
        commit(store, [&] {
            parent->children().append({makeRecord<TChild>("A"), makeRecord<TChild>("B")});
            store->add(parent);
        });
        execSql(storePath(), c.sql);

        std::optional<Results<TChild>> children(store->objects<TChild>());
        auto written = store->write([&] {
            for (const char* id : {"N1", "N2", "N3"}) {
                parent->children().append(makeRecord<TChild>(id));
            }
            EXPECT_EQ(children->count(), 5u);  // live results follow the transaction
        });
        if (c.inFile.empty()) {
            ASSERT_FALSE(written.ok());
            EXPECT_EQ(written.error().code, static_cast<std::int64_t>(StoreErrorCode::Refused));
            EXPECT_NE(written.error().localizedDescription.find("UNIQUE constraint failed"),
                      std::string::npos)
                << written.error().localizedDescription;
            EXPECT_EQ(childIds(parent), (std::vector<std::string>{"A", "B"}));
            EXPECT_EQ(storedChildIds(store), (std::vector<std::string>{"A", "B"}));
            commit(store, [&] { parent->setName("still writable"); });
            continue;
        }
        ASSERT_TRUE(written.ok()) << written.error().localizedDescription;
        EXPECT_EQ(childIds(parent), (std::vector<std::string>{"A", "B", "N1", "N2", "N3"}));
        EXPECT_EQ(storedChildIds(store), (std::vector<std::string>{"A", "B", "N1", "N2", "N3"}));
        EXPECT_EQ(idsOf(*children), (std::vector<std::string>{"A", "B", "N1", "N2", "N3"}));

        // The next number given out is past the moved ones.
        commit(store, [&] { parent->children().append(makeRecord<TChild>("N4")); });
        parent.reset();
        children.reset();
        store = reopen(store);
        EXPECT_EQ(storedChildIds(store), c.inFile);
        EXPECT_EQ(childIds(store->object<TParent>("P")),
                  (std::vector<std::string>{"A", "B", "N1", "N2", "N3", "N4"}));
    }
}

// A commit whose new records moved past another program's row and that then fails (a rule of
// the file refuses a later row) leaves the store as it was; the same records go through in a
// later commit once the rule is gone.
TEST_F(StoreRowNumbers, aCommitThatFailsAfterMovingItsNewRecordsLeavesTheStoreAsItWas) {
    auto store = openFile();
    ASSERT_NE(store, nullptr);
    auto parent = makeRecord<TParent>("P");
    commit(store, [&] {
        parent->children().append(makeRecord<TChild>("A"));
        store->add(parent);
    });
    execSql(storePath(),
            "INSERT INTO \"TChild\" (\"_seq\", \"id\") VALUES (2, 'X1');"
            "CREATE TRIGGER refuse_boom BEFORE INSERT ON \"TChild\" WHEN NEW.\"title\" = 'boom' "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    auto boom = makeRecord<TChild>("N2");
    boom->setTitle("boom");
    auto add = [&] { parent->children().append({makeRecord<TChild>("N1"), boom}); };
    auto written = store->write(add);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().code, static_cast<std::int64_t>(StoreErrorCode::Refused));
    EXPECT_EQ(childIds(parent), (std::vector<std::string>{"A"}));
    EXPECT_EQ(storedChildIds(store), (std::vector<std::string>{"A"}));

    execSql(storePath(), "DROP TRIGGER refuse_boom");
    commit(store, add);
    EXPECT_EQ(storedChildIds(store), (std::vector<std::string>{"A", "N1", "N2"}));
    parent.reset();
    boom.reset();
    store = reopen(store);
    EXPECT_EQ(storedChildIds(store), (std::vector<std::string>{"A", "X1", "N1", "N2"}));
    EXPECT_EQ(childIds(store->object<TParent>("P")), (std::vector<std::string>{"A", "N1", "N2"}));
}

}  // namespace
}  // namespace pf::test
