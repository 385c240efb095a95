/*
 * Edits and queries a UTF-16 text together with the attribute runs laid over it. Attribute edits
 * go through change, which splits the runs at the range's edges, applies a callback to the parts
 * inside and lets coalesce join equal neighbours again. The readers depend on what this leaves
 * behind: ordered, non-empty runs without gaps, and none for an empty text. ICU converts from and
 * to UTF-8.
 */
#include "platform/gfx/AttributedString.hpp"

#include <unicode/unistr.h>
#include <unicode/ustring.h>

#include <algorithm>

#include "platform/runtime/Utf8.hpp"

namespace pf {

namespace {

std::u16string fromUtf8(std::string_view text) {
    auto u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    return std::u16string(reinterpret_cast<const char16_t*>(u.getBuffer()),
                          static_cast<std::size_t>(u.length()));
}

}  // namespace

// Comparing the run lists is enough because merged runs have one form for the same attributes,
// whatever edits led there.
bool operator==(const AttributedString& a, const AttributedString& b) {
    return sameUtf16(a.m_text, b.m_text) && a.m_runs == b.m_runs;
}

AttributedString::AttributedString(std::string_view text, const TextAttributes& attributes)
    : AttributedString(fromUtf16(fromUtf8(text), attributes)) {}

AttributedString AttributedString::fromUtf16(std::u16string text, const TextAttributes& attributes) {
    AttributedString s;
    s.m_text = std::move(text);
    // An empty text gets no run, so attributes passed with it are dropped.
    if (!s.m_text.empty()) {
        s.m_runs.push_back({{0, s.length()}, attributes});
    }
    return s;
}

void AttributedString::assign(std::string_view text, const TextAttributes& attributes) {
    // Converted as fromUtf8 converts (invalid sequences become U+FFFD), into the kept text: in
    // UTF-16 a text has no more units than it has bytes in UTF-8.
    int32_t units = 0;
    UErrorCode status = U_ZERO_ERROR;
    if (text.size() <= static_cast<std::size_t>(INT32_MAX)) {
        // Sized by the byte count and cut afterwards: "aé" is 3 bytes but 2 units, so the last
        // unit goes.
        m_text.resize(text.size());
        u_strFromUTF8WithSub(reinterpret_cast<UChar*>(m_text.data()), static_cast<int32_t>(m_text.size()),
                             &units, text.data(), static_cast<int32_t>(text.size()), 0xFFFD, nullptr,
                             &status);
    } else {
        status = U_BUFFER_OVERFLOW_ERROR;
    }
    // Plain ASCII fills the buffer exactly; ICU then only warns that no terminator fitted, which
    // U_SUCCESS accepts.
    if (U_SUCCESS(status) && units >= 0 && static_cast<std::size_t>(units) <= m_text.size()) {
        m_text.resize(static_cast<std::size_t>(units));
    } else {
        m_text = fromUtf8(text);
    }
    m_runs.clear();
    if (!m_text.empty()) {
        m_runs.push_back({{0, length()}, attributes});
    }
}

AttributedString AttributedString::withAttachment(NSTextAttachment attachment) {
    TextAttributes attributes;
    attributes.attachment = std::move(attachment);
    // One unit long, so the attachment's run is {0, 1}.
    return fromUtf16(std::u16string(1, u'\uFFFC'), attributes);
}

std::string AttributedString::string() const {
    icu::UnicodeString u(reinterpret_cast<const UChar*>(m_text.data()), static_cast<int32_t>(m_text.size()));
    std::string out;
    u.toUTF8String(out);
    return out;
}

bool AttributedString::contains(Range range) const {
    // The length is compared with what remains after loc, since loc + len could overflow for a
    // huge len. The empty range at the very end counts as inside.
    return range.loc >= 0 && range.len >= 0 && range.loc <= length() && range.len <= length() - range.loc;
}

template <class F>
bool AttributedString::change(Range range, F&& apply) {
    if (!contains(range)) {
        return false;
    }
    if (range.len == 0) {
        return true;
    }
    const std::int64_t start = range.loc;
    const std::int64_t end = range.loc + range.len;
    // The new runs are built in a vector kept per thread, which then trades its storage with
    // the old runs: changing the attributes of texts again and again allocates nothing once
    // the two have grown to the runs' count.
    thread_local std::vector<Run> out;
    out.clear();
    // Each edge of the range splits at most one run, hence two more at most.
    out.reserve(m_runs.size() + 2);
    for (const Run& run : m_runs) {
        const std::int64_t runStart = run.range.loc;
        const std::int64_t runEnd = runStart + run.range.len;
        // Clamping lets the same steps serve each run. With start 3 and end 7, run [0, 10) yields
        // {0, 3}, {3, 4} and {7, 3}; run [0, 2) has both cuts at 2 and run [8, 10) both at 8, so
        // these two pass through whole and unchanged.
        const std::int64_t cutStart = std::clamp(start, runStart, runEnd);
        const std::int64_t cutEnd = std::clamp(end, runStart, runEnd);
        if (cutStart > runStart) {
            out.push_back({{runStart, cutStart - runStart}, run.attributes});
        }
        if (cutEnd > cutStart) {
            Run changed{{cutStart, cutEnd - cutStart}, run.attributes};
            apply(changed.attributes);
            out.push_back(std::move(changed));
        }
        if (runEnd > cutEnd && runEnd > cutStart) {
            std::int64_t from = std::max(cutEnd, runStart);
            out.push_back({{from, runEnd - from}, run.attributes});
        }
    }
    m_runs.swap(out);
    // Releases the old runs' attributes now, but keeps the storage for the next edit on this
    // thread.
    out.clear();
    coalesce();
    return true;
}

bool AttributedString::setAttributes(const TextAttributes& attributes, Range range) {
    // A plain assignment, so attributes missing from the new set disappear from the range.
    return change(range, [&](TextAttributes& a) { a = attributes; });
}

bool AttributedString::addAttributes(const TextAttributes& attributes, Range range) {
    return change(range, [&](TextAttributes& a) { a.merge(attributes); });
}

void AttributedString::coalesce() {
    // In place: runs are moved down over the empty ones and those merged into the run before.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_runs.size(); ++i) {
        Run& run = m_runs[i];
        if (run.range.len == 0) {
            continue;
        }
        if (kept > 0 && m_runs[kept - 1].attributes == run.attributes) {
            // Runs are contiguous, so lengthening is enough: {0, 3} and {3, 4} become {0, 7}.
            m_runs[kept - 1].range.len += run.range.len;
        } else {
            if (kept != i) {
                m_runs[kept] = std::move(run);
            }
            ++kept;
        }
    }
    m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(kept), m_runs.end());
}

void AttributedString::append(const AttributedString& other) {
    // Read before the text grows, as the place where the appended runs begin.
    const std::int64_t offset = length();
    m_text += other.m_text;
    for (const Run& run : other.m_runs) {
        m_runs.push_back({{run.range.loc + offset, run.range.len}, run.attributes});
    }
    coalesce();
}

TextAttributes AttributedString::attributes(std::int64_t index, Range* effectiveRange) const {
    for (const Run& run : m_runs) {
        if (index >= run.range.loc && index < run.range.loc + run.range.len) {
            if (effectiveRange != nullptr) {
                *effectiveRange = run.range;
            }
            return run.attributes;
        }
    }
    if (effectiveRange != nullptr) {
        *effectiveRange = {index, 0};
    }
    return {};
}

void AttributedString::enumerateAttributes(
    Range range, const std::function<void(const TextAttributes&, Range)>& visit) const {
    if (!contains(range)) {
        return;
    }
    const std::int64_t start = range.loc;
    const std::int64_t end = range.loc + range.len;
    for (const Run& run : m_runs) {
        const std::int64_t from = std::max(start, run.range.loc);
        const std::int64_t to = std::min(end, run.range.loc + run.range.len);
        if (to > from) {
            visit(run.attributes, {from, to - from});
        }
    }
}

AttributedString AttributedString::attributedSubstring(Range range) const {
    AttributedString out;
    if (!contains(range)) {
        return out;
    }
    out.m_text = m_text.substr(static_cast<std::size_t>(range.loc), static_cast<std::size_t>(range.len));
    enumerateAttributes(range, [&](const TextAttributes& a, Range r) {
        // Shifted to the new text's origin: for range {4, 6}, run {5, 3} becomes {1, 3}. Cutting
        // leaves neighbours different, so no coalesce is needed.
        out.m_runs.push_back({{r.loc - range.loc, r.len}, a});
    });
    return out;
}

}  // namespace pf
