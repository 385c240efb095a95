// Regular expressions in ICU syntax, with a bounded match for patterns from outside.
//
// A Regex is a compiled pattern taken from a process-wide cache, so building one for a
// pattern already seen costs a look-up. An invalid pattern gives a Regex that matches
// nothing (`NoMatch`) and tells why it is not valid (compileError()). Every match runs under
// `Limits`: a step limit of ICU's match engine (deterministic, independent of the machine's
// load) and a cap on the backtracking memory.
// A match that exceeds either cannot be evaluated: the answer is `CannotEvaluate`, distinct
// from `NoMatch`, and callers decide what it means (a bot rule whose pattern cannot be
// evaluated does not hold either way).
//
// Texts are UTF-8 at the API; ranges count UTF-16 units. Matching is case-sensitive, with no
// options. A Regex is an immutable value: copies share the compiled pattern and any thread
// may use them; the cache is guarded by a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/values/Range.hpp"

namespace pf {

class Regex {
public:
    enum class Outcome { Match, NoMatch, CannotEvaluate };

    struct Limits {
        // Steps of ICU's match engine (each roughly a few thousand backtracking states);
        // 0 means no limit.
        std::int32_t timeSteps = 0;
        // Bytes of backtracking memory; 0 means no limit.
        std::int32_t stackBytes = 0;

        // For patterns and texts that come from bot documents, servers or users.
        static constexpr Limits forDocuments() { return Limits{200, 1 << 20}; }
        // No step limit, ICU's default memory cap; for patterns the code owns whose cost is
        // known to be linear.
        static constexpr Limits unbounded() { return Limits{0, 8 << 20}; }
    };

    struct Search {
        Outcome outcome = Outcome::NoMatch;
        Range range = Range::notFound();  // the first match when outcome is Match
    };

    explicit Regex(std::string_view pattern, Limits limits = Limits::forDocuments());

    const std::string& pattern() const { return m_pattern; }
    bool isValid() const;
    // Why the pattern is not valid, as ICU found it: what is wrong, ICU's name of the error and
    // the character of the pattern (counted from 1, in UTF-16 units) where it was found, as in
    // "incorrectly nested parentheses (U_REGEX_MISMATCHED_PAREN) at character 2". Empty for a
    // valid pattern.
    const std::string& compileError() const;
    Limits limits() const { return m_limits; }

    // Whether the whole text matches (the MATCHES predicate).
    Outcome matchesWhole(std::string_view text) const;

    // The first match anywhere in the text; anchors in the pattern anchor it.
    Search findFirst(std::string_view text) const;

    // Compiled patterns kept at most; the least recently used goes first.
    static constexpr std::size_t kCacheCapacity = 256;
    static std::size_t cachedPatternCount();

private:
    std::string m_pattern;
    Limits m_limits;
    std::shared_ptr<const struct CompiledRegex> m_compiled;
};

}  // namespace pf
