/*
 * Checks how records behave inside and outside a store: defaults, adding, replacing, deleting,
 * list edits, persistence, misuse and undo. Tests build unmanaged records, add them in a commit,
 * then check them through the handles they already hold, through fresh lookups, or after reopening
 * the file, which shows what was really written. Setting a property of a stored record needs an
 * open write, while an unmanaged one can be set freely. Trouble surfaces in two ways: misuse
 * throws ProgrammingError, and a write that can't be committed returns a failed result. A
 * cancelled, failed or throwing write is undone in the live objects as well as in the store.
 */
#include <sqlite3.h>

#include "platform/store/tests/StoreTestFixture.hpp"

namespace pf::test {
namespace {

using StoreRecords = StoreTest;

TEST_F(StoreRecords, everyConstructionPathAppliesTheDefaults) {
    auto fresh = std::make_shared<TParent>();
    EXPECT_EQ(fresh->name(), "unnamed");
    EXPECT_FALSE(fresh->note().has_value());
    EXPECT_TRUE(fresh->flag());
    EXPECT_EQ(fresh->count(), 7);
    EXPECT_EQ(fresh->ratio(), 0.5);
    EXPECT_EQ(fresh->when(), 1000.0);
    EXPECT_EQ(fresh->child(), nullptr);
    EXPECT_EQ(fresh->children().count(), 0u);
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(fresh->id().rfind("gen-", 0), 0u);
    EXPECT_FALSE(fresh->isManaged());

    // Properties missing from the map keep their defaults, and the missing id is generated anew,
    // so it differs from the one above.
    auto fromMap = Record::initCopy<TParent>(FieldMap{{"name", std::string("mapped")}});
    EXPECT_EQ(fromMap->name(), "mapped");
    EXPECT_EQ(fromMap->count(), 7);
    EXPECT_TRUE(fromMap->flag());
    EXPECT_NE(fromMap->id(), fresh->id());

    // A list gives the values by position, the id first. The integer is spelled std::int64_t so
    // that it picks the variant's integer alternative.
    auto fromList = Record::initCopy<TLoose>(std::vector<FieldValue>{std::string("L1"), std::int64_t{3}});
    EXPECT_EQ(fromList->id(), "L1");
    EXPECT_EQ(fromList->value(), 3);
}

TEST_F(StoreRecords, initCopyIsShallowAndDeletionThroughTheCopyWorks) {
    auto store = openMemory();
    auto parent = makeRecord<TParent>("P");
    parent->setName("original");
    parent->children().append(makeRecord<TChild>("C1"));
    parent->children().append(makeRecord<TChild>("C2"));
    commit(store, [&] { store->add(parent); });

    // The copy is a separate unmanaged record with the same id, but its list refers to the very
    // same stored children.
    auto copy = Record::initCopy<TParent>(*parent);
    EXPECT_FALSE(copy->isManaged());
    EXPECT_EQ(copy->id(), "P");
    EXPECT_EQ(copy->name(), "original");
    ASSERT_EQ(copy->children().count(), 2u);
    EXPECT_TRUE(copy->children().at(0)->isManaged());
    EXPECT_TRUE(copy->children().at(0)->isSameObject(*parent->children().at(0)));

    copy->setName("changed on the copy");  // an unmanaged copy needs no transaction
    EXPECT_EQ(parent->name(), "original");

    // The copy's list is only a way to reach the stored children. Deleting them takes them out of
    // the store, and so out of the original parent's list too.
    commit(store, [&] { store->delete_(copy->children()); });
    EXPECT_EQ(parent->children().count(), 0u);
    EXPECT_EQ(store->object<TChild>("C1"), nullptr);
    EXPECT_EQ(store->object<TChild>("C2"), nullptr);
}

TEST_F(StoreRecords, recordsSurviveClosingAndReopeningTheFile) {
    auto store = openFile();
    commit(store, [&] {
        auto tag = makeRecord<TTag>("T");
        tag->setLabel("blue");
        auto c1 = makeRecord<TChild>("C1");
        c1->setTitle("first");
        c1->setTag(tag);
        auto c2 = makeRecord<TChild>("C2");
        // Quotes, apostrophes and a non-ASCII character would come back damaged if the text were
        // pasted into SQL or re-encoded on the way.
        c2->setTitle("second ✓ with \"quotes\" and 'apostrophes'");
        auto parent = makeRecord<TParent>("P");
        parent->setName("name");
        parent->setNote(std::string("a note"));
        parent->setFlag(false);
        parent->setCount(-42);
        parent->setRatio(2.25);
        parent->setWhen(1609459200.5);
        parent->setChild(c2);
        // C2 is listed twice around C1 and is also the single link, so order, duplicates and
        // shared identity all have to survive the file.
        parent->children().append({c2, c1, c2});
        auto loose = makeRecord<TLoose>("L");
        // A double can't hold this value exactly, so it would come back changed if it passed
        // through floating point anywhere.
        loose->setValue(INT64_MAX);
        parent->setLoose(loose);
        store->add(parent);
        // Q keeps its defaults, which lets the test tell an unset note from an empty one after the
        // reload.
        store->add(makeRecord<TParent>("Q"));
    });

    // Everything below is looked up afresh in the reopened store, so the checks read the file's
    // content and not objects left in memory.
    store = reopen(store);
    ASSERT_NE(store, nullptr);
    auto parent = store->object<TParent>("P");
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->name(), "name");
    EXPECT_EQ(parent->note(), std::optional<std::string>("a note"));
    EXPECT_FALSE(parent->flag());
    EXPECT_EQ(parent->count(), -42);
    EXPECT_EQ(parent->ratio(), 2.25);
    EXPECT_EQ(parent->when(), 1609459200.5);
    ASSERT_NE(parent->child(), nullptr);
    EXPECT_EQ(parent->child()->id(), "C2");
    ASSERT_EQ(parent->children().count(), 3u);
    EXPECT_EQ(parent->children().at(0)->id(), "C2");
    EXPECT_EQ(parent->children().at(1)->id(), "C1");
    EXPECT_EQ(parent->children().at(2)->id(), "C2");
    // Link and list entry were loaded from separate places but must resolve to one record.
    EXPECT_TRUE(parent->children().at(0)->isSameObject(*parent->child()));
    EXPECT_EQ(parent->children().at(1)->tag()->label(), "blue");
    EXPECT_EQ(parent->children().at(0)->title(), "second ✓ with \"quotes\" and 'apostrophes'");
    EXPECT_EQ(parent->loose()->value(), INT64_MAX);
    auto q = store->object<TParent>("Q");
    ASSERT_NE(q, nullptr);
    EXPECT_FALSE(q->note().has_value());
    EXPECT_EQ(q->count(), 7);
}

TEST_F(StoreRecords, objectsKeepInsertionOrderAndWhereNarrowsLive) {
    auto store = openMemory();
    commit(store, [&] {
        // The ids are out of alphabetical order, so a result sorted by key would fail the checks.
        for (const char* id : {"b", "a", "c"}) {
            store->add(makeRecord<TParent>(id));
        }
    });
    auto all = store->objects<TParent>();
    // Both results are made once and read again after the next commit. The filter has to run
    // against the current state: flagged goes from 3 to 2 when a loses its flag.
    auto flagged = all.where([](const TParent& p) { return p.flag(); });
    ASSERT_EQ(all.count(), 3u);
    EXPECT_EQ(all.at(0)->id(), "b");
    EXPECT_EQ(all.at(1)->id(), "a");
    EXPECT_EQ(all.at(2)->id(), "c");
    EXPECT_EQ(flagged.count(), 3u);

    commit(store, [&] {
        store->object<TParent>("a")->setFlag(false);
        // Replacing by primary key keeps the record's place.
        auto replacement = makeRecord<TParent>("b");
        replacement->setName("replaced");
        // Without a second argument, add replaces a stored record of the same id. The replacement
        // has the default flag, so b stays in the filtered result.
        store->add(replacement);
    });
    EXPECT_EQ(all.at(0)->name(), "replaced");
    ASSERT_EQ(flagged.count(), 2u);
    EXPECT_EQ(flagged.at(0)->id(), "b");
    EXPECT_EQ(flagged.at(1)->id(), "c");
}

TEST_F(StoreRecords, addWithUpdateCascadesThroughLinksAndLists) {
    auto store = openMemory();
    auto tag = makeRecord<TTag>("T");
    auto child = makeRecord<TChild>("C1");
    child->setTag(tag);
    auto parent = makeRecord<TParent>("P");
    parent->setChild(child);
    parent->children().append(child);
    parent->children().append(makeRecord<TChild>("C2"));
    // Only the parent is passed in. The child is reached through both the link and the list but
    // stored once, and the tag is reached through the child, two steps away.
    commit(store, [&] { store->add(parent); });
    EXPECT_TRUE(parent->isManaged());
    EXPECT_TRUE(child->isManaged());
    EXPECT_TRUE(tag->isManaged());
    EXPECT_TRUE(parent->children().at(1)->isManaged());
    EXPECT_EQ(store->objects<TChild>().count(), 2u);

    // An unmanaged record with a stored id updates the stored one, and so do the unmanaged
    // records it reaches; its handles then stand for the stored record.
    auto again = makeRecord<TParent>("P");
    again->setName("updated");
    auto newChild = makeRecord<TChild>("C1");
    newChild->setTitle("new title");
    again->children().append(newChild);
    // The update overwrites every property, including those never set on the new records. The
    // parent's link and C1's tag therefore become null, and the list shrinks from two entries to
    // one.
    commit(store, [&] { store->add(again, true); });

    EXPECT_TRUE(again->isManaged());
    EXPECT_TRUE(again->isSameObject(*parent));
    EXPECT_EQ(parent->name(), "updated");
    EXPECT_EQ(parent->child(), nullptr);
    ASSERT_EQ(parent->children().count(), 1u);
    EXPECT_EQ(parent->children().at(0)->title(), "new title");
    EXPECT_TRUE(newChild->isSameObject(*child));
    EXPECT_EQ(child->tag(), nullptr);
    EXPECT_EQ(store->objects<TChild>().count(), 2u);  // C2 was unlinked, not deleted
}

TEST_F(StoreRecords, addWithoutUpdateOfAStoredIdIsAProgrammingError) {
    auto store = openMemory();
    commit(store, [&] { store->add(makeRecord<TLoose>("L")); });
    store->beginWrite();
    // With false, a stored id is refused at once by an exception and not by a failed commit. The
    // write stays open afterwards, so the test has to cancel it.
    EXPECT_THROW(store->add(makeRecord<TLoose>("L"), false), ProgrammingError);
    store->cancelWrite();
}

// A new record linked or listed on a stored one, or reached by a record added without
// update, never takes over the stored record of its id: the write fails, naming it, and
// nothing of it is stored. An update by primary key still merges.
TEST_F(StoreRecords, aNewRecordWithAStoredIdFailsTheWriteInsteadOfMerging) {
    auto store = openFile();
    commit(store, [&] {
        auto parent = makeRecord<TParent>("P");
        auto loose = makeRecord<TLoose>("L");
        loose->setValue(1);
        parent->setLoose(loose);
        parent->children().append(makeRecord<TChild>("C"));
        store->add(parent);
    });
    // Each way runs as a write of its own on the same store, so each depends on the one before
    // having been undone completely.
    const std::vector<std::pair<std::string, std::function<void()>>> ways = {
        {"link", [&] { store->object<TParent>("P")->setLoose(makeRecord<TLoose>("L")); }},
        {"list", [&] { store->object<TParent>("P")->children().append(makeRecord<TChild>("C")); }},
        {"reached by an add without update",
         [&] {
             auto other = makeRecord<TParent>("Q");
             other->children().append(makeRecord<TChild>("C"));
             store->add(other, false);
         }},
    };
    for (const auto& [name, change] : ways) {
        SCOPED_TRACE(name);
        auto written = store->write([&] {
            change();
            // This change is valid by itself. It is there to show that the conflict takes the rest
            // of the write down with it: L stays at 1.
            store->object<TLoose>("L")->setValue(2);
        });
        // The conflict is not thrown while the body runs; the caller learns of it only from the
        // result of the write.
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error().code, static_cast<std::int64_t>(StoreErrorCode::CommitFailed));
        EXPECT_NE(written.error().localizedDescription.find("has the id"), std::string::npos)
            << written.error().localizedDescription;
        EXPECT_EQ(store->object<TLoose>("L")->value(), 1);
        EXPECT_EQ(store->object<TParent>("P")->children().count(), 1u);
        EXPECT_EQ(store->object<TParent>("Q"), nullptr);
    }
    // The reopened file must agree with the live objects: none of the three failed writes left
    // anything behind.
    store = reopen(store);
    EXPECT_EQ(store->object<TLoose>("L")->value(), 1);
    EXPECT_EQ(store->object<TParent>("P")->children().count(), 1u);

    auto update = makeRecord<TLoose>("L");
    update->setValue(3);
    commit(store, [&] { store->add(update, true); });
    EXPECT_EQ(store->object<TLoose>("L")->value(), 3);
}

TEST_F(StoreRecords, aWriteMarkedFailedStoresNothingAndReportsTheError) {
    auto store = openMemory();
    std::vector<CollectionChange> changes;
    auto token = store->objects<TLoose>().observe([&](const CollectionChange& c) { changes.push_back(c); });
    clock.runUntilIdle();
    // Drops the initial call, so that an empty vector later means no update was delivered.
    changes.clear();
    auto written = store->write([&] {
        store->add(makeRecord<TLoose>("L"));
        store->failWrite(Error{"test", 4, "first"});
        // Only the first error is kept; later calls don't replace it.
        store->failWrite(Error{"test", 5, "second"});
        // Marking the write failed doesn't stop its body. This add still runs without throwing and
        // is discarded together with L.
        store->add(makeRecord<TLoose>("M"));
    });
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error().localizedDescription, "first");
    EXPECT_EQ(store->objects<TLoose>().count(), 0u);
    clock.runUntilIdle();
    EXPECT_TRUE(changes.empty());
    // The next write starts clean.
    commit(store, [&] { store->add(makeRecord<TLoose>("L")); });
    EXPECT_EQ(store->objects<TLoose>().count(), 1u);
}

TEST_F(StoreRecords, everyHandleSeesEveryWrite) {
    auto store = openMemory();
    commit(store, [&] { store->add(makeRecord<TLoose>("L")); });
    auto first = store->object<TLoose>("L");
    auto second = store->object<TLoose>("L");
    EXPECT_TRUE(first->isSameObject(*second));
    // The handles come from separate lookups but share the record's state, so a change through one
    // is seen at once through the other.
    commit(store, [&] { first->setValue(5); });
    EXPECT_EQ(second->value(), 5);
}

TEST_F(StoreRecords, deletingARecordRemovesItFromEveryListAndInvalidatesItsHandles) {
    auto store = openFile();
    commit(store, [&] {
        auto shared = makeRecord<TChild>("S");
        auto p1 = makeRecord<TParent>("P1");
        // The shared child is at positions 1 and 3, is the single link, and is also listed by P2.
        // Deleting it must remove both entries, turning [A, S, B, S] into [A, B], and clear the
        // other places too.
        p1->children().append({makeRecord<TChild>("A"), shared, makeRecord<TChild>("B"), shared});
        p1->setChild(shared);
        auto p2 = makeRecord<TParent>("P2");
        p2->children().append(shared);
        store->add(p1);
        store->add(p2);
    });
    auto shared = store->object<TChild>("S");
    commit(store, [&] { store->delete_(shared); });

    EXPECT_TRUE(shared->isInvalidated());
    EXPECT_FALSE(shared->isManaged());
    EXPECT_EQ(shared->id(), "S");  // reads give the last values
    EXPECT_EQ(store->object<TChild>("S"), nullptr);
    auto p1 = store->object<TParent>("P1");
    ASSERT_EQ(p1->children().count(), 2u);
    EXPECT_EQ(p1->children().at(0)->id(), "A");
    EXPECT_EQ(p1->children().at(1)->id(), "B");
    EXPECT_EQ(p1->child(), nullptr);
    EXPECT_EQ(store->object<TParent>("P2")->children().count(), 0u);
    // An invalidated record reports that it is not managed, yet it can't be set freely like a
    // record that was never added.
    EXPECT_THROW(shared->setTitle("x"), ProgrammingError);

    p1.reset();
    // The reload shows that the removal from lists and links was written to the file and not only
    // applied to the live objects.
    store = reopen(store);
    p1 = store->object<TParent>("P1");
    ASSERT_EQ(p1->children().count(), 2u);
    EXPECT_EQ(p1->children().at(1)->id(), "B");
    EXPECT_EQ(p1->child(), nullptr);
    EXPECT_EQ(store->object<TParent>("P2")->children().count(), 0u);
}

TEST_F(StoreRecords, listsAppendCountIterateBothWaysAndRemoveAllKeepsTargets) {
    auto store = openMemory();
    auto parent = makeRecord<TParent>("P");
    commit(store, [&] {
        store->add(parent);
        parent->children().append(makeRecord<TChild>("1"));
        parent->children().append({makeRecord<TChild>("2"), makeRecord<TChild>("3")});
    });
    // This handle is taken once and follows the list: after removeAll it reports a count of 0
    // without being fetched again.
    auto children = parent->children();
    EXPECT_EQ(children.count(), 3u);
    EXPECT_EQ(children.last()->id(), "3");
    std::string forward;
    for (auto child : children) {
        forward += child->id();
    }
    std::string backward;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        backward += (*it)->id();
    }
    EXPECT_EQ(forward, "123");
    EXPECT_EQ(backward, "321");
    // Valid indices run from 0 to 2. Reading past the end throws, while last() on an empty list
    // returns null.
    EXPECT_THROW(children.at(3), ProgrammingError);

    // Empties the list only. The three children lose their place in it but stay in the store.
    commit(store, [&] { children.removeAll(); });
    EXPECT_EQ(children.count(), 0u);
    EXPECT_EQ(children.last(), nullptr);
    EXPECT_EQ(store->objects<TChild>().count(), 3u);
}

TEST_F(StoreRecords, misuseIsAProgrammingError) {
    auto store = openMemory();
    auto loose = makeRecord<TLoose>("L");
    commit(store, [&] { store->add(loose); });

    EXPECT_THROW(loose->setValue(1), ProgrammingError);  // outside a write
    EXPECT_THROW(store->add(makeRecord<TLoose>("M")), ProgrammingError);
    // Committing needs a beginWrite first; no write is open at this point.
    EXPECT_THROW(store->commitWrite(), ProgrammingError);

    // Each refused call below throws without closing this write, so it still has to be cancelled
    // at the end.
    store->beginWrite();
    EXPECT_THROW(store->beginWrite(), ProgrammingError);
    EXPECT_THROW(store->write([] {}), ProgrammingError);
    EXPECT_THROW(loose->setId("other"), ProgrammingError);  // primary key of a stored record
    // TLoose has a typed setValue for its own value property, which hides the base overload taking
    // a name. The cast reaches that one, and it rejects text for an integer property.
    EXPECT_THROW(static_cast<Record&>(*loose).setValue("value", FieldValue(std::string("text"))),
                 ProgrammingError);
    store->cancelWrite();

    // Property names and types are checked on unmanaged records as well, where no write is needed.
    auto parent = std::make_shared<TParent>();
    EXPECT_THROW(parent->setValue("nope", FieldValue(true)), ProgrammingError);
    // The property links to a TChild. The tag is a valid Record pointer, so only a check of the
    // record's type can refuse it.
    EXPECT_THROW(
        parent->setValueAt(TParent::kChild, FieldValue(std::shared_ptr<Record>(makeRecord<TTag>("T")))),
        ProgrammingError);
    // Only a stored record can be observed, and this parent was never added.
    EXPECT_THROW(store->observe(*parent, [](const ObjectChange&) {}), ProgrammingError);
}

TEST_F(StoreRecords, aWriteWhoseBodyThrowsIsCancelled) {
    auto store = openMemory();
    auto loose = makeRecord<TLoose>("L");
    commit(store, [&] { store->add(loose); });
    // The exception passes through write to the caller, but the write is cancelled first: no
    // transaction stays open and the value returns from 9 to 0.
    EXPECT_THROW(store->write([&] {
        loose->setValue(9);
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_FALSE(store->isInWriteTransaction());
    EXPECT_EQ(loose->value(), 0);
}

TEST_F(StoreRecords, cancelWritePutsEveryTouchedRecordBack) {
    auto store = openMemory();
    auto parent = makeRecord<TParent>("P");
    commit(store, [&] {
        parent->children().append({makeRecord<TChild>("A"), makeRecord<TChild>("B")});
        parent->setChild(makeRecord<TChild>("K"));
        store->add(parent);
    });

    // The open write mixes a property change, a list append, two deletions and an add. The list
    // goes from [A, B] to [A, B, new], then to [B, new], and the cancel must bring back [A, B] in
    // that order along with the link to K.
    store->beginWrite();
    parent->setName("changed");
    parent->children().append(makeRecord<TChild>("new"));
    store->delete_(store->object<TChild>("A"));
    store->delete_(store->object<TChild>("K"));
    auto incoming = makeRecord<TParent>("P2");
    store->add(incoming);
    store->cancelWrite();

    EXPECT_EQ(parent->name(), "unnamed");
    ASSERT_EQ(parent->children().count(), 2u);
    EXPECT_EQ(parent->children().at(0)->id(), "A");
    ASSERT_NE(parent->child(), nullptr);
    EXPECT_EQ(parent->child()->id(), "K");
    EXPECT_FALSE(parent->children().at(0)->isInvalidated());
    // The cancelled add hands the record back to the caller as unmanaged; the record itself is not
    // destroyed.
    EXPECT_FALSE(incoming->isManaged());
    EXPECT_EQ(store->object<TChild>("new"), nullptr);
    EXPECT_EQ(store->objects<TParent>().count(), 1u);

    // The restored links are live again: deleting A still takes it out of the list.
    commit(store, [&] { store->delete_(store->object<TChild>("A")); });
    ASSERT_EQ(parent->children().count(), 1u);
    EXPECT_EQ(parent->children().at(0)->id(), "B");
}

TEST_F(StoreRecords, cancelWriteGivesAnAddedRecordTheValuesItHadBeforeItWasAdded) {
    auto store = openMemory();
    commit(store, [&] { store->add(makeRecord<TTag>("T")); });

    auto child = makeRecord<TChild>("C");
    child->setTitle("before");
    // Has the same id as the stored tag but is a different record, which lets the test tell which
    // of the two the child points to.
    auto unstoredTag = makeRecord<TTag>("T");
    child->setTag(unstoredTag);
    store->beginWrite();
    store->add(child);
    // Adding the child swaps its link over to the stored tag of that id. The undo therefore has to
    // keep the values from before the add, not just those from before the first setter call.
    EXPECT_TRUE(child->tag()->isSameObject(*store->object<TTag>("T")));
    child->setTitle("after");
    // Two changes in a row check that the undo goes back to the first saved value, "before", and
    // not to the "after" in between.
    child->setTitle("later");
    store->cancelWrite();

    EXPECT_FALSE(child->isManaged());
    EXPECT_EQ(child->title(), "before");
    ASSERT_NE(child->tag(), nullptr);
    // The link returns to the caller's own unstored tag, not to the stored one it had during the
    // write.
    EXPECT_TRUE(child->tag()->isSameObject(*unstoredTag));
    EXPECT_EQ(store->object<TChild>("C"), nullptr);

    // A change of a stored record reports the value from before the first change.
    commit(store, [&] { store->add(child); });
    std::vector<ObjectChange> changes;
    auto token = store->observe(*child, [&](const ObjectChange& c) { changes.push_back(c); });
    // The title goes from "before" to "one" to "two" in a single write, and the report leaves out
    // the middle value.
    commit(store, [&] {
        child->setTitle("one");
        child->setTitle("two");
    });
    clock.runUntilIdle();
    ASSERT_EQ(changes.size(), 1u);
    ASSERT_EQ(changes[0].properties.size(), 1u);
    EXPECT_EQ(std::get<std::string>(changes[0].properties[0].oldValue), "before");
    EXPECT_EQ(std::get<std::string>(changes[0].properties[0].newValue), "two");
}

// A trigger put into the file by another connection makes SQLite refuse one row in the
// middle of a commit.
void installFailingTrigger(const std::string& path) {
    sqlite3* db = nullptr;
    // ASSERT_EQ returns from the function it stands in, so a helper that uses it has to return
    // void.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // Stored types and properties appear in the file as tables and columns of the same name, so
    // renaming TChild or its title means changing this text too. RAISE(ABORT) makes the matching
    // insert fail, and rows with other titles pass.
    const char* sql =
        "CREATE TRIGGER refuse_boom BEFORE INSERT ON \"TChild\" WHEN NEW.\"title\" = 'boom' "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END;";
    EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
}

TEST_F(StoreRecords, aFailedCommitLeavesTheFileAndTheLiveObjectsAsTheyWere) {
    auto store = openFile();
    auto parent = makeRecord<TParent>("P");
    commit(store, [&] {
        parent->setName("before");
        parent->children().append({makeRecord<TChild>("A"), makeRecord<TChild>("B")});
        store->add(parent);
    });
    // Installed after the first commit, so A and B are already in the file when the trigger starts
    // to apply.
    installFailingTrigger(storePath());

    auto ok = makeRecord<TChild>("ok");
    auto boom = makeRecord<TChild>("X");
    boom->setTitle("boom");
    // The rename, the deletion and the child "ok" would each be accepted alone. The single refused
    // row must undo all of them, in the file and in the live objects.
    auto result = store->write([&] {
        parent->setName("after");
        store->delete_(store->object<TChild>("A"));
        parent->children().append({ok, boom});
    });
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().domain, kStoreErrorDomain);
    // The file's own rule refuses the row: the same change would be refused again.
    EXPECT_EQ(result.error().code, static_cast<std::int64_t>(StoreErrorCode::Refused));
    EXPECT_FALSE(store->isInWriteTransaction());

    EXPECT_EQ(parent->name(), "before");
    ASSERT_EQ(parent->children().count(), 2u);
    EXPECT_EQ(parent->children().at(0)->id(), "A");
    EXPECT_FALSE(parent->children().at(0)->isInvalidated());
    EXPECT_FALSE(ok->isManaged());
    EXPECT_FALSE(boom->isManaged());
    // A and B only: the deletion of A was taken back and neither new child was kept.
    EXPECT_EQ(store->objects<TChild>().count(), 2u);

    // The store stays usable, and the file holds only the first commit.
    commit(store, [&] { parent->setCount(1); });
    parent.reset();
    store = reopen(store);
    auto reread = store->object<TParent>("P");
    EXPECT_EQ(reread->name(), "before");
    // A count of 1 beside the old name shows that the later commit arrived and the failed one did
    // not.
    EXPECT_EQ(reread->count(), 1);
    ASSERT_EQ(reread->children().count(), 2u);
    EXPECT_EQ(reread->children().at(0)->id(), "A");
    EXPECT_EQ(store->object<TChild>("ok"), nullptr);
}

TEST_F(StoreRecords, accessByNameReadsAndWritesEveryKind) {
    auto parent = std::make_shared<TParent>();
    parent->setValue("name", std::string("by name"));
    // monostate stands for no value here, both when writing and when reading back.
    parent->setValue("note", std::monostate{});
    parent->setValue("count", std::int64_t{3});
    auto child = makeRecord<TChild>("C");
    // Links and lists travel by name as pointers to the base type, so a typed pointer has to be
    // wrapped before it goes into the variant.
    parent->setValue("child", std::shared_ptr<Record>(child));
    // The same child may be listed twice, and the list read back has both entries.
    parent->setValue("children", std::vector<std::shared_ptr<Record>>{child, child});
    EXPECT_EQ(std::get<std::string>(parent->value("name")), "by name");
    EXPECT_TRUE(std::holds_alternative<std::monostate>(parent->value("note")));
    EXPECT_EQ(std::get<std::int64_t>(parent->value("count")), 3);
    EXPECT_TRUE(std::get<std::shared_ptr<Record>>(parent->value("child"))->isSameObject(*child));
    EXPECT_EQ(std::get<std::vector<std::shared_ptr<Record>>>(parent->value("children")).size(), 2u);
    // The type declares this property as ignored, so it is not reachable by name and reading it
    // throws like an unknown name.
    EXPECT_THROW(parent->value("computedThing"), ProgrammingError);
    EXPECT_EQ(TParent::declaredType().ignoredProperties(), std::vector<std::string>{"computedThing"});
}

}  // namespace
}  // namespace pf::test

namespace pf::test {
namespace {

TEST_F(StoreRecords, deleteAllEmptiesTheStoreAndTheFile) {
    auto store = openFile();
    auto parent = makeRecord<TParent>("P");
    parent->children().append({makeRecord<TChild>("A"), makeRecord<TChild>("B")});
    parent->setLoose(makeRecord<TLoose>("L"));
    // Adding the parent stores the children and the loose record as well, so several types have
    // rows for deleteAll to remove.
    commit(store, [&] { store->add(parent); });
    commit(store, [&] { store->deleteAll(); });
    EXPECT_TRUE(parent->isInvalidated());
    // Goes through the schema and not a fixed list, so a type added to it later is checked without
    // touching this test.
    for (const auto* type : testSchema()->types()) {
        EXPECT_EQ(store->objects(*type).count(), 0u) << type->name();
    }
    parent.reset();
    store = reopen(store);
    // The same check on the reopened store shows that the rows are gone from the file too.
    for (const auto* type : testSchema()->types()) {
        EXPECT_EQ(store->objects(*type).count(), 0u) << type->name();
    }
    // The emptied store takes new records again, in order.
    commit(store, [&] {
        // P was in the store before it was emptied and Q was not. Finding Q first shows that P did
        // not get its old place back.
        store->add(makeRecord<TParent>("Q"));
        store->add(makeRecord<TParent>("P"));
    });
    EXPECT_EQ(store->objects<TParent>().at(0)->id(), "Q");
}

}  // namespace
}  // namespace pf::test
