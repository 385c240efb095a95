/*
 * Compiles ICU patterns through one process-wide cache and runs them under limits. Constructing a
 * Regex checks its limits, then fetches a shared CompiledRegex, which holds either a pattern or
 * the reason there is none. Each match converts the UTF-8 text to UTF-16 and makes a matcher of
 * its own, so concurrent matches share only the immutable pattern. An ICU failure on the way, a
 * limit being hit included, becomes CannotEvaluate, while an invalid pattern gives NoMatch before
 * ICU is asked.
 */
#include "platform/values/Regex.hpp"

#include <list>
#include <mutex>
#include <unordered_map>

#include <unicode/regex.h>

#include "platform/runtime/Error.hpp"
#include "platform/values/Utf16.hpp"

namespace pf {

// Built once by PatternCache and read-only afterwards. It is held by shared_ptr, so a Regex keeps
// its pattern alive after the cache has dropped the entry.
struct CompiledRegex {
    // Null when the pattern is not valid.
    std::unique_ptr<icu::RegexPattern> pattern;
    // Why it is not valid; empty when it is.
    std::string error;
};

namespace {

// What an error of ICU's regex compiler means, in words.
const char* meaningOf(UErrorCode status) {
    // A code without words of its own becomes "an error"; describe() still adds ICU's name, so the
    // message stays specific.
    switch (status) {
        case U_REGEX_RULE_SYNTAX:
            return "a syntax error";
        case U_REGEX_BAD_ESCAPE_SEQUENCE:
            return "a backslash escape it does not know";
        case U_REGEX_PROPERTY_SYNTAX:
            return "a Unicode property written wrong";
        case U_REGEX_UNIMPLEMENTED:
            return "a feature it does not implement";
        case U_REGEX_MISMATCHED_PAREN:
            return "incorrectly nested parentheses";
        case U_REGEX_NUMBER_TOO_BIG:
            return "a decimal number that is too large";
        case U_REGEX_BAD_INTERVAL:
            return "an error in a {min,max} interval";
        case U_REGEX_MAX_LT_MIN:
            return "a {min,max} interval whose max is less than its min";
        case U_REGEX_INVALID_BACK_REF:
            return "a back-reference to a capture group that does not exist";
        case U_REGEX_INVALID_FLAG:
            return "a match mode flag it does not know";
        case U_REGEX_LOOK_BEHIND_LIMIT:
            return "a look-behind whose match has no bounded length";
        case U_REGEX_SET_CONTAINS_STRING:
            return "a set that contains a string";
        case U_REGEX_MISSING_CLOSE_BRACKET:
            return "a bracket expression without its closing bracket";
        case U_REGEX_INVALID_RANGE:
            return "a range [x-y] whose x is greater than its y";
        case U_REGEX_PATTERN_TOO_BIG:
            return "a pattern too large or too complex";
        case U_REGEX_INVALID_CAPTURE_GROUP_NAME:
            return "a capture group name that is not valid";
        default:
            return "an error";
    }
}

// The compile error as compileError() gives it: the meaning, ICU's name and, when ICU tells
// it, the character of the pattern where it was found.
std::string describe(UErrorCode status, const UParseError& where) {
    std::string text = std::string(meaningOf(status)) + " (" + u_errorName(status) + ")";
    // ICU gives an offset within a line when it counts lines, from the pattern's start otherwise.
    if (where.offset >= 0) {
        // ICU counts characters from 0 and the message from 1: offset 1 on the first line reads
        // "at character 2".
        text += where.line > 1 ? " at character " + std::to_string(where.offset + 1) + " of line " +
                                     std::to_string(where.line)
                               : " at character " + std::to_string(where.offset + 1);
    }
    return text;
}

// Least-recently-used cache of compiled patterns. Invalid patterns are remembered too, with
// their error, so a document that repeats one does not compile it again.
class PatternCache {
public:
    // The lock is held while compiling, so two threads asking for the same new pattern compile it
    // once; the price is that other look-ups wait meanwhile.
    std::shared_ptr<const CompiledRegex> get(const std::string& pattern) {
        std::lock_guard lock(m_mutex);
        if (auto it = m_index.find(pattern); it != m_index.end()) {
            // Moves the entry to the front without copying it. List iterators survive a splice, so
            // the one stored in m_index stays right.
            m_order.splice(m_order.begin(), m_order, it->second);
            return it->second->second;
        }
        auto compiled = compile(pattern);
        m_order.emplace_front(pattern, compiled);
        m_index[pattern] = m_order.begin();
        // The new entry is already at the front, so the 257th pattern pushes out the one unused
        // for longest, not itself.
        if (m_order.size() > Regex::kCacheCapacity) {
            // The index entry goes first because its key is read from the list node that
            // pop_back() destroys.
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
        return compiled;
    }

    std::size_t size() {
        std::lock_guard lock(m_mutex);
        return m_order.size();
    }

private:
    static std::shared_ptr<const CompiledRegex> compile(const std::string& pattern) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError where{};
        std::unique_ptr<icu::RegexPattern> made(
            icu::RegexPattern::compile(utf16::fromUtf8(pattern), 0, where, status));
        auto compiled = std::make_shared<CompiledRegex>();
        if (U_FAILURE(status) || !made) {
            // A null result without a failing status is given ICU's internal error, so an entry
            // without a pattern always has a message.
            compiled->error = describe(U_FAILURE(status) ? status : U_REGEX_INTERNAL_ERROR, where);
            return compiled;
        }
        compiled->pattern = std::move(made);
        return compiled;
    }

    using Entry = std::pair<std::string, std::shared_ptr<const CompiledRegex>>;
    // Guards both containers below, which must hold the same patterns: each list entry has one
    // index entry pointing at it.
    std::mutex m_mutex;
    std::list<Entry> m_order;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

PatternCache& cache() {
    static PatternCache* instance = new PatternCache();  // never destroyed: usable until exit
    return *instance;
}

// Needs a valid pattern, which callers check first. ICU's matcher refers to `input` without
// copying it, so the string must outlive the matcher; that is why callers keep it in a local
// variable and don't pass a temporary. Null means that ICU failed to make the matcher or to take a
// limit.
std::unique_ptr<icu::RegexMatcher> makeMatcher(const CompiledRegex& compiled, const icu::UnicodeString& input,
                                               Regex::Limits limits, UErrorCode& status) {
    std::unique_ptr<icu::RegexMatcher> matcher(compiled.pattern->matcher(input, status));
    if (U_FAILURE(status) || !matcher) {
        return nullptr;
    }
    matcher->setTimeLimit(limits.timeSteps, status);
    matcher->setStackLimit(limits.stackBytes, status);
    return U_FAILURE(status) ? nullptr : std::move(matcher);
}

Regex::Limits checkedLimits(Regex::Limits limits) {
    if (limits.timeSteps < 0 || limits.stackBytes < 0) {
        fatal("Regex limits must not be negative");
    }
    return limits;
}

}  // namespace

// Members are initialised in the order the class declares them: m_compiled reads m_pattern, and
// the limits are checked before the cache is touched. Reordering the declarations would break
// this.
Regex::Regex(std::string_view pattern, Limits limits)
    : m_pattern(pattern), m_limits(checkedLimits(limits)), m_compiled(cache().get(m_pattern)) {}

// m_compiled is null in a Regex that has been moved from, which then counts as invalid and has an
// empty compileError().
bool Regex::isValid() const {
    return m_compiled && m_compiled->pattern;
}

const std::string& Regex::compileError() const {
    static const std::string none;
    return m_compiled ? m_compiled->error : none;
}

std::size_t Regex::cachedPatternCount() {
    return cache().size();
}

Regex::Outcome Regex::matchesWhole(std::string_view text) const {
    if (!isValid()) {
        return Outcome::NoMatch;
    }
    icu::UnicodeString input = utf16::fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = makeMatcher(*m_compiled, input, m_limits, status);
    if (!matcher) {
        return Outcome::CannotEvaluate;
    }
    // ICU looks for a way to match the entire input, so "a|ab" matches "ab" although its first
    // branch covers just one character.
    bool matched = matcher->matches(status);
    // The status comes before the result: when a limit stops the engine, `matched` is false
    // without meaning that the text does not match.
    if (U_FAILURE(status)) {
        return Outcome::CannotEvaluate;
    }
    return matched ? Outcome::Match : Outcome::NoMatch;
}

Regex::Search Regex::findFirst(std::string_view text) const {
    if (!isValid()) {
        return {};
    }
    icu::UnicodeString input = utf16::fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = makeMatcher(*m_compiled, input, m_limits, status);
    if (!matcher) {
        return {Outcome::CannotEvaluate, Range::notFound()};
    }
    bool found = matcher->find(status);
    if (U_FAILURE(status)) {
        return {Outcome::CannotEvaluate, Range::notFound()};
    }
    if (!found) {
        return {};
    }
    std::int32_t start = matcher->start(status);
    std::int32_t end = matcher->end(status);
    if (U_FAILURE(status)) {
        return {Outcome::CannotEvaluate, Range::notFound()};
    }
    // `end` is exclusive: "b+" in "abbc" starts at 1 and ends at 3, giving Range{1, 2}. A pattern
    // that can match nothing may give a Match of length 0, such as "x*" at the start of "abc".
    return {Outcome::Match, Range{start, end - start}};
}

}  // namespace pf
