/*
 * Checks the results of the collection helpers and also how often and in what order they call the
 * functions given to them. Arrays and dictionaries are covered first, then grouping by a named
 * value, with and without a transform, and finally grouping by a closure. The two kinds of
 * grouping treat a missing key differently: the named one leaves the item out, the closure one
 * gives it a group.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "NKExtensions/core/CollectionHelpers.hpp"
#include "platform/testkit/CaptureSinks.hpp"

namespace {

// The predicate takes any number of arguments, so it serves both arrays and key-value pairs. It
// accepts everything, so a false or missing answer can only come from the collection being empty.
TEST(CollectionHelpers, emptyCollectionsGiveTheNeutralAnswers) {
    const std::vector<int> none;
    const std::map<std::string, int> noPairs;
    auto yes = [](auto&&...) { return true; };
    EXPECT_TRUE(nk::all(none, yes));
    EXPECT_FALSE(nk::any(none, yes));
    EXPECT_EQ(nk::count(none, yes), 0);
    EXPECT_FALSE(nk::first(none, yes).has_value());
    EXPECT_TRUE(nk::all(noPairs, yes));
    EXPECT_FALSE(nk::any(noPairs, yes));
    EXPECT_EQ(nk::count(noPairs, yes), 0);
    EXPECT_FALSE(nk::first(noPairs, yes).has_value());
}

// The recorded calls matter as much as the result, because callers may pass predicates with side
// effects or a high cost.
TEST(CollectionHelpers, predicateCallsFollowEachHelpersWalk) {
    struct Case {
        const char* name;
        // Results are compared as text so that truth values, counts and elements fit one table;
        // true and false read "1" and "0".
        std::function<std::string(const std::vector<int>&, std::vector<int>&)> run;
        std::vector<int> input;
        std::string result;
        std::vector<int> calls;
    };
    // Wraps a predicate so that each value it is asked about is logged first. The log is held by
    // reference and must outlive the wrapper, while the predicate is copied.
    auto recording = [](std::vector<int>& calls, std::function<bool(int)> p) {
        return [&calls, p](int v) {
            calls.push_back(v);
            return p(v);
        };
    };
    const Case cases[] = {
        {"all stops after the first failure",
         [&](const auto& a, auto& calls) {
             return std::to_string(nk::all(a, recording(calls, [](int v) { return v < 2; })));
         },
         {1, 2, 3},
         "0",
         {1, 2}},
        {"any stops at the first pass",
         [&](const auto& a, auto& calls) {
             return std::to_string(nk::any(a, recording(calls, [](int v) { return v > 1; })));
         },
         {1, 2, 3},
         "1",
         {1, 2}},
        {"first filters everything",
         [&](const auto& a, auto& calls) {
             // The search goes on after 2 has passed, so 3 and 4 are logged too. The result can be
             // dereferenced directly because the input holds a match.
             return std::to_string(*nk::first(a, recording(calls, [](int v) { return v % 2 == 0; })));
         },
         {1, 2, 3, 4},
         "2",
         {1, 2, 3, 4}},
        {"count visits everything",
         [&](const auto& a, auto& calls) {
             return std::to_string(nk::count(a, recording(calls, [](int v) { return v % 2 == 0; })));
         },
         {1, 2, 3, 4},
         "2",
         {1, 2, 3, 4}},
    };
    for (const auto& c : cases) {
        // A fresh log for each case keeps the calls of one helper out of the next.
        std::vector<int> calls;
        EXPECT_EQ(c.run(c.input, calls), c.result) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

// The map iterates in key order: ann, bob, cid. The shared counter is set back to 0 before each
// helper whose calls are counted.
TEST(CollectionHelpers, dictionaryHelpersSeeKeyAndValue) {
    const std::map<std::string, int> ages{{"ann", 30}, {"bob", 12}, {"cid", 45}};
    int calls = 0;
    auto adult = [&](const std::string&, int age) {
        ++calls;
        return age >= 18;
    };
    EXPECT_FALSE(nk::all(ages, adult));
    EXPECT_EQ(calls, 2);  // ann passes, bob fails, cid is not asked
    calls = 0;
    EXPECT_EQ(nk::count(ages, adult), 2);
    EXPECT_EQ(calls, 3);
    calls = 0;
    auto found = nk::first(ages, adult);
    EXPECT_EQ(calls, 3);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->first, "ann");  // the first of the passing pairs in the map's own order
    // The predicate looks at the key alone, which shows that keys are passed on and not just
    // values.
    EXPECT_TRUE(nk::any(ages, [](const std::string& k, int) { return k == "cid"; }));
}

// A minimal element for grouping by name: valueForKey is the lookup, and a key other than "kind"
// is a programming error. Equality compares the label too, so items of the same kind stay
// distinguishable.
struct Item {
    std::string label;
    pf::Value kind;
    pf::Value valueForKey(std::string_view key) const {
        pf::precondition(key == "kind", "Item has no such property");
        return kind;
    }
    friend bool operator==(const Item&, const Item&) = default;
};

// The item with a null kind is left out without spoiling the other groups. The capture must exist
// before the call, to show that grouping without a transform traces nothing.
TEST(CollectionHelpers, groupByNamedValueKeepsArrayOrderAndSkipsMissingValues) {
    const std::vector<Item> items{{"first", "a"}, {"second", "b"}, {"third", "a"}, {"none", nullptr}};
    pf::test::TraceCapture out;
    auto groups = nk::groupBy<std::string>(items, "kind");
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups["a"], (std::vector<Item>{items[0], items[2]}));
    EXPECT_EQ(groups["b"], (std::vector<Item>{items[1]}));
    EXPECT_TRUE(out.lines().empty());
}

// A value of the wrong kind empties the whole result, including the items that would have fitted,
// whereas a null is merely skipped.
TEST(CollectionHelpers, groupByNamedValueIsEmptyWhenOneValueIsOfAnotherKind) {
    const std::vector<Item> items{{"first", "a"}, {"second", 2}, {"third", "a"}};
    EXPECT_TRUE(nk::groupBy<std::string>(items, "kind").empty());
    // The whole double 2.0 counts as the integer 2, so x and y share a group.
    auto byNumber = nk::groupBy<std::int64_t>(std::vector<Item>{{"x", 2}, {"y", 2.0}, {"z", 3}}, "kind");
    EXPECT_EQ(byNumber[2].size(), 2u);
    EXPECT_EQ(byNumber[3].size(), 1u);
}

// Both "a" items meet under "A". Three items in two groups give two trace lines, and the call on
// an empty array, made while the capture is still running, adds none.
TEST(CollectionHelpers, groupByWithTransformGroupsByTheTransformedValueAndSaysSo) {
    const std::vector<Item> items{{"first", "a"}, {"second", "b"}, {"third", "a"}};
    std::function<std::string(const pf::Value&)> upper = [](const pf::Value& v) {
        std::string s = *v.asString();
        for (auto& c : s) {
            // std::toupper is undefined for negative values, which a plain char may hold, hence
            // the step through unsigned char.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        return s;
    };
    pf::test::TraceCapture out;
    auto groups = nk::groupBy<std::string>(items, "kind", upper);
    EXPECT_EQ(groups["A"], (std::vector<Item>{items[0], items[2]}));
    EXPECT_EQ(groups["B"], (std::vector<Item>{items[1]}));
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_TRUE(nk::groupBy<std::string>(std::vector<Item>{}, "kind", upper).empty());
    EXPECT_EQ(out.lines(), (std::vector<std::string>{"Transformed", "Transformed"}));
}

// Shared pointers compare by address, so equality here means that the group holds the very same
// objects and not copies of them.
TEST(CollectionHelpers, groupByNamedValueWorksThroughSharedPointers) {
    auto a = std::make_shared<Item>(Item{"a", "x"});
    auto b = std::make_shared<Item>(Item{"b", "x"});
    auto groups = nk::groupBy<std::string>(std::vector{a, b}, "kind");
    EXPECT_EQ(groups["x"], (std::vector{a, b}));
}

// The groups come as a list in the order b, a, none, which is when each key first turns up, not
// sorted order. A missing uuid is a key like any other, so both such bots end up together.
TEST(CollectionHelpers, groupByClosureKeepsFirstAppearanceOrder) {
    struct Bot {
        std::optional<std::string> uuid;
        int build;
    };
    const std::vector<Bot> bots{{"b", 1}, {"a", 1}, {"b", 2}, {std::nullopt, 1}, {"a", 2}, {std::nullopt, 2}};
    auto groups = nk::groupBy(bots, [](const Bot& bot) { return bot.uuid; });
    ASSERT_EQ(groups.size(), 3u);
    // The local struct has no equality operator, so its fields are copied into pairs that can be
    // compared.
    std::vector<std::vector<std::pair<std::optional<std::string>, int>>> seen;
    for (const auto& g : groups) {
        seen.emplace_back();
        for (const auto& bot : g) {
            seen.back().emplace_back(bot.uuid, bot.build);
        }
    }
    using P = std::pair<std::optional<std::string>, int>;
    EXPECT_EQ(seen[0], (std::vector<P>{{"b", 1}, {"b", 2}}));
    EXPECT_EQ(seen[1], (std::vector<P>{{"a", 1}, {"a", 2}}));
    EXPECT_EQ(seen[2], (std::vector<P>{{std::nullopt, 1}, {std::nullopt, 2}}));
    EXPECT_TRUE(nk::groupBy(std::vector<int>{}, [](int v) { return v; }).empty());
}

// Keys are not stored with the groups, so the closure must give the same answer each time it sees
// an item. For a2 the search ends at the first group, which is why b1 is not asked again.
TEST(CollectionHelpers, groupByClosureAsksForTheKeyOfEachComparedGroupAgain) {
    // a1, b1, a2: a1 is keyed once; b1 once and group a once; a2 once and group a once.
    int calls = 0;
    const std::vector<std::string> items{"a1", "b1", "a2"};
    auto groups = nk::groupBy(items, [&](const std::string& item) {
        ++calls;
        return item.front();
    });
    EXPECT_EQ(groups, (std::vector<std::vector<std::string>>{{"a1", "a2"}, {"b1"}}));
    EXPECT_EQ(calls, 5);
}

}  // namespace
