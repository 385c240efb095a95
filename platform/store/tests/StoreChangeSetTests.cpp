// Change sets computed from the commits: the index sets a filtered result's observer and a
// list's observer receive, checked against the collections as they are before and after.
#include <filesystem>
#include <optional>
#include <random>
#include <set>

#include "platform/store/tests/StoreTestFixture.hpp"

namespace pf::test {
namespace {

using ChangeSetIndices = std::vector<std::size_t>;

// The ids of the flagged parents, in insertion order, read afresh.
std::vector<std::string> changeSetFlaggedIds(Store& store) {
    std::vector<std::string> ids;
    // The condition is tested here by hand over the whole collection instead of through where(),
    // so the tests have a measure that does not depend on the filtered results they check.
    for (const auto& parent : store.objects<TParent>().toVector()) {
        if (parent->flag()) {
            ids.push_back(parent->id());
        }
    }
    return ids;
}

// Gives one id for each position in list order, so an element listed twice appears twice and its
// indices stay comparable with those an observer is told.
std::vector<std::string> changeSetListIds(const List<TChild>& list) {
    std::vector<std::string> ids;
    for (std::size_t i = 0; i < list.count(); ++i) {
        ids.push_back(list.at(i)->id());
    }
    return ids;
}

// What an observer shows after a change: the deletions taken out of what it showed, then the
// insertions put in at their new indices.
std::vector<std::string> changeSetApply(std::vector<std::string> shown, const CollectionChange& change,
                                        const std::vector<std::string>& now) {
    // Deletions are ascending indices into the old view, so they are taken from the highest down;
    // erasing a lower one first would shift those after it. With P0, P2, P3, P5 and deletions 1
    // and 3, P5 goes first, then P2, leaving P0, P3.
    for (auto it = change.deletions.rbegin(); it != change.deletions.rend(); ++it) {
        shown.erase(shown.begin() + static_cast<std::ptrdiff_t>(*it));
    }
    // Insertions are indices into the new view and must be applied in ascending order: by the time
    // one is put in, all that stands before it is already in its final place. Modifications are
    // left out because they change no id and no position.
    for (std::size_t index : change.insertions) {
        shown.insert(shown.begin() + static_cast<std::ptrdiff_t>(index), now.at(index));
    }
    return shown;
}

// The change a list observer is told, found by pairing the whole list as it was with the
// whole list as it is: the survivors keep their order, so a greedy walk pairs them; a paired
// element that `modified` names is a modification, and what follows the last pair came in.
CollectionChange changeSetPairWholeLists(const std::vector<std::string>& before,
                                         const std::vector<std::string>& after,
                                         const std::set<std::string>& modified) {
    // Example: before a, b, c and after a, c, d with c modified. The walk pairs a, finds b gone
    // (deletion 0-based 1), pairs c at its new index 1 (modification 1), and is left with d
    // (insertion 2).
    CollectionChange change;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < before.size()) {
        // The bound on j matters when the new list runs out first: what remains of the old one
        // then falls to the other branch and counts as deleted.
        if (j < after.size() && before[i] == after[j]) {
            if (modified.count(after[j]) != 0) {
                // A modification is recorded at its new index j, while a deletion is recorded at
                // its old index i.
                change.modifications.push_back(j);
            }
            ++i;
            ++j;
        } else {
            change.deletions.push_back(i++);
        }
    }
    // The walk never steps over an unpaired new element, so it is right only for lists where new
    // elements come in at the end. An insertion in the middle would make the old elements behind
    // it look deleted.
    for (; j < after.size(); ++j) {
        change.insertions.push_back(j);
    }
    return change;
}

// One row of the table: what is done to the store and the indices expected from it. Deletions
// count in the view before the change, insertions and modifications in the view after it. Three
// empty sets mean that the observer must not be called at all.
struct ChangeSetCase {
    const char* name;
    std::function<void(Store&)> change;  // one commit each
    // Left empty when the case has one commit; the loop tests it before calling, since calling an
    // empty std::function throws.
    std::function<void(Store&)> secondChange;
    ChangeSetIndices deletions;
    ChangeSetIndices insertions;
    ChangeSetIndices modifications;
};

// SetUp() gives each test a filled store, and a test that runs through a table calls fill() again
// for each row, so that no row sees what an earlier one changed.
class StoreChangeSets : public StoreTest {
protected:
    void SetUp() override { fill("change-sets"); }

    // A store named `name` holding P0…P5; the flag (the results' condition) is set on P0, P2,
    // P3 and P5.
    void fill(const std::string& name) {
        // Lets go of this handle on the previous store before the next is opened; with the
        // assignment alone, the old one would still be held while openMemory() runs.
        store.reset();
        store = openMemory(name);
        commit(store, [&] {
            for (int i = 0; i < 6; ++i) {
                auto parent = makeRecord<TParent>("P" + std::to_string(i));
                // Leaves P0, P2, P3, P5 at indices 0 to 3 of the filtered view, which the expected
                // indices in the tests are counted from.
                parent->setFlag(i != 1 && i != 4);
                // Each parent gets a child of its own, so a test can change a record reached
                // through the link without touching the parent.
                parent->setChild(makeRecord<TChild>("C" + std::to_string(i)));
                store->add(parent);
            }
        });
    }

    std::shared_ptr<Store> store;
};

// The callers use the result without a null check, so the id must name a record stored at that
// moment.
std::shared_ptr<TParent> changeSetParent(Store& store, const char* id) {
    return store.object<TParent>(id);
}

TEST_F(StoreChangeSets, aFilteredResultsObserverGetsTheIndicesOfWhatCameInWentOutOrChanged) {
    // The rows start from the view P0, P2, P3, P5. They rely on a new TParent having its flag set:
    // "new" is inserted without setFlag() and is expected at index 4, behind the four already
    // shown.
    const std::vector<ChangeSetCase> cases = {
        {"a matching record inserted", [](Store& s) { s.add(makeRecord<TParent>("new")); }, {}, {}, {4}, {}},
        {"a record that does not match inserted",
         [](Store& s) {
             // The flag must be cleared explicitly here, before the record is added, or it would
             // match the filter from the start.
             auto p = makeRecord<TParent>("new");
             p->setFlag(false);
             s.add(p);
         },
         {},
         {},
         {},
         {}},
        {"a matching record modified",
         [](Store& s) { changeSetParent(s, "P3")->setName("x"); },
         {},
         {},
         {},
         {2}},
        {"a record that does not match modified",
         [](Store& s) { changeSetParent(s, "P4")->setName("x"); },
         {},
         {},
         {},
         {}},
        {"a record modified out of the filter",
         [](Store& s) { changeSetParent(s, "P2")->setFlag(false); },
         {},
         {1},
         {},
         {}},
        {"a record modified into the filter",
         [](Store& s) { changeSetParent(s, "P1")->setFlag(true); },
         {},
         {},
         {1},
         {}},
        {"a matching record deleted", [](Store& s) { s.delete_(changeSetParent(s, "P0")); }, {}, {0}, {}, {}},
        {"a record that does not match deleted",
         [](Store& s) { s.delete_(changeSetParent(s, "P4")); },
         {},
         {},
         {},
         {}},
        {"a deep change of a matching record",
         [](Store& s) { changeSetParent(s, "P5")->child()->setTitle("t"); },
         {},
         {},
         {},
         {3}},
        {"in, out and modified in one commit",
         [](Store& s) {
             // The view goes from P0, P2, P3, P5 to P2, P3, P4, P5: P0 leaves old index 0, P4
             // comes in at new index 2 between P3 and P5, and the modified P3 is told at its new
             // index 1, not its old 2.
             changeSetParent(s, "P4")->setFlag(true);
             changeSetParent(s, "P0")->setFlag(false);
             changeSetParent(s, "P3")->setCount(1);
         },
         {},
         {0},
         {2},
         {1}},
        {"two commits coalesced: out, then a new one and a deletion",
         [](Store& s) { changeSetParent(s, "P2")->setFlag(false); },
         [](Store& s) {
             // Together with the first commit, the view goes from P0, P2, P3, P5 to P0, P3, new.
             // Both deletions, 1 and 3, count in the view last delivered, not in the one between
             // the two commits, where P5 was already at 2.
             s.add(makeRecord<TParent>("new"));
             s.delete_(changeSetParent(s, "P5"));
         },
         {1, 3},
         {2},
         {}},
        {"inserted and deleted before the delivery",
         [](Store& s) { s.add(makeRecord<TParent>("brief")); },
         [](Store& s) { s.delete_(changeSetParent(s, "brief")); },
         {},
         {},
         {}},
        {"moved out and back in before the delivery",
         [](Store& s) { changeSetParent(s, "P3")->setFlag(false); },
         [](Store& s) { changeSetParent(s, "P3")->setFlag(true); },
         {},
         {},
         {2}},
        {"inserted, then modified before the delivery",
         [](Store& s) { s.add(makeRecord<TParent>("new")); },
         [](Store& s) { changeSetParent(s, "new")->setName("renamed"); },
         {},
         {4},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.name);
        // The callback writes to this vector by reference, so it is declared ahead of the token
        // and is destroyed after it.
        std::vector<CollectionChange> calls;
        auto results = store->objects<TParent>().where([](const TParent& p) { return p.flag(); });
        auto token = results.observe([&](const CollectionChange& change) { calls.push_back(change); });
        // Delivers the initial call, so that the commits below are told as an update against a
        // view the observer already has.
        clock.runUntilIdle();
        const std::vector<std::string> before = changeSetFlaggedIds(*store);
        ASSERT_EQ(before, (std::vector<std::string>{"P0", "P2", "P3", "P5"}));

        commit(store, [&] { c.change(*store); });
        // The clock is not run between the two commits; that is what makes them arrive as a single
        // change. A record that left and came back is then a modification, and one that came and
        // went is nothing.
        if (c.secondChange) {
            commit(store, [&] { c.secondChange(*store); });
        }
        clock.runUntilIdle();
        const std::vector<std::string> after = changeSetFlaggedIds(*store);
        ASSERT_EQ(results.count(), after.size());
        const bool silent = c.deletions.empty() && c.insertions.empty() && c.modifications.empty();
        // One call is the initial one alone; two are the initial one and a single update, even
        // after two commits.
        ASSERT_EQ(calls.size(), silent ? 1u : 2u);
        if (silent) {
            // With no update delivered, calls.back() would be the initial call, which the checks
            // below do not fit.
            continue;
        }
        const CollectionChange& change = calls.back();
        EXPECT_EQ(change.kind, CollectionChange::Kind::Update);
        EXPECT_EQ(change.deletions, c.deletions);
        EXPECT_EQ(change.insertions, c.insertions);
        EXPECT_EQ(change.modifications, c.modifications);
        // Beyond the exact indices, this confirms that an observer applying them to its old view
        // ends up with the collection as it is.
        EXPECT_EQ(changeSetApply(before, change, after), after);
    }
}

TEST_F(StoreChangeSets, aListObserverGetsAppendsAndModificationsOfOldAndDoubledElements) {
    auto owner = changeSetParent(*store, "P0");
    auto list = owner->children();
    commit(store, [&] {
        for (int i = 0; i < 40; ++i) {
            list.append(makeRecord<TChild>("L" + std::to_string(i)));
        }
        // The list now has 41 elements: L0 to L39 at indices 0 to 39, and L3 once more at 40.
        list.append(list.at(3));  // listed twice: at 3 and at 40
    });
    std::vector<CollectionChange> calls;
    auto token = list.observe([&](const CollectionChange& change) { calls.push_back(change); });
    clock.runUntilIdle();

    // A lands at index 41. The clock is not run before the next commit, so both commits reach the
    // observer as one change.
    commit(store, [&] { list.append(makeRecord<TChild>("A")); });
    commit(store, [&] {
        // One title is set, but the record stands at two positions, so both 3 and 40 are expected
        // among the modifications.
        list.at(3)->setTitle("doubled");
        list.at(0)->setTitle("first");
        list.at(41)->setTitle("appended");  // inserted since the last delivery: not a modification
        list.append(makeRecord<TChild>("B"));
    });
    clock.runUntilIdle();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].deletions, ChangeSetIndices{});
    EXPECT_EQ(calls[1].insertions, (ChangeSetIndices{41, 42}));
    EXPECT_EQ(calls[1].modifications, (ChangeSetIndices{0, 3, 40}));

    // A removal in the middle, with an append and a modification after it.
    std::vector<std::string> before = changeSetListIds(list);
    commit(store, [&] {
        // The indices after this line are already shifted: at(10) is the element that stood at 11.
        // Its modification is expected at 10, its new index, and C at 42, since the list went from
        // 43 elements to 42 before the append.
        store->delete_(list.at(5));
        list.at(10)->setTitle("later");
        list.append(makeRecord<TChild>("C"));
    });
    clock.runUntilIdle();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[2].deletions, ChangeSetIndices{5});
    EXPECT_EQ(calls[2].insertions, ChangeSetIndices{42});
    EXPECT_EQ(calls[2].modifications, ChangeSetIndices{10});
    EXPECT_EQ(changeSetApply(before, calls[2], changeSetListIds(list)), changeSetListIds(list));
}

// Live results follow every change as it is made: inside a write, after a rollback, through
// a condition that reads a deep list or link, and after more changes than the store keeps track of.
TEST_F(StoreChangeSets, liveResultsFollowEachChangeAsItIsMade) {
    // These results are read directly, with no observer and no run of the clock, so each count
    // below must be right as soon as the change is made.
    auto flagged = store->objects<TParent>().where([](const TParent& p) { return p.flag(); });
    auto withChildren =
        store->objects<TParent>().where([](const TParent& p) { return p.children().count() > 0; });
    auto taggedChild = store->objects<TParent>().where(
        [](const TParent& p) { return p.child() && p.child()->tag() != nullptr; });
    EXPECT_EQ(flagged.count(), 4u);
    EXPECT_EQ(withChildren.count(), 0u);
    EXPECT_EQ(taggedChild.count(), 0u);

    // The write is opened by hand because it has to be cancelled. Inside it P1 must appear at
    // index 1, between P0 and P2 in insertion order, and not at the end as a newcomer.
    store->beginWrite();
    changeSetParent(*store, "P1")->setFlag(true);
    EXPECT_EQ(flagged.count(), 5u);
    EXPECT_EQ(flagged.at(1)->primaryKey(), "P1");
    store->add(makeRecord<TParent>("new"));
    EXPECT_EQ(flagged.count(), 6u);
    EXPECT_EQ(flagged.at(5)->primaryKey(), "new");
    store->cancelWrite();
    EXPECT_EQ(flagged.count(), 4u);
    EXPECT_EQ(flagged.at(1)->primaryKey(), "P2");

    commit(store, [&] { changeSetParent(*store, "P3")->children().append(makeRecord<TChild>("c")); });
    ASSERT_EQ(withChildren.count(), 1u);
    EXPECT_EQ(withChildren.at(0)->primaryKey(), "P3");
    // Only the child of P4 is written, not P4 itself, yet P4 must enter the result: its condition
    // reads the tag through the child.
    commit(store, [&] { changeSetParent(*store, "P4")->child()->setTag(makeRecord<TTag>("tag")); });
    ASSERT_EQ(taggedChild.count(), 1u);
    EXPECT_EQ(taggedChild.at(0)->primaryKey(), "P4");
    // Deleting the tag must empty the link to it, so P4 leaves the result although neither P4 nor
    // its child is named in this commit.
    commit(store, [&] { store->delete_(store->object<TTag>("tag")); });
    EXPECT_EQ(taggedChild.count(), 0u);

    commit(store, [&] {
        for (int i = 0; i < 5000; ++i) {
            auto p = makeRecord<TParent>("many-" + std::to_string(i));
            p->setFlag(i % 2 == 0);
            store->add(p);
        }
    });
    // Half of the 5000 new records are flagged, which adds 2500 to the 4 there before.
    EXPECT_EQ(flagged.count(), 2504u);
    commit(store, [&] { changeSetParent(*store, "P0")->setFlag(false); });
    EXPECT_EQ(flagged.count(), 2503u);
    EXPECT_EQ(flagged.at(0)->primaryKey(), "P2");
    // Without P0, the view holds P2, P3, P5 at 0 to 2, then the even-numbered records: many-0 at 3
    // and many-4998 at 3 + 2499 = 2502.
    EXPECT_EQ(flagged.at(2502)->primaryKey(), "many-4998");
}

// A list changed by appends, removals and clearing, in every order: a cancelled write puts it
// back as it was, and a committed one is in the file as in memory.
TEST_F(StoreChangeSets, listEditsAreUndoneByACancelAndStoredByACommit) {
    struct Case {
        const char* name;
        // Run twice on the same store, first cancelled and then committed, so an edit must make
        // its new records inside the call and depend on nothing but the starting list c0 to c4.
        std::function<void(Store&, List<TChild>&)> edit;
    };
    auto child = [](Store& s, const char* id) { return s.object<TChild>(id); };
    const std::vector<Case> cases = {
        {"appends", [](Store&, List<TChild>& l) { l.append(makeRecord<TChild>("n1")); }},
        {"a removal in the middle", [&](Store& s, List<TChild>& l) { s.delete_(l.at(2)); }},
        {"appends, then the first removed, then an append",
         [&](Store& s, List<TChild>& l) {
             l.append(makeRecord<TChild>("n1"));
             // Removing the first element shifts the whole list between two appends. The result is
             // c1, c2, c3, c4, n1, n2, and a cancel has to drop both appends and put c0 back in
             // front.
             s.delete_(child(s, "c0"));
             l.append(makeRecord<TChild>("n2"));
         }},
        {"an element listed twice removed",
         [&](Store& s, List<TChild>& l) {
             l.append(child(s, "c3"));
             // One deletion takes the record out at both its positions, 3 and 5, leaving c0, c1,
             // c2, c4.
             s.delete_(child(s, "c3"));
         }},
        {"an element listed three times, apart, removed",
         [&](Store& s, List<TChild>& l) {
             l.append(child(s, "c1"));
             l.append(makeRecord<TChild>("n1"));
             l.append(child(s, "c1"));
             // The list is c0, c1, c2, c3, c4, c1, n1, c1 at this point; the deletion leaves c0,
             // c2, c3, c4, n1, and a cancel must restore the one c1 that was there before.
             s.delete_(child(s, "c1"));
         }},
        {"the last removed, then the list cleared and filled again",
         [&](Store& s, List<TChild>& l) {
             s.delete_(child(s, "c4"));
             l.append(makeRecord<TChild>("n1"));
             l.removeAll();
             // Clearing the list only unlists its elements, so c1 can still be looked up and
             // listed again. The list ends as c1, n2.
             l.append(child(s, "c1"));
             l.append(makeRecord<TChild>("n2"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The store is let go before its files are removed. The suffixes are those of the files
        // SQLite keeps beside a database in write-ahead mode, and removing a file that does not
        // exist is no error.
        store.reset();
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(storePath() + suffix);
        }
        store = openFile();
        ASSERT_NE(store, nullptr);
        commit(store, [&] {
            auto owner = makeRecord<TParent>("owner");
            for (int i = 0; i < 5; ++i) {
                owner->children().append(makeRecord<TChild>("c" + std::to_string(i)));
            }
            store->add(owner);
        });
        auto list = store->object<TParent>("owner")->children();
        const auto before = changeSetListIds(list);

        store->beginWrite();
        c.edit(*store, list);
        store->cancelWrite();
        EXPECT_EQ(changeSetListIds(list), before);

        commit(store, [&] { c.edit(*store, list); });
        const auto after = changeSetListIds(list);
        // The list is read again through a reopened store, so the comparison is with what reached
        // the file and not with the handle used for the edit.
        store = reopen(store);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(changeSetListIds(store->object<TParent>("owner")->children()), after);
    }
}

// Random commits of every kind, coalesced by twos and threes: after each delivery, what the
// observers show (their last view with the change applied) is the collection as it is.
TEST_F(StoreChangeSets, randomCommitsKeepEveryObserversViewEqualToTheCollection) {
    // A fixed seed repeats the same commits in each run, so a failing round can be reproduced.
    // Plain remainders are used because the standard fixes the generator's output but not that of
    // its distributions.
    std::mt19937 random(2604);
    auto owner = changeSetParent(*store, "P1");
    auto list = owner->children();
    auto results = store->objects<TParent>().where([](const TParent& p) { return p.flag(); });
    std::vector<std::string> shownResults;
    std::vector<std::string> shownList;
    std::vector<std::string> modifiedNames;
    auto resultsToken = results.observe([&](const CollectionChange& change) {
        const auto now = changeSetFlaggedIds(*store);
        // The initial call has no earlier view to apply indices to, so the collection is taken
        // whole.
        if (change.kind == CollectionChange::Kind::Initial) {
            shownResults = now;
            return;
        }
        shownResults = changeSetApply(shownResults, change, now);
        for (std::size_t index : change.modifications) {
            modifiedNames.push_back(now.at(index));
        }
    });
    auto listToken = list.observe([&](const CollectionChange& change) {
        const auto now = changeSetListIds(list);
        shownList =
            change.kind == CollectionChange::Kind::Initial ? now : changeSetApply(shownList, change, now);
    });
    clock.runUntilIdle();

    // Shared by all the names made below, so no record is given an id that was used before.
    int next = 0;
    for (int round = 0; round < 60; ++round) {
        const int commits = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < commits; ++k) {
            commit(store, [&] {
                // Read afresh in each commit, since the one before may have added or deleted
                // parents.
                auto parents = store->objects<TParent>().toVector();
                switch (random() % 6) {
                    case 0: {
                        auto p = makeRecord<TParent>("R" + std::to_string(next++));
                        p->setFlag(random() % 2 == 0);
                        store->add(p);
                        break;
                    }
                    case 1: {
                        auto victim = parents[random() % parents.size()];
                        // The owner must survive because its list is being observed. As it stays
                        // stored, parents is never empty, and the remainder above never divides by
                        // zero. When the owner is drawn, the commit changes nothing.
                        if (parents.size() > 2 && !victim->isSameObject(*owner)) {
                            store->delete_(victim);
                        }
                        break;
                    }
                    case 2:
                        if (!parents.empty()) {
                            auto p = parents[random() % parents.size()];
                            p->setFlag(!p->flag());
                        }
                        break;
                    case 3:
                        list.append(makeRecord<TChild>("L" + std::to_string(next++)));
                        break;
                    case 4:
                        if (list.count() > 0) {
                            store->delete_(list.at(random() % list.count()));
                        }
                        break;
                    default:
                        if (list.count() > 0) {
                            list.at(random() % list.count())->setTitle("t" + std::to_string(next++));
                        }
                        break;
                }
            });
            if (!owner->isManaged()) {
                return;
            }
        }
        clock.runUntilIdle();
        ASSERT_EQ(shownResults, changeSetFlaggedIds(*store)) << "round " << round;
        ASSERT_EQ(shownList, changeSetListIds(list)) << "round " << round;
    }
}

// Records deleted at the end of their type's order, added after it, and put back by a
// cancelled write keep the order in which they were first added.
TEST_F(StoreChangeSets, recordsDeletedAtTheEndAndPutBackKeepTheirOrder) {
    auto ids = [&] {
        std::vector<std::string> all;
        for (const auto& parent : store->objects<TParent>().toVector()) {
            all.push_back(parent->id());
        }
        return all;
    };
    commit(store, [&] { store->delete_(changeSetParent(*store, "P5")); });
    commit(store, [&] { store->add(makeRecord<TParent>("Q")); });
    const std::vector<std::string> expected = {"P0", "P1", "P2", "P3", "P4", "Q"};
    EXPECT_EQ(ids(), expected);

    store->beginWrite();
    // Q and P4 are the last two in the order, so R comes right behind P3 while they are gone. The
    // cancel must drop R and put P4 back ahead of Q.
    store->delete_(changeSetParent(*store, "Q"));
    store->delete_(changeSetParent(*store, "P4"));
    store->add(makeRecord<TParent>("R"));
    EXPECT_EQ(ids(), (std::vector<std::string>{"P0", "P1", "P2", "P3", "R"}));
    store->cancelWrite();
    EXPECT_EQ(ids(), expected);

    commit(store, [&] { store->delete_(changeSetParent(*store, "Q")); });
    // S follows a deletion at the end that was itself preceded by a cancelled one; it must still
    // come right behind P4.
    commit(store, [&] { store->add(makeRecord<TParent>("S")); });
    EXPECT_EQ(ids(), (std::vector<std::string>{"P0", "P1", "P2", "P3", "P4", "S"}));
}

// Removals, appends of new and of listed elements, and modifications, near the end of a long
// list and anywhere in it, coalesced by twos and threes: each delivery tells the same indices
// as pairing the whole list as the observer saw it with the list as it is.
TEST_F(StoreChangeSets, aListObserverIsToldWhatPairingTheWholeListFinds) {
    std::mt19937 random(2626);
    auto list = changeSetParent(*store, "P2")->children();
    commit(store, [&] {
        for (int i = 0; i < 60; ++i) {
            list.append(makeRecord<TChild>("L" + std::to_string(i)));
        }
    });
    std::vector<std::string> shown;
    // Empty when no update was delivered in a round, which is a valid outcome if its commits
    // cancel each other out.
    std::optional<CollectionChange> told;
    auto token = list.observe([&](const CollectionChange& change) {
        if (change.kind == CollectionChange::Kind::Initial) {
            shown = changeSetListIds(list);
        } else {
            told = change;
        }
    });
    clock.runUntilIdle();

    int next = 60;
    for (int round = 0; round < 200; ++round) {
        std::set<std::string> modified;
        const int commits = 1 + static_cast<int>(random() % 3);
        for (int k = 0; k < commits; ++k) {
            commit(store, [&] {
                // Stays right for the whole commit because each commit makes just one kind of edit
                // and reads the count before it.
                const std::size_t count = list.count();
                // Half of the positions are among the last three.
                auto position = [&] {
                    const std::size_t near = std::min<std::size_t>(count, 3);
                    // With 60 elements the first choice gives 57 to 59. Both choices need a count
                    // above 0, which holds because an empty list goes to the append below before
                    // position() is called.
                    return random() % 2 == 0 ? count - 1 - random() % near : random() % count;
                };
                const auto kind = random() % 20;
                // Out of 20 draws, 5 append a new element, 3 append one already listed, 5 delete,
                // 6 modify and 1 cuts the list to its first half.
                if (count == 0 || kind < 5) {
                    list.append(makeRecord<TChild>("L" + std::to_string(next++)));
                } else if (kind < 8) {
                    list.append(list.at(position()));
                } else if (kind < 13) {
                    store->delete_(list.at(position()));
                } else if (kind < 19) {
                    auto element = list.at(position());
                    element->setTitle("t" + std::to_string(next++));
                    // Kept by id, so the pairing marks each surviving position of the element. One
                    // appended since the last delivery finds no pair and stays an insertion, even
                    // if it was modified.
                    modified.insert(element->id());
                } else {
                    std::vector<std::shared_ptr<TChild>> kept;
                    for (std::size_t i = 0; i < count / 2; ++i) {
                        kept.push_back(list.at(i));
                    }
                    // The handles are collected first because the list is empty after this. The
                    // elements put back are the same ones in the same places, so from 60 elements
                    // only the deletions 30 to 59 are expected.
                    list.removeAll();
                    list.append(kept);
                }
            });
        }
        // Forgets the change of the round before; otherwise a round without a delivery would be
        // compared with old indices.
        told.reset();
        clock.runUntilIdle();
        const auto now = changeSetListIds(list);
        const CollectionChange expected = changeSetPairWholeLists(shown, now, modified);
        // No delivery counts as a change with empty index sets, so silence passes only if the
        // pairing finds no difference either.
        const CollectionChange got = told.value_or(CollectionChange{});
        ASSERT_EQ(got.deletions, expected.deletions) << "round " << round;
        ASSERT_EQ(got.insertions, expected.insertions) << "round " << round;
        ASSERT_EQ(got.modifications, expected.modifications) << "round " << round;
        shown = now;
    }
}

}  // namespace
}  // namespace pf::test
