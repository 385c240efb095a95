/*
 * Checks how a context entry travels between its C++ form and JSON, when two entries count as
 * equal, and how JSON objects are written as text. An entry's key stays outside its own object and
 * becomes the member name when a list is joined into one dictionary; reading that dictionary gives
 * the list back. Equality and hash are tested together, because a hash set finds an entry only
 * when both agree. The expected side is mostly parsed from literal JSON, so the checks go by
 * content and not by spacing.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Merrow/botmodel/OVContextObject.hpp"
#include "Merrow/botmodel/Stringify.hpp"
#include "platform/runtime/Json.hpp"

namespace {

// The text must parse to a JSON object, as the result is unwrapped without a check. The object is
// copied out because the parsed value is a temporary that ends with the return statement.
pf::Object object(std::string_view json) {
    return *pf::parseJson(json).value().asObject();
}

}  // namespace

TEST(ContextObject, entryObjectHoldsValueAndPresentParts) {
    OVContextObject distance("distance", pf::Value(3));
    EXPECT_EQ(pf::Value(distance.toJSON()), pf::Value(object(R"({"value": 3})")));

    distance.setFormattedValue("3 km");
    EXPECT_EQ(pf::Value(distance.toJSON()), pf::Value(object(R"({"value": 3, "formattedValue": "3 km"})")));

    OVContextObject photo("photo", pf::Value(), "aGk=");
    EXPECT_EQ(pf::Value(photo.toJSON()), pf::Value(object(R"({"value": null, "base64": "aGk="})")));
}

TEST(ContextObject, contextDictionaryBecomesEntries) {
    auto entries = OVContextObject::fromJSON(object(R"({
        "a": {"value": 3, "formattedValue": "3 km"},
        "b": "hello",
        "c": {"formattedValue": 7, "base64": ["x"]},
        "d": {"value": null, "base64": "eA==", "extra": 1}
    })"));
    ASSERT_EQ(entries.size(), 4u);
    // Indexing by key keeps the checks below free of the order in which the entries come back.
    std::map<std::string, OVContextObject> byKey;
    for (auto& entry : entries) {
        byKey.emplace(entry.key(), entry);
    }
    EXPECT_EQ(byKey.at("a"), OVContextObject("a", pf::Value(3), std::nullopt, "3 km"));
    // Not an entry object: an empty entry, whose value is the empty text.
    EXPECT_EQ(byKey.at("b"), OVContextObject("b", pf::Value("")));
    // Optional parts of the wrong kind are dropped; a missing value is the empty text.
    EXPECT_EQ(byKey.at("c"), OVContextObject("c", pf::Value("")));
    // JSON null stays a null value.
    EXPECT_EQ(byKey.at("d"), OVContextObject("d", pf::Value(), "eA=="));
}

TEST(ContextObject, laterEntryWithTheSameKeyWins) {
    const std::vector<OVContextObject> entries = {OVContextObject("k", pf::Value(1)),
                                                  OVContextObject("k", pf::Value(2))};
    EXPECT_EQ(pf::Value(ov::toJSON(entries)), pf::Value(object(R"({"k": {"value": 2}})")));
    EXPECT_TRUE(ov::toJSON({}).empty());
}

TEST(ContextObject, equalityComparesEachField) {
    struct Case {
        OVContextObject a;
        OVContextObject b;
        bool equal;
    };
    const std::vector<Case> cases = {
        {OVContextObject("k", pf::Value(1), "x", "y"), OVContextObject("k", pf::Value(1), "x", "y"), true},
        {OVContextObject("k", pf::Value(18)), OVContextObject("k", pf::Value(18.0)), true},
        // Concatenations that read alike are still different entries.
        {OVContextObject("a", pf::Value("bc")), OVContextObject("ab", pf::Value("c")), false},
        {OVContextObject("k", pf::Value(1), "x"), OVContextObject("k", pf::Value(1), std::nullopt, "x"),
         false},
        {OVContextObject("k", pf::Value("1")), OVContextObject("k", pf::Value(1)), false},
        {OVContextObject("k", pf::Value(true)), OVContextObject("k", pf::Value(1)), false},
        {OVContextObject("k", pf::Value("")), OVContextObject("k", pf::Value()), false},
        {OVContextObject("k", pf::Value(1), ""), OVContextObject("k", pf::Value(1)), false},
    };
    // The hash is compared for equal pairs only: unequal entries may share a hash, so a check the
    // other way would demand more than a hash promises.
    for (const Case& c : cases) {
        EXPECT_EQ(c.a == c.b, c.equal) << c.a.key() << " / " << c.b.key();
        if (c.equal) {
            EXPECT_EQ(c.a.hashValue(), c.b.hashValue());
        }
    }
}

TEST(ContextObject, hashAgreesWithEqualityForNestedValues) {
    // The numbers sit inside an array and an object within it, so 1 against 1.0 and 2 against 2.0
    // must agree at depth and not just at the top.
    const pf::Value whole = pf::parseJson(R"({"v": [1, {"x": 2}]})").value();
    const pf::Value fractional = pf::parseJson(R"({"v": [1.0, {"x": 2.0}]})").value();
    OVContextObject a("k", whole);
    OVContextObject b("k", fractional);
    ASSERT_EQ(a, b);
    EXPECT_EQ(std::hash<OVContextObject>{}(a), std::hash<OVContextObject>{}(b));
    std::unordered_set<OVContextObject> set{a};
    EXPECT_EQ(set.count(b), 1u);
}

TEST(Stringify, writesCompactJson) {
    EXPECT_EQ(ov::stringify({}), "{}");
    EXPECT_EQ(ov::stringify(object(R"({"value": 1})")), R"({"value":1})");
    EXPECT_EQ(ov::stringify(object(R"({"a": {"value": [true, null, "x"]}})")),
              R"({"a":{"value":[true,null,"x"]}})");
}

TEST(Stringify, givesNothingForValuesWithoutJsonForm) {
    pf::Object host;
    // A host object wraps a C++ pointer, here a shared int, which JSON cannot express.
    host.emplace("h", pf::Value(pf::HostObject{std::make_shared<int>(1), "int"}));
    EXPECT_FALSE(ov::stringify(host));
    pf::Object infinite;
    // JSON has no notation for infinity, so the result is empty instead of a text that no parser
    // would accept.
    infinite.emplace("n", pf::Value(std::numeric_limits<double>::infinity()));
    EXPECT_FALSE(ov::stringify(infinite));
}
