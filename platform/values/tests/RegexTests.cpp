/*
 * Checks Regex, which runs patterns through ICU and answers with one of three outcomes: match, no
 * match, or could not be evaluated. matchesWhole ties the pattern to the entire text, while
 * findFirst searches for it anywhere and also gives a range. A faulty pattern does not throw; it
 * yields an object that matches nothing and explains itself through compileError. Compiled
 * patterns are kept in a cache shared by Regex objects, so the cache test compares counts instead
 * of assuming it starts empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/Error.hpp"
#include "platform/values/Regex.hpp"

namespace pf {
namespace {

using Outcome = Regex::Outcome;

TEST(Regex, matchesWholeNeedsTheWholeText) {
    struct Case {
        std::string pattern;
        std::string text;
        Outcome outcome;
    };
    // The end of the text is required even where the pattern has no "$": "^0[0-9]{9}" takes ten
    // digits, so an eleven-digit text fails although its start fits. Matching respects case, and
    // \p{L} covers letters outside ASCII.
    const std::vector<Case> cases = {
        {"\\+?[0-9]{10,}", "+3361234567", Outcome::Match},
        {"\\+?[0-9]{10,}", "0612345678", Outcome::Match},
        {"\\+?[0-9]{10,}", "06 12 34 56 78", Outcome::NoMatch},
        {"\\+?[0-9]{10,}", "x0612345678", Outcome::NoMatch},
        {"^0[0-9]{9}", "0612345678", Outcome::Match},
        {"^0[0-9]{9}", "06123456789", Outcome::NoMatch},
        {"\\+{1}[0-9]{11}", "+12345678901", Outcome::Match},
        {"[\\p{L}]+", "Ωmega", Outcome::Match},
        {"abc", "ABC", Outcome::NoMatch},
        {"", "", Outcome::Match},
        {"(", "(", Outcome::NoMatch},  // invalid: matches nothing
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Regex(c.pattern).matchesWhole(c.text), c.outcome) << c.pattern << " / " << c.text;
    }
}

// A range is a start and a length, so "123" in "abc123def45" is {3, 3}. An empty match such as
// "x*" at the start is {0, 0}, which counts as found and differs from Range::notFound(). The extra
// parentheses keep the macro from splitting its arguments at the comma inside the braces.
TEST(Regex, findFirstSearchesAnywhereAndReportsUtf16Ranges) {
    EXPECT_EQ(Regex("[0-9]+").findFirst("abc123def45").range, (Range{3, 3}));
    EXPECT_EQ(Regex("[0-9]+").findFirst("abc123").outcome, Outcome::Match);
    EXPECT_EQ(Regex("^[0-9]+$").findFirst("abc123").outcome, Outcome::NoMatch);
    EXPECT_EQ(Regex("^[0-9]+$").findFirst("abc123").range, Range::notFound());
    // Ranges count UTF-16 units: the emoji before the match takes two.
    EXPECT_EQ(Regex("b+").findFirst("\U0001F600abb").range, (Range{3, 2}));
    EXPECT_EQ(Regex(".").findFirst("\U0001F600").range, (Range{0, 2}));
    EXPECT_EQ(Regex("x*").findFirst("abc").range, (Range{0, 0}));
}

TEST(Regex, anInvalidPatternMatchesNothing) {
    // Each pattern is also used as the text, so a fallback to literal comparison would show up as
    // a match.
    for (const char* pattern : {"(", "[a-", "a{2,1}", "\\", "(?<name"}) {
        Regex regex(pattern);
        EXPECT_FALSE(regex.isValid()) << pattern;
        EXPECT_EQ(regex.matchesWhole(pattern), Outcome::NoMatch) << pattern;
        EXPECT_EQ(regex.findFirst(pattern).outcome, Outcome::NoMatch) << pattern;
    }
    EXPECT_TRUE(Regex("a(b)c").isValid());
}

// An invalid pattern says what ICU found wrong, under ICU's name for it, and where; the same
// pattern taken again from the cache says the same.
TEST(Regex, anInvalidPatternTellsWhatIsWrongAndWhere) {
    struct Case {
        const char* pattern;
        std::string error;
    } cases[] = {
        {"((", "incorrectly nested parentheses (U_REGEX_MISMATCHED_PAREN) at character 3"},
        {"[ab", "a bracket expression without its closing bracket (U_REGEX_MISSING_CLOSE_BRACKET)"},
        {"a{2,1}", "a {min,max} interval whose max is less than its min (U_REGEX_MAX_LT_MIN)"},
        {"(a)\\2", "a back-reference to a capture group that does not exist (U_REGEX_INVALID_BACK_REF)"},
    };
    for (const Case& c : cases) {
        for (int time = 0; time < 2; ++time) {
            const Regex regex(c.pattern);
            EXPECT_FALSE(regex.isValid()) << c.pattern;
            // Tests for a prefix, so an expected text may stop before the position that follows it
            // in the message.
            EXPECT_EQ(regex.compileError().rfind(c.error, 0), 0u)
                << c.pattern << ": " << regex.compileError();
        }
    }
    EXPECT_EQ(Regex("a(b)c").compileError(), "");
}

TEST(Regex, aCatastrophicPatternHitsTheStepLimitAndCannotBeEvaluated) {
    // Nested quantifiers against a text that almost matches backtrack exponentially.
    const std::string text = std::string(40, 'a') + "!";
    // Forty letters can be split into groups in 2^39 ways, and the final "!" makes "$" fail after
    // each of them. CannotEvaluate keeps this apart from a proven NoMatch.
    Regex limited("(a+)+$");
    Regex::Search search = limited.findFirst(text);
    EXPECT_EQ(search.outcome, Outcome::CannotEvaluate);
    EXPECT_EQ(search.range, Range::notFound());
    // Here the run can be cut into ones and twos in a number of ways that grows like the Fibonacci
    // numbers, and the missing "b" defeats them all.
    EXPECT_EQ(Regex("(a|aa)+b").matchesWhole(text), Outcome::CannotEvaluate);

    // The same pattern on a text it matches quickly is evaluated normally.
    EXPECT_EQ(limited.findFirst("aaa").outcome, Outcome::Match);
    EXPECT_EQ(limited.findFirst("").outcome, Outcome::NoMatch);
}

TEST(Regex, theBacktrackingMemoryCapAlsoMeansCannotEvaluate) {
    // Every repetition of the group saves a backtracking state.
    const std::string text(100000, 'a');
    // The text has no "c", so the search cannot end early with a match, and 100000 repetitions far
    // exceed the cap of 4096.
    Regex tight("(?:a|b)*c", Regex::Limits{0, 4096});
    EXPECT_EQ(tight.findFirst(text).outcome, Outcome::CannotEvaluate);
}

TEST(Regex, negativeLimitsAreAProgrammingError) {
    EXPECT_THROW(Regex("a", (Regex::Limits{-1, 0})), ProgrammingError);
    EXPECT_THROW(Regex("a", (Regex::Limits{0, -1})), ProgrammingError);
}

TEST(Regex, compiledPatternsAreCachedWithABound) {
    Regex first("cache-probe-[0-9]+");
    // Counted after the first object has put the pattern in the cache, so an equal pattern must
    // leave the number unchanged.
    std::size_t before = Regex::cachedPatternCount();
    Regex again("cache-probe-[0-9]+");
    EXPECT_EQ(Regex::cachedPatternCount(), before);
    EXPECT_EQ(again.matchesWhole("cache-probe-42"), Outcome::Match);

    // The fillers differ from one another and outnumber the capacity by ten, so the cache is full
    // whatever it held before.
    for (std::size_t i = 0; i < Regex::kCacheCapacity + 10; ++i) {
        Regex filler("filler-" + std::to_string(i));
    }
    EXPECT_EQ(Regex::cachedPatternCount(), Regex::kCacheCapacity);
    // A Regex made before its pattern left the cache keeps working.
    EXPECT_EQ(first.matchesWhole("cache-probe-7"), Outcome::Match);
}

}  // namespace
}  // namespace pf
