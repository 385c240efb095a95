// Positions and ranges in the text of a text input, counted in UTF-16 code units from the
// start of the text. Plain values.
#pragma once

#include <algorithm>
#include <cstdint>

#include "platform/values/Range.hpp"

namespace pf {

// True when `range` lies inside a text of `length` units (no overflow on the way).
inline bool rangeFits(const Range& range, std::int64_t length) {
    return range.loc >= 0 && range.len >= 0 && range.loc <= length && range.len <= length - range.loc;
}

// Where a key moves the caret of a text input: a user-perceived character to the left or the
// right (as the text reads, in a right-to-left paragraph Left goes forward), a line up or
// down, or to the start or end of the caret's line.
enum class UITextCaretMove { left, right, up, down, lineStart, lineEnd };

// How wide a caret is drawn, in points.
inline constexpr double kUITextCaretWidth = 2;

struct UITextPosition {
    std::int64_t offset = 0;
    friend bool operator==(const UITextPosition&, const UITextPosition&) = default;
};

struct UITextRange {
    UITextPosition start;
    UITextPosition end;

    bool isEmpty() const { return start == end; }
    Range range() const {
        const auto lo = std::min(start.offset, end.offset);
        return {lo, std::max(start.offset, end.offset) - lo};
    }
    friend bool operator==(const UITextRange&, const UITextRange&) = default;
};

}  // namespace pf
