// A write check sees every record a commit stores, with its size before and after, and can
// refuse the commit: nothing of it reaches the file or stays in memory.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/store/tests/StoreTestFixture.hpp"

namespace pf::test {
namespace {

// Refuses a commit that would make any TChild's title longer than `longest` bytes, and keeps
// what it was shown and told.
class TitleBound : public StoreWriteCheck {
public:
    explicit TitleBound(std::size_t longest) : m_longest(longest) {}

    struct Seen {
        std::string id;
        bool inserted;
        std::size_t before;
        std::size_t after;
    };
    std::vector<Seen> seen;
    std::vector<bool> told;

    void willCommit(Store& store, const std::vector<StoreChange>& changes) override {
        seen.clear();
        for (const StoreChange& change : changes) {
            seen.push_back(
                {change.record->primaryKey(), change.inserted, change.bytesBefore, change.bytesAfter});
            if (auto child = std::dynamic_pointer_cast<TChild>(change.record);
                child && child->title().size() > m_longest) {
                store.failWrite(Error{"TitleBound", 1, "the title " + child->id() + " is too long"});
            }
        }
    }
    void didCommit(bool written) override { told.push_back(written); }

private:
    std::size_t m_longest;
};

class StoreWriteCheckTest : public StoreTest {
protected:
    // An unmanaged child "c1" titled "abc".
    static std::shared_ptr<TChild> newChild() {
        auto made = std::make_shared<TChild>();
        made->setId("c1");
        made->setTitle("abc");
        return made;
    }
};

TEST_F(StoreWriteCheckTest, seesEachStoredRecordWithItsBytesBeforeAndAfter) {
    auto store = openMemory();
    auto check = std::make_shared<TitleBound>(100);
    store->setWriteCheck(check);
    auto child = newChild();
    ASSERT_TRUE(store->write([&] { store->add(child); }).ok());
    // The id and the title; an empty link counts nothing.
    ASSERT_EQ(check->seen.size(), 1u);
    EXPECT_EQ(check->seen[0].id, "c1");
    EXPECT_TRUE(check->seen[0].inserted);
    EXPECT_EQ(check->seen[0].before, 0u);
    EXPECT_EQ(check->seen[0].after, 5u);
    EXPECT_EQ(child->storedBytes(), 5u);

    ASSERT_TRUE(store
                    ->write([&] {
                        child->setTitle("abcdefgh");
                        auto tag = std::make_shared<TTag>();
                        tag->setId("t22");
                        child->setTag(tag);
                    })
                    .ok());
    ASSERT_EQ(check->seen.size(), 2u);
    // The changed child (now linking the tag by its id), then the tag stored with it.
    EXPECT_EQ(check->seen[0].id, "c1");
    EXPECT_FALSE(check->seen[0].inserted);
    EXPECT_EQ(check->seen[0].before, 5u);
    EXPECT_EQ(check->seen[0].after, 2u + 8u + 3u);
    EXPECT_EQ(check->seen[1].id, "t22");
    EXPECT_TRUE(check->seen[1].inserted);
    EXPECT_EQ(check->told, (std::vector<bool>{true, true}));

    // A deleted record is not stored: the check is shown nothing.
    ASSERT_TRUE(store->write([&] { store->delete_(child); }).ok());
    EXPECT_TRUE(check->seen.empty());
}

TEST_F(StoreWriteCheckTest, aRefusedCommitLeavesTheFileAndTheRecordsAsTheyWere) {
    auto store = openFile();
    auto check = std::make_shared<TitleBound>(4);
    store->setWriteCheck(check);
    auto child = newChild();
    ASSERT_TRUE(store->write([&] { store->add(child); }).ok());

    auto refused = store->write([&] { child->setTitle("abcdef"); });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().domain, "TitleBound");
    EXPECT_EQ(refused.error().localizedDescription, "the title c1 is too long");
    EXPECT_EQ(child->title(), "abc");
    EXPECT_EQ(check->told, (std::vector<bool>{true, false}));

    auto another = std::make_shared<TChild>();
    another->setId("c2");
    another->setTitle("0123456789");
    EXPECT_FALSE(store->write([&] { store->add(another); }).ok());
    EXPECT_EQ(store->object<TChild>("c2"), nullptr);

    // The file kept only what was allowed.
    store->setWriteCheck(nullptr);
    child.reset();
    another.reset();
    store = reopen(store);
    EXPECT_EQ(store->object<TChild>("c1")->title(), "abc");
    EXPECT_EQ(store->object<TChild>("c2"), nullptr);
}

// Keeps what the check is told of the lists of each record it is shown.
class ListsSeen : public StoreWriteCheck {
public:
    std::map<std::string, std::vector<StoreChange::ListChange>> lists;

    void willCommit(Store&, const std::vector<StoreChange>& changes) override {
        lists.clear();
        for (const StoreChange& change : changes) {
            lists[change.record->primaryKey()] = change.lists;
        }
    }
    void didCommit(bool) override {}
};

// Each list a commit changes is given with its size before and the elements it kept in their
// places: all of them when it only appends, those before the first one it takes out or puts
// anew, none when it empties the list.
TEST_F(StoreWriteCheckTest, tellsWhatEachChangedListKeptInItsPlaces) {
    auto store = openMemory();
    auto check = std::make_shared<ListsSeen>();
    store->setWriteCheck(check);
    auto parent = makeRecord<TParent>("p");
    std::vector<std::shared_ptr<TChild>> children;
    for (const char* id : {"c1", "c2", "c3"}) {
        children.push_back(makeRecord<TChild>(id));
    }
    parent->children().append(children[0]);
    parent->children().append(children[1]);
    ASSERT_TRUE(store->write([&] { store->add(parent); }).ok());
    // A record the commit inserts keeps nothing from before.
    EXPECT_TRUE(check->lists.at("p").empty());

    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<StoreChange::ListChange> expected;  // of the parent
    };
    const std::vector<Case> cases{
        {"an append", [&] { parent->children().append(children[2]); }, {{TParent::kChildren, 2, 2}}},
        {"a field beside the list", [&] { parent->setName("renamed"); }, {}},
        {"the second taken out",
         [&] { store->delete_(parent->children().at(1)); },
         {{TParent::kChildren, 3, 1}}},
        {"emptied and filled again",
         [&] {
             parent->children().removeAll();
             parent->children().append(store->object<TChild>("c1"));
         },
         {{TParent::kChildren, 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(store->write(c.change).ok());
        ASSERT_EQ(check->lists.count("p"), 1u);
        const auto& seen = check->lists.at("p");
        ASSERT_EQ(seen.size(), c.expected.size());
        for (std::size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].field, c.expected[i].field);
            EXPECT_EQ(seen[i].sizeBefore, c.expected[i].sizeBefore);
            EXPECT_EQ(seen[i].kept, c.expected[i].kept);
        }
    }
}

}  // namespace
}  // namespace pf::test
