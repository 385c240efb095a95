// The multi-line text row: a text row whose cell edits `title` in a growing text view. Of the
// mode it uses only the keyboard, correction and capitalisation; the border, the rounded-rect
// height and the autofill chaining have no effect. Main thread.
#pragma once

#include <optional>

#include "DORavuZuzodad/text/NFBTextFieldRow.hpp"

inline constexpr const char* kNFBTextViewCellIdentifier = "NFBTextViewCell";

class NFBTextViewRow : public NFBTextFieldRow {
public:
    using NFBTextFieldRow::NFBTextFieldRow;

    // Minimum height of the text view; none leaves the height to the text.
    std::optional<pf::CGFloat> minTextViewHeight;

    std::string nkfIdentifier() const override { return kNFBTextViewCellIdentifier; }
};
