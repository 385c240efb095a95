/*
 * Runs JSON text through parseJson, writeJson and the typed readers of Value, and checks both the
 * results and the errors. Two helpers, one for each direction, turn a failed call into a recorded
 * failure plus a plain default, so the comparisons around them can go on. Larger tests walk a
 * local table and stream the row's text or name into the message, which tells which row broke. The
 * parser's limits carry sizes, a switch for bare scalars and two hooks; the hook tests record each
 * call to pin down when the parser asks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/Json.hpp"

namespace pf {
namespace {

// Fragments are switched on whatever limits the caller gave, so a bare scalar such as 2.5 can be a
// whole document. A failed parse is recorded with its text and yields a default Value, so the
// error result's value is not read.
Value parsed(std::string_view text, JsonLimits limits = {}) {
    limits.allowFragments = true;
    auto r = parseJson(text, limits);
    EXPECT_TRUE(r.ok()) << text;
    return r.ok() ? r.value() : Value();
}

// A failed write gives an empty string, which then also fails the caller's comparison with the
// expected text.
std::string written(const Value& v) {
    auto r = writeJson(v);
    EXPECT_TRUE(r.ok());
    return r.ok() ? r.value() : "";
}

// A double is written in a short form that keeps its value: 1500.0 loses its fraction, 0.1 stays
// 0.1 and 1e300 takes an exponent. The last two rows start from integers; 18446744073709551615 is
// 2^64 - 1, which a double cannot hold exactly, so it has to be written from integer storage.
TEST(Json, wholeDoublesAreWrittenWithoutAFraction) {
    struct Case {
        Value value;
        const char* text;
    } cases[] = {
        {Value(1500.0), "1500"},
        {Value(1.0), "1"},
        {Value(-0.5), "-0.5"},
        {Value(0.1), "0.1"},
        {Value(1e300), "1e+300"},
        {Value(9007199254740991.0), "9007199254740991"},
        {Value(9007199254740992.0), "9007199254740992"},  // 2^53 itself: shortest form
        {Value(std::int64_t{-42}), "-42"},
        {Value(18446744073709551615ull), "18446744073709551615"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(written(c.value), c.text);
    }
}

TEST(Json, nonFiniteNumbersInvalidUtf8AndHostObjectsFailTheWrite) {
    // The bytes C3 28 are the lead of a two-byte sequence followed by '(', which is no
    // continuation byte. The host object wraps a C++ pointer, for which JSON has no form.
    const Value bad[] = {
        Value(std::numeric_limits<double>::quiet_NaN()),
        Value(std::numeric_limits<double>::infinity()),
        Value(std::string("\xC3\x28")),
        Value(HostObject{std::make_shared<int>(1), "int"}),
    };
    for (const auto& v : bad) {
        // The bad value sits in an array inside an object, so the failure has to travel up through
        // both containers and fail the whole document.
        Value doc;
        doc["inner"] = Value(Array{v});
        auto r = writeJson(doc);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error().domain, kJsonErrorDomain);
    }
}

TEST(Json, writerSortsMembersAndEscapes) {
    Value doc;
    // Added before "a", so the order of the expected text can only come from sorting.
    doc["b"] = 1;
    // The slash ends the hex escape \x01, which would otherwise take in any hex digits after it.
    // On output the quote, backslash, newline and control byte are escaped, while the slash and
    // the é go through as they are.
    doc["a"] = "x\"\\\n\x01/é";
    doc["c"] = Value(Array{true, nullptr, 2.5});
    EXPECT_EQ(written(doc), R"({"a":"x\"\\\n\u0001/é","b":1,"c":[true,null,2.5]})");
    auto pretty = writeJson(doc, JsonStyle::Pretty);
    ASSERT_TRUE(pretty.ok());
    // The pretty layout is checked only by reading it back, so its white space may change without
    // breaking this test.
    EXPECT_EQ(parsed(pretty.value()), doc);
}

TEST(Json, parseRoundTripsAndKeepsIntegerStorage) {
    Value v = parsed(R"({"i": 12, "d": 12.0, "big": 12345678901234567890, "s": "\u00e9", "n": null})");
    // 12 is stored as an integer and 12.0 as a double, yet the two compare equal. The value of
    // "big" is above the int64 maximum of 9223372036854775807 but fits in 64 unsigned bits, so no
    // digit is lost.
    EXPECT_TRUE(v.find("i")->isIntegerNumber());
    EXPECT_FALSE(v.find("d")->isIntegerNumber());
    EXPECT_EQ(*v.find("i"), *v.find("d"));
    EXPECT_EQ(v.find("s")->asString(), "é");
    // "d" came in as 12.0 and goes out as 12: writing keeps the number, not the way it was stored.
    EXPECT_EQ(written(v), R"({"big":12345678901234567890,"d":12,"i":12,"n":null,"s":"é"})");
}

TEST(Json, duplicateKeysKeepTheLastValue) {
    EXPECT_EQ(*parsed(R"({"a":1,"a":2})").find("a"), Value(2));
}

// The hook is asked for each top-level member that appears again, and only for those: its text
// fails the parse there with its own code, its none lets the last one win as elsewhere.
TEST(Json, aRepeatedTopLevelMemberIsRefusedWhereTheLimitsSaySo) {
    std::vector<std::string> asked;
    const JsonLimits limits{
        .repeatedTopLevelMember = [&asked](std::string_view member) -> std::optional<std::string> {
            // Recorded before the decision, so a refused name is listed as well as an accepted
            // one.
            asked.emplace_back(member);
            if (member == "id") {
                return "\"id\" twice";
            }
            return std::nullopt;
        }};
    struct Case {
        const char* name;
        std::string document;
        std::vector<std::string> asked;
        bool refused;
    } cases[] = {
        {"each member once", R"({"id":1,"a":{"id":2,"id":3},"b":[{"id":4,"id":5}]})", {}, false},
        {"a refused member twice", R"({"id":1,"a":2,"id":3})", {"id"}, true},
        {"a refused member twice, the second an object", R"({"id":1,"id":{"x":1}})", {"id"}, true},
        {"another member twice", R"({"a":1,"a":2,"id":3})", {"a"}, false},
        {"a member whose name is escaped", R"({"id":1,"i\u0064":2})", {"id"}, true},
        {"nested objects only", R"([{"id":1,"id":2}])", {}, false},
    };
    for (const Case& c : cases) {
        // One hook serves all rows and fills the same vector, so the names of the row before must
        // go first.
        asked.clear();
        auto result = parseJson(c.document, limits);
        EXPECT_EQ(asked, c.asked) << c.name;
        if (c.refused) {
            ASSERT_FALSE(result.ok()) << c.name;
            EXPECT_EQ(result.error().code, kJsonRepeatedMemberCode) << c.name;
            EXPECT_EQ(result.error().localizedDescription, "\"id\" twice") << c.name;
        } else {
            ASSERT_TRUE(result.ok()) << c.name << ": " << result.error().localizedDescription;
        }
    }
    EXPECT_EQ(*parseJson(R"({"a":1,"a":2})", limits)->find("a"), Value(2));
}

TEST(Json, rejectsMalformedTextFragmentsDepthAndSize) {
    const char* malformed[] = {
        "", "{", "[1,]", "{'a':1}", "[1] x", "{\"a\":1,}", "[\"\xC3\x28\"]", "[1] // c", "[NaN]", "[01]"};
    for (const char* text : malformed) {
        EXPECT_FALSE(parseJson(text).ok()) << text;
    }
    EXPECT_FALSE(parseJson("12").ok());
    EXPECT_FALSE(parseJson("\"s\"").ok());
    EXPECT_TRUE(parseJson("12", {.allowFragments = true}).ok());

    // 200 arrays inside each other pass with a limit of 200 and fail with 199, so the limit is the
    // deepest level still allowed. The default limit lies below 200.
    std::string deep(200, '[');
    deep += std::string(200, ']');
    EXPECT_FALSE(parseJson(deep).ok());
    EXPECT_TRUE(parseJson(deep, {.maxDepth = 200}).ok());
    EXPECT_FALSE(parseJson(deep, {.maxDepth = 199}).ok());

    // The text is 7 bytes long: a limit of 7 takes it, 6 does not.
    EXPECT_FALSE(parseJson("[1,2,3]", {.maxBytes = 6}).ok());
    EXPECT_TRUE(parseJson("[1,2,3]", {.maxBytes = 7}).ok());
}

TEST(Json, anErrorQuotesTheTokenItStoppedInAsAShortValidExcerpt) {
    const std::string longText(100000, 'a');
    struct Case {
        const char* name;
        std::string document;
        // A long token keeps its end, where the parse stopped, behind an ellipsis. Both long rows
        // show 39 characters after it: 39 letters, or 35 letters plus the four characters of \xFF
        // that stand for the bad byte.
        std::string quoted;  // what the error shows of the token
    } cases[] = {
        {"a short token", "[tru]", "last read: '[tru]'"},
        {"a byte that is not UTF-8", "[\"ab\xFF\"]", "last read: '\"ab\\xFF'"},
        {"a long text ending in a bad byte", "[\"" + longText + "\xFF\"]",
         "last read: '…" + std::string(35, 'a') + "\\xFF'"},
        {"a long unfinished text", "[\"" + longText, "last read: '…" + std::string(39, 'a') + "'"},
        {"a control character in a text", "[\"a\nb\"]", "last read: '\"a<U+000A>'"},
    };
    for (const Case& c : cases) {
        auto result = parseJson(c.document);
        ASSERT_FALSE(result.ok()) << c.name;
        const std::string& text = result.error().localizedDescription;
        EXPECT_TRUE(isValidUtf8(text)) << c.name;
        // The document has over 100000 bytes, so this bound shows that the excerpt does not grow
        // with the token.
        EXPECT_LT(text.size(), 300u) << c.name << ": " << text.substr(0, 300);
        // Searching backwards from position 0 can only match at the start, which makes this a
        // prefix test.
        EXPECT_EQ(text.rfind("invalid JSON at byte ", 0), 0u) << c.name << ": " << text.substr(0, 300);
        EXPECT_NE(text.find(c.quoted), std::string::npos) << c.name << ": " << text.substr(0, 300);
    }
}

// A parse whose stop is requested part-way fails with the stop's own code at that point: the hook
// is not asked again, and the parse takes nothing more. One that is never asked to stop gives
// what a parse without the hook gives, value or error.
TEST(Json, aStopRequestedPartWayEndsTheParseThere) {
    const std::string document = R"({"a": [1, 2.5, "three", null, true], "b": {"c": [[], {}], "d": -4}})";
    std::size_t asked = 0;
    const JsonLimits counting{.stopRequested = [&asked] {
        ++asked;
        return false;
    }};
    ASSERT_TRUE(parseJson(document, counting).ok());
    const std::size_t values = asked;
    // The root, the array under "a" and its five elements make 7; "b", "c", the two empty
    // containers and -4 make 12. Member names are not counted.
    EXPECT_EQ(values, 12u);  // each value and container, once
    for (std::size_t stopAt = 1; stopAt <= values; ++stopAt) {
        asked = 0;
        // Answers yes from call number stopAt onwards. A parser that asked once more would push
        // the count past stopAt and fail the last check of the loop.
        const JsonLimits stopping{.stopRequested = [&asked, stopAt] { return ++asked >= stopAt; }};
        auto result = parseJson(document, stopping);
        ASSERT_FALSE(result.ok()) << stopAt;
        EXPECT_EQ(result.error().domain, kJsonErrorDomain) << stopAt;
        EXPECT_EQ(result.error().code, kJsonStoppedCode) << stopAt;
        EXPECT_EQ(asked, stopAt);
    }

    const JsonLimits never{.allowFragments = true, .stopRequested = [] { return false; }};
    const std::vector<std::string> texts = {document, "[1,]", "{\"a\":1,}", "[\"\xC3\x28\"]", "12", "[NaN]"};
    for (const std::string& text : texts) {
        auto with = parseJson(text, never);
        auto without = parseJson(text, {.allowFragments = true});
        ASSERT_EQ(with.ok(), without.ok()) << text;
        if (with.ok()) {
            EXPECT_EQ(with.value(), without.value()) << text;
        } else {
            EXPECT_EQ(with.error().code, without.error().code) << text;
            EXPECT_EQ(with.error().localizedDescription, without.error().localizedDescription) << text;
        }
    }
}

TEST(Json, strictReaders) {
    // An integral reading needs a whole number within int64: 2.0 and 1e2 pass, 2.5 has a fraction,
    // and 9223372036854775808 is one too large. A float32 reading only needs the range, so 1e30
    // passes although it gets rounded, while 1e39 is above the largest float, about 3.4e38.
    struct Case {
        const char* text;
        std::optional<bool> asBool;
        std::optional<std::int64_t> integral;
        bool isFloat32;
    } cases[] = {
        {"true", true, std::nullopt, false},
        {"0", std::nullopt, 0, true},
        {"1", std::nullopt, 1, true},
        {"2.0", std::nullopt, 2, true},
        {"1e2", std::nullopt, 100, true},
        {"2.5", std::nullopt, std::nullopt, true},
        {"1e30", std::nullopt, std::nullopt, true},
        {"1e39", std::nullopt, std::nullopt, false},
        {"-9223372036854775808", std::nullopt, std::numeric_limits<std::int64_t>::min(), true},
        {"9223372036854775808", std::nullopt, std::nullopt, true},
        {"9.3e18", std::nullopt, std::nullopt, true},
        {"\"1\"", std::nullopt, std::nullopt, false},
        {"null", std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        Value v = parsed(c.text);
        EXPECT_EQ(v.asBool(), c.asBool) << c.text;
        EXPECT_EQ(v.asIntegral(), c.integral) << c.text;
        EXPECT_EQ(v.asFloat32().has_value(), c.isFloat32) << c.text;
    }
}

TEST(Json, requireAndOptionalFailTheWholeDecoding) {
    Value doc = parsed(R"({"name":"x","count":3,"flag":1,"maybe":null})");
    auto ok = decoding(
        [&] { return require<std::string>(doc, "name") + std::to_string(require<int>(doc, "count")); });
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(ok.value(), "x3");
    EXPECT_EQ(decoding([&] { return optional<bool>(doc, "maybe"); }).value(), std::nullopt);
    EXPECT_EQ(decoding([&] { return optional<bool>(doc, "absent"); }).value(), std::nullopt);

    // "flag" holds the number 1, which is not converted to a bool. The error names the key, so a
    // reader can find the bad member.
    auto notBool = decoding([&] { return require<bool>(doc, "flag"); });
    ASSERT_FALSE(notBool.ok());
    EXPECT_EQ(notBool.error().domain, kDecodingErrorDomain);
    EXPECT_NE(notBool.error().localizedDescription.find("flag"), std::string::npos);
    // A null counts as missing: it fails a required member and gives none for an optional one. A
    // value of the wrong type fails both.
    EXPECT_FALSE(decoding([&] { return require<bool>(doc, "maybe"); }).ok());
    EXPECT_FALSE(decoding([&] { return optional<std::string>(doc, "count"); }).ok());
}

// Two of the rows sit right on a limit: ED A0 80 would decode to U+D800, the first surrogate, and
// F4 90 80 80 to U+110000, one past the last code point.
TEST(Utf8, validation) {
    EXPECT_TRUE(isValidUtf8("plain é 😀"));
    EXPECT_FALSE(isValidUtf8("\xC0\xAF"));          // overlong '/'
    EXPECT_FALSE(isValidUtf8("\xED\xA0\x80"));      // surrogate
    EXPECT_FALSE(isValidUtf8("\xF4\x90\x80\x80"));  // above U+10FFFF
    EXPECT_FALSE(isValidUtf8("\xE2\x82"));          // truncated
}

}  // namespace
}  // namespace pf
