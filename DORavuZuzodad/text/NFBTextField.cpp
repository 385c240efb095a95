/*
 * Runs the two-step handling of a first insertion and passes the platform's delegate questions on.
 * For each edit the platform first asks textField(...), which lets the forwarded delegate refuse
 * and otherwise marks an insertion into an empty field. The editing-changed event then reaches
 * textDidChanged, which consumes that mark. The other delegate methods only relay, and a missing
 * delegate or an empty answer counts as yes.
 */
#include "DORavuZuzodad/text/NFBTextField.hpp"

#include "DORavuZuzodad/text/UITextFieldHelpers.hpp"
#include "platform/ui/core/Selector.hpp"
#include "platform/values/Text.hpp"

NFBTextField::NFBTextField(Key, const pf::Rect& frame) : pf::UITextField(frame) {}

std::shared_ptr<NFBTextField> NFBTextField::make(const pf::Rect& frame) {
    return makeField<NFBTextField>(frame);
}

void NFBTextField::setup() {
    auto self = std::static_pointer_cast<NFBTextField>(shared_from_this());
    // The qualified call skips this class's override. Through the override the field would become
    // its own forwarded delegate, and every forwarded question would call itself without end.
    pf::UITextField::setDelegate(self);
    addTarget(self, PF_SELECTOR(NFBTextField, textDidChanged), pf::UIControlEvents::editingChanged);
}

void NFBTextField::textDidChanged() {
    if (!autocompleteFeatureHasBeenDetected) {
        return;
    }
    // The mark covers one edit, so later edits keep the spaces the user types at either end.
    autocompleteFeatureHasBeenDetected = false;
    setText(pf::text::trimmingWhitespace(text()));
    if (goToNextFieldAfterAutocomplete) {
        nfb::triggerShouldReturnWhenASmartCompletionOrPasteIsInputByTheUser(*this, text());
    }
}

std::optional<bool> NFBTextField::textField(pf::UITextField& field, pf::Range range,
                                            const std::string& replacement) {
    bool allowed = true;
    if (auto forwarded = delegate()) {
        allowed = forwarded->textField(field, range, replacement).value_or(true);
    }
    if (!allowed) {
        return false;
    }
    // The first insertion into the empty field: a typed character, or a whole paste or
    // autofill arriving as one edit.
    if (text().empty() && range.loc == 0 && range.len == 0) {
        // The platform asks before it applies the change, so text() is still the old text. Typing
        // "a" or pasting "Anna" into an empty field both arrive as location 0, length 0 and set
        // the mark; adding "b" after "a" does not.
        autocompleteFeatureHasBeenDetected = true;
    }
    return true;
}

std::optional<bool> NFBTextField::textFieldShouldBeginEditing(pf::UITextField& field) {
    if (auto forwarded = delegate()) {
        return forwarded->textFieldShouldBeginEditing(field).value_or(true);
    }
    return true;
}

void NFBTextField::textFieldDidBeginEditing(pf::UITextField& field) {
    if (auto forwarded = delegate()) {
        forwarded->textFieldDidBeginEditing(field);
    }
}

std::optional<bool> NFBTextField::textFieldShouldEndEditing(pf::UITextField& field) {
    if (auto forwarded = delegate()) {
        return forwarded->textFieldShouldEndEditing(field).value_or(true);
    }
    return true;
}

void NFBTextField::textFieldDidEndEditing(pf::UITextField& field) {
    if (auto forwarded = delegate()) {
        forwarded->textFieldDidEndEditing(field);
    }
}

std::optional<bool> NFBTextField::textFieldShouldClear(pf::UITextField& field) {
    if (auto forwarded = delegate()) {
        return forwarded->textFieldShouldClear(field).value_or(true);
    }
    return true;
}

std::optional<bool> NFBTextField::textFieldShouldReturn(pf::UITextField& field) {
    if (auto forwarded = delegate()) {
        return forwarded->textFieldShouldReturn(field).value_or(true);
    }
    return true;
}
