/*
 * Drives text inputs along two routes: typing, backspace and return go through the shared key
 * helpers, while paste, replace and autofill call the input's own edit methods directly. The clear
 * button has its own entry on the field.
 */
#include "platform/testkit/ui/TextInputDriver.hpp"

#include "platform/ui/core/KeyInput.hpp"

namespace pf::test {

void type(UITextField& field, const std::string& characters) {
    keys::type(field, characters);
}

void type(UITextView& view, const std::string& characters) {
    keys::type(view, characters);
}

void paste(UITextField& field, const std::string& text) {
    field.insertText(text);
}
void paste(UITextView& view, const std::string& text) {
    view.insertText(text);
}

void backspace(UITextField& field, int count) {
    // One key call per press, so a count of zero or less leaves the text alone.
    for (int i = 0; i < count; ++i) {
        keys::backspace(field);
    }
}

void backspace(UITextView& view, int count) {
    for (int i = 0; i < count; ++i) {
        keys::backspace(view);
    }
}

void replace(UITextField& field, Range range, const std::string& text) {
    // The field takes a pair of text positions, so the range is passed as its start and its end.
    field.replace(UITextRange{{range.loc}, {range.end()}}, text);
}

void replace(UITextView& view, Range range, const std::string& text) {
    view.replace(range, text);
}

void autofill(UITextField& field, const std::string& text) {
    // In an empty field both positions coincide, and the text is simply inserted.
    field.replace(UITextRange{field.beginningOfDocument(), field.endOfDocument()}, text);
}

void pressReturn(UITextField& field) {
    keys::pressReturn(field);
}
void pressReturn(UITextView& view) {
    keys::pressReturn(view);
}

void tapClearButton(UITextField& field) {
    field.userTapClearButton();
}

}  // namespace pf::test
