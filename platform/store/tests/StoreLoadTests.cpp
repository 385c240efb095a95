// What opening a large store leans on: the id index, the load's links and lists in whatever
// order the file holds them, reads that share one read transaction, and the log copied into
// the file on a later turn rather than inside the commit that made it long.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <numeric>
#include <random>

#include "platform/store/StoreInternals.hpp"
#include "platform/store/tests/StoreTestFixture.hpp"

namespace pf::test {
namespace {

using StoreLoad = StoreTest;

std::shared_ptr<RecordData> storeLoadRecord(const std::string& id) {
    auto data = std::make_shared<RecordData>();
    data->type = &TLoose::declaredType();
    data->hollow = true;
    data->hollowId = id;
    return data;
}

// Random puts, replacements, removals and lookups, checked against a map after each step:
// with few slots free, runs of neighbouring slots form, and removals inside them must leave
// every other record findable.
TEST(StoreIdIndexTest, findsWhatWasPutAndNothingElseThroughPutsAndRemovals) {
    std::mt19937 random(26);
    for (const int idCount : {5, 200, 3000}) {
        SCOPED_TRACE("ids " + std::to_string(idCount));
        StoreIdIndex index;
        std::map<std::string, std::shared_ptr<RecordData>> expected;
        for (int step = 0; step < idCount * 8; ++step) {
            const std::string id = "id-" + std::to_string(random() % idCount);
            switch (random() % 4) {
                case 0:
                case 1: {
                    auto data = storeLoadRecord(id);
                    index.put(data);
                    expected[id] = data;
                    break;
                }
                case 2: {
                    // Only the record the id stands for is taken out.
                    const auto stale = storeLoadRecord(id);
                    index.erase(*stale);
                    if (auto it = expected.find(id); it != expected.end()) {
                        index.erase(*it->second);
                        expected.erase(it);
                    }
                    break;
                }
                default: {
                    const auto* found = index.find(id);
                    auto it = expected.find(id);
                    ASSERT_EQ(found != nullptr, it != expected.end()) << id;
                    if (found != nullptr) {
                        ASSERT_EQ(*found, it->second) << id;
                    }
                }
            }
            ASSERT_EQ(index.size(), expected.size());
        }
        for (const auto& [id, data] : expected) {
            const auto* found = index.find(id);
            ASSERT_NE(found, nullptr) << id;
            EXPECT_EQ(*found, data);
        }
        EXPECT_EQ(index.find("never put"), nullptr);
    }
}

// Lists whose elements were stored in order, in reverse, shuffled and shared, and links to
// tags in changing order: the reopened store holds the same lists and links as the one that
// wrote them, whether the load guesses the next record right or not.
TEST_F(StoreLoad, listsAndLinksInAnyStoredOrderOpenAsWritten) {
    std::mt19937 random(7);
    std::map<std::string, std::vector<std::string>> lists;
    std::map<std::string, std::string> tags;
    {
        auto store = openFile();
        commit(store, [&] {
            std::vector<std::shared_ptr<TTag>> tagRecords;
            for (int t = 0; t < 30; ++t) {
                tagRecords.push_back(makeRecord<TTag>("T" + std::to_string(t)));
            }
            std::vector<std::shared_ptr<TChild>> children;
            for (int c = 0; c < 300; ++c) {
                auto child = makeRecord<TChild>("C" + std::to_string(c));
                // In turn for the first hundred, then at random, then none.
                if (c < 200) {
                    auto& tag = tagRecords[c < 100 ? c % 30 : random() % 30];
                    child->setTag(tag);
                    tags[child->id()] = tag->id();
                }
                children.push_back(child);
            }
            struct Order {
                const char* parent;
                std::vector<int> elements;
            };
            std::vector<int> ascending(100);
            std::iota(ascending.begin(), ascending.end(), 0);
            std::vector<int> descending(ascending.rbegin(), ascending.rend());
            std::vector<int> shuffled(ascending);
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            std::vector<int> shared{5, 6, 7, 250, 251, 5, 99, 0};
            for (auto& order : {Order{"ascending", ascending}, Order{"descending", descending},
                                Order{"shuffled", shuffled}, Order{"shared", shared}}) {
                auto parent = makeRecord<TParent>(order.parent);
                for (int e : order.elements) {
                    parent->children().append(children[static_cast<std::size_t>(e)]);
                    lists[order.parent].push_back(children[static_cast<std::size_t>(e)]->id());
                }
                store->add(parent);
            }
            for (auto& child : children) {
                store->add(child);
            }
        });
    }
    auto store = openFile();
    ASSERT_NE(store, nullptr);
    for (const auto& [parentId, ids] : lists) {
        SCOPED_TRACE(parentId);
        auto parent = store->object<TParent>(parentId);
        ASSERT_NE(parent, nullptr);
        std::vector<std::string> loaded;
        for (const auto& child : parent->children()) {
            loaded.push_back(child->id());
        }
        EXPECT_EQ(loaded, ids);
    }
    EXPECT_EQ(store->objects<TChild>().count(), 300u);
    for (const auto& child : store->objects<TChild>().toVector()) {
        auto tag = child->tag();
        auto it = tags.find(child->id());
        ASSERT_EQ(tag != nullptr, it != tags.end()) << child->id();
        if (tag) {
            EXPECT_EQ(tag->id(), it->second) << child->id();
        }
    }
}

// Rows that another program (one that ignores the store's lock) left behind: list rows of an
// owner that does not exist, between the rows of two that do, rows naming missing records
// and a gap in the positions; links naming records of ids of many lengths, one of them
// missing. Each list holds its own elements only, in order; each link finds its record, and
// the one to a missing record is none while the record keeps its other values. The list with
// the gap is written whole at its next change.
TEST_F(StoreLoad, listsAndLinksOpenEachWithItsOwnRecordsAmongRowsThatNameMissingOnes) {
    std::map<std::string, std::string> tags;
    {
        auto store = openFile();
        commit(store, [&] {
            auto first = makeRecord<TParent>("P1");
            auto last = makeRecord<TParent>("P3");
            for (int c = 0; c < 8; ++c) {
                auto child = makeRecord<TChild>("C" + std::to_string(c));
                child->setTitle("title " + std::to_string(c));
                // Ids from 1 to 57 characters, so that they lie at every offset of whatever
                // the load keeps them in.
                auto tag = makeRecord<TTag>(std::string(static_cast<std::size_t>(1 + c * 8), 'a' + c));
                child->setTag(tag);
                tags[child->id()] = tag->id();
                (c < 5 ? first : last)->children().append(child);
            }
            store->add(first);
            store->add(last);
        });
    }
    execSql(storePath(),
            "INSERT INTO \"TParent_children\" VALUES ('P2', 0, 'C1'), ('P2', 1, 'ghost'), ('P2', 2, 'C6');"
            "INSERT INTO \"TParent_children\" VALUES ('P1', 9, 'C7'), ('P3', 3, 'ghost');"
            "UPDATE \"TParent_children\" SET \"position\" = 7 WHERE \"owner\" = 'P1' AND \"position\" = 4;"
            "UPDATE \"TChild\" SET \"tag\" = 'missing' WHERE \"id\" = 'C3';");
    tags.erase("C3");
    auto store = openFile();
    ASSERT_NE(store, nullptr);
    auto idsOf = [&](const std::string& parentId) {
        std::vector<std::string> ids;
        for (const auto& child : store->object<TParent>(parentId)->children()) {
            ids.push_back(child->id());
        }
        return ids;
    };
    EXPECT_EQ(idsOf("P1"), (std::vector<std::string>{"C0", "C1", "C2", "C3", "C4", "C7"}));
    EXPECT_EQ(idsOf("P3"), (std::vector<std::string>{"C5", "C6", "C7"}));
    EXPECT_EQ(store->object<TParent>("P2"), nullptr);
    for (int c = 0; c < 8; ++c) {
        const std::string id = "C" + std::to_string(c);
        SCOPED_TRACE(id);
        auto child = store->object<TChild>(id);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->title(), "title " + std::to_string(c));
        auto tag = child->tag();
        auto it = tags.find(id);
        ASSERT_EQ(tag != nullptr, it != tags.end());
        if (tag) {
            EXPECT_EQ(tag->id(), it->second);
        }
    }
    commit(store, [&] { store->object<TParent>("P1")->children().append(makeRecord<TChild>("C8")); });
    store = reopen(store);
    EXPECT_EQ(idsOf("P1"), (std::vector<std::string>{"C0", "C1", "C2", "C3", "C4", "C7", "C8"}));
    EXPECT_EQ(idsOf("P3"), (std::vector<std::string>{"C5", "C6", "C7"}));
}

// A list whose rows in the file name a record that is gone (another program deleted the
// record's row and left its list row, at the end of the list or amid it) takes appends
// whatever commits of its owner came first: a commit that leaves the list as it was keeps it
// to be written whole at its next change, so that no row of the file stands in the way of
// the appended ones. The file then holds the list as memory does.
TEST_F(StoreLoad, aListWithARowNamingAMissingRecordTakesAppendsWhateverItsOwnerWroteBefore) {
    struct Gone {
        const char* where;
        const char* child;
        std::vector<std::string> left;
    };
    const std::vector<Gone> gones{
        {"last row", "C3", {"C1", "C2"}},
        {"middle row", "C2", {"C1", "C3"}},
    };
    using Before = std::function<void(TParent&)>;
    const std::vector<std::pair<const char*, std::vector<Before>>> befores{
        {"nothing", {}},
        {"a column", {[](TParent& p) { p.setName("renamed"); }}},
        {"a link, then a column",
         {[](TParent& p) { p.setLoose(makeRecord<TLoose>("L")); }, [](TParent& p) { p.setCount(3); }}},
    };
    for (const auto& gone : gones) {
        for (const auto& [what, changes] : befores) {
            SCOPED_TRACE(std::string(gone.where) + ", after " + what);
            for (const char* suffix : {"", "-wal", "-shm"}) {
                std::filesystem::remove(storePath() + suffix);
            }
            {
                auto store = openFile();
                commit(store, [&] {
                    auto parent = makeRecord<TParent>("P");
                    for (const char* id : {"C1", "C2", "C3"}) {
                        parent->children().append(makeRecord<TChild>(id));
                    }
                    store->add(parent);
                });
            }
            execSql(storePath(),
                    ("DELETE FROM \"TChild\" WHERE \"id\" = '" + std::string(gone.child) + "'").c_str());
            auto store = openFile();
            ASSERT_NE(store, nullptr);
            auto idsOf = [&] {
                std::vector<std::string> ids;
                for (const auto& child : store->object<TParent>("P")->children()) {
                    ids.push_back(child->id());
                }
                return ids;
            };
            ASSERT_EQ(idsOf(), gone.left);
            for (const auto& change : changes) {
                commit(store, [&] { change(*store->object<TParent>("P")); });
            }
            std::vector<std::string> expected = gone.left;
            for (const char* id : {"C4", "C5"}) {
                auto appended = store->write(
                    [&] { store->object<TParent>("P")->children().append(makeRecord<TChild>(id)); });
                ASSERT_TRUE(appended.ok()) << id << ": " << appended.error().localizedDescription;
                expected.push_back(id);
                EXPECT_EQ(idsOf(), expected);
            }
            store = reopen(store);
            EXPECT_EQ(idsOf(), expected) << "the file holds the list as memory did";
        }
    }
}

void storeLoadLooseRecords(const std::shared_ptr<Store>& store, int count) {
    ASSERT_TRUE(store
                    ->write([&] {
                        for (int i = 0; i < count; ++i) {
                            auto loose = makeRecord<TLoose>("L" + std::to_string(i));
                            loose->setValue(i * 10);
                            store->add(loose);
                        }
                    })
                    .ok());
}

// The reads of a readTogether() share one read transaction: they see the file as the first of
// them found it, though another program (one that ignores the store's lock) changes rows in
// between. The transaction ends before a write inside it and with the outermost call.
TEST_F(StoreLoad, readsTogetherShareOneReadTransactionThatEndsBeforeAWrite) {
    auto store = openFile();
    storeLoadLooseRecords(store, 6);
    store = reopen(store);
    auto elsewhere = [&](const char* id) {
        const std::string sql =
            std::string("UPDATE \"TLoose\" SET \"value\" = -\"value\" - 1 WHERE \"id\" = '") + id + "'";
        execSql(storePath(), sql.c_str());
    };
    auto value = [&](const char* id) { return store->object<TLoose>(id)->value(); };
    std::vector<std::int64_t> values;
    store->readTogether([&] {
        values.push_back(value("L0"));
        elsewhere("L1");
        elsewhere("L2");
        values.push_back(value("L1"));
        store->readTogether([&] { values.push_back(value("L2")); });
        commit(store, [&] { store->add(makeRecord<TLoose>("new")); });
        elsewhere("L3");
        values.push_back(value("L3"));
    });
    elsewhere("L4");
    values.push_back(value("L4"));
    EXPECT_EQ(values, (std::vector<std::int64_t>{0, 10, 20, -31, -41}));
    store = reopen(store);
    EXPECT_NE(store->object<TLoose>("new"), nullptr);
    EXPECT_EQ(value("L1"), -11);
}

// A record opened hollow reads its row by row number, and only a row with its id is its own:
// another program (one that ignores the store's lock) that deletes the row and stores the
// same id again in another row, or another record in the same row, leaves it deleted, never
// reading the other row's values as its own.
TEST_F(StoreLoad, aHollowRecordReadsOnlyItsOwnRow) {
    struct Case {
        const char* name;
        const char* sql;
    };
    for (const Case c : {Case{"the id stored again",
                              "DELETE FROM \"TLoose\" WHERE \"id\" = 'L1'; INSERT INTO \"TLoose\" "
                              "(\"_seq\", \"id\", \"value\") VALUES (1000, 'L1', 99)"},
                         Case{"another id in the row",
                              "UPDATE \"TLoose\" SET \"id\" = 'other', \"value\" = 99 WHERE \"id\" = 'L1'"},
                         Case{"nothing changed", ""}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(storePath());
        auto store = openFile();
        storeLoadLooseRecords(store, 3);
        store = reopen(store);
        auto record = store->object<TLoose>("L1");
        if (*c.sql != '\0') {
            execSql(storePath(), c.sql);
            EXPECT_EQ(record->value(), 0);
            EXPECT_TRUE(record->isInvalidated());
        } else {
            EXPECT_EQ(record->value(), 10);
            EXPECT_FALSE(record->isInvalidated());
        }
        EXPECT_EQ(store->object<TLoose>("L2")->value(), 20);
        clock.runUntilIdle();
    }
}

// About 1,500 pages of log: more than the length from which the log is copied into the file.
void storeLoadLongLog(const std::shared_ptr<Store>& store) {
    ASSERT_TRUE(store
                    ->write([&] {
                        for (int i = 0; i < 300; ++i) {
                            auto child = makeRecord<TChild>("long-" + std::to_string(i));
                            child->setTitle(std::string(20000, static_cast<char>('a' + i % 26)));
                            store->add(child);
                        }
                    })
                    .ok());
}

TEST_F(StoreLoad, aLongLogIsCopiedIntoTheFileOnALaterTurnNotInTheCommit) {
    auto store = openFile();
    const auto before = std::filesystem::file_size(storePath());
    storeLoadLongLog(store);
    EXPECT_EQ(std::filesystem::file_size(storePath()), before) << "the commit copied the log";
    EXPECT_GT(std::filesystem::file_size(storePath() + "-wal"), 1000u * 4096u);
    clock.runUntilIdle();
    EXPECT_EQ(std::filesystem::file_size(storePath()), before) << "copied on the commit's own turn";
    clock.advance(1.5);
    EXPECT_GT(std::filesystem::file_size(storePath()), before + 300u * 20000u);
    store = reopen(store);
    EXPECT_EQ(store->objects<TChild>().count(), 300u);
}

// A process killed after its commit, before the log was copied into the file, loses nothing.
TEST_F(StoreLoad, aCrashBeforeTheLogIsCopiedLosesNoCommit) {
    const StoreConfiguration config = fileConfig();
    {
        auto store = openFile();
        storeLoadLooseRecords(store, 3);
    }
    const auto before = std::filesystem::file_size(storePath());
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        auto opened = Store::open(config);
        if (!opened) {
            _exit(3);
        }
        storeLoadLongLog(opened.value());
        ::raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended otherwise";
    EXPECT_EQ(std::filesystem::file_size(storePath()), before) << "the log was copied before the kill";
    auto store = openFile();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->objects<TChild>().count(), 300u);
    EXPECT_EQ(store->object<TChild>("long-299")->title(),
              std::string(20000, static_cast<char>('a' + 299 % 26)));
    EXPECT_EQ(store->object<TLoose>("L2")->value(), 20);
}

}  // namespace
}  // namespace pf::test
