// A store file on a disk that fills up or a device that fails a write: the failed commit is
// an error, the committed records stay (in memory and in the file), the store keeps working,
// and the same write succeeds once the fault is gone.
#include "platform/store/tests/StoreTestFixture.hpp"
#include "platform/testkit/store/FaultInjectingVfs.hpp"

namespace pf::test {
namespace {

using Fault = FaultInjectingVfs::Fault;

class StoreFault : public StoreTest {
protected:
    // Every record of the store, one line each, in a fixed order.
    static std::string describe(Store& store) {
        std::string out;
        for (const auto& parent : store.objects<TParent>().toVector()) {
            out += "parent " + parent->id() + " " + parent->name() + " " + std::to_string(parent->count()) +
                   " loose=" + (parent->loose() ? parent->loose()->id() : "-") + " children=";
            for (const auto& child : parent->children()) {
                out += child->id() + ":" + child->title() + ",";
            }
            out += "\n";
        }
        for (const auto& child : store.objects<TChild>().toVector()) {
            out += "child " + child->id() + "\n";
        }
        for (const auto& loose : store.objects<TLoose>().toVector()) {
            out += "loose " + loose->id() + " " + std::to_string(loose->value()) + "\n";
        }
        return out;
    }

    // The records every case starts from.
    void commitBase(const std::shared_ptr<Store>& store) {
        commit(store, [&] {
            auto parent = makeRecord<TParent>("P0");
            parent->setName("first");
            parent->children().append(makeRecord<TChild>("C0"));
            parent->setLoose(makeRecord<TLoose>("L0"));
            store->add(parent);
        });
    }

    // A change of every kind: a field, a list, a new record with its own list, a deletion.
    static Result<void> change(Store& store) {
        return store.write([&] {
            auto parent = store.object<TParent>("P0");
            parent->setName(std::string(3000, 'n'));
            auto child = makeRecord<TChild>("C1");
            child->setTitle(std::string(5000, 't'));
            parent->children().append(child);
            auto second = makeRecord<TParent>("P1");
            second->setCount(99);
            for (int k = 0; k < 3; ++k) {
                second->children().append(makeRecord<TChild>("C1-" + std::to_string(k)));
            }
            store.add(second);
            store.delete_(store.object<TLoose>("L0"));
        });
    }

    FaultInjectingVfs faults;
};

// Every write of the commit in turn fails, as a full disk (which stays full until healed) and
// as an I/O error (which fails once).
TEST_F(StoreFault, aFailedCommitLosesNothingAndTheSameWriteSucceedsOnceTheFaultIsGone) {
    for (const Fault fault : {Fault::diskFull, Fault::ioError}) {
        std::int64_t failedPoints = 0;
        for (std::int64_t nth = 1;; ++nth) {
            SCOPED_TRACE(std::string(fault == Fault::diskFull ? "disk full" : "I/O error") + " at write " +
                         std::to_string(nth));
            std::filesystem::remove(storePath());
            auto store = openFile();
            ASSERT_NE(store, nullptr);
            commitBase(store);
            const std::string committed = describe(*store);

            faults.failWrite(nth, fault);
            auto result = change(*store);
            if (faults.armed()) {
                // The commit needed fewer writes: every write point has been tried.
                ASSERT_TRUE(result.ok()) << result.error().localizedDescription;
                faults.heal();
                break;
            }
            ++failedPoints;
            ASSERT_FALSE(result.ok()) << "a failed write reported as success";
            EXPECT_EQ(result.error().domain, kStoreErrorDomain);
            EXPECT_EQ(result.error().code, static_cast<std::int64_t>(StoreErrorCode::CommitFailed));
            EXPECT_FALSE(store->isInWriteTransaction());
            EXPECT_EQ(describe(*store), committed) << "memory is as it was before the write";

            // The file holds what was committed, and nothing of the failed write.
            faults.heal();
            store = reopen(store);
            ASSERT_NE(store, nullptr);
            EXPECT_EQ(describe(*store), committed);

            // Once the fault is gone the same write succeeds and lasts.
            ASSERT_TRUE(change(*store).ok());
            const std::string changed = describe(*store);
            EXPECT_NE(changed, committed);
            store = reopen(store);
            ASSERT_NE(store, nullptr);
            EXPECT_EQ(describe(*store), changed);
        }
        EXPECT_GT(failedPoints, 4) << "the commit writes a header and several pages";
    }
}

// A store that is kept open goes on after a failed commit: a later write is stored.
TEST_F(StoreFault, theStoreKeepsWorkingAfterAFailedCommitWithoutBeingReopened) {
    auto store = openFile();
    commitBase(store);
    faults.failWrite(1, Fault::diskFull);
    ASSERT_FALSE(change(*store).ok());
    // Still full: a small write fails too, and the records stay as they were.
    ASSERT_FALSE(store->write([&] { store->object<TParent>("P0")->setCount(1); }).ok());
    EXPECT_EQ(store->object<TParent>("P0")->count(), 7);
    faults.heal();
    ASSERT_TRUE(change(*store).ok());
    commit(store, [&] { store->object<TParent>("P0")->setCount(1); });
    const std::string changed = describe(*store);
    store = reopen(store);
    EXPECT_EQ(describe(*store), changed);
}

// Closing writes the log into the store file and syncs it; a failure there loses nothing.
TEST_F(StoreFault, aFailureWhileClosingKeepsEveryCommit) {
    for (const bool failSync : {false, true}) {
        SCOPED_TRACE(failSync ? "sync" : "write");
        std::filesystem::remove(storePath());
        auto store = openFile();
        commitBase(store);
        ASSERT_TRUE(change(*store).ok());
        const std::string changed = describe(*store);
        const auto failures = faults.failures();
        if (failSync) {
            faults.failSync(1);
        } else {
            faults.failWrite(1, Fault::ioError);
        }
        std::weak_ptr<Store> weak = store;
        store.reset();
        ASSERT_TRUE(weak.expired());
        EXPECT_EQ(faults.failures(), failures + 1) << "closing wrote and synced the store file";
        faults.heal();
        store = openFile();
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(describe(*store), changed);
    }
}

}  // namespace
}  // namespace pf::test
