// A text with attributes on ranges of it, as labels and text views show it.
//
// The text is held as UTF-16; ranges count UTF-16 code units. Attributes are kept as runs
// that cover the whole text, neighbours with equal attributes merged. A range that does not
// lie inside the text is skipped (the call reports false), never a crash. Plain values with
// no thread affinity.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gfx/TextAttributes.hpp"
#include "platform/values/Range.hpp"

namespace pf {

class AttributedString {
public:
    struct Run {
        Range range;
        TextAttributes attributes;
        friend bool operator==(const Run&, const Run&) = default;
    };

    AttributedString() = default;
    // UTF-8 text (invalid sequences become U+FFFD) with `attributes` over all of it.
    explicit AttributedString(std::string_view text, const TextAttributes& attributes = {});
    static AttributedString fromUtf16(std::u16string text, const TextAttributes& attributes = {});
    // Becomes AttributedString(text, attributes), reusing the storage it has.
    void assign(std::string_view text, const TextAttributes& attributes = {});
    // The object-replacement character carrying `attachment`.
    static AttributedString withAttachment(NSTextAttachment attachment);

    // The text as UTF-8.
    std::string string() const;
    const std::u16string& utf16() const { return m_text; }
    std::int64_t length() const { return static_cast<std::int64_t>(m_text.size()); }

    // Replaces the attributes over `range`. False (nothing done) when the range is outside.
    bool setAttributes(const TextAttributes& attributes, Range range);
    // Merges into the attributes over `range`, the new values winning. False when outside.
    bool addAttributes(const TextAttributes& attributes, Range range);

    void append(const AttributedString& other);

    // The attributes at UTF-16 `index`, and the run's range; empty attributes and the range
    // {index, 0} when the index is outside the text.
    // A range lies inside the text when 0 <= loc, 0 <= len and loc + len <= length().
    bool contains(Range range) const;
    TextAttributes attributes(std::int64_t index, Range* effectiveRange = nullptr) const;
    // The runs, in text order (one run with empty attributes for a text without any).
    const std::vector<Run>& runs() const { return m_runs; }
    // Calls `visit` for each run's part inside `range`; nothing when the range is outside.
    void enumerateAttributes(Range range,
                             const std::function<void(const TextAttributes&, Range)>& visit) const;
    // The part inside `range`; empty when the range is outside.
    AttributedString attributedSubstring(Range range) const;

    // Compares the texts as bytes: views compare a text of a million characters with the one
    // they measured at every layout pass, and a build without optimisations would compare it a
    // character at a time through calls.
    friend bool operator==(const AttributedString& a, const AttributedString& b);

private:
    template <class F>
    bool change(Range range, F&& apply);
    void coalesce();

    std::u16string m_text;
    std::vector<Run> m_runs;  // covers [0, length) with no gaps; empty for the empty text
};

}  // namespace pf
