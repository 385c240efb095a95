/*
 * Carries text between a row and its text view. setup() copies the row's title, minimum height and
 * keyboard traits into the view, and each change comes back through textViewDidChange(), which
 * resizes the row first and then stores and reports the text. view() and textRow() stop the
 * program on an unconnected outlet or a row of another type, so the other methods use their
 * references unchecked.
 */
#include "DORavuZuzodad/text/NFBTextViewCell.hpp"

#include "DORavuZuzodad/form/NFBStandardTableViewController.hpp"
#include "NKExtensions/core/DispatchMainAfter.hpp"
#include "NKExtensions/core/StringHelpers.hpp"
#include "platform/runtime/Error.hpp"

pf::UITextView& NFBTextViewCell::view() const {
    if (!textView) {
        pf::fatal("NFBTextViewCell: the textView outlet is not connected");
    }
    return *textView;
}

NFBTextViewRow& NFBTextViewCell::textRow() const {
    auto* row = dynamic_cast<NFBTextViewRow*>(currentAssociatedRow.get());
    if (row == nullptr) {
        pf::fatal("NFBTextViewCell: the cell needs a text-view row");
    }
    return *row;
}

void NFBTextViewCell::awakeFromNib() {
    NFBEditableCell::awakeFromNib();
    view().setDelegate(std::dynamic_pointer_cast<NFBTextViewCell>(shared_from_this()));
}

void NFBTextViewCell::setup(const std::shared_ptr<NFBRow>& row,
                            const std::shared_ptr<NFBStandardTableViewController>& controller,
                            bool isEditing) {
    NFBEditableCell::setup(row, controller, isEditing);
    // Runs whatever isEditing says, and before the new row's text goes in, so a reused cell gives
    // up its focus first.
    setEditMode(false, false);
    auto& r = textRow();
    auto& text = view();
    if (!minHeight) {
        pf::fatal("NFBTextViewCell: the minHeight outlet is not connected");
    }
    if (r.minTextViewHeight) {
        minHeight->setConstant(*r.minTextViewHeight);
        minHeight->setActive(true);
    } else {
        // A reused cell may still have the constraint active from an earlier row.
        minHeight->setActive(false);
    }
    const auto font = r.theme->titleTextAttribute->preferredFont();
    text.setText(r.title);
    text.setTextColor(r.theme->titleTextAttribute->color);
    text.setFont(font);
    if (nkTitleLabel) {
        nkTitleLabel->setText(r.placeholder);
        nkTitleLabel->setTextColor(r.theme->placeholderColor);
        nkTitleLabel->setFont(font);
        nkTitleLabel->setHidden(nk::length(text.text()) > 0);
    }
    const auto& mode = *r.mode;
    text.setKeyboardType(mode.keyboardType);
    text.setAutocorrectionType(mode.autocorrectionType);
    text.setAutocapitalizationType(mode.autocapitalizationType);
    text.setKeyboardAppearance(r.theme->keyboardAppearance);
}

void NFBTextViewCell::setEditMode(bool editing, bool animated) {
    NFBEditableCell::setEditMode(editing, animated);
    auto& text = view();
    if (editing) {
        text.setUserInteractionEnabled(true);
        text.becomeFirstResponder();
    } else {
        text.resignFirstResponder();
        text.setUserInteractionEnabled(false);
    }
}

void NFBTextViewCell::textViewDidChange(pf::UITextView& changed) {
    // The old size must be dropped before the table measures again, or the row would keep its
    // former height.
    changed.invalidateIntrinsicContentSize();
    if (auto controller = parentController.lock()) {
        auto table = controller->tableView();
        table->beginUpdates();
        table->endUpdates();
    }
    // The work holds the text view and not the cell, so it may run after the cell is gone.
    nk::dispatchMainAfter(0.3, [held = std::static_pointer_cast<pf::UITextView>(changed.shared_from_this())] {
        held->scrollRectToVisible(pf::Rect(0, 0, 50, 20), true);
    });
    auto& r = textRow();
    const std::string text = changed.text();
    r.title = text;
    if (nkTitleLabel) {
        nkTitleLabel->setHidden(nk::length(text) > 0);
    }
    if (r.valueChangedBlock) {
        // The title is already updated when the block runs. Erased text is reported as an empty
        // string, not as an empty std::any.
        r.valueChangedBlock(std::any(text));
    }
    someDataHasChanged();
}

void NFBTextViewCell::textViewDidEndEditing(pf::UITextView&) {
    setEditMode(false, true);
}
