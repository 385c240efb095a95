// The multi-line text row's cell: an editable cell (not a text-field cell) that edits the row's
// title in a non-scrolling text view which grows with its text, the table re-measuring the row
// on every change without reloading it. The title label serves as the placeholder while the
// text is empty. The return key inserts a line break; the cell takes part in the editable
// controller's chaining only as a target, and leaves edit mode by itself when the text view
// ends editing. 0.3 s after each change the text view scrolls back to its top-left corner.
//
// The `textView` and `minHeight` outlets are required. The cell is the text view's delegate.
// Main thread.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "DORavuZuzodad/form/NFBEditableCell.hpp"
#include "DORavuZuzodad/text/NFBTextViewRow.hpp"
#include "platform/ui/core/NSLayoutConstraint.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/ui/core/UITextViewDelegate.hpp"

class NFBTextViewCell : public NFBEditableCell, public pf::UITextViewDelegate {
public:
    using NFBEditableCell::NFBEditableCell;

    // --- outlets ---
    std::shared_ptr<pf::UITextView> textView;
    // Minimum-height constraint of the text view.
    std::shared_ptr<pf::NSLayoutConstraint> minHeight;

    // The base's, then the cell becomes the text view's delegate.
    void awakeFromNib() override;
    // The editable cell's setup, always ending in read mode; then the minimum height, the text,
    // the placeholder label and the traits from the row.
    void setup(const std::shared_ptr<NFBRow>& row,
               const std::shared_ptr<NFBStandardTableViewController>& controller, bool isEditing) override;
    // Entering: the text view takes touches and becomes first responder; leaving: it resigns
    // and takes no touches.
    void setEditMode(bool editing, bool animated) override;

    void textViewDidChange(pf::UITextView& view) override;
    void textViewDidEndEditing(pf::UITextView& view) override;

private:
    pf::UITextView& view() const;
    NFBTextViewRow& textRow() const;
};
