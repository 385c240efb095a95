/*
 * Turns key actions into calls on a text field or text view. The overloads for a plain responder
 * find the concrete type through withTextInput and pass a generic lambda, inside which overload
 * resolution picks the field's or the view's version. Their result says only whether the responder
 * was a text input, not whether the edit was accepted.
 */
#include "platform/ui/core/KeyInput.hpp"

#include "platform/ui/core/UITextField.hpp"
#include "platform/ui/core/UITextView.hpp"
#include "platform/values/Text.hpp"

namespace pf::keys {

namespace {

template <typename Input>
void typeGraphemes(Input& input, const std::string& characters) {
    // Counting graphemes rather than bytes keeps a letter and its combining accent in one
    // insertText call; empty text makes no edit.
    const std::int64_t n = text::graphemeCount(characters);
    for (std::int64_t i = 0; i < n; ++i) {
        input.insertText(text::graphemeSubstring(characters, i, 1));
    }
}

// Calls `action` with the responder as a field or a text view; false for anything else.
template <typename Action>
bool withTextInput(UIResponder& responder, Action&& action) {
    if (auto* field = dynamic_cast<UITextField*>(&responder)) {
        action(*field);
        return true;
    }
    if (auto* view = dynamic_cast<UITextView*>(&responder)) {
        action(*view);
        return true;
    }
    return false;
}

}  // namespace

void type(UITextField& field, const std::string& text) {
    typeGraphemes(field, text);
}
void type(UITextView& view, const std::string& text) {
    typeGraphemes(view, text);
}
void backspace(UITextField& field) {
    field.deleteBackward();
}
void backspace(UITextView& view) {
    view.deleteBackward();
}
void pressReturn(UITextField& field) {
    field.userPressReturn();
}
void pressReturn(UITextView& view) {
    // Return is an ordinary insertion in a text view, while a field has its own return handling.
    view.insertText("\n");
}

bool type(UIResponder& responder, const std::string& text) {
    // Inside the lambda the input has its concrete type, so the exact overload wins over this one
    // and the call does not recurse.
    return withTextInput(responder, [&](auto& input) { type(input, text); });
}
bool commit(UIResponder& responder, const std::string& text) {
    return withTextInput(responder, [&](auto& input) { input.insertText(text); });
}
bool backspace(UIResponder& responder) {
    return withTextInput(responder, [](auto& input) { backspace(input); });
}
bool pressReturn(UIResponder& responder) {
    return withTextInput(responder, [](auto& input) { pressReturn(input); });
}
bool deleteForward(UIResponder& responder) {
    return withTextInput(responder, [](auto& input) { input.deleteForward(); });
}
bool moveCaret(UIResponder& responder, UITextCaretMove move) {
    return withTextInput(responder, [move](auto& input) { input.moveCaret(move); });
}

}  // namespace pf::keys
