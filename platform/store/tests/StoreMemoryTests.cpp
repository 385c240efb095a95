// What stored records keep in memory: a record written in this process lets its values go once
// its commit has been delivered and nothing holds it, and reads them again by id; a large text
// read from the file goes the same way; one field of many records is read without bringing
// their values into memory.
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/tests/StoreTestFixture.hpp"

namespace pf::test {
namespace {

// A record without lists, with every kind of value, and a record that lists it.
class MemoNote : public Record {
public:
    enum Field : std::size_t { kId, kText, kNote, kFlag, kCount, kRatio, kWhen, kTag };
    static const RecordType& declaredType() {
        static const RecordType& type = RecordType::declare<MemoNote>(
            "MemoNote", {pf::Field::string("id", nextTestId), pf::Field::string("text", "blank"),
                         pf::Field::optionalString("note"), pf::Field::boolean("flag", true),
                         pf::Field::int64("count", 7), pf::Field::real("ratio", 0.5),
                         pf::Field::date("when", testCreationTime), pf::Field::link("tag", "TTag")});
        return type;
    }
    MemoNote() : Record(declaredType()) {}
    explicit MemoNote(RecordHandle handle) : Record(std::move(handle)) {}
};

class MemoBox : public Record {
public:
    enum Field : std::size_t { kId, kNotes };
    static const RecordType& declaredType() {
        static const RecordType& type = RecordType::declare<MemoBox>(
            "MemoBox", {pf::Field::string("id", nextTestId), pf::Field::list("notes", "MemoNote")});
        return type;
    }
    MemoBox() : Record(declaredType()) {}
    explicit MemoBox(RecordHandle handle) : Record(std::move(handle)) {}
    void setId(std::string v) { setStringField(kId, std::move(v)); }
    List<MemoNote> notes() const { return listFieldAs<MemoNote>(kNotes); }
};

std::shared_ptr<const Schema> memoSchema() {
    static const auto schema = std::make_shared<const Schema>(std::vector<const RecordType*>{
        &MemoNote::declaredType(), &MemoBox::declaredType(), &TTag::declaredType()});
    return schema;
}

// One note's values, set through the by-name accessors.
struct MemoCase {
    const char* name;
    FieldMap values;
};

std::vector<MemoCase> memoCases() {
    return {
        {"defaults", {}},
        {"texts", {{"text", std::string("\"quoted\" \\ é 日本 \n tab\t")}, {"note", std::string("")}}},
        {"optional text set", {{"note", std::string("a note")}}},
        {"optional text none", {{"note", std::monostate{}}}},
        {"numbers", {{"flag", false}, {"count", std::int64_t{-9'007'199'254'740'993}}, {"ratio", -1.25e-7}}},
        {"date", {{"when", 1'765'000'000.125}}},
        {"large text", {{"text", std::string(20'000, 'x')}, {"note", std::string(9'000, 'y')}}},
        {"odd id", {{"id", std::string("id \"with\" \\ quotes\x01")}}},
    };
}

class StoreMemory : public StoreTest {
protected:
    std::string memoPath() const { return (Sandbox::current()->documents() / "memo.sqlite").string(); }

    std::shared_ptr<Store> openMemo() {
        auto opened = Store::open(StoreConfiguration::file(memoPath(), 1, memoSchema()));
        EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error().localizedDescription);
        return opened.ok() ? opened.value() : nullptr;
    }

    std::shared_ptr<Store> reopenMemo(std::shared_ptr<Store>& store) {
        std::weak_ptr<Store> weak = store;
        store.reset();
        EXPECT_TRUE(weak.expired()) << "the store is still held elsewhere";
        return openMemo();
    }

    // A box listing one note per case, the odd ones tagged; returns the notes' states (which
    // hold no handle) in case order.
    std::vector<std::shared_ptr<RecordData>> storeCases(const std::shared_ptr<Store>& store) {
        std::vector<std::shared_ptr<RecordData>> states;
        const bool written = store
                                 ->write([&] {
                                     auto box = makeRecord<MemoBox>("box");
                                     auto tag = makeRecord<TTag>("tag");
                                     tag->setLabel("green");
                                     std::size_t i = 0;
                                     for (const MemoCase& c : memoCases()) {
                                         FieldMap values = c.values;
                                         values.try_emplace("id", std::string("note-") + std::to_string(i));
                                         if (i % 2 == 1) {
                                             values["tag"] = std::shared_ptr<Record>(tag);
                                         }
                                         auto note = Record::initCopy<MemoNote>(values);
                                         box->notes().append(note);
                                         states.push_back(note->data());
                                         ++i;
                                     }
                                     store->add(box);
                                 })
                                 .ok();
        EXPECT_TRUE(written);
        return states;
    }

    // Checks every field of the stored note `id` against what case `i` set.
    void expectCaseValues(const std::shared_ptr<Store>& store, std::size_t i) {
        const std::vector<MemoCase> cases = memoCases();
        const MemoCase& c = cases[i];
        SCOPED_TRACE(c.name);
        FieldMap values = c.values;
        const std::string id =
            values.count("id") != 0 ? std::get<std::string>(values["id"]) : "note-" + std::to_string(i);
        auto note = store->object<MemoNote>(id);
        ASSERT_NE(note, nullptr);
        auto expected = Record::initCopy<MemoNote>(values);
        const RecordType& type = MemoNote::declaredType();
        for (std::size_t f = 0; f < type.fields().size(); ++f) {
            SCOPED_TRACE(type.field(f).name());
            if (f == MemoNote::kId) {
                EXPECT_EQ(note->primaryKey(), id);
            } else if (f == MemoNote::kTag) {
                auto tag = note->linkFieldAs<TTag>(MemoNote::kTag);
                if (i % 2 == 1) {
                    ASSERT_NE(tag, nullptr);
                    EXPECT_TRUE(tag->isSameObject(*store->object<TTag>("tag")));
                    EXPECT_EQ(tag->label(), "green");
                } else {
                    EXPECT_EQ(tag, nullptr);
                }
            } else {
                EXPECT_EQ(note->valueAt(f), expected->valueAt(f));
            }
        }
    }
};

TEST_F(StoreMemory, aWrittenRecordThatNothingHoldsLetsItsValuesGoAndReadsThemBack) {
    auto store = openMemo();
    const auto states = storeCases(store);
    // Not before the commit has been delivered.
    for (const auto& state : states) {
        EXPECT_FALSE(state->hollow);
    }
    clock.runUntilIdle();
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_TRUE(states[i]->hollow) << i;
        EXPECT_TRUE(states[i]->values.empty());
    }
    // The box keeps its list (a record with a list stays whole) and reaches every note.
    auto box = store->object<MemoBox>("box");
    ASSERT_EQ(box->notes().count(), states.size());
    for (std::size_t i = 0; i < states.size(); ++i) {
        EXPECT_EQ(box->notes().at(i)->data(), states[i]);
        expectCaseValues(store, i);
    }
    // Read back, and let go again: the same values once more, and after the file is reopened.
    clock.runUntilIdle();
    for (std::size_t i = 0; i < states.size(); ++i) {
        expectCaseValues(store, i);
    }
    box.reset();
    store = reopenMemo(store);
    for (std::size_t i = 0; i < states.size(); ++i) {
        expectCaseValues(store, i);
    }
}

TEST_F(StoreMemory, aRecordThatACallerHoldsKeepsItsValues) {
    auto store = openMemo();
    const auto states = storeCases(store);
    auto held = store->object<MemoNote>("note-1");
    // A state merged into a stored one (added with update) holds the stored one too.
    auto merged =
        Record::initCopy<MemoNote>(FieldMap{{"id", std::string("note-2")}, {"count", std::int64_t{3}}});
    // An observed record is kept for its observer.
    std::optional<NotificationToken> token;
    commit(store, [&] { store->add(merged); });
    token.emplace(store->observe(*store->object<MemoNote>("note-3"), [](const ObjectChange&) {}));
    clock.runUntilIdle();

    const std::string& text = held->stringField(MemoNote::kText);
    EXPECT_FALSE(states[1]->hollow);
    EXPECT_FALSE(states[2]->hollow);
    EXPECT_FALSE(states[3]->hollow);
    EXPECT_TRUE(states[0]->hollow);
    EXPECT_TRUE(states[4]->hollow);
    clock.runUntilIdle();
    EXPECT_EQ(&text, &held->stringField(MemoNote::kText));
    EXPECT_EQ(merged->int64Field(MemoNote::kCount), 3);

    // Once let go, they go too (with a commit to deliver for the merged one).
    held.reset();
    merged.reset();
    token->invalidate();
    commit(store, [&] { store->object<MemoNote>("note-1")->setInt64Field(MemoNote::kCount, 11); });
    clock.runUntilIdle();
    EXPECT_TRUE(states[1]->hollow);
    EXPECT_TRUE(states[2]->hollow);
    EXPECT_TRUE(states[3]->hollow);
    EXPECT_EQ(store->object<MemoNote>("note-1")->int64Field(MemoNote::kCount), 11);
    EXPECT_EQ(store->object<MemoNote>("note-2")->int64Field(MemoNote::kCount), 3);
}

TEST_F(StoreMemory, aRecordChangedAfterItsValuesWentIsWrittenWhole) {
    auto store = openMemo();
    const auto states = storeCases(store);
    clock.runUntilIdle();
    ASSERT_TRUE(states[1]->hollow);
    commit(store, [&] {
        auto note = store->object<MemoNote>("note-1");
        note->setStringField(MemoNote::kText, "changed");
        note->setLinkField(MemoNote::kTag, nullptr);
    });
    // A cancelled change leaves the stored values as they are.
    store->beginWrite();
    store->object<MemoNote>("note-3")->setStringField(MemoNote::kText, "dropped");
    store->cancelWrite();
    // Deleting the tag clears the link of a note whose values went.
    commit(store, [&] { store->delete_(store->object<TTag>("tag")); });
    clock.runUntilIdle();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "in memory" : "reopened");
        auto note = store->object<MemoNote>("note-1");
        EXPECT_EQ(note->stringField(MemoNote::kText), "changed");
        EXPECT_EQ(note->optionalStringField(MemoNote::kNote), std::optional<std::string>(""));
        EXPECT_EQ(note->linkField(MemoNote::kTag), nullptr);
        auto other = store->object<MemoNote>("note-3");
        EXPECT_EQ(other->stringField(MemoNote::kText), "blank");
        EXPECT_EQ(other->optionalStringField(MemoNote::kNote), std::nullopt);
        EXPECT_EQ(other->linkField(MemoNote::kTag), nullptr);
        EXPECT_EQ(store->object<MemoBox>("box")->notes().count(), states.size());
        note.reset();
        other.reset();
        store = reopenMemo(store);
    }
}

TEST_F(StoreMemory, aLargeTextReadFromTheFileIsNotKeptOnceNothingHoldsItsRecord) {
    auto store = openMemo();
    storeCases(store);
    store = reopenMemo(store);
    const std::size_t large = 6;  // the "large text" case
    ASSERT_STREQ(memoCases()[large].name, "large text");
    auto bigNote = store->object<MemoNote>("note-" + std::to_string(large));
    auto smallNote = store->object<MemoNote>("note-0");
    const auto big = bigNote->data();
    const auto small = smallNote->data();
    EXPECT_EQ(bigNote->stringField(MemoNote::kText).size(), 20'000u);
    EXPECT_EQ(smallNote->stringField(MemoNote::kText), "blank");
    clock.runUntilIdle();
    EXPECT_FALSE(big->hollow);  // still held
    bigNote.reset();
    smallNote.reset();
    clock.runUntilIdle();
    EXPECT_TRUE(big->hollow);
    EXPECT_FALSE(small->hollow);
    expectCaseValues(store, large);
}

TEST_F(StoreMemory, oneFieldOfManyRecordsEqualsReadingTheRecords) {
    auto store = openMemo();
    const auto states = storeCases(store);
    clock.runUntilIdle();
    // Some notes whole in memory (held, changed in an open write), the others hollow.
    auto held = store->object<MemoNote>("note-2");
    (void)held->stringField(MemoNote::kText);
    store->beginWrite();
    store->object<MemoNote>("note-4")->setInt64Field(MemoNote::kCount, 99);
    auto box = store->object<MemoBox>("box");
    auto results = store->objects<MemoNote>();
    const RecordType& type = MemoNote::declaredType();
    for (std::size_t f = 0; f < type.fields().size(); ++f) {
        SCOPED_TRACE(type.field(f).name());
        std::vector<std::size_t> hollowBefore;
        for (std::size_t i = 0; i < states.size(); ++i) {
            if (states[i]->hollow) {
                hollowBefore.push_back(i);
            }
        }
        const std::vector<FieldValue> fromList = store->fieldValues(box->notes().untyped(), f);
        const std::vector<FieldValue> fromResults = store->fieldValues(results.untyped(), f);
        // Nothing was read into memory for it.
        for (std::size_t i : hollowBefore) {
            EXPECT_TRUE(states[i]->hollow) << i;
        }
        ASSERT_EQ(fromList.size(), states.size());
        ASSERT_EQ(fromResults.size(), states.size());
        for (std::size_t i = 0; i < states.size(); ++i) {
            const FieldValue read = box->notes().at(i)->valueAt(f);
            if (type.field(f).kind() == FieldKind::Link) {
                auto* a = std::get_if<std::shared_ptr<Record>>(&fromList[i]);
                auto* b = std::get_if<std::shared_ptr<Record>>(&read);
                ASSERT_EQ(a != nullptr, b != nullptr) << i;
                if (a != nullptr) {
                    EXPECT_TRUE((*a)->isSameObject(**b)) << i;
                }
            } else {
                EXPECT_EQ(fromList[i], read) << i;
                EXPECT_EQ(fromResults[i], read) << i;
            }
        }
        clock.runUntilIdle();
    }
    store->cancelWrite();
}

TEST_F(StoreMemory, oneFieldOfARecordWhoseRowIsGoneReadsAsDeleted) {
    auto store = openMemo();
    storeCases(store);
    clock.runUntilIdle();
    execSql(memoPath(), "DELETE FROM \"MemoNote\" WHERE \"id\" = 'note-0'");
    const auto values =
        store->fieldValues(store->object<MemoBox>("box")->notes().untyped(), MemoNote::kCount);
    EXPECT_EQ(values[0], FieldValue(std::int64_t{7}));
    EXPECT_EQ(store->object<MemoNote>("note-0"), nullptr);
    EXPECT_EQ(store->object<MemoBox>("box")->notes().count(), memoCases().size() - 1);
}

// A record type used by the test below alone, so that its process declares it after the store's
// holder is made: torn down before the holder, were declared types torn down at exit.
class ExitNote : public Record {
public:
    static const RecordType& declaredType() {
        static const RecordType& type = RecordType::declare<ExitNote>(
            "ExitNote", {pf::Field::string("id", nextTestId), pf::Field::string("text", "kept")});
        return type;
    }
    ExitNote() : Record(declaredType()) {}
    explicit ExitNote(RecordHandle handle) : Record(std::move(handle)) {}
    void setId(std::string v) { setStringField(0, std::move(v)); }
};

TEST_F(StoreMemory, aStoreStillOpenAsTheProcessEndsReadsTheRecordsHeldThroughTheirTypes) {
    const std::string path = (Sandbox::current()->documents() / "exit.sqlite").string();
    EXPECT_EXIT(
        {
            // A service's store: made before the record type is first declared, and closed
            // while static objects are torn down, reading the hollow record held with it.
            struct Holder {
                std::shared_ptr<Record> note;
                std::shared_ptr<Store> store;
            };
            static Holder holder;
            static const auto schema =
                std::make_shared<const Schema>(std::vector<const RecordType*>{&ExitNote::declaredType()});
            const auto config = StoreConfiguration::file(path, 1, schema);
            {
                auto store = Store::open(config).value();
                (void)store->write([&] { store->add(makeRecord<ExitNote>("note")); });
            }
            holder.store = Store::open(config).value();
            holder.note = holder.store->object<ExitNote>("note");
            std::exit(holder.note && holder.note->data()->hollow ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pf::test
