#include "platform/values/Regex.hpp"

#include <list>
#include <mutex>
#include <unordered_map>

#include <unicode/regex.h>

#include "platform/runtime/Error.hpp"
#include "platform/values/Utf16.hpp"

namespace pf {

struct CompiledRegex {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// Least-recently-used cache of compiled patterns. Invalid patterns are remembered too, as
// null entries, so a document that repeats one does not compile it again.
class PatternCache {
public:
    std::shared_ptr<const CompiledRegex> get(const std::string& pattern) {
        std::lock_guard lock(m_mutex);
        if (auto it = m_index.find(pattern); it != m_index.end()) {
            m_order.splice(m_order.begin(), m_order, it->second);
            return it->second->second;
        }
        auto compiled = compile(pattern);
        m_order.emplace_front(pattern, compiled);
        m_index[pattern] = m_order.begin();
        if (m_order.size() > Regex::kCacheCapacity) {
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
        if (U_FAILURE(status) || !made) {
            return nullptr;
        }
        auto compiled = std::make_shared<CompiledRegex>();
        compiled->pattern = std::move(made);
        return compiled;
    }

    using Entry = std::pair<std::string, std::shared_ptr<const CompiledRegex>>;
    std::mutex m_mutex;
    std::list<Entry> m_order;
    std::unordered_map<std::string, std::list<Entry>::iterator> m_index;
};

PatternCache& cache() {
    static PatternCache* instance = new PatternCache();  // never destroyed: usable until exit
    return *instance;
}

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

Regex::Regex(std::string_view pattern, Limits limits)
    : m_pattern(pattern), m_limits(checkedLimits(limits)), m_compiled(cache().get(m_pattern)) {}

std::size_t Regex::cachedPatternCount() {
    return cache().size();
}

Regex::Outcome Regex::matchesWhole(std::string_view text) const {
    if (!m_compiled) {
        return Outcome::NoMatch;
    }
    icu::UnicodeString input = utf16::fromUtf8(text);
    UErrorCode status = U_ZERO_ERROR;
    auto matcher = makeMatcher(*m_compiled, input, m_limits, status);
    if (!matcher) {
        return Outcome::CannotEvaluate;
    }
    bool matched = matcher->matches(status);
    if (U_FAILURE(status)) {
        return Outcome::CannotEvaluate;
    }
    return matched ? Outcome::Match : Outcome::NoMatch;
}

Regex::Search Regex::findFirst(std::string_view text) const {
    if (!m_compiled) {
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
    return {Outcome::Match, Range{start, end - start}};
}

}  // namespace pf
