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
