/*
 * Checks what observers of a store are told, and on which turn. The fixture fills an in-memory
 * store with three parents of two children each; a test then registers a handler, runs the clock
 * to get the initial call out of the way, commits writes and runs the clock again before it looks
 * at what arrived. Committing alone delivers nothing, so an assertion about an update has to
 * follow a run of the clock. An observation lasts as long as its token, which is why tests hold
 * tokens in locals they otherwise don't use.
 */
#include <sqlite3.h>

#include "platform/store/tests/StoreTestFixture.hpp"

namespace pf::test {
namespace {

using Indices = std::vector<std::size_t>;

// Records every collection callback.
struct CollectionLog {
    std::vector<CollectionChange> calls;
    // The returned handler captures this, so the log must outlive the token. Tests declare the log
    // first, and locals are destroyed in reverse order.
    CollectionHandler handler() {
        return [this](const CollectionChange& change) { calls.push_back(change); };
    }
    // Leaves out the Initial call, so a test can compare with 0 or 1 without discounting it.
    std::size_t updates() const {
        std::size_t n = 0;
        for (const auto& c : calls) {
            n += c.kind == CollectionChange::Kind::Update ? 1 : 0;
        }
        return n;
    }
    // back() on an empty vector is undefined, so check updates() with ASSERT_EQ before calling
    // this.
    const CollectionChange& last() const { return calls.back(); }
};

class StoreNotifications : public StoreTest {
protected:
    // The expected indices in the tests rest on this order: P0, P1 and P2 sit at 0, 1 and 2, and
    // in each list "-a" is at 0 and "-b" at 1.
    void SetUp() override {
        store = openMemory();
        commit(store, [&] {
            for (const char* id : {"P0", "P1", "P2"}) {
                auto parent = makeRecord<TParent>(id);
                parent->children().append(
                    {makeRecord<TChild>(std::string(id) + "-a"), makeRecord<TChild>(std::string(id) + "-b")});
                // Adding the parent stores its two children with it, so they need no add of their
                // own.
                store->add(parent);
            }
        });
    }

    std::shared_ptr<TParent> parent(const char* id) { return store->object<TParent>(id); }

    // Belongs to the fixture, so tokens local to a test body are gone before the store is.
    std::shared_ptr<Store> store;
};

TEST_F(StoreNotifications, theInitialCallComesOnALaterTurn) {
    CollectionLog log;
    auto token = store->objects<TParent>().observe(log.handler());
    // A handler called from inside observe would already have filled the log here.
    EXPECT_TRUE(log.calls.empty());
    clock.runUntilIdle();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].kind, CollectionChange::Kind::Initial);
}

TEST_F(StoreNotifications, anUpdateGivesDeletionsInsertionsAndModificationsAsIndices) {
    CollectionLog log;
    auto token = store->objects<TParent>().observe(log.handler());
    clock.runUntilIdle();

    // The parents go from [P0, P1, P2] to [P1, P2, P3]. Deletions count in the old order, so P0 is
    // 0. Insertions and modifications count in the new order, so P3 is 2 and the renamed P2 is 1,
    // not its old 2.
    commit(store, [&] {
        store->delete_(parent("P0"));
        parent("P2")->setName("renamed");
        store->add(makeRecord<TParent>("P3"));
    });
    EXPECT_EQ(log.updates(), 0u) << "nothing is delivered before the next turn";
    clock.runUntilIdle();
    ASSERT_EQ(log.updates(), 1u);
    EXPECT_EQ(log.last().deletions, Indices{0});
    EXPECT_EQ(log.last().insertions, Indices{2});
    EXPECT_EQ(log.last().modifications, Indices{1});
}

TEST_F(StoreNotifications, commitsBeforeATurnAreCoalescedIntoOneChangeSet) {
    CollectionLog log;
    auto list = parent("P1")->children();
    auto token = list.observe(log.handler());
    clock.runUntilIdle();

    // The list goes from [a, b] to [a, b, x], then a is changed and b is deleted, which leaves [a,
    // x]. The merged set compares only the two ends: b deleted at old index 1, x inserted at new
    // index 1, a modified at 0. The positions x had in between don't show.
    commit(store, [&] { list.append(makeRecord<TChild>("x")); });
    commit(store, [&] { list.at(0)->setTitle("changed"); });
    commit(store, [&] { store->delete_(list.at(1)); });
    clock.runUntilIdle();
    ASSERT_EQ(log.updates(), 1u);
    EXPECT_EQ(log.last().deletions, Indices{1});
    EXPECT_EQ(log.last().insertions, Indices{1});
    EXPECT_EQ(log.last().modifications, Indices{0});
}

TEST_F(StoreNotifications, nothingIsDeliveredInsideAWrite) {
    CollectionLog log;
    auto token = store->objects<TParent>().observe([&](const CollectionChange& change) {
        EXPECT_FALSE(store->isInWriteTransaction());
        log.calls.push_back(change);
    });
    clock.runUntilIdle();
    commit(store, [&] { parent("P0")->setCount(1); });

    store->beginWrite();
    parent("P1")->setCount(2);
    // P0's committed change is already waiting when the clock runs with a write open. It has to be
    // held back, not lost: the one update after the commit carries both P0 and P1.
    clock.runUntilIdle();
    EXPECT_EQ(log.updates(), 0u);
    ASSERT_TRUE(store->commitWrite().ok());
    clock.runUntilIdle();
    ASSERT_EQ(log.updates(), 1u);
    EXPECT_EQ(log.last().modifications, (Indices{0, 1}));
}

TEST_F(StoreNotifications, writesMadeBeforeTheObservationStartsProduceNothing) {
    commit(store, [&] { parent("P0")->setCount(1); });
    CollectionLog log;
    auto token = store->objects<TParent>().observe(log.handler());
    // The earlier commit is part of the state the observer starts from, so only the initial call
    // arrives.
    clock.runUntilIdle();
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].kind, CollectionChange::Kind::Initial);
}

TEST_F(StoreNotifications, aChangeReachedThroughDeepRelationsModifiesTheHolders) {
    auto tag = makeRecord<TTag>("T");
    // Makes the chain P1, its child at index 1, then the tag. It is committed before anyone
    // observes, so the link itself is not counted as a change.
    commit(store, [&] { parent("P1")->children().at(1)->setTag(tag); });

    CollectionLog parents;
    CollectionLog children;
    auto parentsToken = store->objects<TParent>().observe(parents.handler());
    auto childrenToken = parent("P1")->children().observe(children.handler());
    clock.runUntilIdle();

    // Only the tag is written. The children observer sees its holder at index 1 and the parents
    // observer sees that child's holder, P1, also at index 1.
    commit(store, [&] { tag->setLabel("red"); });
    clock.runUntilIdle();
    ASSERT_EQ(parents.updates(), 1u);
    EXPECT_EQ(parents.last().modifications, Indices{1});
    EXPECT_TRUE(parents.last().insertions.empty());
    ASSERT_EQ(children.updates(), 1u);
    EXPECT_EQ(children.last().modifications, Indices{1});
}

TEST_F(StoreNotifications, aWriteNoDeepRelationReachesWakesOnlyItsOwnObservers) {
    auto loose = makeRecord<TLoose>("L");
    // P0 links to the record that changes below, yet the parents observer must stay silent: unlike
    // the tag link above, this one doesn't pass changes on to its holder. The commit also stores
    // L, which puts it at index 0.
    commit(store, [&] { parent("P0")->setLoose(loose); });

    CollectionLog parents;
    CollectionLog children;
    CollectionLog looseRecords;
    auto a = store->objects<TParent>().observe(parents.handler());
    auto b = parent("P0")->children().observe(children.handler());
    auto c = store->objects<TLoose>().observe(looseRecords.handler());
    clock.runUntilIdle();

    commit(store, [&] { loose->setValue(3); });
    // Falls in the same turn as the change of L, so both reach the third observer as one update.
    commit(store, [&] { store->add(makeRecord<TLoose>("M")); });
    clock.runUntilIdle();
    EXPECT_EQ(parents.updates(), 0u);
    EXPECT_EQ(children.updates(), 0u);
    ASSERT_EQ(looseRecords.updates(), 1u);
    EXPECT_EQ(looseRecords.last().modifications, Indices{0});
    EXPECT_EQ(looseRecords.last().insertions, Indices{1});
}

TEST_F(StoreNotifications, droppingOrReplacingTheTokenEndsTheObservation) {
    CollectionLog first;
    CollectionLog second;
    NotificationToken token = store->objects<TParent>().observe(first.handler());
    clock.runUntilIdle();
    // Assigning over the token ends the first observation, so only the second log hears the commit
    // below.
    token = store->objects<TParent>().observe(second.handler());
    clock.runUntilIdle();

    commit(store, [&] { parent("P0")->setCount(3); });
    clock.runUntilIdle();
    EXPECT_EQ(first.updates(), 0u);
    EXPECT_EQ(second.updates(), 1u);

    token.invalidate();
    commit(store, [&] { parent("P0")->setCount(4); });
    clock.runUntilIdle();
    EXPECT_EQ(second.updates(), 1u);

    // A token dropped between the commit and the turn stops the delivery as well.
    {
        auto scoped = store->objects<TParent>().observe(second.handler());
        clock.runUntilIdle();
        // The token dies at the closing brace, after the commit but before the clock runs, so the
        // pending update must be discarded.
        commit(store, [&] { parent("P0")->setCount(5); });
    }
    clock.runUntilIdle();
    EXPECT_EQ(second.updates(), 1u);
}

TEST_F(StoreNotifications, deletionOnlyChangesNotify) {
    CollectionLog log;
    auto list = parent("P2")->children();
    auto token = list.observe(log.handler());
    clock.runUntilIdle();
    // The remaining child moves from index 1 to 0. A shift alone is not reported as a modification
    // or an insertion.
    commit(store, [&] { store->delete_(list.at(0)); });
    clock.runUntilIdle();
    ASSERT_EQ(log.updates(), 1u);
    EXPECT_EQ(log.last().deletions, Indices{0});
    EXPECT_TRUE(log.last().insertions.empty());
    EXPECT_TRUE(log.last().modifications.empty());
}

TEST_F(StoreNotifications, anObjectObserverGetsOldAndNewValuesThenTheDeletion) {
    auto observed = parent("P0");
    std::vector<ObjectChange> calls;
    // Unlike a collection observer, an object observer gets no initial call: the first entry in
    // calls is already a change.
    auto token = store->observe(*observed, [&](const ObjectChange& change) { calls.push_back(change); });

    commit(store, [&] {
        observed->setName("one");
        observed->setNote(std::string("note"));
    });
    commit(store, [&] { observed->setName("two"); });
    clock.runUntilIdle();
    // Two commits merge into one change per property. The name went from "unnamed" to "one" to
    // "two", and only the first and last values are reported.
    ASSERT_EQ(calls.size(), 1u);
    ASSERT_EQ(calls[0].kind, ObjectChange::Kind::Change);
    ASSERT_EQ(calls[0].properties.size(), 2u);
    EXPECT_EQ(calls[0].properties[0].name, "name");
    EXPECT_EQ(std::get<std::string>(calls[0].properties[0].oldValue), "unnamed");
    EXPECT_EQ(std::get<std::string>(calls[0].properties[0].newValue), "two");
    EXPECT_EQ(calls[0].properties[1].name, "note");
    // An optional property with no value is reported as monostate.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(calls[0].properties[1].oldValue));

    // A change inside a listed child is reported on the observed record under the property that
    // leads to it.
    commit(store, [&] { observed->children().at(0)->setTitle("deep"); });
    clock.runUntilIdle();
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[1].properties.size(), 1u);
    EXPECT_EQ(calls[1].properties[0].name, "children");

    commit(store, [&] { store->delete_(observed); });
    clock.runUntilIdle();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].kind, ObjectChange::Kind::Deleted);
}

TEST_F(StoreNotifications, aFailedOrCancelledWriteNotifiesNobody) {
    auto fileStore = openFile();
    commit(fileStore, [&] { fileStore->add(makeRecord<TChild>("C")); });
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storePath().c_str(), &db), SQLITE_OK);
    // The second connection takes the lock after the first commit has gone through, so that only
    // the write below is refused.
    ASSERT_EQ(sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    CollectionLog log;
    auto token = fileStore->objects<TChild>().observe(log.handler());
    clock.runUntilIdle();
    auto result = fileStore->write([&] { fileStore->object<TChild>("C")->setTitle("locked out"); });
    EXPECT_FALSE(result.ok());
    fileStore->beginWrite();
    fileStore->object<TChild>("C")->setTitle("cancelled");
    fileStore->cancelWrite();
    clock.runUntilIdle();
    EXPECT_EQ(log.updates(), 0u);
    // Both attempts had set the title on the live object, so this shows that a failed commit and a
    // cancel each put it back.
    EXPECT_EQ(fileStore->object<TChild>("C")->title(), "");

    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

TEST_F(StoreNotifications, aHandlerThatWritesIsHeardOnALaterTurn) {
    CollectionLog log;
    int reactions = 0;
    auto token = store->objects<TParent>().observe([&](const CollectionChange& change) {
        log.calls.push_back(change);
        // Only the first update triggers a write. Without the counter each reaction would cause
        // another update, and the clock would never become idle.
        if (change.kind == CollectionChange::Kind::Update && reactions++ == 0) {
            commit(store, [&] { store->add(makeRecord<TParent>("reaction")); });
        }
    });
    clock.runUntilIdle();
    commit(store, [&] { parent("P0")->setCount(1); });
    clock.runUntilIdle();
    // One update comes from the count and one from the handler's own write, which adds a fourth
    // parent at index 3.
    ASSERT_EQ(log.updates(), 2u);
    EXPECT_EQ(log.last().insertions, Indices{3});
}

TEST_F(StoreNotifications, aListWhoseOwnerIsDeletedLosesEveryElement) {
    CollectionLog log;
    // The list handle is a temporary; the token alone keeps the observation going.
    auto token = parent("P1")->children().observe(log.handler());
    clock.runUntilIdle();
    commit(store, [&] { store->delete_(parent("P1")); });
    clock.runUntilIdle();
    ASSERT_EQ(log.updates(), 1u);
    // The list of a deleted owner counts as empty, so both old positions arrive as deletions in
    // one update.
    EXPECT_EQ(log.last().deletions, (Indices{0, 1}));
}

}  // namespace
}  // namespace pf::test
